// The task form: a new task for three people with a per-person checklist, and the edit form of
// a seeded task, as a dialog on wide windows and one column on the phone.
#include "shots.h"

#include <QAbstractButton>
#include <QScrollArea>

#include "data/reads/org.h"
#include "data/reads/people.h"
#include "kit/foundation/text.h"

using namespace data::reads;
using namespace kit;
using namespace kit::foundation;

namespace {

QList<QAbstractButton*> buttons(shots::Run& run, const QString& name)
{
    return run.window.findChildren<QAbstractButton*>(name);
}

bool clickNth(shots::Run& run, const QString& name, int n)
{
    if (!run.waitFor([&] { return buttons(run, name).size() > n; }))
        return false;
    buttons(run, name).at(n)->click();
    return true;
}

// The members have arrived once a chosen person shows a name.
bool named(shots::Run& run, const QString& name)
{
    return run.waitFor([&] {
        for (VText* t : run.window.findChildren<VText*>())
            if (t->text() == name && t->isVisible())
                return true;
        return false;
    });
}

// The pickers offer what is known when they open.
bool listsKnown(shots::Run& run)
{
    return run.waitFor([&] {
        return run.box.read(membersProvider).hasValue() && run.box.read(projectsProvider("active")).hasValue();
    });
}

// Scrolls the form so that the widget of that name shows.
bool scrollTo(shots::Run& run, const QString& name)
{
    QWidget* w = run.find(name);
    if (!w)
        return false;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(w, 0, 0);
            return true;
        }
    return false;
}

bool fillNewTask(shots::Run& run)
{
    if (!run.waitFor([&] { return run.find("taskForm.people") != nullptr; }) || !listsKnown(run))
        return false;
    run.waitFor([&] { return false; }, 50);
    run.type("taskForm.title", "Fix the guard mesh on the outfeed of the panel saw");
    if (!run.press("taskForm.people"))
        return false;
    if (!clickNth(run, "peoplePicker.row", 0) || !clickNth(run, "peoplePicker.row", 1)
        || !clickNth(run, "peoplePicker.row", 3) || !run.press("peoplePicker.done"))
        return false;
    if (!run.waitFor([&] { return run.find("peoplePicker") == nullptr && run.find("taskForm.takePart.any"); }))
        return false;
    if (!named(run, "Rahul"))
        return false;
    run.press("taskForm.when.tomorrow");
    run.press("foldCard.header");
    for (const char* line : {"Measure the opening", "Cut the mesh to size", "Fix it with the clamps"}) {
        if (!run.waitFor([&] { return run.find("checklist.add") != nullptr; }))
            return false;
        run.type("taskForm.newItem", line);
        run.press("checklist.add");
        run.waitFor([&] { return false; }, 50);
    }
    return run.waitFor([&] { return run.press("taskForm.mode.per_person"); })
        && run.waitFor([&] { return run.find("checklist.owner") != nullptr; });
}

} // namespace

SHOTS(task_form)
{
    const QString owner = "anita@brightline.example";
    const QList<QSize> sizes = {QSize(1280, 800), QSize(420, 860)};
    shots::add({.name = "task-form-new", .user = owner, .go = "/task/new", .sizes = sizes, .then = fillNewTask});
    shots::add(
        {.name = "task-form-edit",
         .user = owner,
         .go = "/task/t-form-1/edit",
         .sizes = sizes,
         .then = [](shots::Run& run) { return named(run, "Vikram") && run.find("checklist.owner") != nullptr; }});
    // The same form further down: its checklist with the owners of the lines.
    shots::add({.name = "task-form-edit-checklist",
                .user = owner,
                .go = "/task/t-form-1/edit",
                .sizes = sizes,
                .then = [](shots::Run& run) {
                    if (!named(run, "Vikram") || !run.find("checklist.owner"))
                        return false;
                    run.waitFor([&] { return false; }, 100);
                    return scrollTo(run, "taskForm.checklistCard");
                }});
}
