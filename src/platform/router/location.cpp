/*
 * Turns free text into canonical locations and matches their paths against route patterns.
 * Location::parse cuts the text by hand, lets QUrl normalise the encoding and builds the uri that
 * equality compares; PathPattern puts its own text through the same parse, so pattern and path are
 * split into segments alike. Matching works on still-encoded segments and decodes them one at a
 * time.
 */
#include "platform/router/location.h"

#include <QUrl>

namespace platform::router {
namespace {

QStringList segmentsOf(const QString& path)
{
    // Splitting the empty rest of "/" would give one empty segment, so the root would count as one
    // segment deep instead of none.
    if (path == QLatin1String("/"))
        return {};
    return path.mid(1).split(QLatin1Char('/'));
}

} // namespace

Location Location::parse(const QString& text)
{
    QString rest = text.trimmed();
    // The fragment goes first, so a "?" inside it never starts a query: "/a#b?c" reads as "/a".
    if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0)
        rest.truncate(hash);
    QString rawQuery;
    if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        rawQuery = rest.mid(mark + 1);
        rest.truncate(mark);
    }

    QUrl url;
    url.setPath(rest, QUrl::TolerantMode);
    if (!rawQuery.isEmpty())
        url.setQuery(rawQuery, QUrl::TolerantMode);

    Location loc;
    loc.path = url.path(QUrl::FullyEncoded);
    if (!loc.path.startsWith(QLatin1Char('/')))
        loc.path.prepend(QLatin1Char('/'));
    // The size check keeps the root "/" itself. For example, "task/42/?a&&b#top" ends up as
    // "/task/42?a&b".
    while (loc.path.size() > 1 && loc.path.endsWith(QLatin1Char('/')))
        loc.path.chop(1);
    // Empty pieces ("a&&b", a trailing "&") are dropped: QUrlQuery keeps all but one of them,
    // so the canonical text would shrink on every reading.
    loc.query =
        QUrlQuery(url.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::SkipEmptyParts).join(QLatin1Char('&')));
    loc.uri = loc.path;
    const QString query = loc.query.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        loc.uri += QLatin1Char('?') + query;
    return loc;
}

std::optional<QString> Location::queryValue(const QString& name) const
{
    // "?q=" gives an empty string, while a query without q gives nullopt.
    if (!query.hasQueryItem(name))
        return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

PathPattern::PathPattern(const QString& pattern) : _text(pattern), _segments(segmentsOf(Location::parse(pattern).path))
{}

bool PathPattern::isLiteral() const
{
    for (const QString& s : _segments)
        if (s.startsWith(QLatin1Char(':')))
            return false;
    return true;
}

std::optional<QHash<QString, QString>> PathPattern::match(const QString& path) const
{
    const QStringList parts = segmentsOf(path);
    if (parts.size() != _segments.size())
        return std::nullopt;
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& want = _segments[i];
        // Decoding after the split keeps an encoded slash inside its segment: "/file/a%2Fb" fits
        // "/file/:name" with name "a/b".
        const QString value = QUrl::fromPercentEncoding(parts[i].toUtf8());
        if (want.startsWith(QLatin1Char(':'))) {
            if (value.isEmpty())
                return std::nullopt;
            params.insert(want.mid(1), value);
        } else if (value != QUrl::fromPercentEncoding(want.toUtf8())) {
            return std::nullopt;
        }
    }
    return params;
}

} // namespace platform::router
