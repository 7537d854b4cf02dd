// Task groups and rows in every state, the small list pieces, and a row open in its list pane.
#include "gallery.h"
#include "sheet_page.h"

#include "platform/router/router.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/status.h"
#include "kit/theme.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"

#include <QVBoxLayout>

using namespace kit;
using namespace kit::foundation;
using namespace pieces;
using namespace scaffold;

namespace {

// Fills in only the id and the name; the other fields keep their defaults. The id matters where a
// page passes `myId`.
api::models::UserBrief person(QString id, QString name)
{
    api::models::UserBrief u;
    u.id = id;
    u.fullName = name;
    return u;
}

// Builds a plain card that has everything usual set, then lets `more` change it. A call without
// `more` passes an empty function, which must not be called, hence the test before it runs.
api::models::TaskCard task(QString id, QString title, QString status,
                           std::function<void(api::models::TaskCard&)> more = {})
{
    api::models::TaskCard t;
    t.id = id;
    t.title = title;
    t.status = status;
    t.project.id = "p1";
    t.project.name = "Sunrise Mill";
    // The step is optional and starts empty, so it needs a value before the two lines below may
    // write through it.
    t.step = api::models::StepRef();
    t.step->id = "s1";
    t.step->name = "Wiring";
    t.assignee = person("u2", "Asha Iyer");
    t.createdBy = person("u3", "Kiran Rao");
    t.dueDate = QDate::currentDate().addDays(2);
    // Runs last, so a state can override or clear what was set above, as "t4" does with the step
    // and "t8" with the due date.
    if (more)
        more(t);
    return t;
}

QList<api::models::TaskCard> everyState()
{
    // The lambdas below hold this by reference. That works because task() calls them before it
    // returns, while this function is still running.
    const QDate today = QDate::currentDate();
    return {
        task("t1", "Check the panel photos", "submitted", [](auto& t) { t.createdBy = person("u1", "Ravi Menon"); }),
        task("t2", "Pull cables to the pump room", "in_progress",
             [&](auto& t) {
                 // The flag and the past date are set separately; nothing here derives one from
                 // the other, so keep them in agreement.
                 t.isOverdue = true;
                 t.dueDate = today.addDays(-1);
             }),
        task("t3", "Fix the earthing strip", "in_progress",
             [&](auto& t) {
                 // Sent back once, due today at a set time, and with one of three parts sent.
                 // task_pieces takes this card by its index 2 and the next one by index 3, so the
                 // order of the list matters.
                 t.revisionCount = 1;
                 t.dueDate = today;
                 t.dueTime = "14:30";
                 t.partsTotal = 3;
                 t.partsSent = 1;
                 t.takePart = "everyone";
             }),
        task("t4", "Order spare fuses", "todo",
             [&](auto& t) {
                 // The one card without a step. Its time, "09:05", has leading zeros in hour and
                 // minutes.
                 t.step.reset();
                 t.dueDate = today.addDays(1);
                 t.dueTime = "09:05";
             }),
        task("t5", "Label the distribution board", "on_hold",
             [](auto& t) { t.holdReason = "Waiting for the labels to arrive"; }),
        task("t6", "Test the motor starter", "submitted", [](auto& t) { t.isDeclined = true; }),
        task("t7", "Clean the site", "done"),
        task("t8", "Paint the railings", "cancelled", [](auto& t) { t.dueDate.reset(); }),
    };
}

} // namespace

GALLERY_PAGE(task_groups)
{
    // A named local, so it lives until the page is built and goes when the function returns. The
    // widgets have to be made while it exists.
    gallery::WithContainer use;
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(24, 24, 24, 24);
    auto* col = new Col({.gap = 28});
    // "u1" created "t1" only; the other cards come from "u3", and all of them are assigned to
    // "u2". So just one submitted card that is not declined is this person's own to look at.
    col->add(new TaskGroups({.tasks = everyState(), .myId = "u1", .showPerson = true, .showProject = true}));
    col->add(new SectionTitle({.title = "No task in any group"}));
    // "archived" is a status that no card in everyState() has. The list is therefore not empty,
    // yet the task fits no group, and that is the case in which the empty text is wanted.
    col->add(new TaskGroups(
        {.tasks = {task("x", "Odd", "archived")}, .myId = "u1", .emptyText = QString("Nothing to do here.")}));
    lay->addWidget(col);
    // Takes the spare height, so the column stays at the top instead of being spread over the
    // page.
    lay->addStretch(1);
    return page;
}

GALLERY_PAGE(task_pieces)
{
    gallery::WithContainer use;
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(24, 24, 24, 24);
    auto* col = new Col({.gap = 18});
    // The three titles differ in their count: one digit, three digits and none at all.
    col->add(new GroupTitle({.title = "Late", .count = 3, .trailing = new LinkText({.text = "See all"})}));
    col->add(new GroupTitle({.title = "Waiting for your check", .count = 128}));
    col->add(new GroupTitle({.title = "Without a count"}));
    auto* facts = new QWidget;
    auto* flow = new FlowLayout(14, 6, facts);
    flow->addWidget(new Fact({.icon = Icon::calendar_today, .text = "Tomorrow, 9:05 AM"}));
    flow->addWidget(
        new Fact({.icon = Icon::calendar_today, .text = "Was due yesterday", .colour = VeContext::c().danger}));
    flow->addWidget(new Fact({.text = "You", .avatar = Avatar::of(person("u1", "Ravi Menon"), 20)}));
    flow->addWidget(
        new Fact({.icon = Icon::place,
                  .text = "Plot 14, Industrial Estate, a long address that wraps onto a second line and is then cut"}));
    col->add(facts);
    auto* waits = new ListCard;
    // The handlers do nothing, but they are set, so the rows are built as ones that can be tapped.
    // The second row leaves out the subtitle.
    waits->add(new WaitRow({.icon = Icon::approval,
                            .title = "3 steps wait for your check",
                            .subtitle = QString("Wiring, Testing, Handover"),
                            .onTap = [] {},
                            .tone = "amber"}));
    waits->add(new WaitRow(
        {.icon = Icon::shopping_cart, .title = "2 purchases to approve", .onTap = [] {}, .tone = "working"}));
    waits->add(new WaitRow({.icon = Icon::block,
                            .title = "1 task declined",
                            .subtitle = QString("Asha cannot do it"),
                            .onTap = [] {},
                            .tone = "late"}));
    col->add(waits);
    // The type argument is the type of an option's value, and `selected` names one of those
    // values, not a position: a text here, a number in the next switcher.
    col->add(new Switcher<QString>(
        {.options = {{"mine", "Mine"}, {"given", "Given by me"}, {"all", "Everyone"}}, .selected = "given"}));
    col->add(new Switcher<int>({.options = {{0, "Running"}, {1, "Closed"}}, .selected = 0}));
    col->add(new SectionTitle({.title = "A row open in its list's pane"}));
    auto* card = new ListCard;
    // Indices 2 and 3 are "t3" and "t4". The opener below names "/task/t3", so this first row is
    // the one that is open.
    card->add(new TaskRow({.task = everyState()[2], .showOwner = true}));
    card->add(new TaskRow({.task = everyState()[3], .showChecker = true}));
    // The callback accepts every path and goes nowhere, so a tap on this page does not navigate.
    col->add(new Opener([](const QString&) { return true; }, QString("/task/t3"), card));
    lay->addWidget(col);
    lay->addStretch(1);
    return page;
}
