#pragma once
// Painted elevation shadows: a widget takes only one graphics effect, and the overlay's
// transitions need a snapshot anyway, so shadows are drawn by hand from a cached nine-patch.
#include <QRectF>

class QPainter;

namespace kit::foundation {

// The shadow of a rounded rectangle raised by `elevation` logical pixels.
void paintShadow(QPainter& p, const QRectF& rect, qreal radius, int elevation, qreal opacity = 1.0);

} // namespace kit::foundation
