#pragma once
// Reads the keys of one JSON object by the kinds every record follows. A missing key (absent
// or null) gives the kind's default; a present value of the wrong JSON type throws a
// RecordError at that key; a required record, instant or day has no default and throws when
// missing. Nested failures travel up with their key path ("attachments[1].file.uploaded_by").
//
// A record's fromJson reads one line per key, the kind chosen by the field's C++ type:
//
//     const Reader r(o); StoredFile x;
//     r("id", x.id); r("size", x.size); r("uploaded_by", x.uploadedBy); ...
//
//   QString                    text                 std::optional<QString>     optional text
//   Int                        integer              std::optional<Int>         optional integer
//   bool                       flag                 std::optional<bool>        optional flag
//   QDateTime                  instant (required)   std::optional<QDateTime>   optional instant
//   QDate                      day (required)       std::optional<QDate>       optional day
//   X (a record)               record (required)    std::optional<X>           optional record
//   QList<X>                   list of X            std::optional<QList<X>>    optional list of X
//   QStringList                list of texts        std::optional<QStringList> optional list of texts
//   QList<QJsonObject>         list of raw objects  std::optional<QJsonObject> optional raw object
//   std::optional<QJsonValue>  any value (null gives no value)
#include "api/models/record_error.h"
#include "api/models/time.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QAnyStringView>

#include <concepts>
#include <optional>
#include <type_traits>

namespace api::models {

template<class T>
concept Record = requires(const QJsonObject& o)
{
    {
        T::fromJson(o)
        } -> std::same_as<T>;
};

namespace detail {
template<class T>
struct IsOptional : std::false_type {};
template<class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};
template<class>
inline constexpr bool dependentFalse = false;
template<class T>
struct IsList : std::false_type {};
template<class T>
struct IsList<QList<T>> : std::true_type {
    using Inner = T;
};
template<class T>
inline constexpr bool isRecordList = false;
template<class T>
inline constexpr bool isRecordList<QList<T>> = Record<T>;

// The element loop shared by list keys and the reply readers: every element must be an
// object; a failure inside gets the element's place in its path.
template<class F>
auto readArray(const QJsonArray& a, F&& fromJson, QAnyStringView key)
    -> QList<std::invoke_result_t<F&, const QJsonObject&>>
{
    QList<std::invoke_result_t<F&, const QJsonObject&>> out;
    out.reserve(a.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QJsonValue e = a.at(i);
        if (!e.isObject()) {
            RecordError err(RecordError::Kind::Type, QString(), "object");
            err.within(key, i);
            throw err;
        }
        try {
            out.append(fromJson(e.toObject()));
        } catch (RecordError& err) {
            err.within(key, i);
            throw;
        }
    }
    return out;
}
} // namespace detail

class Reader {
public:
    // By value: QJsonObject is shared, so this is cheap, and Reader(v.toObject()) cannot dangle.
    explicit Reader(QJsonObject o) : _o(std::move(o)) {}

    QString text(const char* k) const;
    std::optional<QString> optText(const char* k) const;
    Int integer(const char* k) const;
    std::optional<Int> optInteger(const char* k) const;
    bool flag(const char* k) const;
    std::optional<bool> optFlag(const char* k) const;
    QDateTime instant(const char* k) const;
    std::optional<QDateTime> optInstant(const char* k) const;
    QDate day(const char* k) const;
    std::optional<QDate> optDay(const char* k) const;
    QStringList texts(const char* k) const;
    std::optional<QStringList> optTexts(const char* k) const;
    QList<QJsonObject> rawList(const char* k) const;
    std::optional<QJsonObject> optRaw(const char* k) const;
    std::optional<QJsonValue> any(const char* k) const;

    template<Record T>
    T record(const char* k) const;
    template<Record T>
    std::optional<T> optRecord(const char* k) const;
    template<Record T>
    QList<T> list(const char* k) const;
    template<Record T>
    std::optional<QList<T>> optList(const char* k) const;

    // The short form: the kind follows from the field's type (the table above).
    template<class F>
    void operator()(const char* k, F& field) const;

    // A number as an integer: the fraction cut off toward zero, clamped to the 64-bit range.
    static Int toInteger(const QJsonValue& v);

private:
    QJsonValue at(const char* k) const { return _o.value(QLatin1StringView(k)); }
    static bool missing(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }
    [[noreturn]] static void fail(const char* k, const char* expected, qsizetype index = -1);
    template<class T>
    std::optional<T> orNothing(const char* k, T (Reader::*read)(const char*) const) const
    {
        if (missing(at(k)))
            return std::nullopt;
        return (this->*read)(k);
    }

    QJsonObject _o;
};

template<Record T>
T Reader::record(const char* k) const
{
    const QJsonValue v = at(k);
    if (!v.isObject())
        fail(k, "object");
    try {
        return T::fromJson(v.toObject());
    } catch (RecordError& err) {
        err.within(QLatin1StringView(k));
        throw;
    }
}

template<Record T>
std::optional<T> Reader::optRecord(const char* k) const
{
    if (missing(at(k)))
        return std::nullopt;
    return record<T>(k);
}

template<Record T>
QList<T> Reader::list(const char* k) const
{
    const QJsonValue v = at(k);
    if (missing(v))
        return {};
    if (!v.isArray())
        fail(k, "array");
    return detail::readArray(v.toArray(), &T::fromJson, QLatin1StringView(k));
}

template<Record T>
std::optional<QList<T>> Reader::optList(const char* k) const
{
    if (missing(at(k)))
        return std::nullopt;
    return list<T>(k);
}

template<class F>
void Reader::operator()(const char* k, F& field) const
{
    // QStringList is QList<QString> and QJsonObject has no fromJson: the plain kinds come first.
    if constexpr (std::is_same_v<F, QString>)
        field = text(k);
    else if constexpr (std::is_same_v<F, std::optional<QString>>)
        field = optText(k);
    else if constexpr (std::is_same_v<F, Int>)
        field = integer(k);
    else if constexpr (std::is_same_v<F, std::optional<Int>>)
        field = optInteger(k);
    else if constexpr (std::is_same_v<F, bool>)
        field = flag(k);
    else if constexpr (std::is_same_v<F, std::optional<bool>>)
        field = optFlag(k);
    else if constexpr (std::is_same_v<F, QDateTime>)
        field = instant(k);
    else if constexpr (std::is_same_v<F, std::optional<QDateTime>>)
        field = optInstant(k);
    else if constexpr (std::is_same_v<F, QDate>)
        field = day(k);
    else if constexpr (std::is_same_v<F, std::optional<QDate>>)
        field = optDay(k);
    else if constexpr (std::is_same_v<F, QStringList>)
        field = texts(k);
    else if constexpr (std::is_same_v<F, std::optional<QStringList>>)
        field = optTexts(k);
    else if constexpr (std::is_same_v<F, QList<QJsonObject>>)
        field = rawList(k);
    else if constexpr (std::is_same_v<F, std::optional<QJsonObject>>)
        field = optRaw(k);
    else if constexpr (std::is_same_v<F, std::optional<QJsonValue>>)
        field = any(k);
    else if constexpr (detail::isRecordList<F>)
        field = list<typename detail::IsList<F>::Inner>(k);
    else if constexpr (detail::IsOptional<F>::value) {
        using Inner = typename detail::IsOptional<F>::Inner;
        if constexpr (detail::isRecordList<Inner>)
            field = optList<typename detail::IsList<Inner>::Inner>(k);
        else if constexpr (Record<Inner>)
            field = optRecord<Inner>(k);
        else
            static_assert(detail::dependentFalse<F>, "no record kind for this field type");
    } else if constexpr (Record<F>)
        field = record<F>(k);
    else
        static_assert(detail::dependentFalse<F>, "no record kind for this field type");
}

} // namespace api::models
