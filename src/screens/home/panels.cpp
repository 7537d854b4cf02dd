// The attention panels and the panels that read their own providers.
#include "screens/home/panels.h"
#include "screens/home/parts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/buying.h"
#include "data/reads/mine.h"
#include "data/reads/money.h"
#include "data/reads/org.h"
#include "data/reads/tasks.h"
#include "data/request.h"
#include "platform/router/router.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/loaded.h"
#include "kit/status.h"
#include "pieces/project_card.h"
#include "scaffold/rebuilding.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "platform/state/async.h"
#include "data/task_lists.h"

namespace screens::home {

using core::myIdProvider;
using core::orgIdProvider;
using namespace kit;
namespace request = data::request;
namespace taskLists = data::taskLists;
namespace reads = data::reads;
using namespace kit::foundation;
using pieces::ProjectCard;
using pieces::TaskGroups;
using pieces::WaitRow;
using scaffold::Avatar;

namespace {

// Makes one row for each spec in the order given. The key goes into the object name, so specs in
// one list need different keys to be told apart.
QList<QWidget*> waitRows(const QList<WaitSpec>& specs)
{
    QList<QWidget*> rows;
    for (const WaitSpec& spec : specs) {
        auto* row = new WaitRow({.icon = spec.icon, .title = spec.title, .subtitle = spec.subtitle, .tone = spec.tone});
        row->setObjectName(QStringLiteral("wait:") + spec.key);
        // The target is copied out of the spec, which may be gone by the tap. The row itself
        // serves as the context from which follow finds its router.
        row->setOnTap([row, target = spec.target] { follow(row, target); });
        rows << row;
    }
    return rows;
}

// The latest value of a provider, none while it has never had one.
template<class T>
std::optional<T> latest(const platform::state::Async<T>& value)
{
    if (value.hasValue())
        return value.value();
    return std::nullopt;
}

} // namespace

QWidget* tasksYouGavePanel(const api::models::MyWork& work)
{
    const QList<WaitSpec> specs = home::tasksYouGave(work);
    // With nothing to list there is no panel at all, not an empty card, so the caller has to be
    // ready for a null pointer.
    if (specs.isEmpty())
        return nullptr;
    QWidget* panel = titledCard(QStringLiteral("Tasks you gave"), std::nullopt, waitRows(specs));
    panel->setObjectName(QStringLiteral("home.tasksYouGave"));
    return panel;
}

// ---- a panel with providers of its own

Panel::Panel(QWidget* parent) : QWidget(parent)
{
    // The outer layout holds one lasting column. Rebuilds swap the content inside that column and
    // leave this layout alone.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _col = new Col;
    column->addWidget(_col);
}

Panel::~Panel() = default;

// Called at the end of each derived constructor and not from Panel's own: rebuild calls the
// virtual build, which does not reach the derived class while the base is still being constructed.
void Panel::start()
{
    // The link comes before the first rebuild because build reads its providers through it. Later
    // changes in what was watched call rebuild again through this callback.
    _ref = scaffold::link(this, [this] { rebuild(); });
    rebuild();
}

void Panel::rebuild()
{
    // Without the link there is nothing to read from, so a call that comes before start has stored
    // it does nothing.
    if (!_ref)
        return;
    // Stays null when build throws, so a failure takes the same way as an empty panel: the old
    // content is removed and the panel hides.
    QWidget* content = nullptr;
    try {
        content = build();
    } catch (const std::exception& e) {
        // A panel with nothing readable draws nothing rather than taking the screen down.
        qWarning("A home panel could not be built: %s", e.what());
    }
    // build may return the widget it returned last time, as EveryonesTasks does. It is then left
    // in place; without this test it would be hidden and deleted while still in use.
    if (_content != content) {
        if (_content) {
            // Hiding takes the old content out of the layout at once. Deletion waits for the event
            // loop, since the rebuild may have been set off by a handler of a widget inside that
            // content.
            _content->hide();
            _content->deleteLater();
        }
        _content = content;
        if (content)
            _col->add(content);
    }
    // Shown with its parent when it holds something; shown by hand only when it hid itself
    // (showing a panel not yet placed would lay it out at a size it never has).
    if (!content)
        hide();
    else if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide))
        show();
}

WaitingForYou::WaitingForYou(api::models::MyWork work, QWidget* parent) : Panel(parent), _work(std::move(work))
{
    setObjectName(QStringLiteral("home.waitingForYou"));
    start();
}

// Watches all its sources on each run, so a change in one of them rebuilds the panel. A source
// that has not loaded yet goes in as an empty optional, and the rows can fill in as values arrive.
QWidget* WaitingForYou::build()
{
    WaitingInputs in;
    in.myId = ref().watch(myIdProvider);
    in.projects = latest(ref().watch(reads::projectsProvider(QStringLiteral("active"))));
    in.badges = latest(ref().watch(reads::badgesProvider));
    in.purchases = latest(ref().watch(reads::purchasesProvider(QStringLiteral("to_approve=true"))));
    in.expenses = latest(ref().watch(reads::expenseSummaryProvider));
    const QList<WaitSpec> specs = waitingForYou(_work, in);
    if (specs.isEmpty())
        return nullptr;
    // The number in the heading comes from waitingCount and not from the number of rows, so the
    // two may differ.
    return titledCard(QStringLiteral("Waiting for you"), waitingCount(_work, in), waitRows(specs));
}

// ---- everyone's tasks

EveryonesTasks::EveryonesTasks(QWidget* parent) : Panel(parent)
{
    setObjectName(QStringLiteral("home.everyonesTasks"));
    start();
}

EveryonesTasks::~EveryonesTasks() = default;

// Unlike the other panels, keeps one Loaded widget and feeds it new values, so a refresh of the
// list does not replace the content. It is made anew when the organisation's path changes.
QWidget* EveryonesTasks::build()
{
    const QString me = ref().watch(myIdProvider);
    const QString path = taskLists::openInOrg(ref().watch(orgIdProvider));
    // The comparison must come before _path is overwritten. Dropping the pointer deletes nothing
    // here: the old widget is still the panel's content, and rebuild removes it once a different
    // one is returned.
    if (path != _path)
        _loaded = nullptr; // another organisation: a fresh list
    _path = path;
    if (!_loaded) {
        _loaded = new Loaded<QList<api::models::TaskCard>>({
            .builder = [me](const QList<api::models::TaskCard>& tasks) -> QWidget* {
                return new TaskGroups({.tasks = tasks, .myId = me, .showPerson = true, .showProject = true});
            },
            .onRetry = [this] { ref().invalidate(reads::taskListProvider(_path)); },
        });
    }
    // The whole async state is handed over, not just the latest value, so loading and failure can
    // be shown by the Loaded widget.
    _loaded->setValue(ref().watch(reads::taskListProvider(path)));
    return _loaded;
}

// ---- projects

Projects::Projects(QWidget* parent) : Panel(parent)
{
    setObjectName(QStringLiteral("home.projects"));
    start();
}

QWidget* Projects::build()
{
    const auto projects = latest(ref().watch(reads::projectsProvider(QStringLiteral("active"))));
    // Still loading and having no projects look the same here: the panel stays hidden until there
    // is a card to show.
    if (!projects || projects->isEmpty())
        return nullptr;
    auto* all = new LinkText({.text = QStringLiteral("All projects")});
    all->setObjectName(QStringLiteral("home.allProjects"));
    all->setOnTap([all] {
        if (platform::router::Router* router = wide::routerOf(all))
            router->go(QStringLiteral("/projects"));
    });
    QList<QWidget*> cards;
    // At most six cards: nine projects give the first six, four give four, as mid stops at the end
    // of the list. The link to the full list is there in both cases.
    for (const api::models::Project& p : projects->mid(0, 6))
        cards << new ProjectCard({.project = p});
    return titledCard(QStringLiteral("Projects"), std::nullopt, cards, all);
}

// ---- team today

TeamToday::TeamToday(QWidget* parent) : Panel(parent)
{
    setObjectName(QStringLiteral("home.teamToday"));
    start();
}

// Makes a row for each person with a status chip and, when there is something to count, the week's
// figure. Without an overview or without people the panel hides.
QWidget* TeamToday::build()
{
    const auto overview = latest(ref().watch(reads::overviewProvider));
    if (!overview || overview->people.isEmpty())
        return nullptr;
    QList<QWidget*> rows;
    for (const api::models::OverviewPerson& person : overview->people) {
        const TeamChip chip = teamChip(person);
        auto* chips = new QWidget;
        auto* wrap = new FlowLayout(8, 4, chips);
        wrap->addWidget(new StatusChip({.lamp = {chip.word, chip.label}}));
        // A zero is left out, so a person with nothing done this week shows just the status chip.
        if (person.doneThisWeek > 0) {
            auto* done = label(QString::number(person.doneThisWeek) + QStringLiteral(" done this week"), {.size = 14},
                               &VeColors::ink2, 1);
            done->setObjectName(QStringLiteral("team.doneThisWeek"));
            wrap->addWidget(done);
        }
        auto* row = new VeRow({.title = person.user.fullName,
                               .leading = Avatar::of(person.user, 40),
                               .titleWeight = 500,
                               .chips = chips});
        row->setObjectName(QStringLiteral("team:") + person.user.id);
        // Built outside the handler because person refers into the overview, a local value that
        // ends with this call. The id passes through segment before it becomes part of the path.
        const QString path = QStringLiteral("/stats/person/") + request::segment(person.user.id);
        row->setOnTap([row, path] {
            if (platform::router::Router* router = wide::routerOf(row))
                router->push(path);
        });
        rows << row;
    }
    return titledCard(QStringLiteral("Team today"), std::nullopt, rows);
}

} // namespace screens::home
