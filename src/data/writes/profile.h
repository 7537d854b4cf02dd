#pragma once
// The signed-in user's changes to their own account: what they are told of, who they are, their
// password, their photo, and the account itself. An ApiError passes to the caller, and
// announcing the change or reloading the session is the caller's.
#include "core/api.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace data::writes::profile {

// PATCH /me/notification-settings/ with the whole list of muted kinds, in the app ("muted") or
// by email ("email_muted").
QCoro::Task<> setMuted(std::shared_ptr<core::Api> api, bool byEmail, QStringList muted);
// PATCH /me/
QCoro::Task<> changeAboutYou(std::shared_ptr<core::Api> api, QJsonObject answers);
// POST /auth/password/change/, then keeps the new pair of tokens the reply carries.
QCoro::Task<> changePassword(std::shared_ptr<core::Api> api, QJsonObject answers);
// POST /me/delete/; with `companyToo` also the company the user is the only member of.
QCoro::Task<> deleteAccount(std::shared_ptr<core::Api> api, QString password, bool companyToo);
// POST /me/avatar/ (the picture under "avatar")
QCoro::Task<> setPhoto(std::shared_ptr<core::Api> api, core::UploadFile picture);
// DELETE /me/avatar/
QCoro::Task<> removePhoto(std::shared_ptr<core::Api> api);

} // namespace data::writes::profile
