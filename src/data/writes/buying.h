#pragma once
// The changes of the buying screens: purchase requests, their steps and files, and the lines of a
// project's material and component lists. Each sends one request and nothing else: the caller
// announces the topics and moves its lists. An ApiError passes to the caller.
#include "core/api.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>

namespace data::writes::buying {

// POST /orgs/<org>/purchases/ with the request's fields; the reply is the new request.
QCoro::Task<QJsonValue> create(std::shared_ptr<core::Api> api, QString org, QJsonObject body);
// PATCH /purchases/<id>/ with the changed fields; the reply is the request as it now stands.
QCoro::Task<QJsonValue> change(std::shared_ptr<core::Api> api, QString id, QJsonObject body);
// DELETE /purchases/<id>/
QCoro::Task<> remove(std::shared_ptr<core::Api> api, QString id);
// POST /purchases/<id>/<step>/ ("approve", "resend", "reject", "order", ...) with the step's
// fields, {} when it has none.
QCoro::Task<> act(std::shared_ptr<core::Api> api, QString id, QString step, QJsonObject body = {});
// POST /purchases/<id>/attachments/, the file under "file"; a bill also says "is_bill": "true".
QCoro::Task<> addFile(std::shared_ptr<core::Api> api, QString id, core::UploadFile file, bool bill = false);

// POST /projects/<project>/materials/ with the line's fields.
QCoro::Task<> addLine(std::shared_ptr<core::Api> api, QString project, QJsonObject body);
// PATCH /materials/<id>/ with the changed fields.
QCoro::Task<> changeLine(std::shared_ptr<core::Api> api, QString id, QJsonObject body);
// PATCH /materials/<id>/ with {"in_stock": inStock}.
QCoro::Task<> setInStock(std::shared_ptr<core::Api> api, QString id, bool inStock);
// DELETE /materials/<id>/
QCoro::Task<> removeLine(std::shared_ptr<core::Api> api, QString id);

} // namespace data::writes::buying
