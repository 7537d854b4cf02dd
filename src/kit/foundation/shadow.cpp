/*
 * Draws a soft drop shadow by stretching a small pre-blurred picture around the caller's
 * rectangle. paintShadow turns the elevation into a spread, gets a matching tile from tileFor, and
 * lays it out as a nine-patch whose corners stay fixed while the middle stretches. tileFor paints
 * an opaque rounded square, blurs its alpha with repeated boxBlur passes, and keeps the result in
 * a static table, so the blur runs once per pair of radius and spread.
 */
#include "kit/foundation/shadow.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <qdrawutil.h>

#include <vector>

namespace kit::foundation {

namespace {

constexpr qreal kShadowAlpha = 0.28;

// One box-blur pass over an 8-bit alpha image, along rows or columns.
void boxBlur(QImage& img, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    const int w = img.width();
    const int h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    // Each line is copied first because the blur writes in place, and the running sum still needs
    // the old values behind it.
    std::vector<int> src(len);
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uchar& { return horizontal ? img.scanLine(l)[i] : img.scanLine(i)[l]; };
        for (int i = 0; i < len; ++i)
            src[i] = at(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < len) ? src[i] : 0;
        for (int i = 0; i < len; ++i) {
            at(i) = uchar(sum / window);
            const int out = i - radius;
            const int in = i + radius + 1;
            // The sum slides by one pixel instead of being added up again, so the cost does not
            // grow with the radius. Pixels outside the image count as zero, which fades the edges.
            sum += (in < len ? src[in] : 0) - (out >= 0 ? src[out] : 0);
        }
    }
}

struct ShadowTile {
    QPixmap pixmap;
    int corner = 0; // nine-patch margin on every side
    int spread = 0; // how far the shadow reaches beyond the rectangle
};

ShadowTile tileFor(int radius, int spread)
{
    static QHash<quint64, ShadowTile> cache;
    const quint64 key = (quint64(radius) << 32) | quint64(spread);
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    ShadowTile t;
    t.spread = spread;
    // The margin holds the outer fade, the inner fade and the rounding, leaving one middle pixel
    // to stretch. Radius 8 and spread 12 give a corner of 32 and a tile of 65.
    t.corner = 2 * spread + radius;
    const int size = 2 * t.corner + 1;
    QImage img(size, size, QImage::Format_Alpha8);
    img.fill(0);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const QRectF inner(spread, spread, size - 2 * spread, size - 2 * spread);
        p.drawRoundedRect(inner, radius, radius);
    }
    // Three passes of a third each reach about the spread: 12 gives passes of 4, so 12 pixels in
    // all.
    const int pass = qMax(1, spread / 3);
    for (int i = 0; i < 3; ++i) {
        boxBlur(img, pass, true);
        boxBlur(img, pass, false);
    }
    QImage argb(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        const uchar* a = img.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < size; ++x)
            out[x] = qRgba(0, 0, 0, a[x]);
    }
    t.pixmap = QPixmap::fromImage(argb);
    cache.insert(key, t);
    return t;
}

} // namespace

void paintShadow(QPainter& p, const QRectF& rect, qreal radius, int elevation, qreal opacity)
{
    if (elevation <= 0 || rect.isEmpty() || opacity <= 0)
        return;
    const int spread = elevation;
    const ShadowTile tile = tileFor(qCeil(radius), spread);
    const QRect target =
        rect.toAlignedRect().adjusted(-spread, -spread, spread, spread).translated(0, qRound(elevation * 0.4));
    // A target smaller than the tile's corners would fold over itself.
    const int corner = qMin(tile.corner, qMin(target.width(), target.height()) / 2);
    p.save();
    p.setOpacity(p.opacity() * opacity * kShadowAlpha);
    qDrawBorderPixmap(&p, target, QMargins(corner, corner, corner, corner), tile.pixmap, tile.pixmap.rect(),
                      QMargins(tile.corner, tile.corner, tile.corner, tile.corner));
    p.restore();
}

} // namespace kit::foundation
