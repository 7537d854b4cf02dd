// Ticking one line of a 30-line checklist on the task screen (a slide-over over a page, the
// pane scrolled down, the row focused), fifty times: the time from the click to the next
// painted frame that shows the tick, and from the task's new value at hand to that frame (the
// screen's own work: the rebuild with the person's place kept, layout and paint). Target: the
// screen's own work within 16 ms. Prints median and worst; checks nothing.
#include "bench.h"
#include "core/api.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/tasks.h"
#include "screens/task.h"
#include "screens/task/screen.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"
#include "kit/inputs.h"
#include "api/models/tasks.h"
#include "kit/loaded.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "platform/state/async.h"
#include "velmo_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace core;
using namespace data::reads;
using namespace kit;

namespace {

// Measures ticks through the whole client. The test server keeps the task as a set of ticked line
// numbers: a PATCH changes the set, and the next GET builds the task's JSON from it. After the
// screen is loaded and scrolled, each round clicks one row, runs the event loop until the fetched
// task and the new tick are both there, then forces a paint. A listener on the task's provider
// stamps the arrival on the timer that the click started, so both figures of a round come from one
// clock.
constexpr int kLines = 30;
constexpr int kTicks = 50;

QJsonObject person(const QString& id, const QString& name)
{
    return {{"id", id}, {"email", id + "@x.example"}, {"full_name", name}, {"avatar_url", QJsonValue::Null}};
}

// Built afresh for each GET, so the line states and the checklist_done count always agree with the
// set. A line that is not ticked gets null for done_by and done_at, since a default QJsonValue is
// null.
QJsonObject taskJson(const QSet<int>& done)
{
    QJsonArray lines;
    // Counted from 1, so that the ids c1 to c30 match the PATCH routes set up in main.
    for (int i = 1; i <= kLines; ++i)
        lines.append(QJsonObject{{"id", QString("c%1").arg(i)},
                                 {"text", QString("Line %1: measure and mark the kitchen wall").arg(i)},
                                 {"is_done", done.contains(i)},
                                 {"done_by", done.contains(i) ? QJsonValue(person("me", "Maya Rao")) : QJsonValue()},
                                 {"done_at", done.contains(i) ? QJsonValue("2026-03-01T09:30:00Z") : QJsonValue()},
                                 {"position", i},
                                 {"owner", QJsonValue::Null}});
    return {{"id", "t1"},
            {"org", "o1"},
            {"project", QJsonObject{{"id", "p1"}, {"name", "Kothari residence"}, {"color", "#4F7CAC"}}},
            {"step", QJsonValue::Null},
            {"number", 7},
            {"title", "Measure the kitchen wall"},
            {"status", "in_progress"},
            {"priority", "none"},
            {"assignee", person("me", "Maya Rao")},
            {"created_by", person("boss", "Anil Gupta")},
            {"needs_approval", true},
            {"checklist_total", kLines},
            {"checklist_done", done.size()},
            {"allowed_actions", QJsonArray{"submit", "hold"}},
            {"take_part", "everyone"},
            {"checklist_mode", "common"},
            {"approvers", QJsonArray{person("boss", "Anil Gupta")}},
            {"checklist", lines},
            {"attachments", QJsonArray{}},
            {"people", QJsonArray{QJsonObject{{"user", person("me", "Maya Rao")}, {"state", "working"}}}},
            {"created_at", "2026-03-01T08:00:00Z"},
            {"updated_at", "2026-03-01T08:00:00Z"}};
}

// Skips hidden widgets that carry the same name, and gives null when none is visible. A rebuild
// may delete the widget found, so callers look it up again after running events.
QWidget* visibleChild(QWidget* in, const QString& name)
{
    for (QWidget* w : in->findChildren<QWidget*>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which chooses its platform plugin while it is constructed.
    bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    bench::prepareWidgets();

    test::TestServer server;
    QSet<int> done;
    server.on("GET", "/api/v1/tasks/t1/", [&](const test::Request&) { return test::Reply::json(taskJson(done)); });
    server.on("GET", "/api/v1/tasks/t1/comments/", test::Reply::json(QJsonObject{{"results", QJsonArray{}}}));
    server.on("GET", "/api/v1/tasks/t1/reminders/", test::Reply::json(QJsonArray{}));
    // The line number is captured by value, because the loop variable is gone by the time a
    // request comes; the set is captured by reference, so that the GET handler sees the change.
    for (int i = 1; i <= kLines; ++i)
        server.on("PATCH", QString("/api/v1/tasks/t1/checklist/c%1/").arg(i), [&, i](const test::Request& r) {
            if (r.object().value("is_done").toBool())
                done.insert(i);
            else
                done.remove(i);
            // The empty object says nothing of the line's state: the server's new tick comes only
            // with the next GET of the task.
            return test::Reply::json(QJsonObject{});
        });

    auto store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    // The organisation and the person given here are the "o1" and "me" of the task's JSON, which
    // makes the signed-in person its assignee.
    platform::state::Container box({serverProvider.overrideWithValue(server.base()),
                                    tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(store)),
                                    orgIdProvider.overrideWithValue(QString("o1")),
                                    myIdProvider.overrideWithValue(QString("me"))});
    platform::state::ContainerScope scope(box);
    test::run(box.read(apiProvider)->load());

    // The pane as a slide-over shows it: a panel over a page, in a window of desktop size.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* screen = new screens::task::TaskScreen("t1");
    column->addWidget(new PaneScope(PaneKind::slide, screen));
    window.resize(560, 800);
    window.show();
    // Waits for the first line as well as for the content view, since the rounds need rows to
    // click. The result is not looked at: if the rows never come, the first round finds none and
    // the loop ends.
    test::waitUntil(
        [&] { return screen->loaded()->view() == LoadedBase::View::content && visibleChild(screen, "item:c1"); },
        20000);
    test::settle(100);

    auto* area = screen->findChild<QScrollArea*>("screen.list");
    if (QWidget* row = visibleChild(screen, "item:c12"); area && row)
        area->verticalScrollBar()->setValue(row->mapTo(area->widget(), QPoint(0, 0)).y() - 40);
    QApplication::processEvents();

    qint64 arrived = 0;
    QElapsedTimer timer;
    // A value still marked as loading is passed over. A later settled value overwrites the stamp,
    // so the screen's own time counts from the last arrival.
    auto sub = box.listen(taskProvider("t1"), [&](const platform::state::Async<api::models::TaskDetail>& v) {
        if (v.hasValue() && !v.isLoading())
            arrived = timer.nsecsElapsed();
    });

    std::vector<double> total;
    std::vector<double> own;
    int kept = 0;
    for (int n = 0; n < kTicks; ++n) {
        const QString name = QString("item:c%1").arg(14 + n % 4);
        auto* row = qobject_cast<TickRow*>(visibleChild(screen, name));
        if (!row)
            break;
        const bool was = row->isTicked();
        const int offset = area ? area->verticalScrollBar()->value() : 0;
        // Focus is set before the timer starts, so its cost is left out, and the check at the
        // round's end can tell whether the focus survived.
        row->setFocus(Qt::MouseFocusReason);
        arrived = 0;
        timer.start();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, row->height() / 2));
        // A round that runs into this limit is still recorded, and shows up as a worst figure of
        // 5000 ms or more.
        QElapsedTimer limit;
        limit.start();
        TickRow* now = nullptr;
        // Done once the fetched task has come and the line shows the new tick, whether the rebuild
        // made the row again or kept it; what the arrival posted runs before the frame is painted.
        while (limit.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            now = qobject_cast<TickRow*>(visibleChild(screen, name));
            // Both are needed: the arrival alone may come before the rows are rebuilt, and the
            // tick alone does not prove that the fetched task has come.
            if (arrived && now && now->isTicked() != was)
                break;
        }
        QCoreApplication::processEvents();
        now = qobject_cast<TickRow*>(visibleChild(screen, name));
        // repaint() paints before it returns, whereas update() would only queue the paint and the
        // clock would be read too early.
        window.repaint();
        const double end = timer.nsecsElapsed() / 1e6;
        total.push_back(end);
        // With the frame done at 12.4 ms and the value in at 9,000,000 ns, the screen's own work
        // is 3.4 ms. Without an arrival the whole time is taken.
        own.push_back(arrived ? end - arrived / 1e6 : end);
        // The focus is compared with the row as looked up last, so a row that was made again must
        // have been given the focus back.
        if (area && area->verticalScrollBar()->value() == offset && QApplication::focusWidget() == now)
            ++kept;
        // Lets leftover events run between rounds, outside the timed span.
        test::settle(5);
    }
    // The listener refers to the locals above, so it is closed while they still exist.
    sub.close();

    std::printf("task screen, %d-line checklist, %d ticks (target: the screen's own work <= 16 ms per frame)\n", kLines,
                int(total.size()));
    // The worst is printed as 0 when no round ran, since max_element of an empty vector has
    // nothing to point to.
    std::printf("  click to painted frame (two loopback requests included): median %6.2f ms, worst %6.2f ms\n",
                bench::median(total), total.empty() ? 0 : *std::max_element(total.begin(), total.end()));
    std::printf("  new value to painted frame (rebuild, place kept, layout, paint): median %6.2f ms, worst %6.2f ms\n",
                bench::median(own), own.empty() ? 0 : *std::max_element(own.begin(), own.end()));
    std::printf("  scroll offset and focus kept after %d of %d ticks\n", kept, int(total.size()));
    return 0;
}
