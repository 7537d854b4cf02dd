// The Tasks tab: the project's open or finished tasks by where they stand.
#include <QPointer>
#include <QVBoxLayout>

#include "core/session.h"
#include "data/reads/tasks.h"
#include "data/writes/projects.h"
#include "platform/router/router.h"
#include "screens/projects/tabs.h"
#include "scaffold/avatar.h"
#include "kit/base.h"
#include "kit/cards.h"
#include "kit/loaded.h"
#include "scaffold/rebuilding.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "data/task_lists.h"

namespace screens::projects {

using namespace core;
namespace taskLists = data::taskLists;
using data::reads::taskListProvider;
using namespace kit;
using pieces::Switcher;
using pieces::TaskGroups;

const platform::state::NotifierProvider<TaskFilter> taskFilterProvider =
    platform::state::notifierProvider<TaskFilter>(platform::state::autoDispose, [](platform::state::Ref&) {
        return std::make_shared<TaskFilter>(QStringLiteral("open"));
    });

using taskLists::ofProject;

namespace {

// Shows one project's tasks for the shared filter. A tap on the switch changes only the provider,
// and rebuild() then brings the new filter to the switch and the list. The filter is therefore the
// same in every tab that watches it.
class TasksTab : public QWidget {
public:
    explicit TasksTab(QString projectId) : _id(std::move(projectId))
    {
        setObjectName(QStringLiteral("project.tasksTab"));
        _col = new Col({.gap = 20});
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(_col);

        auto* bar = new QWidget;
        auto* barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(0, 0, 0, 0);
        _switch = new Switcher<QString>({.options = {{QStringLiteral("open"), QStringLiteral("Open")},
                                                     {QStringLiteral("done"), QStringLiteral("Done")}},
                                         .selected = QStringLiteral("open"),
                                         .onChanged = [this](const QString& v) { choose(v); }});
        _switch->setObjectName(QStringLiteral("project.taskFilter"));
        barRow->addWidget(_switch, 1);
        _col->add(bar);
        _barRow = barRow;

        // Made for "open", the starting value of _filter. The handlers read _filter when they run,
        // not when they are made.
        _list = new Loaded<QList<api::models::TaskCard>>({
            .builder = [this](const QList<api::models::TaskCard>& tasks) { return groups(tasks); },
            .onRetry = [this] { _ref->invalidate(taskListProvider(ofProject(_id, _filter))); },
        });
        _list->setObjectName(QStringLiteral("project.taskList"));
        _col->add(_list);

        _ref = scaffold::link(this, [this] { rebuild(); });
        // Without a state container the tab keeps its frame but loads nothing, and choose()
        // ignores taps.
        if (_ref) {
            rebuild();
        }
        kit::followWide(this, [this](bool wide) { placeSwitch(wide); });
        // followWide reports later changes, so the present width is applied here once.
        placeSwitch(WideContext::isWide(this));
    }

protected:
    // The tab is constructed without a parent, so its surroundings may differ by the time it is
    // shown. The width is therefore checked again.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        placeSwitch(WideContext::isWide(this));
    }

private:
    void choose(const QString& value)
    {
        if (_ref)
            _ref->read(taskFilterProvider.notifier)->setState(value);
    }

    // Wide: a fixed 360 pixels at the left, with equal minimum and maximum and no stretch. Narrow:
    // both limits are lifted and the switch fills the row. Each value is set in both cases, so
    // going back and forth leaves nothing behind.
    void placeSwitch(bool wide)
    {
        _barRow->setStretch(0, wide ? 0 : 1);
        _switch->setMinimumWidth(wide ? 360 : 0);
        _switch->setMaximumWidth(wide ? 360 : QWIDGETSIZE_MAX);
        _barRow->setAlignment(_switch, wide ? Qt::AlignLeft : Qt::Alignment());
    }

    QWidget* groups(const QList<api::models::TaskCard>& tasks) const
    {
        return new TaskGroups({.tasks = tasks,
                               .myId = _me,
                               .showPerson = true,
                               .showProject = false,
                               .emptyText = _filter == QLatin1String("done")
                                   ? QStringLiteral("Nothing done yet.")
                                   : QStringLiteral("No open task in this project.")});
    }

    void rebuild()
    {
        // Watching the filter is what makes a choice in another tab arrive here too.
        const QString filter = _ref->watch(taskFilterProvider);
        _me = _ref->watch(myIdProvider);
        _switch->setSelected(filter);
        // Also true on the first run when the shared filter already stands at "done", as _filter
        // starts at "open".
        if (filter != _filter) {
            _filter = filter;
            // Another list: its content is made again from its own first value.
            auto* next = new Loaded<QList<api::models::TaskCard>>({
                .builder = [this](const QList<api::models::TaskCard>& tasks) { return groups(tasks); },
                .onRetry = [this] { _ref->invalidate(taskListProvider(ofProject(_id, _filter))); },
            });
            next->setObjectName(QStringLiteral("project.taskList"));
            // Deleting the old list takes it out of the layout, and the new one is added at the
            // end, again below the switch. _list must point to the new one before setValue is
            // called.
            delete _list;
            _list = next;
            _col->add(_list);
        }
        // Only the list for the current filter is watched, and its loading or failed state is
        // passed on as it is.
        _list->setValue(_ref->watch(taskListProvider(ofProject(_id, _filter))));
    }

    QString _id;
    QString _filter = QStringLiteral("open");
    QString _me;
    Col* _col;
    QHBoxLayout* _barRow;
    Switcher<QString>* _switch;
    Loaded<QList<api::models::TaskCard>>* _list;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
};

} // namespace

// Only the id is taken, so the tab does not depend on the overview reference after this call.
QWidget* tasksTab(const TabInput& input) { return new TasksTab(input.overview.project.id); }

} // namespace screens::projects
