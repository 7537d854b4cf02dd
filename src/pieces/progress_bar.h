#pragma once
// The bar a task's checklist and the home page's task rows paint.
#include <QPainter>
#include <QString>
#include <QWidget>

#include "kit/theme.h"

namespace pieces {

// A progress bar 6 high with round ends: the track, then `share` (0 to 1) of it in the dot
// colour of the lamp word.
inline void paintBar(QPainter& p, const QWidget* w, qreal share, const QString& lamp)
{
    const kit::VeColors& c = kit::VeContext::c(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.track);
    p.drawRoundedRect(QRectF(w->rect()), 3, 3);
    if (share > 0) {
        p.setBrush(c.lamp(lamp).dot);
        p.drawRoundedRect(QRectF(0, 0, w->width() * qBound(0.0, share, 1.0), w->height()), 3, 3);
    }
}

} // namespace pieces
