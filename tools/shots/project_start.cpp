// The start-a-project form (a client project, one from a quotation, an internal one with and
// without steps) and the standard steps, signed in as the owner.
#include "shots.h"

#include "kit/inputs.h"

using namespace kit;

SHOTS(project_start)
{
    const QString owner = "anita@brightline.example";
    auto templates = [](shots::Run& run) {
        return run.waitFor([&] { return run.find("startProject.tick:tpl-close") != nullptr; });
    };
    shots::add({.name = "start-client", .user = owner, .go = "/project/start", .then = templates});
    // q-106 is an approved quotation of the quotations' seed; without it the form stays empty.
    shots::add({.name = "start-quotation", .user = owner, .go = "/project/start?quotation=q-106", .then = templates});
    shots::add(
        {.name = "start-internal", .user = owner, .go = "/project/start?internal=1", .then = [](shots::Run& run) {
             return run.waitFor([&] { return run.find("startProject.stepsNeeded") != nullptr; });
         }});
    shots::add({.name = "start-internal-steps",
                .user = owner,
                .go = "/project/start?internal=1",
                .then = [templates](shots::Run& run) {
                    if (!run.waitFor([&] { return run.find("startProject.stepsNeeded") != nullptr; }))
                        return false;
                    qobject_cast<SwitchRow*>(run.find("startProject.stepsNeeded"))->click();
                    return templates(run);
                }});
    shots::add({.name = "standard-steps", .user = owner, .go = "/standard-steps", .then = [](shots::Run& run) {
                    return run.waitFor([&] { return run.find("standardSteps.row:tpl-close") != nullptr; });
                }});
}
