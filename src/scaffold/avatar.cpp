/*
 * Draws a person as a round photo or as initials on a colour, with one in-memory photo cache
 * behind all avatars. The constructor asks AvatarCache for the photo; fetch() records a pending
 * entry and starts a download, whose result settle() stores or forgets before it emits finished().
 * That signal makes the avatars with the same address repaint, and paintEvent() uses the decoded
 * image if there is one and the initials otherwise. The cache has no locking, so its calls belong
 * on one thread.
 */
#include "scaffold/avatar.h"

#include "api/models/common.h"
#include "core/api.h"
#include "core/format.h"
#include "kit/theme.h"
#include "platform/state/state.h"
#include "scaffold/rebuilding.h"
#include "kit/foundation/text.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <QCoro/QCoroTask>

namespace scaffold {

using core::Api;
using namespace kit;
using namespace kit::foundation;

const QList<QColor>& personPalette()
{
    static const QList<QColor> palette{
        QColor(0x1E, 0x3A, 0x5F), QColor(0x0F, 0x76, 0x6E), QColor(0x6B, 0x46, 0xC1), QColor(0x9D, 0x26, 0x6B),
        QColor(0x4D, 0x7C, 0x0F), QColor(0xB4, 0x53, 0x09), QColor(0x0E, 0x74, 0x90), QColor(0x9F, 0x12, 0x39),
        QColor(0x1D, 0x4E, 0xD8), QColor(0x04, 0x78, 0x57), QColor(0x86, 0x19, 0x8F), QColor(0x7C, 0x2D, 0x12),
    };
    return palette;
}

// A listed key takes its place in `order`, wrapped at twelve, so the thirteenth entry has the
// first colour again. An unlisted key is summed: "AB" gives 65 + 66 = 131, and 131 % 12 = 11, the
// last colour. An empty unlisted key sums to 0, the first colour.
QColor personColour(const QString& key, const QStringList& order)
{
    const auto& palette = personPalette();
    qint64 index = order.indexOf(key);
    if (index < 0) {
        // QString holds UTF-16, so a character outside the BMP counts as its two halves.
        index = 0;
        for (QChar unit : key)
            index += unit.unicode();
    }
    return palette.at(int(index % palette.size()));
}

namespace {
// The running server client, or none without a container.
std::shared_ptr<Api> runningApi()
{
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    if (!ref)
        return nullptr;
    try {
        return ref->read(core::apiProvider);
    } catch (const std::exception& e) {
        qWarning() << "avatar: no server client:" << e.what();
    } catch (...) {
        qWarning() << "avatar: no server client";
    }
    return nullptr;
}
} // namespace

// ---- The photo cache

namespace {

// Owns its parameters: the cache outlives every avatar, the Api is shared.
QCoro::Task<> download(QString url, std::shared_ptr<Api> api, std::function<void(std::optional<QByteArray>)> done)
{
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await api->bytes(url);
    } catch (const core::ApiError& e) {
        qDebug() << "avatar: photo not fetched, status" << e.status;
    } catch (const std::exception& e) {
        qDebug() << "avatar: photo not fetched:" << e.what();
    } catch (...) {
        qDebug() << "avatar: photo not fetched";
    }
    // Reached after success and after each caught failure, so the pending entry is settled either
    // way; no value means the fetch failed.
    done(std::move(bytes));
}

} // namespace

AvatarCache& AvatarCache::instance()
{
    // Never destroyed: downloads may still settle while the program winds down.
    static auto* cache = new AvatarCache;
    return *cache;
}

const AvatarCache::Entry* AvatarCache::find(const QString& url) const
{
    auto it = _entries.constFind(url);
    return it == _entries.cend() ? nullptr : &*it;
}

const AvatarCache::Entry* AvatarCache::fetch(const QString& url, const std::shared_ptr<Api>& api)
{
    if (const Entry* e = find(url))
        return e;
    if (url.isEmpty() || !api)
        return nullptr;
    // Both records go in before the download starts, because it may settle before download()
    // returns. If clear() drops number 1 and a new fetch takes 2, the late answer of 1 no longer
    // matches.
    const quint64 generation = _nextGeneration++;
    _entries.insert(url, Entry{});
    _generations.insert(url, generation);
    download(url, api, [url, generation](std::optional<QByteArray> bytes) {
        AvatarCache::instance().settle(url, generation, std::move(bytes));
    });
    // The download may have failed before its first suspension.
    return find(url);
}

void AvatarCache::settle(const QString& url, quint64 generation, std::optional<QByteArray> bytes)
{
    // Dropped by clear() meanwhile: this download no longer belongs to the entry.
    if (_generations.value(url) != generation)
        return;
    _generations.remove(url);
    if (!bytes) {
        _entries.remove(url);
        emit finished(url, false);
        return;
    }
    Entry& e = _entries[url];
    e.pending = false;
    e.bytes = *bytes;
    // Bytes that are no picture leave a null image and still count as ok: the entry stays, so the
    // avatar shows initials and the address is not fetched again until clear().
    e.image = QImage::fromData(e.bytes);
    emit finished(url, true);
}

void AvatarCache::clear()
{
    // Downloads under way run on, but settle() ignores them without their generation; pointers
    // from find() and fetch() are invalid from here.
    _entries.clear();
    _generations.clear();
}

// ---- Avatar

Avatar::Avatar(Fields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    setObjectName(QStringLiteral("avatar"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    if (!hasPhotoUrl())
        return;
    auto& cache = AvatarCache::instance();
    const QString url = *_f.photoUrl;
    // Connected before fetch(), so a download that ends at once is heard too. The signal is shared
    // by all addresses, hence the comparison; with `this` as context the connection ends with the
    // avatar.
    connect(&cache, &AvatarCache::finished, this, [this, url](const QString& done, bool) {
        if (done == url)
            update();
    });
    cache.fetch(url, runningApi());
}

Avatar* Avatar::of(const api::models::UserBrief& user, qreal size, QWidget* parent)
{
    return new Avatar({.name = user.fullName, .ownerId = user.id, .size = size, .photoUrl = user.avatarUrl}, parent);
}

bool Avatar::hasPhotoUrl() const { return _f.photoUrl && !_f.photoUrl->isEmpty(); }

QString Avatar::initials() const { return core::format::initials(_f.name); }

qreal Avatar::initialsSize() const { return (initials().size() == 1 ? 0.46 : 0.38) * _f.size; }

QColor Avatar::background() const
{
    if (_f.colour && _f.colour->isValid())
        return *_f.colour;
    return personColour(_f.ownerId.isEmpty() ? _f.name : _f.ownerId);
}

bool Avatar::showsPhoto() const
{
    if (!hasPhotoUrl())
        return false;
    const auto* e = AvatarCache::instance().find(*_f.photoUrl);
    return e && !e->pending && !e->image.isNull();
}

QSize Avatar::sizeHint() const
{
    const int side = qMax(1, qCeil(_f.size));
    return {side, side};
}

void Avatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal d = _f.size;
    const QRectF box(0, 0, d, d);
    QPainterPath circle;
    circle.addEllipse(box);

    if (showsPhoto()) {
        // showsPhoto() has just found this entry with a decoded image, so neither the pointer nor
        // the sizes below are null.
        const QImage& image = AvatarCache::instance().find(*_f.photoUrl)->image;
        // Filled like a cover: the middle of the picture, scaled to fill the circle.
        const QSizeF src = image.size();
        // The larger ratio makes the shorter side fill the circle. A 400 x 200 picture at d = 40
        // gives max(0.1, 0.2) = 0.2, so a 200 x 200 source square is shown, starting at x = 100, y
        // = 0.
        const qreal scale = qMax(d / src.width(), d / src.height());
        const QSizeF shown(d / scale, d / scale);
        const QRectF from((src.width() - shown.width()) / 2, (src.height() - shown.height()) / 2, shown.width(),
                          shown.height());
        p.setClipPath(circle);
        p.drawImage(box, image, from);
        return;
    }

    p.fillPath(circle, background());
    // Drawn as an outline, so the fractional sizes (0.46 and 0.38 of the diameter) stay exact.
    const qreal px = initialsSize();
    if (px <= 0)
        return;
    constexpr qreal reference = 100;
    TextStyle style{.size = reference, .weight = 600};
    const QFont font = style.font();
    const QFontMetricsF fm(font);
    const QString text = initials();
    QPainterPath glyphs;
    glyphs.addText(0, 0, font, text);
    const qreal k = px / reference;
    // A line box as tall as the font size, the glyphs centred in it as every kit text is.
    const qreal width = fm.horizontalAdvance(text) * k;
    const qreal lineTop = (d - px) / 2;
    // The font's ascent plus descent is centred in the line box, then the ascent leads down to the
    // baseline. With d = 40, px = 15.2, ascent 90 and descent 30 at the reference size: 12.4 +
    // (15.2 - 18.24) / 2 + 13.68 = 24.56.
    const qreal baseline = lineTop + (px - (fm.ascent() + fm.descent()) * k) / 2 + fm.ascent() * k;
    p.translate((d - width) / 2, baseline);
    p.scale(k, k);
    p.fillPath(glyphs, Qt::white);
}

} // namespace scaffold
