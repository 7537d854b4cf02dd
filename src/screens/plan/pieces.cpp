// A step's task list and the side panel of the plan tab, and the small marks the plan screens
// share.
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/format.h"
#include "kit/theme.h"
#include "data/reads/tasks.h"
#include "data/writes/tasks.h"
#include "platform/router/router.h"
#include "platform/state/state.h"
#include "screens/plan/actions.h"
#include "screens/plan/parts.h"
#include "screens/plan/rules.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/pressable.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/status.h"
#include "api/models/projects.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "pieces/task_actions.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "data/task_lists.h"
#include <QUrl>

namespace screens::plan {

namespace format = core::format;
namespace taskLists = data::taskLists;
using data::reads::taskListProvider;
using namespace kit;
using namespace kit::foundation;
namespace task_widgets = pieces::task_widgets;
using scaffold::Avatar;

using api::models::PlanStep;
using api::models::Project;

QWidget* askingContext(QWidget* w)
{
    for (QWidget* up = w; up; up = up->parentWidget())
        if (up->objectName() == u"PlanTab")
            return up;
    return w;
}

namespace {

class Square : public QWidget {
public:
    Square(Icon icon, int side, qreal px) : _icon(icon), _px(px)
    {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const VeColors& c = VeContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.button);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        const qreal at = (width() - _px) / 2;
        drawIcon(p, _icon, QRectF(at, at, _px, _px), c.onButton, _px);
    }

private:
    Icon _icon;
    qreal _px;
};

class Progress : public QWidget {
public:
    Progress(qreal share, int height) : _share(std::clamp<qreal>(share, 0, 1))
    {
        setFixedHeight(height);
        setObjectName(QStringLiteral("plan.progress"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    qreal share() const { return _share; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        kit::paintShareBar(p, this, _share, 3);
    }

private:
    qreal _share;
};

// A row of the task list: the whole row opens the task.
class TaskLine : public Pressable {
public:
    explicit TaskLine(const api::models::TaskCard& t)
    {
        setObjectName(QStringLiteral("plan.task:") + t.id);
        setAccessibleName(t.title);
        auto* h = scaffold::bareRow(this, 12);
        h->setContentsMargins(0, 10, 0, 10);
        const Lamp lamp = task_widgets::taskLamp(t);
        h->addWidget(new StatusLamp({.word = lamp.word, .size = 28}), 0, Qt::AlignVCenter);
        auto* title = kit::text(this, t.title, {.size = 15, .height = 20, .weight = 500}, 2);
        auto* word = new StatusWord({.lamp = lamp, .size = 13});
        auto* col = new Col({.gap = 2, .children = {title, static_cast<QWidget*>(word)}});
        h->addWidget(col, 1);
        h->addWidget(Avatar::of(t.assignee, 28), 0, Qt::AlignVCenter);
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        onPressed = [this, id = t.id] { wide::openPath(this, QStringLiteral("/task/") + routePart(id)); };
    }
};

class StepTasks : public QWidget {
public:
    StepTasks(Project project, PlanStep step, bool inTree)
        : _project(std::move(project)), _step(std::move(step)), _inTree(inTree)
    {
        setObjectName(QStringLiteral("plan.stepTasks"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        _slot = new Holder;
        column->addWidget(_slot);
        _path = taskLists::ofStep(_step.project, _step.id);
        _ref = scaffold::link(this, [this] { rebuild(); });
        kit::onThemeChange(this, [this] { show(_tasks); });
        rebuild();
    }

private:
    void rebuild()
    {
        QList<api::models::TaskCard> tasks;
        if (_ref) {
            try {
                // No spinner and no error here: until a list arrives it counts as empty.
                const auto value = _ref->watch(taskListProvider(_path));
                if (value.hasValue())
                    tasks = value.value();
                else if (_shown)
                    return;
            } catch (const std::exception& e) {
                qWarning("step tasks: %s", e.what());
            }
        }
        show(tasks);
    }

    void show(const QList<api::models::TaskCard>& all)
    {
        _tasks = all;
        _shown = true;
        QList<api::models::TaskCard> tasks;
        for (const api::models::TaskCard& t : all)
            if (t.status != u"cancelled")
                tasks.append(t);
        auto* col = new Col({.gap = 4});
        if (tasks.isEmpty()) {
            auto* none =
                kit::text(this, QStringLiteral("No tasks yet"), {.size = 14, .color = VeContext::c(this).muted});
            none->setObjectName(QStringLiteral("plan.noTasks"));
            col->add(none);
        } else {
            auto* rows = new Col;
            for (qsizetype i = 0; i < tasks.size(); ++i) {
                if (i > 0)
                    rows->add(new Divider);
                rows->add(new TaskLine(tasks[i]));
            }
            col->add(rows);
        }
        auto* gap = new QWidget;
        gap->setFixedHeight(6);
        col->add(gap);
        if (_step.state == u"in_progress" && _project.status != u"closed") {
            const QString path = QStringLiteral("/task/new?project=") + routePart(_project.id)
                + QStringLiteral("&step=") + routePart(_step.id);
            auto* add = new VeButton({.label = QStringLiteral("New task"),
                                      .onPressed =
                                          [this, path] {
                                              if (platform::router::Router* r = wide::routerOf(this))
                                                  r->push(path);
                                          },
                                      .kind = Btn::grey,
                                      .icon = Icon::add});
            add->setObjectName(QStringLiteral("plan.newTask"));
            col->add(add);
        }
        if (_inTree && allows(_step, QStringLiteral("finish"))) {
            auto* open = new LinkText({.text = QStringLiteral("Open the step"), .onTap = [this, id = _step.id] {
                                           wide::openPath(this, QStringLiteral("/step/") + routePart(id));
                                       }});
            open->setObjectName(QStringLiteral("plan.openStepLink"));
            auto* holder = new QWidget;
            scaffold::bareRow(holder, 0)->addWidget(open, 0, Qt::AlignLeft);
            col->add(holder);
        }
        _slot->set(col);
    }

    Project _project;
    PlanStep _step;
    bool _inTree;
    QString _path;
    Holder* _slot;
    QList<api::models::TaskCard> _tasks;
    bool _shown = false;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
};

// The panel: the surface colour, corners of 14, a line border, its content clipped.
class Panel : public QWidget {
public:
    Panel() { setObjectName(QStringLiteral("plan.stepPanel")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        kit::paintCardSurface(p, this, 14.5);
    }
};

} // namespace

QWidget* trackSquare(const QString& track, int side, qreal icon) { return new Square(trackIcon(track), side, icon); }

QWidget* progressBar(qreal share, int height) { return new Progress(share, height); }

QWidget* stepTasks(const Project& project, const PlanStep& step, bool inTree)
{
    return new StepTasks(project, step, inTree);
}

QWidget* stepPanel(const Project& project, const PlanStep& step)
{
    auto* panel = new Panel;
    const VeColors& c = VeContext::c(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* upper = new Col({.gap = 12});
    auto* head = new QWidget;
    QHBoxLayout* h = scaffold::bareRow(head, 10);
    const Lamp lamp = stepLamp(step);
    h->addWidget(new StatusLamp({.word = lamp.word, .size = 30, .square = isCheck(step)}));
    auto* kind = kit::text(panel, QStringLiteral("Step · ") + trackLabel(trackOf(step)),
                           {.size = 14, .weight = 600, .color = c.ink2}, 1);
    kind->setObjectName(QStringLiteral("plan.panelTrack"));
    h->addWidget(kind, 1, Qt::AlignVCenter);
    upper->add(head);
    auto* name = kit::text(panel, step.name, {.size = 24, .height = 30, .weight = 600});
    name->setObjectName(QStringLiteral("plan.panelName"));
    upper->add(name);

    auto* wrap = new QWidget;
    auto* flow = new FlowLayout(10, 6, wrap);
    flow->addWidget(new StatusChip({.lamp = lamp}));
    auto* runs = new QWidget;
    QHBoxLayout* r = scaffold::bareRow(runs, 6);
    r->addWidget(Avatar::of(project.manager, 22));
    auto* runsText = kit::text(panel, format::firstName(project.manager.fullName) + QStringLiteral(" runs it"),
                               {.size = 14, .color = c.ink2}, 1);
    runsText->setObjectName(QStringLiteral("plan.panelRuns"));
    r->addWidget(runsText);
    flow->addWidget(runs);
    upper->add(wrap);

    if (step.taskTotal >= 1) {
        auto* line = new QWidget;
        QHBoxLayout* l = scaffold::bareRow(line, 8);
        l->addWidget(kit::text(panel, QStringLiteral("Tasks"), {.size = 16, .weight = 600}, 1), 1);
        auto* figure = kit::text(panel,
                                 QString::number(step.taskDone) + QStringLiteral(" of ")
                                     + QString::number(step.taskTotal) + QStringLiteral(" done"),
                                 {.size = 15, .weight = 600}, 1);
        figure->setObjectName(QStringLiteral("plan.panelTaskCount"));
        l->addWidget(figure);
        upper->add(
            new Col({.gap = 8, .children = {line, progressBar(qreal(step.taskDone) / qreal(step.taskTotal), 6)}}));
    }
    upper->add(stepTasks(project, step, false));
    auto* upperBox = new QWidget;
    auto* u = new QVBoxLayout(upperBox);
    u->setContentsMargins(18, 18, 18, 18);
    u->addWidget(upper);
    column->addWidget(upperBox);

    if (!step.allowedActions.isEmpty() || step.kind != u"work") {
        auto* rule = new Divider;
        column->addWidget(rule);
        auto* foot = new QWidget;
        foot->setObjectName(QStringLiteral("plan.panelFoot"));
        auto* footFlow = new FlowLayout(10, 10, foot);
        foot->setContentsMargins(18, 14, 18, 14);
        QPointer<QWidget> at(panel);
        auto* open = new VeButton({.label = QStringLiteral("Open the step"),
                                   .onPressed =
                                       [at, id = step.id] {
                                           if (at)
                                               wide::openPath(at, QStringLiteral("/step/") + routePart(id));
                                       },
                                   .kind = Btn::grey});
        open->setObjectName(QStringLiteral("plan.panelOpen"));
        footFlow->addWidget(open);
        if (allows(step, QStringLiteral("reopen"))) {
            auto* again = new VeButton(
                {.label = QStringLiteral("Open this step again"),
                 .onPressed =
                     [at, step] {
                         if (!at)
                             return;
                         QPointer<QWidget> ctx(askingContext(at));
                         kit::attempt(ctx, [ctx, step] { return reopenStep(ctx, plan::currentDoing(), step); });
                     },
                 .kind = Btn::grey,
                 .icon = Icon::replay});
            again->setObjectName(QStringLiteral("plan.panelReopen"));
            footFlow->addWidget(again);
        }
        column->addWidget(foot);
    }
    return panel;
}

} // namespace screens::plan
