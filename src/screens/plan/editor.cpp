// The plan editor: each track's steps in plan order with the changes the server allows on
// each, and a way to add a step to each track. Every change is sent at once; the editor is made
// again from the plan fetched after it.
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "kit/theme.h"
#include "screens/plan/actions.h"
#include "screens/plan/parts.h"
#include "screens/plan/rules.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/pressable.h"
#include "kit/kit.h"
#include "api/models/projects.h"
#include "kit/kit_marks.h"
#include "pieces/screen.h"

namespace screens::plan {

using namespace kit;
using namespace data;
using namespace kit::foundation;
using namespace pieces;

using api::models::PlanStep;
using api::models::Project;

namespace {

// The small outlined button: weight 600, a 1-px strong line, at least 44 by 40.
class Small : public Pressable {
public:
    Small(const QString& label, std::function<void()> tap, bool link) : _label(label), _link(link)
    {
        setObjectName(QStringLiteral("plan.small:") + label);
        setAccessibleName(label);
        setRadius(10);
        onPressed = std::move(tap);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF m(font600());
        return {std::max(44, int(m.horizontalAdvance(_label) + 24.99)), 40};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintBackground(QPainter& p) override
    {
        const VeColors& c = VeContext::c(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.strongLine, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    void paintContent(QPainter& p) override
    {
        const VeColors& c = VeContext::c(this);
        p.setFont(font600());
        p.setPen(_link ? c.link : c.ink);
        p.drawText(rect(), Qt::AlignCenter, _label);
    }

private:
    QFont font600() const
    {
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::DemiBold);
        return f;
    }
    QString _label;
    bool _link;
};

// A whole-row or whole-text tap, as narrow as its content may get.
class Tappable : public Pressable {
public:
    Tappable(QWidget* content, std::function<void()> tap)
    {
        auto* h = scaffold::bareRow(this, 0);
        h->addWidget(content);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        for (QWidget* child : content->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        onPressed = std::move(tap);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
};

// A step's row: the lamp, the texts and the buttons on one line while the texts keep room
// beside the buttons; on a narrow window the buttons stand under the texts, wrapping.
class EditRow : public QWidget {
public:
    EditRow(QWidget* lead, QWidget* texts, QWidget* buttons) : _lead(lead), _texts(texts), _buttons(buttons)
    {
        for (QWidget* w : {lead, texts, buttons})
            w->setParent(this);
        if (!buttons->layout() || buttons->layout()->count() == 0)
            buttons->hide();
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QWidget* buttons() const { return _buttons; }
    // True when the buttons stand on a line of their own at `width`.
    bool stacks(int width) const
    {
        return !_buttons->isHidden() && textRoom(width) - kBetween - hintOf(_buttons).width() < kNameRoom;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override
    {
        const int buttons = _buttons->isHidden() ? 0 : kBetween + hintOf(_buttons).width();
        const int w = kLeft + kLead + kAfterLead + kNameRoom + buttons + kRight;
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {kLeft + kLead + kAfterLead + kRight + 60, kLead + 2 * kV}; }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            arrange(width(), true);
        }
        return QWidget::event(event);
    }

private:
    static constexpr int kLeft = 16, kRight = 12, kV = 10, kLead = 28, kAfterLead = 12, kBetween = 8;
    static constexpr int kNameRoom = 160; // the least the name keeps beside the buttons

    static int textRoom(int width) { return std::max(0, width - kLeft - kLead - kAfterLead - kRight); }

    int arrange(int width, bool place) const
    {
        const int x = kLeft + kLead + kAfterLead;
        const int room = textRoom(width);
        if (!stacks(width)) {
            const int bw = _buttons->isHidden() ? 0 : hintOf(_buttons).width();
            const int tw = std::max(0, room - (bw ? bw + kBetween : 0));
            const int th = heightAt(_texts, tw);
            const int bh = bw ? heightAt(_buttons, bw) : 0;
            const int inner = std::max({th, bh, kLead});
            if (place) {
                _lead->setGeometry(kLeft, kV + (inner - kLead) / 2, kLead, kLead);
                _texts->setGeometry(x, kV + (inner - th) / 2, tw, th);
                if (bw)
                    _buttons->setGeometry(x + tw + kBetween, kV + (inner - bh) / 2, bw, bh);
            }
            return inner + 2 * kV;
        }
        const int th = heightAt(_texts, room);
        const int bh = heightAt(_buttons, room);
        const int top = std::max(th, kLead);
        if (place) {
            _lead->setGeometry(kLeft, kV + (top - kLead) / 2, kLead, kLead);
            _texts->setGeometry(x, kV + (top - th) / 2, room, th);
            _buttons->setGeometry(x, kV + top + kBetween, room, bh);
        }
        return top + kBetween + bh + 2 * kV;
    }

    QWidget* _lead;
    QWidget* _texts;
    QWidget* _buttons;
};

class Editor : public Col {
public:
    Editor(Project project, QList<PlanStep> steps)
        : Col({.gap = 24}), _project(std::move(project)), _steps(std::move(steps))
    {
        setObjectName(QStringLiteral("plan.editor"));
        for (const QString& track : tracks())
            add(group(track));
    }

private:
    // Runs an operation with this editor as its context.
    void run(std::function<QCoro::Task<>(QWidget*, Doing::Taken)> what)
    {
        QPointer<QWidget> at(askingContext(this));
        if (!at)
            return;
        kit::attempt(at, [at, what] { return what(at, plan::currentDoing()); });
    }

    QWidget* group(const QString& track)
    {
        const QList<PlanStep> list = trackList(_steps, track);
        const QString label = trackLabel(track);
        const auto add = [this, track] {
            run([project = _project.id, steps = _steps, track](QWidget* at, Doing::Taken d) {
                return addStep(at, std::move(d), project, steps, track);
            });
        };
        const bool common = track == u"common";
        if (list.isEmpty() && !common) {
            auto* link =
                new LinkText({.text = QStringLiteral("+ Add a ") + label + QStringLiteral(" step"), .onTap = add});
            link->setObjectName(QStringLiteral("plan.addLink:") + track);
            auto* holder = new QWidget;
            holder->setObjectName(QStringLiteral("plan.editGroup:") + track);
            scaffold::bareRow(holder, 0)->addWidget(link, 0, Qt::AlignLeft);
            return holder;
        }
        auto* head = new QWidget;
        QHBoxLayout* h = scaffold::bareRow(head, 12);
        h->addWidget(trackSquare(track, 30, 17));
        h->addWidget(kit::text(this, label, {.size = 19, .weight = 600}, 1), 1, Qt::AlignVCenter);
        auto* card = new ListCard;
        for (const PlanStep& s : list)
            card->add(stepRow(s, list));
        if (common)
            for (const PlanStep& s : closingSteps(_steps))
                card->add(stepRow(s, {}));
        const VeColors& c = VeContext::c(this);
        auto* addText = kit::text(this, QStringLiteral("+ Add a step to ") + label,
                                  {.size = 15, .weight = 600, .color = c.link}, 1);
        auto* addBox = new QWidget;
        auto* a = new QVBoxLayout(addBox);
        a->setContentsMargins(16, 14, 16, 14);
        a->addWidget(addText);
        auto* addRow = new Tappable(addBox, add);
        addRow->setObjectName(QStringLiteral("plan.addTo:") + track);
        card->add(addRow);
        auto* col = new Col({.gap = 10, .children = {head, card}});
        col->setObjectName(QStringLiteral("plan.editGroup:") + track);
        return col;
    }

    QWidget* stepRow(const PlanStep& s, const QList<PlanStep>& list)
    {
        const VeColors& c = VeContext::c(this);
        const bool leftOut = isLeftOut(s);
        QWidget* lead = nullptr;
        if (leftOut) {
            auto* empty = new QWidget;
            empty->setFixedSize(28, 28);
            lead = new DashedBox({.child = empty, .radius = 16});
        } else {
            lead = new StatusLamp({.word = stepLamp(s).word, .size = 28, .square = isCheck(s)});
        }
        auto* name = kit::text(this, s.name, {.size = 16, .weight = 500, .color = leftOut ? c.muted : c.ink}, 2);
        name->setObjectName(QStringLiteral("plan.editName"));
        auto* second = kit::text(this, editorLine(s), {.size = 13, .color = c.ink2}, 2);
        second->setObjectName(QStringLiteral("plan.editLine"));
        QWidget* texts = new Col({.gap = 2, .children = {name, second}});
        if (allows(s, QStringLiteral("rename"))) {
            auto* tap = new Tappable(texts, [this, s] {
                run([s](QWidget* at, Doing::Taken d) { return renameStep(at, std::move(d), s); });
            });
            tap->setObjectName(QStringLiteral("plan.rename"));
            texts = tap;
        }
        auto* buttons = new QWidget;
        buttons->setObjectName(QStringLiteral("plan.editButtons"));
        auto* h = new FlowLayout(8, 8, buttons);
        h->setContentsMargins(0, 0, 0, 0);

        qsizetype place = -1;
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].id == s.id)
                place = i;
        if (allows(s, QStringLiteral("move"))) {
            const bool canUp = place >= 1;
            const bool canDown = place >= 0 && place + 1 < list.size();
            auto* up = new BarButton({.icon = Icon::arrow_upward,
                                      .tooltip = QStringLiteral("Move up"),
                                      .onTap =
                                          [this, s] {
                                              run([steps = _steps, s](QWidget* at, Doing::Taken d) {
                                                  return moveStep(at, std::move(d), steps, s, true);
                                              });
                                          },
                                      .iconSize = 20,
                                      .colour = canUp ? c.ink : c.line});
            up->setObjectName(QStringLiteral("plan.moveUp"));
            up->setEnabled(canUp);
            auto* down = new BarButton({.icon = Icon::arrow_downward,
                                        .tooltip = QStringLiteral("Move down"),
                                        .onTap =
                                            [this, s] {
                                                run([steps = _steps, s](QWidget* at, Doing::Taken d) {
                                                    return moveStep(at, std::move(d), steps, s, false);
                                                });
                                            },
                                        .iconSize = 20,
                                        .colour = canDown ? c.ink : c.line});
            down->setObjectName(QStringLiteral("plan.moveDown"));
            down->setEnabled(canDown);
            h->addWidget(up);
            h->addWidget(down);
        }
        if (allows(s, QStringLiteral("reopen")))
            h->addWidget(new Small(
                QStringLiteral("Open again"),
                [this, s] { run([s](QWidget* at, Doing::Taken d) { return reopenStep(at, std::move(d), s); }); },
                false));
        if (allows(s, QStringLiteral("leave_out")))
            h->addWidget(new Small(
                QStringLiteral("Leave out"),
                [this, s] { run([s](QWidget* at, Doing::Taken d) { return leaveOut(at, std::move(d), s); }); }, false));
        if (allows(s, QStringLiteral("bring_back")))
            h->addWidget(new Small(
                QStringLiteral("Turn on"),
                [this, s] { run([s](QWidget* at, Doing::Taken d) { return bringBack(at, std::move(d), s); }); }, true));
        if (allows(s, QStringLiteral("remove"))) {
            auto* bin = new BarButton(
                {.icon = Icon::delete_,
                 .tooltip = QStringLiteral("Remove the step"),
                 .onTap = [this,
                           s] { run([s](QWidget* at, Doing::Taken d) { return askRemove(at, std::move(d), s); }); },
                 .iconSize = 20,
                 .colour = c.danger});
            bin->setObjectName(QStringLiteral("plan.remove"));
            h->addWidget(bin);
        }
        auto* rowBox = new EditRow(lead, texts, buttons);
        rowBox->setObjectName(QStringLiteral("plan.editRow:") + s.id);
        return rowBox;
    }

    static QCoro::Task<> askRemove(QWidget* context, Doing::Taken doing, PlanStep step)
    {
        const QPointer<QWidget> at(context);
        const sheets::ConfirmOptions options{.about = QStringLiteral("It is taken out of this project’s plan."),
                                             .danger = true};
        const bool sure = co_await sheets::confirm(
            context, QStringLiteral("Remove"), QStringLiteral("Remove “") + step.name + QStringLiteral("”?"), options);
        if (!sure || !at)
            co_return;
        co_await removeStep(at, std::move(doing), std::move(step), QStringLiteral("Step removed"));
    }

    Project _project;
    QList<PlanStep> _steps;
};

} // namespace

QWidget* editPlan(const Project& project, const QList<PlanStep>& steps) { return new Editor(project, steps); }

} // namespace screens::plan
