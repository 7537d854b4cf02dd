#pragma once
// The three readers that turn a decoded reply into records. A reply of the wrong shape throws
// a RecordError (Type), never an ApiError. Each takes either the record type
// (`many<TaskCard>(reply)`) or a fromJson given as a function value
// (`many(reply, &TaskCard::fromJson)`).
#include "api/models/reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <type_traits>

namespace api::models {

template<class F>
using RecordOf = std::invoke_result_t<F&, const QJsonObject&>;

// A JSON array whose every element is an object, each given to fromJson, in order.
template<class F>
QList<RecordOf<F>> many(const QJsonValue& reply, F&& fromJson)
{
    if (!reply.isArray())
        throw RecordError(RecordError::Kind::Type, QString(), "array");
    return detail::readArray(reply.toArray(), fromJson, QAnyStringView());
}

// One JSON object, given to fromJson.
template<class F>
RecordOf<F> one(const QJsonValue& reply, F&& fromJson)
{
    if (!reply.isObject())
        throw RecordError(RecordError::Kind::Type, QString(), "object");
    return fromJson(reply.toObject());
}

// A page: an object whose "results" must be an array, read as by `many`. Every other member
// (counts, links to further pages) is ignored; a page without "results" fails.
template<class F>
QList<RecordOf<F>> paged(const QJsonValue& reply, F&& fromJson)
{
    if (!reply.isObject())
        throw RecordError(RecordError::Kind::Type, QString(), "object");
    const QJsonValue results = reply.toObject().value(QLatin1StringView("results"));
    if (!results.isArray())
        throw RecordError(RecordError::Kind::Type, QStringLiteral("results"), "array");
    return detail::readArray(results.toArray(), fromJson, QLatin1StringView("results"));
}

template<Record T>
QList<T> many(const QJsonValue& reply)
{
    return many(reply, &T::fromJson);
}
template<Record T>
T one(const QJsonValue& reply)
{
    return one(reply, &T::fromJson);
}
template<Record T>
QList<T> paged(const QJsonValue& reply)
{
    return paged(reply, &T::fromJson);
}

} // namespace api::models
