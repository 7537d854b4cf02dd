#include "kit/foundation/painted.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>

namespace kit::foundation {

bool drawPainted(QPainter& p, const QString& key, QPointF at, QSizeF size, const std::function<void(QPainter&)>& paint)
{
    // Only where a device pixel is a logical one and nothing turns or scales.
    const QTransform& t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate || p.compositionMode() != QPainter::CompositionMode_SourceOver
        || size.isEmpty())
        return false;
    const QPointF device = t.map(at);
    const qreal x = std::floor(device.x()), y = std::floor(device.y());
    const int qx = int(std::lround((device.x() - x) * 4)), qy = int(std::lround((device.y() - y) * 4));
    const QString full = key + QStringLiteral(":%1:%2").arg(qx).arg(qy);
    QPixmap pixmap;
    if (!QPixmapCache::find(full, &pixmap)) {
        // One pixel more each way than the box: the quarter-pixel offset moves it into it.
        QImage image(int(std::ceil(size.width())) + 2, int(std::ceil(size.height())) + 2,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.translate(qx / 4.0, qy / 4.0);
        paint(ip);
        ip.end();
        pixmap = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(full, pixmap);
    }
    // Its corner on the device pixel the painting would have started in.
    p.drawPixmap(QPointF(x - t.dx(), y - t.dy()), pixmap);
    return true;
}

} // namespace kit::foundation
