#pragma once
// Texts made safe to join into a request: percent-encoded, so that an identifier can add no
// path segment, query entry or fragment of its own. Reads, writes and screens build their
// query-text and path arguments with these ("project=" + id becomes request::entry("project", id)).
#include <QString>

namespace data::request {

QString segment(const QString& text);
QString entry(const QString& key, const QString& value);
// "/<kind>/<id>/<rest>", the id made safe: one record, and what lies under it.
QString record(const char* kind, const QString& id, const QString& rest = {});

} // namespace data::request
