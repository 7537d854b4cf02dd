/*
 * Builds a JSON body for each sign-up, password or joining step and awaits one POST to a fixed
 * path, dropping the reply. Parameters are taken by value so that the coroutine still owns them
 * after it suspends. No state is kept between calls.
 */
#include "data/writes/auth.h"

#include "core/api.h"

#include <QJsonObject>

namespace data::writes::auth {

using namespace core;

QCoro::Task<> sendCode(std::shared_ptr<Api> api, QString email, QString purpose)
{
    const QJsonObject body{{"email", email}, {"purpose", purpose}};
    co_await api->post(QStringLiteral("/auth/otp/send/"), body);
}

QCoro::Task<> checkCode(std::shared_ptr<Api> api, QString email, QString purpose, QString code)
{
    const QJsonObject body{{"email", email}, {"purpose", purpose}, {"code", code}};
    co_await api->post(QStringLiteral("/auth/otp/verify/"), body);
}

QCoro::Task<> resetPassword(std::shared_ptr<Api> api, QString email, QString code, QString newPassword)
{
    // The code is sent along with the new password; nothing is carried over from an earlier
    // checkCode.
    const QJsonObject body{{"email", email}, {"code", code}, {"new_password", newPassword}};
    co_await api->post(QStringLiteral("/auth/password/reset/"), body);
}

QCoro::Task<> askToJoin(std::shared_ptr<Api> api, QString joinCode)
{
    // The join code travels in the body, so it needs no percent-encoding.
    const QJsonObject body{{"join_code", joinCode}};
    co_await api->post(QStringLiteral("/orgs/join/"), body);
}

QCoro::Task<> createCompany(std::shared_ptr<Api> api, QString name)
{
    const QJsonObject body{{"name", name}};
    co_await api->post(QStringLiteral("/orgs/"), body);
}

} // namespace data::writes::auth
