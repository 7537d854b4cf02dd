#pragma once
// What the kit paints itself: the application's mark (a dark square with three stacked lamps),
// the logo, dashed outlines, and icons at a fixed size.
#include "kit/foundation/icons.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QWidget>

#include <functional>

class QPainter;
namespace kit {
class VeColors;
}

namespace kit {

// One filled rounded box of the mark.
struct MarkBox {
    QRectF rect;
    qreal radius = 0;
    QColor colour = {};
};

// The mark on a square canvas `side` wide: the boxes in painting order, then the tick (empty
// without detail) and its stroke width. The colours are fixed in both themes.
struct StackLight {
    QList<MarkBox> boxes;
    QPolygonF tick;
    qreal tickWidth = 0;
};
StackLight stackLight(qreal side, bool detail);
void paintStackLight(QPainter& p, qreal side, bool detail);

// The dashes along a contour of `length`: (start, length) pairs, 6 long every 11, the last one
// cut where the contour ends.
QList<QPair<qreal, qreal>> dashRanges(qreal length);
// The dashed pieces of the rounded rectangle over `size` with corner `radius` (a radius of
// half the shorter side or more gives a circle or a stadium).
QList<QPolygonF> dashedOutline(QSizeF size, qreal radius);
void paintDashes(QPainter& p, QSizeF size, qreal radius, const QColor& colour);

struct AppMarkFields {
    qreal size = 52;
};

// The mark, `size` square; the cap, stand and tick from 30 on.
class AppMark : public QWidget {
    Q_OBJECT
public:
    explicit AppMark(AppMarkFields fields = {}, QWidget* parent = nullptr);
    bool detail() const { return _size >= 30; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal _size;
};

// The mark of 52 beside the word "velmo".
class VelmoLogo : public QWidget {
    Q_OBJECT
public:
    explicit VelmoLogo(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal kMark = 52;
    static constexpr qreal kGap = 14.56;
    static constexpr qreal kWordSize = 42.64;
    static constexpr qreal kWordSpacing = -1.56;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainterPath word() const;
};

struct DashedBoxFields {
    QWidget* child = nullptr; // as a rule a box of fixed size
    qreal radius = 0;
};

// The child with a dashed strongLine outline behind it, on the child's own size.
class DashedBox : public QWidget {
    Q_OBJECT
public:
    explicit DashedBox(DashedBoxFields fields = {}, QWidget* parent = nullptr);
    QWidget* child() const { return _child; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _child;
    qreal _radius;
};

// An icon alone at a fixed size, in a colour of the theme read when it paints (ink2 by
// default), or in one colour given now (an invalid one: the default). Taps go through it.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(foundation::Icon icon, qreal px, std::function<QColor(const VeColors&)> colour = {},
             QWidget* parent = nullptr);
    IconView(foundation::Icon icon, qreal px, QColor colour, QWidget* parent = nullptr);
    foundation::Icon icon() const { return _icon; }
    void setIcon(foundation::Icon icon);
    QSize sizeHint() const override;
    void setColour(std::function<QColor(const kit::VeColors&)> colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    foundation::Icon _icon;
    qreal _px;
    std::function<QColor(const kit::VeColors&)> _colour;
};

// A 1-px line in the theme's line colour, across its place (or down it, when vertical).
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kit
