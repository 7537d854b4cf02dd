#pragma once
#include <QJsonValue>
#include <QString>
#include <optional>

namespace core {

// The text form of a JSON value: a text as it is, a number in its shortest form (no ".0" for
// whole numbers), true/false, other values as compact JSON. Null and a missing value have none.
std::optional<QString> jsonTextForm(const QJsonValue& v);

} // namespace core
