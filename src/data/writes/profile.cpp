/*
 * Each account change is a coroutine that awaits a call on the Api it is given and keeps no state
 * of its own. Parameters come by value, so the coroutine frame owns them while the request is
 * pending. Replies are dropped except for the password change's, whose tokens go back into the
 * Api.
 */
#include "data/writes/profile.h"

#include <QJsonArray>
#include <QJsonValue>

namespace data::writes::profile {

using namespace core;

namespace {
const QString kAvatarPath = QStringLiteral("/me/avatar/");
} // namespace

QCoro::Task<> setMuted(std::shared_ptr<Api> api, bool byEmail, QStringList muted)
{
    const QJsonObject body{
        {byEmail ? QStringLiteral("email_muted") : QStringLiteral("muted"), QJsonArray::fromStringList(muted)}};
    co_await api->patch(QStringLiteral("/me/notification-settings/"), body);
}

QCoro::Task<> changeAboutYou(std::shared_ptr<Api> api, QJsonObject answers)
{
    co_await api->patch(QStringLiteral("/me/"), answers);
}

QCoro::Task<> changePassword(std::shared_ptr<Api> api, QJsonObject answers)
{
    const QJsonValue reply = co_await api->post(QStringLiteral("/auth/password/change/"), answers);
    // A missing or wrongly typed value converts to an empty object or string here, so a reply
    // without both tokens leads to no setTokens call instead of an error.
    const QJsonObject tokens = reply.toObject().value(QStringLiteral("tokens")).toObject();
    const QString access = tokens.value(QStringLiteral("access")).toString();
    const QString refresh = tokens.value(QStringLiteral("refresh")).toString();
    // The other devices lose their tokens; this one goes on with the new pair.
    if (!access.isEmpty() && !refresh.isEmpty())
        co_await api->setTokens(access, refresh);
}

QCoro::Task<> deleteAccount(std::shared_ptr<Api> api, QString password, bool companyToo)
{
    QJsonObject body{{QStringLiteral("password"), password}};
    // The key is left out unless asked for, so the body never carries an explicit false.
    if (companyToo)
        body.insert(QStringLiteral("delete_company"), true);
    co_await api->post(QStringLiteral("/me/delete/"), std::move(body));
}

QCoro::Task<> setPhoto(std::shared_ptr<Api> api, UploadFile picture)
{
    co_await api->upload(kAvatarPath, picture, QStringLiteral("avatar"));
}

QCoro::Task<> removePhoto(std::shared_ptr<Api> api) { co_await api->delete_(kAvatarPath); }

} // namespace data::writes::profile
