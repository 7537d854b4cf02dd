#pragma once
// Locations and path patterns: the part of the router that needs no widgets.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <optional>

namespace platform::router {

// A place in the application: a path with an optional query ("/task/42?tab=plan").
struct Location {
    QString uri;  // canonical text: path, then "?" and the query when there is one
    QString path; // the path without the query: what a redirect compares
    QUrlQuery query;

    // Reads any text, never fails: no leading "/" gets one, a trailing "/" is dropped, a
    // fragment is ignored. Path and query are taken apart by hand before QUrl sees them, so
    // "//host/x" stays a path instead of becoming an authority.
    static Location parse(const QString& text);

    // The first value of `name`, percent-decoded; none when the query doesn't name it.
    std::optional<QString> queryValue(const QString& name) const;

    bool operator==(const Location& other) const { return uri == other.uri; }
};

// A route's path pattern: literal segments and ":name" parameters.
class PathPattern {
public:
    PathPattern() = default;
    explicit PathPattern(const QString& pattern);

    const QString& text() const { return _text; }
    // True when the pattern has no parameters, so it names exactly one location.
    bool isLiteral() const;

    // The parameters' percent-decoded values when `path` (a Location's path) fits; a
    // parameter never matches an empty segment.
    std::optional<QHash<QString, QString>> match(const QString& path) const;

private:
    QString _text;
    QStringList _segments;
};

} // namespace platform::router
