/*
 * Shows task lists and keeps the header, the rows and the detail pane in step with choices held in
 * providers. Controls, opened rows and followed actions write only to those providers; the view
 * watches them, and rebuild then works out the list paths, merges their values and passes the
 * result to the rows and the pane. The header and the loaded list are made once and moved between
 * a narrow and a split form as the window changes. Before the view is polished it only watches its
 * data, and no screen is built. A signature of the last list shown spares the rows from being
 * built again when nothing visible changed.
 */
#include "screens/task/list.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "core/api.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/tasks.h"
#include "data/follow.h"
#include "platform/router/router.h"
#include "screens/task.h"
#include "scaffold/avatar.h"
#include "kit/keep.h"
#include "kit/base.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/inputs.h"
#include "kit/loaded.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"
#include "platform/state/async.h"

namespace screens::task {

using core::ApiError;
using core::myIdProvider;
using core::orgIdProvider;
namespace Doing = data::Doing;
using data::TaskFollow;
using data::taskFollowProvider;
using data::reads::taskListProvider;
using namespace kit;
using namespace kit::foundation;
using pieces::Switcher;
using pieces::TaskGroups;
using scaffold::NewButton;
using scaffold::Screen;
using scaffold::ScreenFields;

QString normalShow(const std::optional<QString>& show)
{
    // An absent value compares unequal to both texts, so the dereference below is reached only
    // when there is one.
    if (show == QStringLiteral("done") || show == QStringLiteral("cancelled"))
        return *show;
    return QStringLiteral("open");
}

platform::state::Async<QList<api::models::TaskCard>>
merge(const QList<platform::state::Async<QList<api::models::TaskCard>>>& values, bool closed)
{
    using Value = platform::state::Async<QList<api::models::TaskCard>>;
    // Failures are looked for before missing values, so one failed list shows its error even while
    // another is still loading. A failed refresh that still holds earlier tasks passes both loops
    // and is merged like any other.
    for (const Value& v : values)
        if (v.hasError() && !v.hasValue())
            return Value::failure(v.error());
    for (const Value& v : values)
        if (!v.hasValue())
            return Value();
    qsizetype total = 0;
    const Value* only = nullptr;
    for (const Value& v : values)
        if (!v.value().isEmpty()) {
            total += v.value().size();
            // This toggles, so it does not by itself prove that a single list is filled: with
            // sizes 2, 3 and 4 it ends up pointing at the third list. The comparison with the
            // total below settles it, as 4 is not 9.
            only = only ? nullptr : &v;
        }
    QSet<QString> kept;
    kept.reserve(total);
    QList<api::models::TaskCard> merged;
    // Most often one list holds every task and has no repeats: it is shown as it is, uncopied.
    if (only && total == only->value().size()) {
        for (const api::models::TaskCard& t : only->value())
            kept.insert(t.id);
        // The set holds as many identifiers as there are tasks only when none repeats. With 5
        // tasks and 4 distinct identifiers the shortcut is dropped and the general loop below
        // removes the repeat.
        if (kept.size() == total)
            merged = only->value();
        // The general loop uses the same set to recognise repeats; left filled, it would make that
        // loop skip every task.
        kept.clear();
    }
    if (merged.isEmpty() && total > 0) {
        merged.reserve(total);
        for (const Value& v : values)
            for (const api::models::TaskCard& t : v.value())
                if (!kept.contains(t.id)) {
                    kept.insert(t.id);
                    merged.append(t);
                }
    }
    // The sort is stable, so tasks with the same update time keep the order of the lists. Sorting
    // detaches the merged list first, which leaves the provider's own list in its order.
    if (closed)
        std::stable_sort(
            merged.begin(), merged.end(),
            [](const api::models::TaskCard& a, const api::models::TaskCard& b) { return a.updatedAt > b.updatedAt; });
    return Value::data(merged);
}

QString emptyText(const QString& state)
{
    if (state == QLatin1String("done"))
        return QStringLiteral("No completed tasks yet.");
    if (state == QLatin1String("cancelled"))
        return QStringLiteral("No cancelled tasks.");
    // Reached for an open list, which gets this note only when it was opened by a path.
    return QStringLiteral("Nothing here.");
}

const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> taskViewProvider =
    platform::state::notifierProvider<platform::state::StateNotifier<QString>>(
        platform::state::autoDispose, [](platform::state::Ref&) {
            return std::make_shared<platform::state::StateNotifier<QString>>(QStringLiteral("mine"));
        });

// The key is the state the list was opened with, and also the first value. Choosing another tab
// changes the value under that same key, so a list opened on "done" and one opened on "open" keep
// separate choices.
const platform::state::NotifierFamily<platform::state::StateNotifier<QString>, QString> taskStateProvider =
    platform::state::notifierFamily<platform::state::StateNotifier<QString>, QString>(
        platform::state::autoDispose, [](platform::state::Ref&, const QString& show) {
            return std::make_shared<platform::state::StateNotifier<QString>>(show);
        });

// No value means that nobody chose a task; rebuild then puts the first one in the pane.
const platform::state::NotifierProvider<platform::state::StateNotifier<std::optional<QString>>> openTaskProvider =
    platform::state::notifierProvider<platform::state::StateNotifier<std::optional<QString>>>(
        platform::state::autoDispose, [](platform::state::Ref&) {
            return std::make_shared<platform::state::StateNotifier<std::optional<QString>>>(std::nullopt);
        });

namespace {

// The fixed width of the list in the split form. The pane takes what is left after a gap of 2: a
// row 1400 wide leaves it 838.
constexpr int kListPane = 560;

// Whether two lists show the same rows: the fields that make the list be built again.
bool sameRows(const QList<api::models::TaskCard>& a, const QList<api::models::TaskCard>& b)
{
    // The comparison below walks the second list by the length of the first, so the sizes have to
    // match before it runs.
    if (a.size() != b.size())
        return false;
    // Qt lists share their data when copied, so equal pointers mean the very same rows and spare
    // the walk through them.
    if (a.constData() == b.constData())
        return true;
    // A row that starts to show another field needs that field here too, unless updatedAt moves
    // with it; otherwise the old row stays on screen.
    return std::equal(a.begin(), a.end(), b.begin(),
                      [](const api::models::TaskCard& x, const api::models::TaskCard& y) {
                          return x.id == y.id && x.status == y.status && x.updatedAt == y.updatedAt
                              && x.title == y.title && x.isOverdue == y.isOverdue && x.assignee.id == y.assignee.id;
                      });
}

} // namespace

// The header and the loaded list are made first and stand in no layout yet, since buildScreen
// places them. The link to the providers comes after them because the rebuild at the end uses
// both. The header's callbacks and the retry test the link for the same reason: they exist before
// it does.
TaskListView::TaskListView(std::optional<QString> title, std::optional<QString> path, std::optional<QString> show,
                           QWidget* parent)
    : QWidget(parent), _title(std::move(title)), _path(std::move(path)), _show(normalShow(show))
{
    setObjectName(QStringLiteral("taskList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    // A list opened by path has neither switch nor tabs. Their pointers stay null, and the code
    // that uses them later checks for that.
    if (!_path) {
        _header = new Col({.gap = 12});
        _header->setObjectName(QStringLiteral("taskList.header"));
        auto* view = new Switcher<QString>({.options = {{QStringLiteral("mine"), QStringLiteral("My tasks")},
                                                        {QStringLiteral("all"), QStringLiteral("Everyone")}},
                                            .selected = QStringLiteral("mine"),
                                            .onChanged = [this](const QString& v) {
                                                if (_ref)
                                                    _ref->read(taskViewProvider.notifier)->setState(v);
                                            }});
        view->setObjectName(QStringLiteral("taskList.view"));
        _viewSwitch = view;
        auto* state = new Seg<QString>({.items = {{QStringLiteral("open"), QStringLiteral("Open")},
                                                  {QStringLiteral("done"), QStringLiteral("Completed")},
                                                  {QStringLiteral("cancelled"), QStringLiteral("Cancelled")}},
                                        .value = _show,
                                        .onTap = [this](const QString& s) {
                                            if (_ref)
                                                _ref->read(taskStateProvider(_show).notifier)->setState(s);
                                        }});
        state->setObjectName(QStringLiteral("taskList.state"));
        _stateSeg = state;
        static_cast<Col*>(_header)->add(view);
        static_cast<Col*>(_header)->add(state);
    }

    auto* loaded = new Loaded<QList<api::models::TaskCard>>({
        .builder = [this](const QList<api::models::TaskCard>& tasks) { return buildRows(tasks); },
        .onRetry =
            [this] {
                // The paths are read when retry is pressed, so the request concerns the lists on
                // show at that moment and not those from construction.
                if (_ref)
                    for (const QString& p : _paths)
                        _ref->invalidate(taskListProvider(p));
            },
    });
    loaded->setObjectName(QStringLiteral("taskList.loaded"));
    _loaded = loaded;

    _ref = scaffold::link(this, [this] { rebuild(); });
    if (_ref) {
        // After an action the task moves to the tab where it now stands and stays open.
        if (!_path)
            _ref->listen(taskFollowProvider, [this](const std::optional<TaskFollow>& follow) {
                if (!follow || !_ref)
                    return;
                // The state is written under the key the list was opened with, the same one the
                // tabs write and rebuild watches.
                _ref->read(taskStateProvider(_show).notifier)->setState(follow->state);
                _ref->read(openTaskProvider.notifier)->setState(follow->taskId);
            });
    }
    kit::followWide(this, [this](bool) { rebuild(); });
    rebuild();
}

bool TaskListView::event(QEvent* event)
{
    // Polished just before it is first shown, when its window is known: the screen is built
    // once, in the form it stands in, and shows with the view.
    if (event->type() == QEvent::Polish && !_placed) {
        // Set before the call, because rebuild makes no screen and returns early while this is
        // false.
        _placed = true;
        rebuild();
    }
    // Shown, it follows the window it stands in now.
    if (event->type() == QEvent::Show)
        if (WindowMetrics* metrics = WideContext::metrics(this); metrics && metrics != _metrics) {
            // The previous window's signal is dropped, so a view moved to another window no longer
            // rebuilds when the old one changes size class. The pointer is null if that window's
            // metrics are already gone.
            if (_metrics)
                disconnect(_metrics, nullptr, this, nullptr);
            _metrics = metrics;
            connect(metrics, &WindowMetrics::fullChanged, this, [this] { rebuild(); });
            // The new window may call for the other form, and its signal reports only later
            // changes.
            rebuild();
        }
    return QWidget::event(event);
}

TaskListView::~TaskListView() = default;

// Replaces the scaffold with one for the given form. It is called when there is no screen yet or
// the form changes, not for new data; the caller then fills it through showList and showDetail.
void TaskListView::buildScreen(bool full)
{
    // The header and the list outlive the scaffold they stand in. Moved out, not hidden: they
    // show with the next form, rather than here first.
    for (QWidget* w : {_header, static_cast<QWidget*>(_loaded)})
        if (w)
            w->setParent(this);
    if (_screen) {
        // Out of the layout at once: the old form must not hold the window to its size.
        _screen->hide();
        layout()->removeWidget(_screen);
        // Deletion waits for the event loop, so a handler of the old form that led here can still
        // finish.
        _screen->deleteLater();
    }
    _full = full;
    // These guarded pointers would clear themselves only when the old form is really deleted,
    // which comes later. Until then showDetail and shownTask would work on the old pane.
    _opener = nullptr;
    _detailPane = nullptr;

    NewButton* newTask = nullptr;
    if (!_path) {
        newTask = new NewButton({.onPressed =
                                     [this] {
                                         if (platform::router::Router* router = wide::routerOf(this))
                                             router->push(QStringLiteral("/task/new"));
                                     },
                                 .label = QStringLiteral("New task")});
        newTask->setObjectName(QStringLiteral("taskList.new"));
    }
    QList<QWidget*> children;
    if (_header)
        children << _header;
    children << _loaded;

    ScreenFields f;
    // Links write a space in the title as "+".
    f.title = _title ? QString(*_title).replace(u'+', u' ') : QStringLiteral("Tasks");
    f.newButton = newTask;
    if (full) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("taskList.split"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        auto* list = new PaneList({.children = children, .gap = 20, .padding = {24, 20, 20, 32}});
        // A path opened from the list goes to open(), which records the choice instead of showing
        // a new page.
        _opener = new Opener([this](const QString& p) { return open(p); }, std::nullopt, list);
        _opener->setObjectName(QStringLiteral("taskList.opener"));
        _opener->setFixedWidth(kListPane);
        layout->addWidget(_opener);
        // Closing the pane clears the choice, and the rebuild that follows falls back to the first
        // task of the list.
        _detailPane = new ListDetail(
            {.name = QStringLiteral("taskList"),
             .nothing = {.text = QStringLiteral("Choose a task to see it here."), .icon = Icon::touch_app},
             .onClose =
                 [this] {
                     if (_ref)
                         _ref->read(openTaskProvider.notifier)->setState(std::nullopt);
                 },
             .make = [](const QString& id) -> QWidget* { return task::taskScreen(id); }});
        layout->addWidget(_detailPane, 1);
        f.wideBody = row;
    } else {
        f.search = !_path;
        f.children = children;
        // The refresh only reports the topic as changed and finishes at once; it does not wait for
        // the lists to arrive.
        f.onRefresh = [this]() -> QCoro::Task<> {
            if (_ref)
                Doing::changed(*_ref, {QStringLiteral("tasks")});
            co_return;
        };
    }
    _screen = new Screen(f, this);
    layout()->addWidget(_screen);
    // Forgetting the signature makes the next showList pass its value on to the list even when the
    // rows are the same as in the old form.
    _last.reset();
}

// Safe to call at any time and repeatedly, as it derives everything from the providers, the
// arguments and the window. The order matters: the screen must exist before it is filled, and
// showList must update the stored tasks before the detail is chosen from them.
void TaskListView::rebuild()
{
    if (!_ref)
        return;
    if (_placed) {
        const bool full = WideContext::isFull(this);
        if (!_screen || full != _full)
            buildScreen(full);
    }

    _ref->watch(myIdProvider);
    const QString org = _ref->watch(orgIdProvider);
    // With a path the view and the state are fixed, so those providers are not watched and another
    // list's choices do not reach this one.
    const QString view = _path ? QStringLiteral("mine") : _ref->watch(taskViewProvider);
    const QString state = _path ? _show : _ref->watch(taskStateProvider(_show));
    const std::optional<QString> chosen = _ref->watch(openTaskProvider);
    // The controls are set from the providers too, so a tab changed by a followed action shows as
    // selected without a tap.
    if (_viewSwitch)
        static_cast<Switcher<QString>*>(_viewSwitch)->setSelected(view);
    if (_stateSeg)
        static_cast<Seg<QString>*>(_stateSeg)->setValue(state);

    // Only a closed list without a path is sorted by update time; a list opened by path keeps the
    // order the server gave.
    const bool closed = !_path && state != QLatin1String("open");
    _paths = listPaths(_path, view, state, org);
    // A given path that yields no list is turned into an error here. Merged, it would pass for an
    // empty list, because merge gives an empty value for no lists.
    const bool refused = _path && _paths.isEmpty();
    QList<platform::state::Async<QList<api::models::TaskCard>>> values;
    for (const QString& p : _paths)
        values << _ref->watch(taskListProvider(p));
    // Unplaced, the view only watches: its lists load while it waits for its window.
    if (!_placed)
        return;
    platform::state::Async<QList<api::models::TaskCard>> value;
    if (refused) {
        value = platform::state::Async<QList<api::models::TaskCard>>::failure(
            std::make_exception_ptr(ApiError(400, QStringLiteral("This list cannot be shown here."))));
        // There is no path to ask again, so the retry action is taken away.
        _loaded->setOnRetry({});
    } else {
        value = merge(values, closed);
    }
    // The person is left out only for one's own open tasks: "mine" with "open" gives false, "mine"
    // with "done" gives true.
    const bool personShown = view == QLatin1String("all") || _path || closed;
    showList(value, personShown, state);

    std::optional<QString> shown;
    if (_full && value.hasValue() && !_tasks.isEmpty()) {
        // With tasks 7, 8 and 9, a choice of 8 shows 8, while no choice, or a choice of 5 that is
        // not in the list, shows 7.
        const auto it = std::find_if(_tasks.begin(), _tasks.end(),
                                     [&](const api::models::TaskCard& t) { return chosen && t.id == *chosen; });
        shown = it != _tasks.end() ? it->id : _tasks.first().id;
    }
    // While a list loads or fails without a value, the pane keeps the task it has. An empty list
    // does hold a value, so it clears the pane.
    if (_full && (value.hasValue() || !shownTask()))
        showDetail(shown);
}

void TaskListView::showList(const platform::state::Async<QList<api::models::TaskCard>>& value, bool personShown,
                            const QString& state)
{
    // A value wins over an error: after a failed refresh the earlier tasks stay on screen.
    const Shown::Kind kind = value.hasValue() ? Shown::Kind::tasks
        : value.hasError()                    ? Shown::Kind::error
                                              : Shown::Kind::loading;
    // Rows are compared only when both the last and the new value are tasks; a repeated loading or
    // error state with the same settings returns at once.
    if (_last && _last->kind == kind && _last->personShown == personShown && _last->state == state
        && (kind != Shown::Kind::tasks || sameRows(_tasks, value.value())))
        return;
    _last = Shown{kind, personShown, state};
    // Loading and errors leave the stored tasks as they were, which is why rebuild also asks for a
    // value before it picks from them.
    if (value.hasValue())
        _tasks = value.value();
    // Filled before the value is set, because buildRows takes these settings from here when the
    // list calls it.
    _look = {.me = _ref->read(myIdProvider),
             .personShown = personShown,
             .emptyNote = _path || state != QLatin1String("open"),
             .state = state};
    // Every value reaches the builder: the rows are built again only when the signature changed.
    _loaded->setValue(value);
}

QWidget* TaskListView::buildRows(const QList<api::models::TaskCard>& tasks) const
{
    QWidget* rows = nullptr;
    // One's own empty open list goes to the task groups even without tasks; the other empty lists
    // get the note.
    if (tasks.isEmpty() && _look.emptyNote)
        rows = new EmptyNote({.text = emptyText(_look.state), .icon = Icon::check_circle});
    else
        rows = new TaskGroups({.tasks = tasks, .myId = _look.me, .showPerson = _look.personShown, .showProject = true});
    rows->setObjectName(QStringLiteral("taskList.rows"));
    return rows;
}

void TaskListView::showDetail(const std::optional<QString>& id)
{
    if (!_detailPane)
        return;
    // Encoding keeps an identifier in one path segment: "a/b" becomes "/task/a%2Fb". The opener
    // gets this path, while the pane below gets the plain identifier.
    const std::optional<QString> path = id
        ? std::optional<QString>(QStringLiteral("/task/") + QString::fromLatin1(QUrl::toPercentEncoding(*id)))
        : std::nullopt;
    if (_opener)
        _opener->setPath(path);
    _detailPane->showItem(id);
}

// Only records the choice; the rebuild set off by the provider brings the task into the pane. The
// result is false for a path that names no task, or without a link to the providers.
bool TaskListView::open(const QString& path)
{
    const std::optional<QString> id = wide::idIn(path, QStringLiteral("/task/"));
    if (!id || !_ref)
        return false;
    // Undoes the encoding, so that the choice can be compared with the plain identifiers of the
    // tasks.
    _ref->read(openTaskProvider.notifier)->setState(QUrl::fromPercentEncoding(id->toLatin1()));
    return true;
}

TaskListScreen::TaskListScreen(Args args, QWidget* parent)
    : QWidget(parent), _title(std::move(args.title)), _path(std::move(args.path)), _show(std::move(args.show))
{
    setObjectName(QStringLiteral("TaskListScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The view gets copies, so the screen keeps its own arguments, and the layout makes the view a
    // child of the screen, which then owns it.
    column->addWidget(new task::TaskListView(_title, _path, _show));
}

} // namespace screens::task
