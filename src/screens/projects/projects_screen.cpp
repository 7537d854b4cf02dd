/*
 * Shows the projects as a list or table that follows watched providers. Each rebuild() reads the
 * session, the chosen tab and the project lists, joins the active and on-hold ones, and hands the
 * result to a Loaded widget whose builder calls back into list() or table(). The widget tree is
 * made anew only when the width class or the owner flag changes; otherwise the tabs and the
 * general row are patched, each guarded by a key string. The tab choice lives in a provider that
 * the switcher and the shell hook write, so a tap reaches the screen through another rebuild.
 */
#include "screens/projects/projects_screen.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/money.h"
#include "data/reads/org.h"
#include "platform/router/router.h"
#include "platform/router/page.h"
#include "platform/router/shell.h"
#include "pieces/avatar.h"
#include "kit/kit.h"
#include "pieces/task_rows.h"
#include "pieces/project_card.h"
#include "pieces/project_widgets.h"
#include "pieces/rebuilding.h"
#include "pieces/screen.h"
#include "kit/table.h"
#include "kit/wide.h"
#include "pieces/wide_frame.h"
#include "kit/wide_layout.h"
#include "data/task_lists.h"

namespace screens::projects {

using namespace core;
using namespace kit;
using namespace data;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

// The code here stores just "active" and "closed", and readers test for "closed" alone, so another
// word would show the running list.
const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> _projectFilter =
    platform::state::notifierProvider<platform::state::StateNotifier<QString>>(
        platform::state::autoDispose, [](platform::state::Ref&) {
            return std::make_shared<platform::state::StateNotifier<QString>>(QStringLiteral("active"));
        });

// The order of the tests is the precedence: a project with 2 overdue tasks and 1 step waiting gets
// the "late" lamp, because the waiting test is not reached. A project on hold has no rule of its
// own and gets the same chip as an active one.
Lamp statusOf(const api::models::Project& p, const QString& myId, bool isOwner)
{
    if (p.status == QLatin1String("closed"))
        return {QStringLiteral("done"), QStringLiteral("Closed")};
    if (p.taskOverdue >= 1)
        return {QStringLiteral("late"), format::count(p.taskOverdue, QStringLiteral("task")) + QStringLiteral(" late")};
    if (p.stepsWaiting >= 1) {
        // A named checker is the one person who reads "Your check"; even the owner then sees
        // "Waiting for check". Without a checker the check falls to the owner. The isEmpty() test
        // keeps an unknown own id from matching a checker.
        const bool mine = p.checker ? (!myId.isEmpty() && p.checker->id == myId) : isOwner;
        return {QStringLiteral("waiting"), mine ? QStringLiteral("Your check") : QStringLiteral("Waiting for check")};
    }
    if (p.stepsWorking >= 1)
        return {QStringLiteral("working"), QStringLiteral("Working")};
    return {QStringLiteral("todo"), QStringLiteral("Not started")};
}

platform::state::Async<QList<api::models::Project>>
running(const platform::state::Async<QList<api::models::Project>>& active,
        const platform::state::Async<QList<api::models::Project>>& onHold)
{
    // Without a value in "active" its loading or error state goes on untouched. A missing or
    // failed on-hold list does not hold the screen back: the active projects are shown alone until
    // it arrives.
    if (!active.hasValue() || !onHold.hasValue() || onHold.hasError())
        return active;
    QList<api::models::Project> all = active.value();
    all.append(onHold.value());
    platform::state::Async<QList<api::models::Project>> out = active.withValue(all);
    // The error and the reloading mark of "active" are set on the joined list too, so a refresh
    // that runs or fails keeps the old rows together with its state.
    if (active.hasError())
        out = out.withError(active.error());
    return active.isLoading() ? out.reloading() : out;
}

// An error hides the columns even while an earlier value is still held.
bool showsMoney(const platform::state::Async<QList<api::models::FinanceRow>>& finance)
{
    return finance.hasValue() && !finance.hasError() && !finance.value().isEmpty();
}

// table() makes the same choice in its own code, with a muted colour for "Not known", so a change
// of this rule has to be made in both places.
QString stillToCome(const api::models::FinanceRow& row)
{
    return format::isZero(row.poValue) ? QStringLiteral("Not known") : format::money(row.outstanding);
}

QString generalWorkRoute(const QString& id)
{
    // The inner path is a route itself; encoding it keeps a "?" or "&" of its own from ending the
    // outer value. "General work" becomes "General%20work". Percent-encoded text is plain ASCII,
    // so fromLatin1 loses nothing.
    auto enc = [](const QString& t) { return QString::fromLatin1(QUrl::toPercentEncoding(t)); };
    const QString path = taskLists::openInProject(id);
    return QStringLiteral("/tasks?title=") + enc(QStringLiteral("General work")) + QStringLiteral("&path=") + enc(path);
}

namespace {

using Projects = Loaded<QList<api::models::Project>>;

// Encoding keeps the id one path segment: "a/b" becomes "a%2Fb".
QString projectPath(const QString& id)
{
    return QStringLiteral("/project/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Does nothing when no router is found for the widget.
void push(const QWidget* context, const QString& path)
{
    if (platform::router::Router* router = wide::routerOf(context))
        router->push(path);
}

QCoro::Task<> askNewProject(QWidget* context)
{
    // The sheet can stay open longer than the screen lives, so the widget is held by a guarded
    // pointer that turns null when it is destroyed.
    const QPointer<QWidget> at(context);
    if (!at)
        co_return;
    QList<sheets::Choice<QString>> choices = {
        {.value = QStringLiteral("client"),
         .label = QStringLiteral("Client project"),
         .sub = QStringLiteral("For a client: plan of steps, PO and money"),
         .leading = new IconTile({.icon = Icon::folder, .tone = QStringLiteral("grey"), .size = 36})},
        {.value = QStringLiteral("internal"),
         .label = QStringLiteral("Internal project"),
         .sub = QStringLiteral("Work with no client: tasks, steps if you want them"),
         .leading = new IconTile({.icon = Icon::home_work, .tone = QStringLiteral("grey"), .size = 36})},
    };
    QString title = QStringLiteral("New project");
    sheets::PickOneOptions<QString> options;
    std::optional<QString> kind;
    // The lambda writes to this coroutine's locals by reference. They stay alive because
    // askNewProject() is suspended on attempt() below until that has finished; starting pick
    // without awaiting it would leave the references dangling.
    const kit::Action pick = [at, &choices, &title, &options, &kind]() -> QCoro::Task<> {
        kind = co_await sheets::pickOne<QString>(at, std::move(choices), std::move(title), std::move(options));
    };
    // Three ways to stop: attempt() gave false, the screen went away during the wait, or the sheet
    // ended without a choice. The pointer has to be tested again here because the test above was
    // made before the wait.
    if (!co_await kit::attempt(at, pick) || !at || !kind)
        co_return;
    push(at,
         *kind == QLatin1String("internal") ? QStringLiteral("/project/start?internal=1")
                                            : QStringLiteral("/project/start"));
}

} // namespace

ProjectsScreen::ProjectsScreen(QWidget* parent) : QWidget(parent)
{
    // _ref is set before the direct rebuild() call, which watches the providers through it. That
    // first call also builds the widgets, since _built is still false.
    _ref = scaffold::rebuilding(this, QStringLiteral("ProjectsScreen"), [this] { rebuild(); });
    rebuild();
}

// Defined here and not in the header, where ConsumerRef is just declared: unique_ptr needs the
// complete type to delete it.
ProjectsScreen::~ProjectsScreen() = default;

void ProjectsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times; the flag keeps the shell connected once, so a change of
    // branch runs the handler once.
    if (_watchesShell)
        return;
    // The search waits for the show event because the parents may not be in place when the
    // constructor runs. If no shell is found the flag stays false and the next show looks again.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        auto* shell = qobject_cast<platform::router::NavigationShell*>(up);
        if (!shell)
            continue;
        _watchesShell = true;
        // The shell keeps a branch while another one shows; coming back to this one starts on
        // the running projects all the same.
        connect(shell, &platform::router::NavigationShell::currentIndexChanged, this, [this, shell](int index) {
            const platform::router::Navigator* shown = shell->navigator(index);
            // The reset happens on leaving: when the branch now shown contains this screen nothing
            // is done, and for another branch the filter goes back while the screen is out of
            // sight.
            if ((shown && shown->isAncestorOf(this)) || !_ref)
                return;
            _ref->read(projects::_projectFilter.notifier)->setState(QStringLiteral("active"));
        });
        return;
    }
}

// The returned task is dropped on purpose of control flow alone: a QCoro task starts at once and
// runs on without its handle, so askNewProject() has to guard the widget itself.
void ProjectsScreen::newProject() { askNewProject(this); }

void ProjectsScreen::rebuild()
{
    const bool wide = WideContext::isWide(this);
    bool owner = false;
    QString filter = QStringLiteral("active");
    platform::state::Async<QList<api::models::Project>> active, onHold, closed;
    platform::state::Async<api::models::Project> general;
    // Cleared first, so a narrow window holds no money rows left from a wide one.
    _finance = {};
    if (_ref) {
        // Reading the session can throw. The lists are watched after the catch all the same, and
        // owner stays false if its own read failed, which leaves out the buttons for starting
        // projects.
        try {
            owner = _ref->watch(isOwnerProvider);
            _myId = _ref->watch(myIdProvider);
        } catch (const std::exception& e) {
            qDebug() << "projects: no session:" << e.what();
        }
        filter = _ref->watch(projects::_projectFilter);
        active = _ref->watch(projectsProvider(QStringLiteral("active")));
        onHold = _ref->watch(projectsProvider(QStringLiteral("on_hold")));
        closed = _ref->watch(projectsProvider(QStringLiteral("closed")));
        general = _ref->watch(generalProjectProvider);
        // The money list is watched just for the table; the phone layout has no column that uses
        // it.
        if (wide)
            _finance = _ref->watch(financeListProvider);
    }
    // Has to come before the calls below, which write into the widgets that buildScreen() creates.
    // While width and owner stay the same those widgets are kept and just receive new data.
    if (!_built || wide != _wide || owner != _owner)
        buildScreen(wide, owner);
    // Stored before the list is handed on, because list() picks its empty text by it and the retry
    // button its provider.
    _filter = filter;
    const auto run = projects::running(active, onHold);
    // A count appears once its list has a value: with 3 active and 2 on hold the label reads
    // "Running · 5", and "Running · 3" while the on-hold list is still missing.
    setTabs(run.hasValue() ? QStringLiteral("Running \u00B7 %1").arg(run.value().size()) : QStringLiteral("Running"),
            closed.hasValue() ? QStringLiteral("Closed \u00B7 %1").arg(closed.value().size())
                              : QStringLiteral("Closed"),
            filter);
    // The cast holds because buildScreen() puts nothing but a Projects into _loaded. The header
    // knows just the base class, so the member has that type.
    static_cast<Projects*>(_loaded)->setValue(filter == QLatin1String("closed") ? closed : run);
    setGeneral(general, filter != QLatin1String("closed"));
}

void ProjectsScreen::buildScreen(bool wide, bool owner)
{
    _built = true;
    _wide = wide;
    _owner = owner;
    // Both keys describe the old widgets. Emptied, they make setTabs() and setGeneral() fill the
    // new ones even when labels and counts have not changed.
    _tabLabels.clear();
    _generalKey.clear();

    _tabs = new QWidget;
    _tabs->setObjectName(QStringLiteral("projects.tabs"));
    auto* tabRow = new QHBoxLayout(_tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    // The old switcher sits in the old tab row. Forgetting it here keeps setTabs() from deleting
    // it or selecting in it, and forces a new one into the new row.
    _tabSwitch = nullptr;

    // The width is captured by value; that stays right because a change of width comes through
    // here again and makes a new builder.
    auto* loaded = new Projects({
        .builder = [this, wide](const QList<api::models::Project>& shown) { return wide ? table(shown) : list(shown); },
        .onRetry =
            [this] {
                // For the running tab it is enough to fetch "active" again: running() passes on no
                // error of the on-hold list.
                if (_ref)
                    _ref->invalidate(projectsProvider(_filter == QLatin1String("closed") ? QStringLiteral("closed")
                                                                                         : QStringLiteral("active")));
            },
    });
    loaded->setObjectName(QStringLiteral("projects.loaded"));
    _loaded = loaded;

    _general = new QWidget;
    _general->setObjectName(QStringLiteral("projects.general"));
    scaffold::bareColumn(_general);
    // Hidden from the start, because setGeneral() returns early while there is nothing to show:
    // its new key is empty and so is _generalKey.
    _general->hide();

    ScreenFields f;
    f.title = QStringLiteral("Projects");
    if (wide) {
        f.wideBody = new WidePage({.children = {_tabs, loaded, _general}, .gap = 22});
        if (owner) {
            f.newButton =
                new NewButton({.onPressed = [this] { newProject(); }, .label = QStringLiteral("New project")});
            // The phone reaches the money of all projects from More, which a wide window lacks.
            f.actions = QList<QWidget*>{pieces::linkButton(QStringLiteral("Money, all projects"), Icon::currency_rupee,
                                                           QStringLiteral("/money"))};
        }
    } else {
        QWidget* buttons = nullptr;
        if (owner) {
            // The phone has a button for each kind and goes straight to the form, with the same
            // routes that askNewProject() pushes after its sheet.
            auto* client = new VeButton({.label = QStringLiteral("Client project"),
                                         .onPressed = [this] { push(this, QStringLiteral("/project/start")); },
                                         .kind = Btn::grey,
                                         .icon = Icon::add});
            client->setObjectName(QStringLiteral("projects.newClient"));
            auto* internal =
                new VeButton({.label = QStringLiteral("Internal project"),
                              .onPressed = [this] { push(this, QStringLiteral("/project/start?internal=1")); },
                              .kind = Btn::grey,
                              .icon = Icon::add});
            internal->setObjectName(QStringLiteral("projects.newInternal"));
            buttons = new Two({.first = client, .second = internal});
        }
        f.search = true;
        f.children = {_tabs, loaded, _general, buttons};
        // Reports "projects" as changed and ends at once; it does not wait for the lists to
        // arrive.
        f.onRefresh = [this]() -> QCoro::Task<> {
            if (_ref)
                Doing::changed(*_ref, {QStringLiteral("projects")});
            co_return;
        };
    }
    f.gap = 16;
    scaffold::replaceScreen(this, _screen, new Screen(f));
}

void ProjectsScreen::setTabs(const QString& runningLabel, const QString& closedLabel, const QString& filter)
{
    const QString key = runningLabel + u'|' + closedLabel;
    // The labels depend on the counts and not on the filter, so a tap leaves the key as it was and
    // just moves the selection. A changed count, such as "Running · 5" to "Running · 6", replaces
    // the switcher.
    if (key != _tabLabels || !_tabSwitch) {
        _tabLabels = key;
        // Deleting null is harmless on the first pass. Deleting a widget also takes it out of its
        // layout, so the row has no leftover item.
        delete _tabSwitch;
        auto* tabs = new Switcher<QString>(
            {.options = {{QStringLiteral("active"), runningLabel}, {QStringLiteral("closed"), closedLabel}},
             .selected = filter,
             .onChanged = [this](const QString& v) {
                 if (_ref)
                     _ref->read(projects::_projectFilter.notifier)->setState(v);
             }});
        tabs->setObjectName(QStringLiteral("projects.switch"));
        if (_wide)
            tabs->setFixedWidth(360);
        auto* row = static_cast<QHBoxLayout*>(_tabs->layout());
        // Inserted at the front, because from the second time on the wide row already holds its
        // stretch.
        row->insertWidget(0, tabs, _wide ? 0 : 1);
        // The count is 1 just after the first insert. Later the stretch is still there and the
        // count is 2, so no second one is added.
        if (_wide && row->count() == 1)
            row->addStretch(1);
        _tabSwitch = tabs;
    }
    static_cast<Switcher<QString>*>(_tabSwitch)->setSelected(filter);
}

void ProjectsScreen::setGeneral(const platform::state::Async<api::models::Project>& general, bool shown)
{
    const bool show = shown && general.hasValue();
    // The key holds all that the row shows or uses: id "g7" with 12 open tasks gives "g7|12". A
    // hidden row has an empty key, so going to the closed tab and back builds it again.
    const QString key = show ? general.value().id + u'|' + QString::number(general.value().taskOpen) : QString();
    if (key == _generalKey)
        return;
    _generalKey = key;
    QLayout* column = _general->layout();
    // takeAt() gives the item to the caller, and a layout item does not own its widget, so both
    // are deleted.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _general->setVisible(show);
    if (!show)
        return;
    // Worked out now and captured by value: the tap comes long after the reference to general has
    // ended.
    const QString route = projects::generalWorkRoute(general.value().id);
    auto* row = new VeRow({.title = QStringLiteral("General work"),
                           .subtitle = QString::number(general.value().taskOpen) + QStringLiteral(" open tasks"),
                           .leading = new IconTile({.icon = Icon::work, .tone = QStringLiteral("grey"), .size = 40}),
                           .onTap = [this, route] { push(this, route); }});
    row->setObjectName(QStringLiteral("projects.generalRow"));
    column->addWidget(new ListCard({.children = {row}}));
}

// Also serves table() when there are no rows, so both layouts show the same empty note.
QWidget* ProjectsScreen::list(const QList<api::models::Project>& shown)
{
    if (shown.isEmpty()) {
        auto* empty =
            new EmptyNote({.text = _filter == QLatin1String("closed") ? QStringLiteral("No closed project.")
                                                                      : QStringLiteral("No project is running."),
                           .icon = Icon::folder});
        empty->setObjectName(QStringLiteral("projects.empty"));
        return empty;
    }
    auto* card = new ListCard;
    card->setObjectName(QStringLiteral("projects.cards"));
    for (const api::models::Project& p : shown)
        card->add(new ProjectCard({.project = p}));
    return card;
}

QWidget* ProjectsScreen::table(const QList<api::models::Project>& shown)
{
    if (shown.isEmpty())
        return list(shown);
    const VeColors& c = VeContext::c(this);
    // Decided once for the whole table, so that headers and cells agree: three of each without
    // money, six with it.
    const bool money = projects::showsMoney(_finance);
    // Looked up by project id for each row below; if an id came twice, insert() would keep the
    // later row.
    QHash<QString, api::models::FinanceRow> rows;
    if (money)
        for (const api::models::FinanceRow& r : _finance.value())
            rows.insert(r.project.id, r);
    QList<TCol> columns = {{.label = QStringLiteral("Project")},
                           {.label = QStringLiteral("Steps"), .width = 300},
                           {.label = QStringLiteral("Status"), .width = 150}};
    if (money)
        columns << TCol{.label = QStringLiteral("Client\u2019s order"), .width = 120}
                << TCol{.label = QStringLiteral("Received"), .width = 110}
                << TCol{.label = QStringLiteral("Still to come"), .width = 110};
    auto amount = [this](const QString& text) {
        return wide::cellText(this, format::money(text), {.weight = 600, .tabular = true});
    };
    QList<TRow> out;
    for (const api::models::Project& p : shown) {
        auto* name = new QWidget;
        auto* nameRow = new QHBoxLayout(name);
        nameRow->setContentsMargins(0, 0, 0, 0);
        nameRow->setSpacing(8);
        nameRow->addWidget(wide::cellTwo(this, p.name, p.client, {.size = 16, .weight = 600}), 0);
        nameRow->addWidget(new ProjectKindTag({.project = p}), 0, Qt::AlignVCenter);
        // The stretch takes the spare width, so the kind tag stays next to the name.
        nameRow->addStretch(1);

        QWidget* steps = nullptr;
        // A project run by tasks alone gets its counts as text, such as "3 open · 8 done", in
        // place of the bar of steps.
        if (project_widgets::tasksOnly(p)) {
            steps = wide::cellText(this, QStringLiteral("%1 open \u00B7 %2 done").arg(p.taskOpen).arg(p.taskDone),
                                   {.color = c.ink2, .size = 14});
            steps->setObjectName(QStringLiteral("projects.taskCounts"));
        } else {
            steps = new Col({.gap = 6,
                             .children = {new LampBar({.total = int(p.stepsTotal),
                                                       .done = int(p.stepsDone),
                                                       .working = int(p.stepsWorking),
                                                       .waiting = int(p.stepsWaiting),
                                                       .height = 6}),
                                          new StepsLine({.done = p.stepsDone,
                                                         .total = p.stepsTotal,
                                                         .working = p.stepsWorking,
                                                         .waiting = p.stepsWaiting})}});
            steps->setObjectName(QStringLiteral("projects.steps"));
            // The whole column wide: every bar of the column has one length.
            steps->setSizePolicy(QSizePolicy::Expanding, steps->sizePolicy().verticalPolicy());
        }
        auto* status = new QWidget;
        auto* statusRow = new QHBoxLayout(status);
        statusRow->setContentsMargins(0, 0, 0, 0);
        auto* chip = new StatusChip({.lamp = projects::statusOf(p, _myId, _owner)});
        chip->setObjectName(QStringLiteral("projects.status"));
        statusRow->addWidget(chip);
        statusRow->addStretch(1);

        QList<QWidget*> cells = {name, steps, status};
        if (money) {
            const auto it = rows.constFind(p.id);
            // A project without a money row still gets three blank cells, so its row has as many
            // cells as there are columns.
            if (it == rows.constEnd()) {
                cells << new QWidget << new QWidget << new QWidget;
            } else {
                QWidget* order = nullptr;
                // The state decides the order cell, while "Still to come" looks at the value by
                // itself. A waiting order with value 0 therefore reads "No PO yet", the received
                // amount, "Not known".
                if (it->poState == QLatin1String("waiting")) {
                    order = new Fact(
                        {.icon = Icon::error_outline, .text = QStringLiteral("No PO yet"), .colour = c.danger});
                } else {
                    order = amount(it->poValue);
                }
                order->setObjectName(QStringLiteral("projects.order"));
                QWidget* toCome = format::isZero(it->poValue) ? static_cast<QWidget*>(
                                      wide::cellText(this, QStringLiteral("Not known"), {.color = c.muted, .size = 14}))
                                                              : static_cast<QWidget*>(amount(it->outstanding));
                toCome->setObjectName(QStringLiteral("projects.toCome"));
                cells << order << amount(it->received) << toCome;
            }
        }
        // A copy for the tap handler, which runs when the loop's p is long gone.
        const QString path = projectPath(p.id);
        out.append(TRow{.cells = cells, .onTap = [this, path] { push(this, path); }, .height = 80});
    }
    auto* t = new VeTable({.columns = columns, .rows = out, .flexWidth = 200});
    t->setObjectName(QStringLiteral("projects.table"));
    return t;
}

} // namespace screens::projects
