// Reading a reply of 100 task cards: JSON text to records, beside parsing the JSON alone.
// Prints the figures; the aim is records in at most three times the parse alone.
#include "api/models/replies.h"
#include "api/models/tasks.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>

using namespace api::models;

namespace {

// Times two ways of reading the same bytes: parsing the JSON to a document, and parsing it and
// then turning the array into TaskCard records. The reply is built once, before any timing, and
// both ways go through the same batch helper, so they carry the same loop overhead. Each round
// times one batch of either, and the lowest time of each makes up the printed ratio.
QByteArray reply(int cards)
{
    QJsonArray a;
    for (int i = 0; i < cards; ++i) {
        const QString n = QString::number(i);
        // The cards differ so that both forms of a field are read: in 100 cards the step is null
        // in 34 (0, 3, up to 99) and the priority is high in 20 (0, 5, up to 95).
        a.append(QJsonObject{
            {"id", "3f2a9c1e-" + n},
            {"org", "org-7"},
            {"project", QJsonObject{{"id", "prj-" + n}, {"name", "Pump station " + n}, {"color", "#1e88e5"}}},
            {"step",
             i % 3 ? QJsonValue(QJsonObject{{"id", "stp-" + n},
                                            {"position", i % 9},
                                            {"name", "Wiring"},
                                            {"track", "hardware"},
                                            {"kind", "work"},
                                            {"state", "in_progress"}})
                   : QJsonValue(QJsonValue::Null)},
            {"quotation", QJsonValue::Null},
            {"number", 1000 + i},
            {"title", "Fit the control panel, batch " + n},
            {"status", "in_progress"},
            {"priority", i % 5 ? "none" : "high"},
            {"assignee",
             QJsonObject{{"id", "usr-1"},
                         {"email", "asha@example.com"},
                         {"full_name", "Asha Rani"},
                         {"avatar_url", "/media/avatars/usr-1.png"}}},
            {"created_by",
             QJsonObject{{"id", "usr-2"},
                         {"email", "ravi@example.com"},
                         {"full_name", "Ravi Kumar"},
                         {"avatar_url", QJsonValue::Null}}},
            {"needs_approval", true},
            {"requires_proof", false},
            {"hold_reason", ""},
            {"start_date", "2024-03-01"},
            {"due_date", "2024-03-09"},
            {"due_time", "14:30"},
            {"due_at", "2024-03-09T09:00:00Z"},
            {"is_overdue", false},
            {"is_declined", false},
            {"revision_count", 0},
            {"checklist_total", 5},
            {"checklist_done", 2},
            {"comment_count", 3},
            {"attachment_count", 1},
            {"allowed_actions", QJsonArray{"submit", "hold", "cancel"}},
            {"parts_total", 0},
            {"parts_sent", 0},
            {"take_part", "any"},
            {"checklist_mode", "common"},
            {"created_at", "2024-03-01T08:12:45.123456Z"},
            {"updated_at", "2024-03-02T17:03:11.5+05:30"}});
    }
    // Compact form, so that no time goes into skipping indentation.
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// Microseconds per run of one batch.
template<class F>
double batch(F&& run, int runs)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        run();
    // Nanoseconds to microseconds, then shared among the runs: 200 runs in 50,000,000 ns give 250
    // us each. The number of runs must not be zero.
    return t.nsecsElapsed() / 1000.0 / runs;
}

} // namespace

int main()
{
    const QByteArray text = reply(100);
    const int runs = 200;
    // Adds up the sizes of the results, so that the compiler cannot drop the work as unused. It
    // also decides the exit code: 1 if neither way gave a single element.
    qsizetype sink = 0;

    // Rounds alternate between the two, so that a busy machine slows both alike; best of each.
    double parse = 1e300, records = 1e300;
    for (int round = 0; round < 9; ++round) {
        parse = std::min(parse, batch([&] { sink += QJsonDocument::fromJson(text).array().size(); }, runs));
        // This includes the parse, as a caller starting from text would pay for it. Parsing anew
        // in each run also keeps one run from profiting from the document of another.
        records = std::min(records,
                           batch([&] { sink += many<TaskCard>(QJsonDocument::fromJson(text).array()).size(); }, runs));
    }

    std::printf("reply of 100 task cards, %lld bytes of JSON\n", static_cast<long long>(text.size()));
    std::printf("  QJsonDocument::fromJson alone     %9.1f us\n", parse);
    std::printf("  fromJson + many<TaskCard>         %9.1f us\n", records);
    // With 250 us for the parse and 600 us for both steps the ratio is 2.40, of which 1.40 is the
    // making of the records; the aim of 3 thus leaves them twice the time of the parse.
    std::printf("  ratio                             %9.2f (aim: at most 3)\n", records / parse);
    return sink > 0 ? 0 : 1;
}
