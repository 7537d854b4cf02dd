/*
 * Percent-encodes single texts and joins them into query entries and record paths, with segment
 * doing the encoding for both.
 */
#include "data/request.h"

#include <QUrl>

namespace data::request {

// The encoded bytes are plain ASCII, so fromLatin1 loses nothing: "a/b" becomes "a%2Fb".
QString segment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString entry(const QString& key, const QString& value) { return segment(key) + u'=' + segment(value); }

QString record(const char* kind, const QString& id, const QString& rest)
{
    // Only the id is encoded; kind and rest go in as they are, so a caller encodes any identifier
    // inside rest.
    return u'/' + QLatin1String(kind) + u'/' + segment(id) + u'/' + rest;
}

} // namespace data::request
