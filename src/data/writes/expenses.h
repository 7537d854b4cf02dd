#pragma once
// The changes to expenses. Each sends one request and reads nothing of the reply; an ApiError
// passes to the caller, and announcing the change is the caller's.
#include "core/api.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace data::writes::expenses {

// POST /orgs/<org>/expenses/ (a multipart form with the picture under "receipt" when there is one)
QCoro::Task<> add(std::shared_ptr<core::Api> api, QString org, QJsonObject body,
                  std::optional<core::UploadFile> receipt);
// POST /orgs/<org>/expenses/pay/
QCoro::Task<> markPaid(std::shared_ptr<core::Api> api, QString org, QStringList ids, QString paidHow);
// POST /expenses/<id>/receipts/
QCoro::Task<> addReceipt(std::shared_ptr<core::Api> api, QString expense, core::UploadFile file);
// PATCH /expenses/<id>/
QCoro::Task<> correct(std::shared_ptr<core::Api> api, QString expense, QJsonObject answers);
// POST /expenses/<id>/reject/
QCoro::Task<> reject(std::shared_ptr<core::Api> api, QString expense, QString reason);
// DELETE /expenses/<id>/
QCoro::Task<> remove(std::shared_ptr<core::Api> api, QString expense);

} // namespace data::writes::expenses
