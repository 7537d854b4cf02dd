#pragma once
// The two replies that carry tokens, read strictly: what a sign-in or registration answers,
// and what a renewal answers. Anything of the wrong shape throws api::models::RecordError and
// changes nothing.
#include <QJsonValue>
#include <QString>

#include "core/api.h"

namespace core {

namespace tokens {

// The "tokens" object of a sign-in or registration reply: both texts are required.
TokenPair fromSignIn(const QJsonValue& reply);
// A renewal's reply: "access" is required; without a "refresh" (or with null) the one sent,
// `refresh`, stays.
TokenPair fromRenewal(const QJsonValue& reply, const QString& refresh);

} // namespace tokens

} // namespace core
