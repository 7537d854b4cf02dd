#pragma once
// Drawing that repeats, painted once and copied after: a frame of rows paints the same few tiles,
// chips and icons many times, and filling their outlines costs far more than a copy.
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

namespace kit::foundation {

// Draws what `paint` paints in a box of `size` whose top left corner is `at`, from a pixmap
// made once per `key` and quarter-pixel offset of `at` on the device: `paint` gets a painter
// whose origin is that corner, antialiased. The same offset gives the same coverage, so the
// copy looks as the painting did. False (and nothing drawn) where the painter scales or
// turns, or composes otherwise than over: the caller then paints directly.
bool drawPainted(QPainter& p, const QString& key, QPointF at, QSizeF size, const std::function<void(QPainter&)>& paint);

} // namespace kit::foundation
