#pragma once
// The changes to a project's money page: the client's PO, its file and the client's payments.
// Each sends one request and reads nothing of the reply; an ApiError passes to the caller, and
// announcing the change is the caller's.
#include "core/api.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace data::writes::money {

// PATCH /projects/<id>/finance/
QCoro::Task<> changePo(std::shared_ptr<core::Api> api, QString project, QJsonObject body);
// POST /projects/<id>/finance/payments/
QCoro::Task<> addPayment(std::shared_ptr<core::Api> api, QString project, QJsonObject answers);
// PATCH /projects/<id>/finance/payments/<payment>/
QCoro::Task<> changePayment(std::shared_ptr<core::Api> api, QString project, QString payment, QJsonObject answers);
// POST /projects/<id>/finance/po-file/
QCoro::Task<> addPoFile(std::shared_ptr<core::Api> api, QString project, core::UploadFile file);
// POST /projects/<id>/finance/po-file/to-quotation/
QCoro::Task<> movePoFileToQuotation(std::shared_ptr<core::Api> api, QString project);

} // namespace data::writes::money
