// Quotations, a project's money and the money of all projects, signed in as the owner.
#include <QAbstractButton>
#include <QWidget>

#include "shots.h"

namespace {

// Existence is enough here: visibility is not checked. The wait lasts up to waitFor's default 5000
// ms, and a false result, passed on by a `then`, fails the shot.
bool shows(shots::Run& run, const QString& name)
{
    return run.waitFor([&] { return run.find(name) != nullptr; });
}

} // namespace

SHOTS(money)
{
    const QString owner = QStringLiteral("anita@brightline.example");
    const QList<QSize> sizes = {{420, 860}, {1000, 700}, {1280, 720}};
    // The two list screens, quotations and money, are also taken at 1600x900; the others stop at
    // 1280x720.
    const QList<QSize> wideToo = {{420, 860}, {1000, 700}, {1280, 720}, {1600, 900}};
    shots::add(
        {.name = "quotations", .user = owner, .go = "/quotations", .sizes = wideToo, .then = [](shots::Run& run) {
             // Cards or a table will do. The split is looked up once, after that wait: if it is
             // there, its quotation must load its sections too; if not, the shot is ready.
             return run.waitFor([&] { return run.find("quotations.cards") || run.find("quotations.table"); })
                 && (!run.find("quotations.split") || shows(run, "quotation.sections"));
         }});
    shots::add({.name = "quotations-approved",
                .user = owner,
                .go = "/quotations",
                .sizes = sizes,
                .then = [](shots::Run& run) {
                    if (!shows(run, "quotations.segments"))
                        return false;
                    // The lookup can be dereferenced because shows() has just found the widget.
                    // Index 1 below is the second segment, so fewer than two buttons fail the shot
                    // instead of reading past the list.
                    const auto segments = run.find("quotations.segments")->findChildren<QAbstractButton*>("segment");
                    if (segments.size() < 2)
                        return false;
                    segments.at(1)->click();
                    return run.waitFor([&] { return run.find("quotation.start") || run.find("quotations.cards"); });
                }});
    // The two waits run in turn, each with its own 5000 ms, so a slow screen may take nearly ten
    // seconds before the shot fails.
    shots::add(
        {.name = "quotation-sent",
         .user = owner,
         .go = "/quotation/q-103",
         .sizes = sizes,
         .then = [](shots::Run& run) { return shows(run, "quotation.sections") && shows(run, "quotation.answers"); }});
    shots::add(
        {.name = "quotation-preparing",
         .user = owner,
         .go = "/quotation/q-101",
         .sizes = sizes,
         .then = [](shots::Run& run) { return shows(run, "quotation.sections") && shows(run, "quotation.send"); }});
    shots::add({.name = "quotation-started",
                .user = owner,
                .go = "/quotation/q-107",
                .sizes = sizes,
                .then = [](shots::Run& run) { return shows(run, "quotation.project"); }});
    shots::add({.name = "project-money",
                .user = owner,
                .go = "/project/proj-kapoor-villa/money",
                .sizes = sizes,
                .then = [](shots::Run& run) { return shows(run, "money.po"); }});
    shots::add({.name = "money", .user = owner, .go = "/money", .sizes = wideToo, .then = [](shots::Run& run) {
                    // Either name ends the wait, so one check serves both the card and the table
                    // layout.
                    return run.waitFor([&] { return run.find("money.cards") || run.find("money.table"); });
                }});
}
