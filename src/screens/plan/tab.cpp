// The project's "Plan" tab: the header with the plan's progress, the tree of steps by track
// (work steps open in place below full width, or in the side panel at full width) and, for
// those who may change the plan, the switch into the editor.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "kit/theme.h"
#include "platform/router/router.h"
#include "data/reads/project.h"
#include "platform/state/state.h"
#include "screens/plan.h"
#include "screens/plan/actions.h"
#include "screens/plan/parts.h"
#include "screens/plan/rules.h"
#include "kit/keep.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/metrics.h"
#include "kit/foundation/pressable.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/loaded.h"
#include "kit/status.h"
#include "api/models/projects.h"
#include "kit/marks.h"
#include "pieces/project_widgets.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "platform/state/async.h"
#include <QUrl>

namespace screens::plan {

using data::reads::projectOverviewProvider;
using data::reads::stepsProvider;
using namespace kit;
using namespace kit::foundation;
using pieces::StepsLine;
namespace project_widgets = pieces::project_widgets;

using api::models::PlanStep;
using api::models::Project;

namespace {

// The row's own part: lamp, name, words, progress and arrow; a tap does what the step's kind
// asks.
class RowHead : public Pressable {
public:
    // Where the progress bar ends: this far from the row's right edge.
    static constexpr int kBarEnd = 40;

    // Builds the row's widgets in a three-column grid (lamp, texts, arrow), then settles which of
    // them take the mouse. That last part must stay after the widgets are in place, since
    // findChildren sees only what already belongs to the row.
    RowHead(const Project& project, const PlanStep& step, bool open, bool inPlace, std::function<void()> toggle)
    {
        setObjectName(QStringLiteral("plan.row:") + step.id);
        setAccessibleName(step.name);
        const VeColors& c = VeContext::c(this);
        const bool leftOut = isLeftOut(step);
        const Lamp lamp = stepLamp(step);
        // A grid, so that the progress bar can run under the arrow's column and end 40 px
        // before the row's right edge, wherever the texts end.
        auto* h = new QGridLayout(this);
        h->setContentsMargins(16, 12, 16, 12);
        h->setHorizontalSpacing(14);
        h->setVerticalSpacing(0);
        h->setColumnStretch(1, 1);
        // A left-out step gets an empty dashed box in place of the lamp. Its inside is 36 by 36,
        // the size of the lamp, and it spans both grid rows as the lamp does.
        if (leftOut) {
            auto* empty = new QWidget;
            empty->setFixedSize(36, 36);
            auto* dashed = new DashedBox({.child = empty, .radius = 20});
            dashed->setObjectName(QStringLiteral("plan.rowDashed"));
            h->addWidget(dashed, 0, 0, 2, 1, Qt::AlignTop);
        } else {
            auto* mark = new StatusLamp({.word = lamp.word, .size = 36, .square = isCheck(step)});
            mark->setObjectName(QStringLiteral("plan.rowLamp"));
            h->addWidget(mark, 0, 0, 2, 1, Qt::AlignTop);
        }
        auto* texts = new Col({.gap = 4});
        auto* name = kit::text(this, step.name, {.size = 16, .weight = 500, .color = leftOut ? c.muted : c.ink}, 2);
        name->setObjectName(QStringLiteral("plan.rowName"));
        texts->add(name);
        auto* words = new QWidget;
        auto* flow = new FlowLayout(10, 4, words);
        flow->addWidget(new StatusWord({.lamp = lamp, .size = 14}));
        const QString second = rowLine(step, project);
        // An empty line adds no widget at all, so the flow layout doesn't leave a gap of 10 for
        // it.
        if (!second.isEmpty()) {
            auto* line = kit::text(this, second, {.size = 14, .color = c.ink2}, 1);
            line->setObjectName(QStringLiteral("plan.rowLine"));
            flow->addWidget(line);
        }
        // The link shows only if the step is left out and its allowed actions include
        // "bring_back". It is the one part of the row that answers a tap on its own.
        if (leftOut && allows(step, QStringLiteral("bring_back"))) {
            // The tap handler holds the row through a QPointer, and does the same for the asking
            // context it gets from it, because a refill of the tab can delete rows while the
            // action is under way.
            const QPointer<QWidget> at(this);
            auto* turnOn =
                new LinkText({.text = QStringLiteral("Turn on"), .onTap = [at, step] {
                                  if (!at)
                                      return;
                                  QPointer<QWidget> ctx(askingContext(at));
                                  kit::attempt(ctx, [ctx, step] { return bringBack(ctx, plan::currentDoing(), step); });
                              }});
            turnOn->setObjectName(QStringLiteral("plan.turnOn"));
            _link = turnOn;
            flow->addWidget(turnOn);
        }
        texts->add(words);
        h->addWidget(texts, 0, 1);
        // The bar sits in the second grid row and spans the text and arrow columns, so the arrow
        // doesn't shorten it.
        if (showsProgress(step)) {
            auto* bar = new QWidget;
            bar->setObjectName(QStringLiteral("plan.rowProgress"));
            auto* b = new QHBoxLayout(bar);
            // The row's own 16 at the right, and 24 more: 40 from its edge.
            b->setContentsMargins(0, 8, kBarEnd - 16, 0);
            // Both numbers are turned into qreal before dividing: 3 of 4 tasks gives 0.75, where
            // whole-number division would give 0. The total must not be 0, so showsProgress has to
            // be false for a step without tasks.
            b->addWidget(progressBar(qreal(step.taskDone) / qreal(step.taskTotal), 5));
            h->addWidget(bar, 1, 1, 1, 2);
        }
        // Left-out steps have no arrow, nor do check steps when rows open in place. The arrow
        // points down only for a row open in place; at full width the chosen row keeps the right
        // arrow.
        if (!leftOut && !(isCheck(step) && inPlace)) {
            const bool down = open && inPlace;
            auto* arrow = new IconView(down ? Icon::expand_more : Icon::chevron_right, 24,
                                       [](const VeColors& colours) { return colours.ink2; });
            arrow->setObjectName(down ? QStringLiteral("plan.arrowDown") : QStringLiteral("plan.arrowRight"));
            h->addWidget(arrow, 0, 2, 2, 1, Qt::AlignVCenter);
        }
        // A press on a lamp or text has to reach the row, so the child widgets let the mouse
        // through. The link and everything inside it are left out of this, or "Turn on" could not
        // be tapped.
        for (QWidget* child : findChildren<QWidget*>())
            if (!_link || (child != _link && !_link->isAncestorOf(child)))
                child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The attribute shuts out a widget's children along with the widget. The loop above also
        // set it on the boxes around the link, so it is taken off again for each one from the
        // link's parent up to the row.
        if (_link)
            for (QWidget* up = _link->parentWidget(); up && up != this; up = up->parentWidget())
                up->setAttribute(Qt::WA_TransparentForMouseEvents, false);

        const Tap tap = tapOf(step);
        // The id and the callback are held by value, since the step passed in may not live as long
        // as the row. Which way a tap goes was settled by tapOf when the row was built; any other
        // result does nothing, and an empty toggle is not called.
        onPressed = [this, tap, id = step.id, toggle = std::move(toggle)] {
            if (tap == Tap::openScreen)
                wide::openPath(this, QStringLiteral("/step/") + routePart(id));
            else if (tap == Tap::toggle && toggle)
                toggle();
        };
    }

private:
    // Stays null unless the row has its "Turn on" link. It must be set before the mouse loops in
    // the constructor run.
    QWidget* _link = nullptr;
};

// One step of the tree; an open row stands on the second surface, at full width inside a
// 2-px ink border.
class StepRow : public QWidget {
public:
    // At full width an open row is only marked, as its details stand in the side panel. Below full
    // width the tasks are added under the head inside the same widget, so the background painted
    // here lies behind both.
    StepRow(const Project& project, const PlanStep& step, bool open, bool inPlace, std::function<void()> toggle)
        : _open(open), _inPlace(inPlace)
    {
        setObjectName(QStringLiteral("plan.stepRow"));
        setProperty("stepId", step.id);
        setProperty("open", open);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new RowHead(project, step, open, inPlace, std::move(toggle)));
        if (open && inPlace) {
            auto* under = new QWidget;
            auto* u = new QVBoxLayout(under);
            u->setContentsMargins(64, 0, 16, 14);
            u->addWidget(stepTasks(project, step, true));
            column->addWidget(under);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A closed row paints nothing, so what lies behind it shows through.
        if (!_open)
            return;
        const VeColors& c = VeContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_inPlace) {
            p.fillRect(rect(), c.soft);
            return;
        }
        p.setPen(QPen(c.ink, 2));
        p.setBrush(c.soft);
        // A 2-px pen is drawn half to each side of its line. Moving the rectangle in by 1 puts the
        // stroke on pixels 0 to 2 from the edge; without it the outer half would be cut off.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    bool _open;
    bool _inPlace;
};

// One group for each track that has steps, in the order tracks() gives. openId marks at most the
// row with that id, and inPlace decides whether that row opens or is only framed.
QWidget* tree(const Project& project, const QList<PlanStep>& steps, const std::optional<QString>& openId, bool inPlace,
              const std::function<void(const PlanStep&)>& toggle)
{
    auto* col = new Col({.gap = 28});
    col->setObjectName(QStringLiteral("plan.tree"));
    for (const QString& track : tracks()) {
        const QList<PlanStep> mine = stepsOfTrack(steps, track);
        if (mine.isEmpty())
            continue;
        auto* head = new QWidget;
        QHBoxLayout* h = scaffold::bareRow(head, 12);
        h->addWidget(trackSquare(track, 32, 18));
        auto* label = kit::text(col, trackLabel(track), {.size = 20, .weight = 600}, 1);
        h->addWidget(label, 1, Qt::AlignVCenter);
        // The count is worked out from this track's steps alone, while the header's figures come
        // from the whole plan.
        auto* count = kit::text(col, groupCountText(countLive(mine)), {.size = 14, .color = VeContext::c(col).ink2}, 1);
        count->setObjectName(QStringLiteral("plan.groupCount"));
        h->addWidget(count, 0, Qt::AlignVCenter);
        auto* card = new ListCard;
        for (const PlanStep& s : mine)
            card->add(new StepRow(project, s, openId && *openId == s.id, inPlace, [toggle, s] { toggle(s); }));
        auto* group = new Col({.gap = 12, .children = {head, card}});
        group->setObjectName(QStringLiteral("plan.group:") + track);
        col->add(group);
    }
    return col;
}

// Data comes in through rebuild, which hands the steps to _loaded, whose builder and update call
// fill. Changes that need no new data (a tap on a row, the edit switch, the theme, the window
// width) go through refill, which calls fill again with the steps already held.
class PlanTab : public QWidget {
public:
    // _loaded must be set before the link, the theme callback and the first rebuild, because
    // rebuild and refill both use it without a null check.
    explicit PlanTab(Project project) : _project(std::move(project))
    {
        setObjectName(QStringLiteral("PlanTab"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto* loaded = new Loaded<QList<PlanStep>>({
            .builder =
                [this](const QList<PlanStep>& steps) {
                    // refill and update cast the loaded content back to Holder, so this builder
                    // has to keep returning one.
                    auto* holder = new Holder;
                    fill(holder, steps);
                    return holder;
                },
            .update = [this](QWidget* holder,
                             const QList<PlanStep>& steps) { fill(static_cast<Holder*>(holder), steps); },
            .onRetry =
                [this] {
                    if (_ref)
                        _ref->invalidate(stepsProvider(_project.id));
                },
        });
        loaded->setObjectName(QStringLiteral("plan.loaded"));
        _loaded = loaded;
        column->addWidget(loaded);
        _ref = scaffold::link(this, [this] { rebuild(); });
        kit::onThemeChange(this, [this] { refill(); });
        rebuild();
    }

protected:
    // Handles two things that can differ between building and showing: which window the tab is in
    // and whether that window is at full width.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        // The tab may first show before it stands in its final window: follow the one it is in.
        if (!_metrics || _metrics->window() != window()) {
            // Drops the connections to the former window's metrics, so a width change there no
            // longer refills this tab. QPointer makes _metrics null if that object has been
            // deleted, and then there is nothing to disconnect.
            if (_metrics)
                disconnect(_metrics, nullptr, this, nullptr);
            _metrics = WideContext::metrics(this);
            if (_metrics)
                connect(_metrics, &WindowMetrics::fullChanged, this,
                        [this] { keep::around(this, [this] { refill(); }); });
        }
        // fill noted the width it laid out for in _full. If the tab was filled as narrow and now
        // shows at full width, it is laid out again here, since no fullChanged signal need follow.
        if (_full != WideContext::isFull(this))
            refill();
    }

private:
    // The overview is read first, so that _project, with its right to change the plan, is fresh
    // when the steps are handed over and fill reads it. Until an overview arrives, the project
    // given to the constructor stands in. A read that throws becomes an error value for _loaded.
    void rebuild()
    {
        if (!_ref)
            return;
        platform::state::Async<QList<PlanStep>> steps;
        try {
            const auto overview = _ref->watch(projectOverviewProvider(_project.id));
            if (overview.hasValue())
                _project = overview.value().project;
            steps = _ref->watch(stepsProvider(_project.id));
        } catch (...) {
            steps = platform::state::Async<QList<PlanStep>>().withError(std::current_exception());
        }
        _loaded->setValue(steps);
    }

    // Does nothing while there is no content or no value, so it may be called at any time after
    // construction, also during loading or after an error.
    void refill()
    {
        const auto& value = _loaded->value();
        if (auto* holder = static_cast<Holder*>(_loaded->content()); holder && value.hasValue())
            fill(holder, value.value());
    }

    // Below full width a second tap on the open step closes it. At full width the same tap leaves
    // it chosen, so the side panel doesn't empty. With "a" open, tapping "b" moves to "b" in both
    // layouts, as only one id is kept.
    void toggle(const PlanStep& s)
    {
        if (_openStep && *_openStep == s.id && _full == false)
            _openStep.reset();
        else
            _openStep = s.id;
        refill();
    }

    // Also closes the open step, so leaving the editor shows the tree without the step that was
    // open before.
    void flipEdit()
    {
        _editPlan = !_editPlan;
        _openStep.reset();
        refill();
    }

    // Counts the steps once and feeds the same figures to the lamp bar and the line of words, so
    // the two agree. Without the right to change the plan the card is returned alone; otherwise it
    // shares a row with the button, which takes 180 px and leaves the rest to the card.
    QWidget* header(const QList<PlanStep>& steps, bool editing)
    {
        const Counts c = countLive(steps);
        auto* bar = new LampBar({.total = int(c.total),
                                 .done = int(c.done),
                                 .working = int(c.working),
                                 .waiting = int(c.waiting),
                                 .height = 8});
        bar->setObjectName(QStringLiteral("plan.lampBar"));
        auto* line = new StepsLine({.done = c.done, .total = c.total, .working = c.working, .waiting = c.waiting});
        line->setObjectName(QStringLiteral("plan.stepsLine"));
        auto* card = new VeCard({.child = new Col({.gap = 10, .children = {bar, line}})});
        card->setObjectName(QStringLiteral("plan.header"));
        if (!_project.canChangePlan)
            return card;
        auto* rowBox = new QWidget;
        QHBoxLayout* h = scaffold::bareRow(rowBox, 16);
        h->addWidget(card, 1);
        auto* change =
            new VeButton({.label = editing ? QStringLiteral("Done changing") : QStringLiteral("Change the plan"),
                          .onPressed = [this] { flipEdit(); },
                          .kind = editing ? Btn::primary : Btn::grey,
                          .icon = editing ? Icon::check : Icon::edit});
        change->setObjectName(QStringLiteral("plan.change"));
        change->setFixedWidth(180);
        h->addWidget(change, 0, Qt::AlignVCenter);
        return rowBox;
    }

    // Lays the tab out from scratch in one of three forms: the editor, the tree with a side panel
    // at full width, or the tree with rows that open in place. _full is recorded first, as toggle
    // and showEvent later compare against the width this layout was made for.
    void fill(Holder* holder, const QList<PlanStep>& steps)
    {
        _full = WideContext::isFull(this);
        const bool editing = _project.canChangePlan && _editPlan;
        // If the right to change the plan is lost while editing, the switch is turned off as well.
        // Otherwise the editor would open by itself should the right come back.
        if (!_project.canChangePlan)
            _editPlan = false;
        // The gap is chosen at run time, and braces don't allow an implicit change from int to a
        // floating type there, hence the explicit qreal.
        auto* col = new Col({.gap = qreal(editing ? 16 : 24)});
        col->add(header(steps, editing));
        if (editing) {
            col->add(new InfoBox(
                {.icon = Icon::edit,
                 .text = QStringLiteral("Changing the plan"),
                 .sub = QStringLiteral("Move steps with ↑ ↓, tap a name to rename it. Changes are saved as you go."),
                 .tone = QStringLiteral("amber")}));
            col->add(editPlan(_project, steps));
            holder->set(col);
            return;
        }
        // The notice doesn't replace the tree; whatever steps there are still follow below it.
        if (project_widgets::tasksOnly(_project)) {
            auto* box =
                new InfoBox({.icon = Icon::checklist,
                             .text = QStringLiteral("Just tasks"),
                             .sub = QStringLiteral("This internal project has no plan. Use “Change the plan” to add "
                                                   "steps if it needs some."),
                             .tone = QStringLiteral("blue")});
            box->setObjectName(QStringLiteral("plan.justTasks"));
            col->add(box);
        }
        // This lambda is local to fill, but the rows use it much later. That works because each
        // row's callback in tree keeps a copy of the function, not a reference to it.
        const auto onToggle = [this](const PlanStep& s) { toggle(s); };
        if (_full) {
            // The tree gets the id of the step panelStep returned, not _openStep itself, so the
            // framed row and the panel show the same step even where the two differ. Without a
            // chosen step there is no panel and the tree takes the whole width.
            const std::optional<PlanStep> chosen = panelStep(steps, _openStep);
            auto* body = new QWidget;
            QHBoxLayout* h = scaffold::bareRow(body, 24);
            h->addWidget(
                tree(_project, steps, chosen ? std::optional<QString>(chosen->id) : std::nullopt, false, onToggle), 1,
                Qt::AlignTop);
            if (chosen) {
                QWidget* panel = stepPanel(_project, *chosen);
                panel->setFixedWidth(440);
                h->addWidget(panel, 0, Qt::AlignTop);
            }
            col->add(body);
        } else {
            col->add(tree(_project, steps, _openStep, true, onToggle));
        }
        holder->set(col);
    }

    // Starts as the project passed to planTab and is replaced whenever rebuild finds an overview.
    Project _project;
    // Has no initial value; the constructor sets it before anything reads it.
    Loaded<QList<PlanStep>>* _loaded;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QPointer<WindowMetrics> _metrics;
    // Holds an id, not a step, so the choice survives a reload of the list and finds the step's
    // new data.
    std::optional<QString> _openStep;
    bool _editPlan = false;
    bool _full = false;
};

} // namespace

// The tab is made without a parent, so the caller has to put it into a layout or give it one, or
// nothing will delete it.
QWidget* planTab(const Project& project) { return new PlanTab(project); }

} // namespace screens::plan
