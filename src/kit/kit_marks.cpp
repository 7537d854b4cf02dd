/*
 * Paints the kit's own marks, with the geometry kept apart from the painting: stackLight and
 * dashedOutline return shapes, and the paint functions draw them. AppMark and VelmoLogo share the
 * stack light, while DashedBox strokes the dashed pieces around its child. Theme colours are read
 * inside the paint events, so a repaint is enough to pick up a new theme.
 */
#include "kit/kit_marks.h"

#include "kit/theme.h"
#include "kit/foundation/layouts.h"
#include "kit/kit_base.h"

#include <QPainter>
#include <QtMath>

#include <cmath>

namespace kit {

using namespace foundation;

StackLight stackLight(qreal side, bool detail)
{
    // The coordinates below are on a 200-unit square. For side 52, s is 0.26, so a lamp 72 wide
    // comes out at 18.72.
    const qreal s = side / 200.0;
    const QColor body(0x0E, 0x1A, 0x2B), metal(0x2A, 0x3B, 0x55);
    auto box = [s](qreal l, qreal t, qreal w, qreal h, qreal r, QColor c) {
        return MarkBox{QRectF(l * s, t * s, w * s, h * s), r * s, c};
    };
    StackLight out;
    // The body goes first because the boxes are painted in list order and it would cover the
    // lamps.
    out.boxes.append(box(0, 0, 200, 200, 46, body));
    if (detail)
        out.boxes.append(box(80, 30, 40, 10, 5, metal));
    out.boxes.append(box(64, 44, 72, 34, 12, QColor(0xE5, 0x48, 0x4D)));
    out.boxes.append(box(64, 84, 72, 34, 12, QColor(0xF5, 0xA5, 0x24)));
    out.boxes.append(box(64, 124, 72, 34, 12, QColor(0x30, 0xA4, 0x6C)));
    if (detail) {
        out.boxes.append(box(92, 158, 16, 10, 0, metal));
        out.boxes.append(box(66, 166, 68, 10, 5, metal));
        // The middle of three points is the tick's low corner; all lie within the bottom lamp,
        // which spans 64 to 136 across and 124 to 158 down.
        out.tick << QPointF(86 * s, 141 * s) << QPointF(95 * s, 150 * s) << QPointF(114 * s, 131 * s);
        out.tickWidth = 7 * s;
    }
    return out;
}

void paintStackLight(QPainter& p, qreal side, bool detail)
{
    const StackLight mark = stackLight(side, detail);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const MarkBox& b : mark.boxes) {
        p.setBrush(b.colour);
        if (b.radius > 0)
            p.drawRoundedRect(b.rect, b.radius, b.radius, Qt::AbsoluteSize);
        else
            p.drawRect(b.rect);
    }
    if (!mark.tick.isEmpty()) {
        QPen pen(Qt::white, mark.tickWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(mark.tick);
    }
    p.restore();
}

QList<QPair<qreal, qreal>> dashRanges(qreal length)
{
    QList<QPair<qreal, qreal>> out;
    // A length of 25 gives (0, 6), (11, 6) and (22, 3). A length of 0 gives no dashes.
    for (qreal d = 0; d < length; d += 11)
        out.append({d, qMin<qreal>(6, length - d)});
    return out;
}

namespace {

// The piece of `poly` (an open or closed polyline) from distance a to b along it.
QPolygonF piece(const QPolygonF& poly, const QList<qreal>& at, qreal a, qreal b)
{
    // `at` holds, for each point of `poly`, its distance from the first point, so both lists must
    // have the same size.
    QPolygonF out;
    auto pointAt = [&](qreal d) {
        for (int i = 1; i < poly.size(); ++i) {
            // The last segment also takes a distance that rounding has pushed just past the end.
            if (d <= at[i] || i == poly.size() - 1) {
                const qreal seg = at[i] - at[i - 1];
                // Two equal points make a segment of length 0; t stays 0 there instead of dividing
                // by it.
                const qreal t = seg > 0 ? qBound<qreal>(0, (d - at[i - 1]) / seg, 1) : 0;
                return poly[i - 1] + (poly[i] - poly[i - 1]) * t;
            }
        }
        return poly.isEmpty() ? QPointF() : poly.last();
    };
    out << pointAt(a);
    for (int i = 1; i < poly.size(); ++i) {
        // Corners strictly inside the range are kept, so that a dash bends around them. One
        // exactly at a or b is already added by pointAt and would be doubled.
        if (at[i] > a && at[i] < b)
            out << poly[i];
    }
    out << pointAt(b);
    return out;
}

} // namespace

QList<QPolygonF> dashedOutline(QSizeF size, qreal radius)
{
    QPainterPath path;
    const QRectF r(QPointF(0, 0), size);
    if (radius > 0)
        path.addRoundedRect(r, radius, radius, Qt::AbsoluteSize);
    else
        path.addRect(r);
    QList<QPolygonF> out;
    for (QPolygonF poly : path.toSubpathPolygons()) {
        if (poly.size() < 2)
            continue;
        // The closing side needs its own segment, or it would get no dashes.
        if (poly.first() != poly.last())
            poly << poly.first();
        // For a square of side 10 the running distances are 0, 10, 20, 30 and 40; the last one is
        // the whole contour's length.
        QList<qreal> at{0};
        for (int i = 1; i < poly.size(); ++i)
            at.append(at.last() + QLineF(poly[i - 1], poly[i]).length());
        for (const auto& [start, len] : dashRanges(at.last()))
            out.append(piece(poly, at, start, start + len));
    }
    return out;
}

void paintDashes(QPainter& p, QSizeF size, qreal radius, const QColor& colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1.5);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const QPolygonF& dash : dashedOutline(size, radius))
        p.drawPolyline(dash);
    p.restore();
}

// ---- AppMark

AppMark::AppMark(AppMarkFields fields, QWidget* parent) : QWidget(parent), _size(fields.size)
{
    // Reads `_size`, which the initialiser list has already set.
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Velmo"));
}

QSize AppMark::sizeHint() const { return {qCeil(_size), qCeil(_size)}; }

void AppMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    kit::paintStackLight(p, _size, detail());
}

// ---- VelmoLogo

VelmoLogo::VelmoLogo(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("velmo"));
}

QPainterPath VelmoLogo::word() const
{
    // Laid out large and scaled down, so the fractional size and spacing stay exact.
    constexpr qreal big = 100;
    // k is 0.4264. The spacing is divided by it, to about -3.66 at size 100, so that scaling the
    // outline down brings it back to -1.56.
    const qreal k = kWordSize / big;
    QFont font = ts(this, {.size = big, .weight = 700}).font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, kWordSpacing / k);
    // Outlining the word is the page's dearest text, asked for by every layout pass and paint:
    // kept for the font it was made with.
    static QString cachedFor;
    // Shared by all logos and replaced when the font's key changes. An empty outline does not
    // count as cached and is made again at the next call.
    static QPainterPath cached;
    const QString key = font.key();
    if (key == cachedFor && !cached.isEmpty())
        return cached;
    const QFontMetricsF fm(font);
    // With an ascent of 90 and a descent of 30, the glyphs are 20 taller than the em box, so they
    // start at -10 and the baseline lies at 80.
    QPainterPath path;
    // Line height 1.0: the em box is the line; the glyphs sit centred in it.
    const qreal baseline = (big - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    path.addText(QPointF(0, baseline), font, QStringLiteral("velmo"));
    QTransform t;
    t.scale(k, k);
    cached = t.map(path);
    cachedFor = key;
    return cached;
}

QSize VelmoLogo::sizeHint() const
{
    // Takes the right edge and not the width, because the word is drawn from its origin and the
    // space before its first glyph counts too.
    const qreal w = kMark + kGap + word().boundingRect().right();
    return {qCeil(w), qCeil(kMark)};
}

void VelmoLogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    kit::paintStackLight(p, kMark, true);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the word's line on the mark: (52 - 42.64) / 2 puts it 4.68 down.
    p.translate(kMark + kGap, (kMark - kWordSize) / 2);
    p.fillPath(word(), VeContext::c(this).ink);
}

// ---- DashedBox

DashedBox::DashedBox(DashedBoxFields fields, QWidget* parent)
    : QWidget(parent), _child(fields.child), _radius(fields.radius)
{
    auto* col = new ColLayout(0, this);
    col->setContentsMargins(0, 0, 0, 0);
    if (_child)
        col->addWidget(_child);
}

void DashedBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The outline follows the child's own rectangle, which may be smaller than this widget;
    // without a child it runs around the whole widget. Qt paints a parent before its children, so
    // the dashes stay behind the child.
    const QSizeF size = _child ? QSizeF(_child->size()) : QSizeF(this->size());
    if (_child)
        p.translate(_child->pos());
    kit::paintDashes(p, size, _radius, VeContext::c(this).strongLine);
}

IconView::IconView(Icon icon, qreal px, std::function<QColor(const VeColors&)> colour, QWidget* parent)
    : QWidget(parent), _icon(icon), _px(px), _colour(std::move(colour))
{
    setFixedSize(qCeil(px), qCeil(px));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// An invalid colour becomes an empty function, which paintEvent reads as ink2. A valid one is
// wrapped in a function that ignores the theme.
IconView::IconView(Icon icon, qreal px, QColor colour, QWidget* parent)
    : IconView(icon, px,
               colour.isValid() ? std::function<QColor(const VeColors&)>([colour](const VeColors&) { return colour; })
                                : std::function<QColor(const VeColors&)>(),
               parent)
{}

void IconView::setIcon(Icon icon)
{
    _icon = icon;
    update();
}

QSize IconView::sizeHint() const { return {qCeil(_px), qCeil(_px)}; }

void IconView::setColour(std::function<QColor(const VeColors&)> colour)
{
    _colour = std::move(colour);
    // The icon's size is fixed, so a new colour needs a repaint but no layout pass.
    update();
}

void IconView::paintEvent(QPaintEvent*)
{
    const VeColors& c = VeContext::c(this);
    QPainter p(this);
    drawIcon(p, _icon, QRectF(rect()), _colour ? _colour(c) : QColor(c.ink2), _px);
}

Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
{
    // Only the thickness is fixed; the length is left to the layout.
    if (orientation == Qt::Vertical)
        setFixedWidth(1);
    else
        setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), VeContext::c(this).line);
}

} // namespace kit
