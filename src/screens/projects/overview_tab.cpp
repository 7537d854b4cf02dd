// The Overview tab: the project's state, its plan's progress, the steps in hand, its people and
// its other pages.
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/format.h"
#include "core/session.h"
#include "data/reads/project.h"
#include "platform/router/router.h"
#include "screens/projects/actions.h"
#include "screens/projects/rules.h"
#include "screens/projects/tabs.h"
#include "scaffold/avatar.h"
#include "kit/cols.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/status.h"
#include "api/models/projects.h"
#include "pieces/project_widgets.h"
#include "scaffold/rebuilding.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "platform/state/async.h"
#include "kit/foundation/text.h"
#include "kit/foundation/icons.h"

namespace screens::projects {

namespace format = core::format;
using core::isOwnerProvider;
using core::myIdProvider;
using data::reads::stepsProvider;
using namespace kit;
using namespace kit::foundation;
using pieces::GroupTitle;
using pieces::StepsLine;
using scaffold::Avatar;

namespace {

// Finds the router by way of the given widget, and does nothing when there is none.
void push(const QWidget* from, const QString& path)
{
    if (platform::router::Router* router = wide::routerOf(from))
        router->push(path);
}

// One tappable row for a step in hand. A step waiting for its check is treated apart: it gets a
// fixed lamp shown as a chip and no task count, while other states take their lamp from stepLampOf
// and show it as a plain word.
QWidget* stepRow(const api::models::PlanStep& s)
{
    const bool waiting = s.state == QLatin1String("waiting_check");
    const Lamp lamp = waiting ? Lamp{QStringLiteral("waiting"), QStringLiteral("Waiting for check")}
                              : status::stepLampOf(s.state, s.workStarted);
    // The track label comes first and the count follows only if the step has tasks: 2 done of 5
    // adds " · 2 of 5 tasks", while a step with no tasks shows the label alone, never "0 of 0".
    QString line = trackLabel(s.track);
    if (s.taskTotal > 0 && !waiting)
        line += QStringLiteral(" · ") + QString::number(s.taskDone) + QStringLiteral(" of ")
            + QString::number(s.taskTotal) + QStringLiteral(" tasks");
    QWidget* mark = waiting ? static_cast<QWidget*>(new StatusChip({.lamp = lamp}))
                            : static_cast<QWidget*>(new StatusWord({.lamp = lamp}));
    auto* row = new VeRow({
        .title = s.name,
        .leading = new StatusLamp({.word = lamp.word, .size = 36, .square = s.kind == QLatin1String("check")}),
        .chevron = true,
        .chips = new ChipRow({.chips = {mark, new Muted({.text = line})}}),
    });
    row->setObjectName(QStringLiteral("step:") + s.id);
    // Encoded so that a slash or a question mark in the id cannot change the route.
    const QString path = QStringLiteral("/step/") + QString::fromLatin1(QUrl::toPercentEncoding(s.id));
    row->setOnTap([row, path] { wide::openPath(row, path); });
    return row;
}

// The object name comes from the role, not the person, so two helpers both get "person:Helper".
VeRow* personRow(const api::models::UserBrief& who, const QString& role)
{
    auto* row = new VeRow({.title = who.fullName, .subtitle = role, .leading = Avatar::of(who, 40), .chevron = false});
    row->setObjectName(QStringLiteral("person:") + role);
    return row;
}

// Shows one overview, fixed when the tab is made, together with values it watches: the viewer's id
// and owner flag, and the plan's steps. When a watched value or the wide state changes, the whole
// content is thrown away and built again, so the section builders just create widgets from the
// fields and never update old ones.
class OverviewTab : public QWidget {
public:
    OverviewTab(api::models::ProjectOverview overview, std::function<void(int)> selectTab)
        : _o(std::move(overview)), _select(std::move(selectTab))
    {
        setObjectName(QStringLiteral("project.overviewTab"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // The layout must exist before these callbacks are set, since rebuild adds to it. The ref
        // must be in place before the first rebuild, which uses it to watch; otherwise that pass
        // would run on defaults and watch nothing.
        _ref = scaffold::link(this, [this] { rebuild(); });
        kit::followWide(this, [this](bool) { rebuild(); });
        rebuild();
    }

private:
    void rebuild()
    {
        // Without a ref these defaults stand: the viewer counts as not the owner, so the link to
        // change people is left out.
        bool owner = false;
        QString me;
        if (_ref) {
            owner = _ref->watch(isOwnerProvider);
            me = _ref->watch(myIdProvider);
            const platform::state::Async<QList<api::models::PlanStep>> steps =
                _ref->watch(stepsProvider(_o.project.id));
            // Replaced only when there is a value, so while steps load or after a failure the last
            // known list stays on screen.
            if (steps.hasValue())
                _steps = steps.value();
        }
        const bool wide = WideContext::isWide(this);
        // Stored before the sections are built, because people() reads both fields.
        _owner = owner;
        _me = me;

        // Deleting the old content also deletes its children and takes it out of the layout, so
        // there is one content widget at a time. On the first pass the pointer is null, which
        // delete ignores.
        delete _content;
        QList<QWidget*> left = boxes();
        left.append(stepsCard());
        // Null when no step is in hand, so the list may hold an empty entry.
        left.append(working());
        QList<QWidget*> right{people(), also()};
        if (wide) {
            _content = new Cols({.specs = {{.children = left, .gap = 22}, {.children = right, .width = 420, .gap = 22}},
                                 .gap = 24,
                                 .minFlexWidth = 360});
        } else {
            // On a narrow window the two lists become one column, with people and the other pages
            // below the steps.
            _content = new Col({.gap = 24, .children = left + right});
        }
        layout()->addWidget(_content);
    }

    // The boxes above the steps card, state first and then warnings. The status is a single value,
    // so at most one state box appears: a project on hold with two warnings gives three boxes, and
    // an active one without warnings gives none.
    QList<QWidget*> boxes() const
    {
        QList<QWidget*> out;
        const api::models::Project& p = _o.project;
        if (p.status == QLatin1String("closed"))
            out.append(new InfoBox({.icon = Icon::lock,
                                    .text = QStringLiteral("This project is closed"),
                                    .tone = QStringLiteral("grey")}));
        if (p.status == QLatin1String("on_hold"))
            out.append(new InfoBox({.icon = Icon::pause,
                                    .text = QStringLiteral("This project is on hold"),
                                    .tone = QStringLiteral("grey")}));
        for (const QString& w : p.warnings)
            out.append(new InfoBox({.icon = Icon::warning, .text = w, .tone = QStringLiteral("amber")}));
        // They all share one object name, so a search by that name finds several.
        for (QWidget* b : out)
            b->setObjectName(QStringLiteral("project.statusBox"));
        return out;
    }

    // The counts come from the overview, not from the watched step list, so the card is complete
    // even before the steps have loaded.
    QWidget* stepsCard()
    {
        const api::models::Project& p = _o.project;
        auto* head = new VText(VTextFields{.text = QStringLiteral("Steps"),
                                           .style = ts(this, {.size = 17, .height = 24, .weight = 600}),
                                           .maxLines = 1});
        auto* bar = new LampBar({.total = int(p.stepsTotal),
                                 .done = int(p.stepsDone),
                                 .working = int(p.stepsWorking),
                                 .waiting = int(p.stepsWaiting),
                                 .height = 8});
        auto* line = new StepsLine(
            {.done = p.stepsDone, .total = p.stepsTotal, .working = p.stepsWorking, .waiting = p.stepsWaiting});
        // The link does not navigate: it asks the owner of the tab to select the plan tab by
        // index, and does nothing if no callback was given. Capturing this is sound because the
        // link sits inside the tab's content and goes with it.
        auto* open = new LinkText({.text = QStringLiteral("Open the plan"), .onTap = [this] {
                                       if (_select)
                                           _select(kPlan);
                                   }});
        open->setObjectName(QStringLiteral("project.openPlan"));
        auto* card = new VeCard({.child = new Col({.gap = 12, .children = {head, bar, line, open}, .crossAxis = {}})});
        card->setObjectName(QStringLiteral("project.stepsCard"));
        // The link keeps its own width at the left.
        open->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        return card;
    }

    // Filters the last loaded steps through workingNow. Before the first load the list is empty,
    // so the section is left out, even if the card's counts already show work under way.
    QWidget* working() const
    {
        const QList<api::models::PlanStep> steps = workingNow(_steps);
        if (steps.isEmpty())
            return nullptr;
        auto* list = new ListCard;
        for (const auto& s : steps)
            list->add(stepRow(s));
        auto* section =
            new Col({.gap = 12, .children = {new GroupTitle({.title = QStringLiteral("Working now")}), list}});
        section->setObjectName(QStringLiteral("project.workingNow"));
        return section;
    }

    QWidget* people()
    {
        const api::models::Project& p = _o.project;
        // Stays null for viewers who are not the owner and for a closed project; the title then
        // has nothing at its right.
        LinkText* change = nullptr;
        if (_owner && p.status != QLatin1String("closed")) {
            change = new LinkText({.text = QStringLiteral("Change")});
            change->setObjectName(QStringLiteral("project.changePeople"));
            // The tab, not the link: the link goes with the next rebuild of the tab's content.
            change->setOnTap([this, p] { start(this, &changePeople, p); });
        }
        auto* list = new ListCard;
        list->add(personRow(p.manager, QStringLiteral("Manager")));
        for (const auto& h : p.helpers)
            list->add(personRow(h, QStringLiteral("Helper")));
        // The checker is optional. The owner flag is about the viewer, so the CEO wording needs
        // both tests: the viewer is the owner, and the checker is that same viewer. Anyone else
        // looking at the same project reads "Checks the check steps" for the same person.
        if (p.checker)
            list->add(personRow(*p.checker,
                                _owner && p.checker->id == _me ? QStringLiteral("CEO, checks the check steps")
                                                               : QStringLiteral("Checks the check steps")));
        auto* section = new Col(
            {.gap = 12, .children = {new GroupTitle({.title = QStringLiteral("People"), .trailing = change}), list}});
        section->setObjectName(QStringLiteral("project.people"));
        return section;
    }

    // Links to the project's three other pages. The meetings line shows the day of the last
    // meeting, or "None yet" when the overview has none.
    QWidget* also() const
    {
        const QString id = QString::fromLatin1(QUrl::toPercentEncoding(_o.project.id));
        const QString meetings = _o.lastMeeting ? QStringLiteral("Last: ") + format::day(_o.lastMeeting->heldOn)
                                                : QStringLiteral("None yet");
        // Each row captures itself as the starting point for finding the router; its handler
        // cannot fire once the row is gone.
        auto row = [](const QString& name, Icon icon, const QString& title, const QString& sub, const QString& path) {
            auto* r = new VeRow({.title = title, .subtitle = sub, .leading = new IconTile({.icon = icon, .size = 40})});
            r->setObjectName(name);
            r->setOnTap([r, path] { push(r, path); });
            return r;
        };
        auto* list =
            new ListCard({.children = {
                              row(QStringLiteral("project.meetings"), Icon::event_note, QStringLiteral("Meeting notes"),
                                  meetings, QStringLiteral("/project/") + id + QStringLiteral("/meetings")),
                              row(QStringLiteral("project.lists"), Icon::format_list_bulleted,
                                  QStringLiteral("Material and component lists"), listsLine(_o.lists),
                                  QStringLiteral("/project/") + id + QStringLiteral("/lists")),
                              row(QStringLiteral("project.history"), Icon::history, QStringLiteral("History"),
                                  QStringLiteral("Every step and who moved it"),
                                  QStringLiteral("/project/") + id + QStringLiteral("/history")),
                          }});
        auto* section =
            new Col({.gap = 12, .children = {new GroupTitle({.title = QStringLiteral("Also in this project")}), list}});
        section->setObjectName(QStringLiteral("project.also"));
        return section;
    }

    // Never replaced after construction, so showing a newer overview takes a new tab.
    api::models::ProjectOverview _o;
    // May be empty, so it is tested before each call.
    std::function<void(int)> _select;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    // The last steps that loaded; empty until then.
    QList<api::models::PlanStep> _steps;
    bool _owner = false;
    QString _me;
    // Turns null by itself when the content is deleted, so it never points at a dead widget.
    QPointer<QWidget> _content;
};

} // namespace

// Copies what it needs from the input, which need not outlive the call. The tab is returned
// without a parent, so the caller has to place it.
QWidget* overviewTab(const TabInput& input) { return new OverviewTab(input.overview, input.selectTab); }

} // namespace screens::projects
