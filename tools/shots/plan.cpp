// A project's plan: the tree in place and with its side panel, the editor, and the step screen
// in each of its blocks.
#include "shots.h"

SHOTS(plan)
{
    const QString owner = QStringLiteral("anita@brightline.example");
    const QList<QSize> tab{{1000, 760}, {1280, 860}, {420, 860}};
    shots::add({.name = "plan-tab", .user = owner, .go = "/project/proj-kapoor-villa?tab=plan", .sizes = tab});
    shots::add({.name = "plan-open",
                .user = owner,
                .go = "/project/proj-kapoor-villa?tab=plan",
                .sizes = {{1000, 900}},
                .then = [](shots::Run& run) {
                    return run.waitFor([&] { return run.find("plan.row:st-kapoor-villa-4"); })
                        && run.press("plan.row:st-kapoor-villa-4")
                        && run.waitFor([&] { return run.find("plan.stepTasks"); });
                }});
    shots::add({.name = "plan-editor",
                .user = owner,
                .go = "/project/proj-kapoor-villa?tab=plan",
                .sizes = {{1280, 900}, {420, 860}},
                .then = [](shots::Run& run) {
                    return run.waitFor([&] { return run.find("plan.change"); }) && run.press("plan.change")
                        && run.waitFor([&] { return run.find("plan.editor"); });
                }});
    const QList<QSize> step{{1280, 860}, {420, 860}};
    // Waiting for check with the hand-in note and a file; sent back; blocked by the lists; the
    // client's approval; a check step with its files.
    for (const char* id : {"st-kapoor-villa-3", "st-kapoor-villa-8", "st-kapoor-villa-9", "st-kapoor-villa-2",
                           "st-kapoor-villa-6", "st-kapoor-villa-1"})
        shots::add({.name = QStringLiteral("step-") + QString::fromLatin1(id).section(u'-', -1),
                    .user = owner,
                    .go = QStringLiteral("/step/") + QString::fromLatin1(id),
                    .sizes = step,
                    .then = [](shots::Run& run) { return run.waitFor([&] { return run.find("step.name"); }); }});
}
