/*
 * Turns icon values into filled glyph shapes. drawIcon asks outline for a path in a 1 by 1 box,
 * outline builds it once per codepoint from the family that fontFamily registers on first use, and
 * the path is then scaled to the size wanted. Names travel separately, through a table expanded
 * from the same list as the enum. A font that cannot be loaded ends as an empty path, which
 * drawIcon skips.
 */
#include "kit/foundation/icons.h"

#include "kit/foundation/painted.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtDebug>

#include <array>

namespace kit::foundation {

namespace {

struct Entry {
    Icon icon;
    const char* name;
};

// X(add, 0xe145) becomes {Icon::add, "add"} here; the codepoint is dropped because the enumerator
// already carries it.
constexpr Entry kEntries[] = {
#define VELMO_ICON_ENTRY(n, code) {Icon::n, #n},
    VELMO_ICONS(VELMO_ICON_ENTRY)
#undef VELMO_ICON_ENTRY
};

const char kBundled[] = ":/fonts/icons/MaterialIcons-Regular.ttf";
const char kInstalled[] = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// The outlines are taken at the em size so that no hinting bends them.
constexpr int kEm = 512;

QString cleanName(const char* raw)
{
    QString s = QString::fromLatin1(raw);
    if (s.endsWith(QLatin1Char('_'))) // a C++ keyword carries a trailing underscore
        s.chop(1);
    return s;
}

} // namespace

namespace icons {

QString name(Icon icon)
{
    for (const Entry& e : kEntries) {
        if (e.icon == icon)
            return cleanName(e.name);
    }
    return {};
}

Icon fromName(QStringView name)
{
    // Built on the first call and keyed by the cleaned name, so "delete" is found and "delete_"
    // gives Icon::none.
    static const QHash<QString, Icon> byName = [] {
        QHash<QString, Icon> h;
        for (const Entry& e : kEntries)
            h.insert(cleanName(e.name), e.icon);
        return h;
    }();
    return byName.value(name.toString(), Icon::none);
}

QString fontFamily()
{
    // Runs once, so a failure is remembered too and the warning appears a single time.
    static const QString family = [] {
        for (const char* path : {kBundled, kInstalled}) {
            if (!QFile::exists(QString::fromLatin1(path)))
                continue;
            // A file that fails to load gives id -1, which has no families, so the loop moves on
            // to the next path.
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                return families.first();
        }
        qWarning("icons: the Material Icons font could not be loaded; icons are left out");
        return QString();
    }();
    return family;
}

QPainterPath outline(Icon icon)
{
    static QHash<char16_t, QPainterPath> cache;
    if (icon == Icon::none)
        return {};
    const char16_t code = char16_t(icon);
    auto it = cache.find(code);
    if (it != cache.end())
        return *it;
    QPainterPath path;
    const QString family = fontFamily();
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(kEm);
        font.setHintingPreference(QFont::PreferNoHinting);
        // Without this Qt could take a glyph the icon font lacks from some other font.
        font.setStyleStrategy(QFont::NoFontMerging);
        QPainterPath glyph;
        // The font's em square stands on the baseline: ascent = em, descent 0.
        glyph.addText(0, kEm, font, QString(QChar(code)));
        path = QTransform::fromScale(1.0 / kEm, 1.0 / kEm).map(glyph);
    }
    // An empty path is stored as well, so a missing font is not tried again for each draw.
    cache.insert(code, path);
    return path;
}

} // namespace icons

void drawIcon(QPainter& p, Icon icon, const QRectF& rect, const QColor& colour, qreal px)
{
    const QPainterPath path = icons::outline(icon);
    if (path.isEmpty() || px <= 0)
        return;
    // Centres the glyph: in a rect 24 wide an icon of 16 starts 4 in from the left.
    const QPointF at(rect.center().x() - px / 2, rect.center().y() - px / 2);
    // Filled once per icon, size and colour: a frame of rows draws the same few icons many times.
    const QString key =
        QStringLiteral("velmo-icon:%1:%2:%3").arg(int(icon)).arg(qRound(px * 64)).arg(colour.rgba(), 0, 16);
    auto fill = [&](QPainter& ip) {
        ip.scale(px, px);
        ip.fillPath(path, colour);
    };
    if (drawPainted(p, key, at, QSizeF(px, px), fill))
        return;
    // Reached when drawPainted returns false: the same fill goes straight to the painter, whose
    // transform and hints are put back afterwards.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.center().x() - px / 2, rect.center().y() - px / 2);
    p.scale(px, px);
    p.fillPath(path, colour);
    p.restore();
}

} // namespace kit::foundation
