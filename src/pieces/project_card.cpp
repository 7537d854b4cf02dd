/*
 * Builds a list row for one project and rebuilds it when the signed-in user, the owner flag or the
 * theme changes. The functions in project_card decide from plain data which chip, note and order
 * warning apply, and build lays out their answers. State changes arrive in follow, which calls
 * build only when the user or the flag differs from the last build, while a theme change goes to
 * build directly. The margins set in the constructor, the sum in heightForWidth and the chevron's
 * place in paintEvent share the same pixel numbers and must change together.
 */
#include "pieces/project_card.h"

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "platform/state/state.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/base.h"
#include "kit/cards.h"
#include "kit/status.h"
#include "pieces/project_widgets.h"
#include "scaffold/rebuilding.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/text.h"
#include "kit/foundation/icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QtDebug>

namespace pieces {

namespace format = core::format;
using core::isOwnerProvider;
using core::myIdProvider;
using namespace kit;
using namespace kit::foundation;

namespace project_card {

bool mineToCheck(const api::models::Project& p, const QString& myId, bool isOwner)
{
    // With no step waiting there is nothing to check, whoever the checker is.
    if (p.stepsWaiting < 1)
        return false;
    // A named checker shuts out the owner: with checker "u7", owner "u1" gets false. An empty user
    // id matches nobody, and a checker with an empty id counts as no checker.
    if (p.checker && !p.checker->id.isEmpty())
        return !myId.isEmpty() && p.checker->id == myId;
    return isOwner;
}

bool showsPoWarning(const api::models::Project& p, bool isOwner)
{
    return isOwner && p.poState == QLatin1String("waiting") && p.status != QLatin1String("closed");
}

// The order of the tests is the order of precedence. A closed project with 3 late tasks reads
// "Closed"; an open one with 2 late tasks and 1 waiting step reads as late, and its note names the
// working steps.
Attention attentionOf(const api::models::Project& p, const QString& myId, bool isOwner)
{
    const QString working = p.workingSteps.join(QStringLiteral(", "));
    const QString waiting = p.waitingSteps.join(QStringLiteral(", "));
    if (p.status == QLatin1String("closed"))
        return {Lamp{QStringLiteral("done"), QStringLiteral("Closed")}, {}};
    if (p.taskOverdue >= 1)
        return {Lamp{QStringLiteral("late"),
                     format::count(p.taskOverdue, QStringLiteral("task")) + QStringLiteral(" late")},
                working};
    if (mineToCheck(p, myId, isOwner)) {
        QString note;
        // The count and the names are separate fields, so a step can wait without a name, and the
        // chip then stands alone. One name gives "Wiring waits for your check", two give "Wiring,
        // Testing wait for your check".
        if (!p.waitingSteps.isEmpty())
            note = waiting + (p.waitingSteps.size() == 1 ? QStringLiteral(" waits") : QStringLiteral(" wait"))
                + QStringLiteral(" for your check");
        return {Lamp{QStringLiteral("waiting"), QStringLiteral("Your check")}, note};
    }
    if (p.stepsWaiting >= 1)
        return {Lamp{QStringLiteral("waiting"), QStringLiteral("Waiting for check")}, waiting};
    if (p.stepsWorking >= 1)
        return {Lamp{QStringLiteral("working"), QStringLiteral("Working")}, working};
    // No step is waiting or working here, so 2 done of 5 gives no chip, while 0 done falls through
    // to "Not started".
    if (p.stepsDone != 0)
        return {std::nullopt, {}};
    return {Lamp{QStringLiteral("todo"), QStringLiteral("Not started")}, {}};
}

} // namespace project_card

ProjectCard::ProjectCard(Fields f, QWidget* parent) : Pressable(parent), _f(std::move(f))
{
    setObjectName(QStringLiteral("projectCard"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* row = new QHBoxLayout(this);
    // The chevron is painted in the right margin.
    row->setContentsMargins(14, 12, 12 + 22 + 8, 12);
    row->setSpacing(8);
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
    onPressed = [this] {
        wide::openPath(this, QStringLiteral("/project/") + QString::fromLatin1(QUrl::toPercentEncoding(_f.project.id)));
    };
    // The link must be stored before follow runs, because follow reads the session through _ref
    // and otherwise builds for no user and no owner.
    _ref = scaffold::link(this, [this] { follow(); });
    follow();
    // Colours are read during build, and follow would return early here because user and flag are
    // unchanged.
    kit::onThemeChange(this, [this] { build(); });
}

// Defined here because the header only forward-declares ConsumerRef, and unique_ptr needs the
// whole type to delete it.
ProjectCard::~ProjectCard() = default;

QWidget* ProjectCard::_note(QWidget* chip, const QString& text)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("projectCard.note"));
    auto* flow = new FlowLayout(8, 4, w);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(chip);
    if (!text.isEmpty()) {
        auto* t = new VText(
            {.text = text, .style = ts(w, {.size = 14, .height = 20, .color = VeContext::c(w).muted}), .maxLines = 2});
        t->setObjectName(QStringLiteral("projectCard.noteText"));
        flow->addWidget(t);
    }
    return w;
}

// Each value has its own try, so a missing user does not stop the owner flag from being read. What
// fails keeps its default: empty id, not owner.
void ProjectCard::follow()
{
    QString me;
    bool owner = false;
    if (_ref) {
        try {
            me = _ref->watch(myIdProvider);
        } catch (const std::exception& e) {
            qDebug() << "project card: no signed-in user:" << e.what();
        }
        try {
            owner = _ref->watch(isOwnerProvider);
        } catch (const std::exception& e) {
            qDebug() << "project card: no owner flag:" << e.what();
        }
    }
    // An empty id and a false flag equal the initial fields, so without _built the first call
    // would return and leave the card empty.
    if (_built && me == _me && owner == _owner)
        return;
    _me = me;
    _owner = owner;
    build();
}

void ProjectCard::build()
{
    _built = true;
    // The old content leaves the layout and the screen at once, but its deletion waits for the
    // event loop, so a rebuild during one of its own events does not destroy it midway.
    if (_content) {
        layout()->removeWidget(_content);
        _content->hide();
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    const api::models::Project& p = _f.project;
    const VeColors& c = VeContext::c(this);
    _content = new QWidget;
    // Presses on the text pass through to the card, which handles the tap.
    _content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* col = new ColLayout(8, _content);
    col->setContentsMargins(0, 0, 0, 0);

    auto* head = new QWidget;
    auto* hf = new FlowLayout(8, 4, head);
    hf->setContentsMargins(0, 0, 0, 0);
    auto* name = new VText({.text = p.name, .style = ts(this, {.size = 17, .height = 24, .weight = 600})});
    name->setObjectName(QStringLiteral("projectCard.name"));
    hf->addWidget(name);
    hf->addWidget(new ProjectKindTag({.project = p}));
    col->addWidget(head);

    if (!p.client.isEmpty()) {
        auto* client = new Fact({.icon = Icon::place, .text = p.client});
        client->setObjectName(QStringLiteral("projectCard.client"));
        col->addWidget(client, 0, Qt::AlignLeft);
    }
    // A project of tasks only gets one line of counts in place of the bar, the steps line and the
    // chip, so attentionOf is not asked.
    if (project_widgets::tasksOnly(p)) {
        auto* counts = new VText({.text = QStringLiteral("%1 open \u00B7 %2 done").arg(p.taskOpen).arg(p.taskDone),
                                  .style = ts(this, {.size = 14, .height = 20, .color = c.muted})});
        counts->setObjectName(QStringLiteral("projectCard.counts"));
        col->addWidget(counts);
    } else {
        col->addWidget(new LampBar({.total = int(p.stepsTotal),
                                    .done = int(p.stepsDone),
                                    .working = int(p.stepsWorking),
                                    .waiting = int(p.stepsWaiting),
                                    .height = 6}));
        col->addWidget(new StepsLine(
            {.done = p.stepsDone, .total = p.stepsTotal, .working = p.stepsWorking, .waiting = p.stepsWaiting}));
        const auto a = project_card::attentionOf(p, _me, _owner);
        if (a.chip) {
            auto* chip = new StatusChip({.lamp = *a.chip});
            chip->setObjectName(QStringLiteral("projectCard.chip"));
            col->addWidget(_note(chip, a.note));
        }
    }
    // Stands outside the branch above, so both kinds of project can show it.
    if (project_card::showsPoWarning(p, _owner)) {
        auto* po = new Fact({.icon = Icon::error_outline,
                             .text = QStringLiteral("Client\u2019s PO not received yet"),
                             .colour = c.danger});
        po->setObjectName(QStringLiteral("projectCard.po"));
        col->addWidget(po, 0, Qt::AlignLeft);
    }
    // The cast relies on the QHBoxLayout made in the constructor. A rebuild can change the height,
    // so the parent layout is told to ask again.
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, _content, 1);
    updateGeometry();
}

// Takes off the side margins: width 360 leaves 304 for the content. The 24 is the top and bottom
// margin, so content 40 high gives 64, and content 24 high gives 48, raised to the minimum of 56.
int ProjectCard::heightForWidth(int width) const
{
    const int inner = std::max(0, width - 14 - 12 - 22 - 8);
    const int h = _content ? kit::heightAt(_content, inner) : 0;
    return std::max(56, h + 24);
}

QSize ProjectCard::sizeHint() const { return {360, heightForWidth(width() > 0 ? width() : 360)}; }

void ProjectCard::paintEvent(QPaintEvent* event)
{
    // The base paints first, so the chevron lies on top of its background.
    Pressable::paintEvent(event);
    QPainter p(this);
    const int y = (height() - 22) / 2;
    drawIcon(p, Icon::chevron_right, QRectF(width() - 12 - 22, y, 22, 22), VeContext::c(this).muted, 22);
}

} // namespace pieces
