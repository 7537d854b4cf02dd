/*
 * Maps a request's status to four stage roles, the roles to theme colours, and draws them as a
 * segmented bar; it also builds the project tab's purchase row. Stages and colours are worked out
 * at each paint from the stored status, so the bar keeps no colours of its own. The project row
 * lays out its children once in the constructor, makes them transparent to the mouse and opens the
 * request through openPurchase(). Its texts are styled through themed(), which reads the theme
 * again when it changes.
 */
#include "pieces/purchase_widgets.h"

#include "core/format.h"
#include "kit/theme.h"
#include "scaffold/avatar.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/status.h"
#include "platform/router/router.h"
#include "kit/wide.h"
#include "kit/foundation/pressable.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace pieces {

using scaffold::Avatar;

namespace format = core::format;
using namespace kit;
using namespace kit::foundation;

namespace purchase_widgets {

// The array runs in stage order and the first stage is done for every status. A returned request
// looks like a requested one, since it still needs approval. "ordered" gives three done stages and
// a working fourth; "rejected" marks the approval stage late and leaves the rest grey.
std::array<Stop, 4> stopsOf(const QString& status)
{
    using enum Stop;
    if (status == QLatin1String("requested") || status == QLatin1String("returned"))
        return {done, waiting, grey, grey};
    if (status == QLatin1String("approved"))
        return {done, done, waiting, grey};
    if (status == QLatin1String("ordered"))
        return {done, done, done, working};
    if (status == QLatin1String("received"))
        return {done, done, done, done};
    if (status == QLatin1String("rejected"))
        return {done, late, grey, grey};
    return {done, grey, grey, grey};
}

QColor stopColour(Stop stop, const QWidget* context)
{
    const VeColors& c = VeContext::c(context);
    // There is no default label, so a compiler can warn when a new role has no case. Grey has no
    // lamp of its own and leaves the switch for the line colour below.
    switch (stop) {
    case Stop::done: return c.lamp(QStringLiteral("done")).dot;
    case Stop::waiting: return c.lamp(QStringLiteral("waiting")).dot;
    case Stop::working: return c.lamp(QStringLiteral("working")).dot;
    case Stop::late: return c.lamp(QStringLiteral("late")).dot;
    case Stop::grey: break;
    }
    return c.strongLine;
}

QString shownAmount(const api::models::PurchaseCard& purchase) { return purchase.cost; }

void openPurchase(const QWidget* context, const QString& id)
{
    // Percent-encoded, so a server's identifier stays one path segment.
    wide::openPath(context, QStringLiteral("/purchase/") + QString::fromLatin1(QUrl::toPercentEncoding(id)));
}

// The expected day counts only while the request is ordered; an ordered one without such a day
// falls back to the day it was created, as other statuses do.
QString rowDateText(const api::models::PurchaseCard& purchase)
{
    if (purchase.status == QLatin1String("ordered") && purchase.expectedOn)
        return QStringLiteral("Expected ") + format::day(*purchase.expectedOn);
    return format::nearDay(purchase.createdAt);
}

} // namespace purchase_widgets

// ---- StopsBar

namespace {
constexpr qreal kStopHeight = 5;
constexpr qreal kStopGap = 4;
// An upper limit: paintEvent() caps it at half the shorter side, which makes 2.5 for segments 5
// high.
constexpr qreal kStopRadius = 3;
} // namespace

StopsBar::StopsBar(Fields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    setObjectName(QStringLiteral("stopsBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(kStopHeight));
}

// Splits the width left after three gaps into four equal parts. At 120 that is (120 - 12) / 4 =
// 27, with starts at 0, 31, 62 and 93, so the last segment ends exactly at 120. Below 12 the width
// is held at 0 instead of turning negative.
std::array<QRectF, 4> StopsBar::segments(qreal width)
{
    const qreal w = qMax<qreal>(0, (width - 3 * kStopGap) / 4);
    std::array<QRectF, 4> out;
    for (int i = 0; i < 4; ++i)
        out[i] = QRectF(i * (w + kStopGap), 0, w, kStopHeight);
    return out;
}

QSize StopsBar::sizeHint() const { return {120, int(kStopHeight)}; }
// Three gaps of 4 plus 4 make 16, which leaves each segment 1 px wide.
QSize StopsBar::minimumSizeHint() const { return {int(3 * kStopGap + 4), int(kStopHeight)}; }

void StopsBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto stops = purchase_widgets::stopsOf(_f.status);
    const auto rects = segments(width());
    for (int i = 0; i < 4; ++i) {
        const QRectF& r = rects[i];
        // A radius above half the side would bend the ends past the segment.
        const qreal radius = qMin(kStopRadius, qMin(r.width(), r.height()) / 2);
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        p.fillPath(path, purchase_widgets::stopColour(stops[i], this));
    }
}

// ---- ProjectPurchaseRow

namespace {

// Styles `text` now and again after every theme change (its colours are read from the theme).
void themed(VText* text, std::function<TextStyle()> style)
{
    text->setStyle(style());
    kit::onThemeChange(text, [text, style] { text->setStyle(style()); });
}

// A person beside a text: the avatar and 6 px, then 14/20 in ink2, at most two lines.
QWidget* personFact(const api::models::UserBrief& who)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("purchaseRow.requester"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(Avatar::of(who, 20), 0, Qt::AlignVCenter);
    auto* name = new VText({.text = format::firstName(who.fullName), .maxLines = 2});
    themed(name, [] { return ts({.size = 14, .height = 20, .color = VeContext::c().ink2}); });
    row->addWidget(name, 0, Qt::AlignVCenter);
    return w;
}

class Chevron : public QWidget {
public:
    Chevron() { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawIcon(p, Icon::chevron_right, QRectF(rect()), VeContext::c(this).ink2, 24);
    }
};

} // namespace

// After the move only _f holds the request, so p refers to _f.purchase and not to the parameter.
// The loop over the children has to stay behind the last addWidget(): a child added later would
// take mouse presses that belong to the row.
ProjectPurchaseRow::ProjectPurchaseRow(Fields fields, QWidget* parent) : Pressable(parent), _f(std::move(fields))
{
    setObjectName(QStringLiteral("projectPurchaseRow"));
    const api::models::PurchaseCard& p = _f.purchase;
    setAccessibleName(p.title);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The title has no line limit, so the row's height depends on the width it gets.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 12, 10);
    row->setSpacing(12);

    auto* lamp = new StatusLamp({.word = status::purchaseLampOf(p.status).word, .size = 32});
    lamp->setObjectName(QStringLiteral("purchaseRow.lamp"));
    row->addWidget(lamp, 0, Qt::AlignVCenter);

    auto* texts = new QWidget;
    auto* col = new ColLayout(4, texts);
    col->setContentsMargins(0, 0, 0, 0);
    auto* title = new VText({.text = p.title});
    themed(title, [] { return ts({.size = 16, .height = 22, .weight = 500}); });
    title->setObjectName(QStringLiteral("purchaseRow.title"));
    col->addWidget(title);
    auto* facts = new QWidget;
    auto* flow = new FlowLayout(12, 2, facts);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(personFact(p.requestedBy));
    auto* date = new VText({.text = purchase_widgets::rowDateText(p), .maxLines = 1});
    themed(date, [] { return ts({.size = 14, .height = 21, .color = VeContext::c().ink2}); });
    date->setObjectName(QStringLiteral("purchaseRow.date"));
    flow->addWidget(date);
    col->addWidget(facts);
    row->addWidget(texts, 1, Qt::AlignVCenter);

    auto* amount = new VText({.text = format::money(purchase_widgets::shownAmount(p)), .maxLines = 1});
    // Tabular digits have equal widths, so amounts in neighbouring rows line up.
    themed(amount, [] {
        TextStyle s = ts({.size = 16, .height = 22, .weight = 600});
        s.tabular = true;
        return s;
    });
    amount->setObjectName(QStringLiteral("purchaseRow.amount"));
    // The amount keeps the width it asks for, and the text column, the only item with a stretch,
    // takes up the rest.
    amount->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(amount, 0, Qt::AlignVCenter);
    row->addWidget(new Chevron, 0, Qt::AlignVCenter);

    // The whole row is the one tap target.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The handler keeps its own copy of the id, so it does not depend on the local reference p,
    // which ends with the constructor.
    const QString id = p.id;
    onPressed = [this, id] { purchase_widgets::openPurchase(this, id); };
}

// Only stores the radii and asks for a repaint; shape() reads them when it is next called.
void ProjectPurchaseRow::setCornerRadii(qreal top, qreal bottom)
{
    _top = top;
    _bottom = bottom;
    update();
}

// Walks clockwise from the left edge just below the top left corner. Each arc lies in a square of
// twice the radius, and since Qt counts angles counter-clockwise from three o'clock, a sweep of
// -90 turns clockwise. With top 12 and bottom 0 the path starts at (0, 12), curves to (12, 0),
// rounds the top right corner and then runs through two square lower corners.
QPainterPath ProjectPurchaseRow::shape() const
{
    const QRectF r(rect());
    QPainterPath path;
    // A middle row of a card has no rounded corner, so a plain rectangle is enough.
    if (_top <= 0 && _bottom <= 0) {
        path.addRect(r);
        return path;
    }
    // Square corners where the radius is 0, arcs elsewhere.
    path.moveTo(r.left(), r.top() + _top);
    if (_top > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * _top, 2 * _top), 180, -90);
    path.lineTo(r.right() - _top, r.top());
    if (_top > 0)
        path.arcTo(QRectF(r.right() - 2 * _top, r.top(), 2 * _top, 2 * _top), 90, -90);
    path.lineTo(r.right(), r.bottom() - _bottom);
    if (_bottom > 0)
        path.arcTo(QRectF(r.right() - 2 * _bottom, r.bottom() - 2 * _bottom, 2 * _bottom, 2 * _bottom), 0, -90);
    path.lineTo(r.left() + _bottom, r.bottom());
    if (_bottom > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * _bottom, 2 * _bottom, 2 * _bottom), 270, -90);
    path.closeSubpath();
    return path;
}

} // namespace pieces
