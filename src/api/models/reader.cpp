/*
 * Reads the value under one key of a JSON object into a C++ value, or throws a RecordError
 * carrying that key. The text, number, flag and list readers fetch the value, settle the missing
 * case, then check the JSON type before converting, because Qt's converters return a default on a
 * wrong type instead of failing. The readers built on orNothing answer a missing key with no value
 * and leave the rest to their plain counterpart.
 */
#include "api/models/reader.h"

#include <cmath>
#include <limits>

namespace api::models {

// The error starts with an empty path and gets its place from within: fail("tags", "text", 2)
// reports "tags[2]", while the default index of -1 adds no brackets.
void Reader::fail(const char* k, const char* expected, qsizetype index)
{
    RecordError err(RecordError::Kind::Type, QString(), expected);
    err.within(QLatin1StringView(k), index);
    throw err;
}

Int Reader::toInteger(const QJsonValue& v)
{
    const double d = v.toDouble();
    // Below 2^53 a double holds every integer exactly, so truncating it is exact.
    if (std::fabs(d) < 9007199254740992.0)
        return static_cast<Int>(std::trunc(d));
    // Larger: the JSON text may have held an exact 64-bit integer; keep it when it did.
    const Int probe = v.toInteger(0);
    // toInteger returns its argument when there is no exact 64-bit value, so two different
    // defaults tell that case from a real 0. For a stored integer 9007199254740993, d is rounded
    // to 9007199254740992 while probe keeps the last digit.
    if (probe != 0 || v.toInteger(1) == 0)
        return probe;
    // As a double this literal is 2^63, one past the largest Int, and casting that would be
    // undefined. 1e19 ends here and gives the maximum.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<Int>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(std::trunc(d));
}

QString Reader::text(const char* k) const
{
    const QJsonValue v = at(k);
    if (missing(v))
        return QString();
    if (!v.isString())
        fail(k, "text");
    return v.toString();
}

std::optional<QString> Reader::optText(const char* k) const { return orNothing(k, &Reader::text); }

Int Reader::integer(const char* k) const
{
    const QJsonValue v = at(k);
    if (missing(v))
        return 0;
    if (!v.isDouble())
        fail(k, "number");
    return toInteger(v);
}

std::optional<Int> Reader::optInteger(const char* k) const { return orNothing(k, &Reader::integer); }

bool Reader::flag(const char* k) const
{
    const QJsonValue v = at(k);
    if (missing(v))
        return false;
    if (!v.isBool())
        fail(k, "true or false");
    return v.toBool();
}

std::optional<bool> Reader::optFlag(const char* k) const { return orNothing(k, &Reader::flag); }

QDateTime Reader::instant(const char* k) const
{
    try {
        // A missing value goes to parseTime as well, since this kind has no default. The bare
        // throw below passes on the same error object, now with the key in its path.
        return parseTime(at(k));
    } catch (RecordError& err) {
        err.within(QLatin1StringView(k));
        throw;
    }
}

std::optional<QDateTime> Reader::optInstant(const char* k) const { return orNothing(k, &Reader::instant); }

QDate Reader::day(const char* k) const
{
    try {
        return parseDay(at(k));
    } catch (RecordError& err) {
        err.within(QLatin1StringView(k));
        throw;
    }
}

std::optional<QDate> Reader::optDay(const char* k) const { return orNothing(k, &Reader::day); }

QStringList Reader::texts(const char* k) const
{
    const QJsonValue v = at(k);
    if (missing(v))
        return {};
    if (!v.isArray())
        fail(k, "array");
    const QJsonArray a = v.toArray();
    QStringList out;
    out.reserve(a.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QJsonValue e = a.at(i);
        // Only the whole key may be null: ["a", null] under "tags" fails at "tags[1]".
        if (!e.isString())
            fail(k, "text", i);
        out.append(e.toString());
    }
    return out;
}

std::optional<QStringList> Reader::optTexts(const char* k) const { return orNothing(k, &Reader::texts); }

QList<QJsonObject> Reader::rawList(const char* k) const
{
    const QJsonValue v = at(k);
    if (missing(v))
        return {};
    if (!v.isArray())
        fail(k, "array");
    const QJsonArray a = v.toArray();
    QList<QJsonObject> out;
    out.reserve(a.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QJsonValue e = a.at(i);
        if (!e.isObject())
            fail(k, "object", i);
        out.append(e.toObject());
    }
    return out;
}

std::optional<QJsonObject> Reader::optRaw(const char* k) const
{
    const QJsonValue v = at(k);
    if (missing(v))
        return std::nullopt;
    if (!v.isObject())
        fail(k, "object");
    return v.toObject();
}

std::optional<QJsonValue> Reader::any(const char* k) const
{
    const QJsonValue v = at(k);
    if (missing(v))
        return std::nullopt;
    return v;
}

} // namespace api::models
