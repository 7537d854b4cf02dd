/*
 * Reads the access and refresh tokens out of a sign-in or a renewal reply; a failed check goes
 * through wrong(), which throws with the field's name, so a pair is returned only when both texts
 * are there.
 */
#include "core/token_replies.h"

#include "api/models/record_error.h"

#include <QJsonObject>

namespace core {

namespace tokens {

namespace {
[[noreturn]] void wrong(const QString& field, const char* expected)
{
    throw api::models::RecordError(api::models::RecordError::Kind::Type, field, expected);
}
} // namespace

TokenPair fromSignIn(const QJsonValue& reply)
{
    // toObject() of anything but an object is empty, so this lookup cannot fail; the check below
    // refuses the result.
    const QJsonValue tokens = reply.toObject().value(QLatin1StringView("tokens"));
    if (!reply.isObject() || !tokens.isObject())
        wrong(QStringLiteral("tokens"), "object");
    const QJsonValue access = tokens.toObject().value(QLatin1StringView("access"));
    const QJsonValue refresh = tokens.toObject().value(QLatin1StringView("refresh"));
    if (!access.isString())
        wrong(QStringLiteral("tokens.access"), "text");
    if (!refresh.isString())
        wrong(QStringLiteral("tokens.refresh"), "text");
    return TokenPair{access.toString(), refresh.toString()};
}

TokenPair fromRenewal(const QJsonValue& reply, const QString& refresh)
{
    // No field name here: the reply as a whole has the wrong shape.
    if (!reply.isObject())
        wrong(QString(), "object");
    const QJsonObject object = reply.toObject();
    const QJsonValue access = object.value(QLatin1String("access"));
    if (!access.isString())
        wrong(QStringLiteral("access"), "text");
    // Sent with "r1", a reply holding only "access" keeps "r1", and one with "refresh" as "r2"
    // gives "r2". A number there is refused, not taken for a missing one.
    QString next = refresh;
    const QJsonValue fresh = object.value(QLatin1String("refresh"));
    if (fresh.isString())
        next = fresh.toString();
    else if (!fresh.isUndefined() && !fresh.isNull())
        wrong(QStringLiteral("refresh"), "text");
    return TokenPair{access.toString(), next};
}

} // namespace tokens

} // namespace core
