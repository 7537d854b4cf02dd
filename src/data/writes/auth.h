#pragma once
// What the sign-up, password and waiting screens send. Nothing here catches: a refusal is the
// caller's ApiError.
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace core {
class Api;
}

namespace data::writes::auth {

// POST /auth/otp/send/ — a one-time code mailed to the address, for `purpose` ("register",
// "reset").
QCoro::Task<> sendCode(std::shared_ptr<core::Api> api, QString email, QString purpose);
// POST /auth/otp/verify/ — the code checked before anything else is asked for.
QCoro::Task<> checkCode(std::shared_ptr<core::Api> api, QString email, QString purpose, QString code);
// POST /auth/password/reset/
QCoro::Task<> resetPassword(std::shared_ptr<core::Api> api, QString email, QString code, QString newPassword);
// POST /orgs/join/
QCoro::Task<> askToJoin(std::shared_ptr<core::Api> api, QString joinCode);
// POST /orgs/
QCoro::Task<> createCompany(std::shared_ptr<core::Api> api, QString name);

} // namespace data::writes::auth
