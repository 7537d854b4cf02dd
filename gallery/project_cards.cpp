// Project cards, one for every rule of the status chip, a tasks-only project and the PO warning.
#include "gallery.h"
#include "sheet_page.h"

#include "kit/cards.h"
#include "kit/foundation/icons.h"
#include "pieces/project_card.h"

#include <QVBoxLayout>

using namespace kit;
using namespace pieces;

namespace {

// Starts from an active client project with 8 steps and nothing done, then lets `more` change it.
// As `more` runs last, it can replace any of these defaults. The name is also the id, so names in
// the list should differ.
api::models::Project project(QString name, std::function<void(api::models::Project&)> more)
{
    api::models::Project p;
    p.id = name;
    p.name = name;
    p.kind = "client";
    p.client = "Sunrise Textiles";
    p.status = "active";
    p.stepsTotal = 8;
    more(p);
    return p;
}

} // namespace

GALLERY_PAGE(project_cards)
{
    // This stands before the first widget, so the container is installed while the cards are made.
    // It is taken away again when the function returns.
    gallery::WithContainer use;
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(24, 24, 24, 24);
    auto* card = new ListCard;
    const QList<api::models::Project> all{
        project("Closed mill",
                [](auto& p) {
                    // Closed, yet with two overdue tasks, so the card has to choose between two
                    // states.
                    p.status = "closed";
                    p.taskOverdue = 2;
                    p.stepsDone = 8;
                }),
        project("Pump house",
                [](auto& p) {
                    // Overdue tasks, two working steps and a waiting PO meet in one project, which
                    // shows the warning beside the chip's own rule.
                    p.taskOverdue = 3;
                    p.stepsDone = 2;
                    p.stepsWorking = 2;
                    p.workingSteps = {"Wiring", "Testing"};
                    p.poState = "waiting";
                }),
        project("Boiler room",
                [](auto& p) {
                    p.stepsDone = 3;
                    p.stepsWaiting = 1;
                    p.waitingSteps = {"Wiring"};
                    // The checker is optional and has to be given a value before its id can be
                    // set. Here it is u1, the signed-in user of the container.
                    p.checker = api::models::UserBrief();
                    p.checker->id = "u1";
                }),
        project("Cold store",
                [](auto& p) {
                    p.stepsDone = 3;
                    p.stepsWaiting = 2;
                    p.waitingSteps = {"Wiring", "Testing"};
                    p.checker = api::models::UserBrief();
                    // The same waiting state, but with someone other than the signed-in user as
                    // checker, and two steps instead of one.
                    p.checker->id = "u5";
                }),
        project("Warehouse",
                [](auto& p) {
                    p.stepsDone = 1;
                    p.stepsWorking = 1;
                    p.workingSteps = {"Trenching"};
                    p.client.clear();
                }),
        project("Canteen", [](auto& p) { p.stepsDone = 4; }),
        project("New office",
                [](auto& p) {
                    // Only kind and steps change, so the default client name is still set on this
                    // internal project.
                    p.kind = "internal";
                    p.stepsTotal = 5;
                }),
        project("Office upkeep",
                [](auto& p) {
                    p.kind = "internal";
                    // With a single step and 15 tasks, 4 open and 11 done, this is the tasks-only
                    // project.
                    p.stepsTotal = 1;
                    p.taskOpen = 4;
                    p.taskDone = 11;
                    p.client.clear();
                }),
    };
    for (const auto& p : all)
        card->add(new ProjectCard({.project = p}));
    lay->addWidget(card);
    lay->addStretch(1);
    return page;
}
