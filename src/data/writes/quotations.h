#pragma once
// The changes of the quotation screens. Each sends one request and nothing else: the caller
// announces the topics and moves its list. An ApiError passes to the caller.
#include "core/api.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>

namespace data::writes::quotations {

// POST /orgs/<org>/quotations/ with the form's fields; the reply is the new quotation.
QCoro::Task<QJsonValue> create(std::shared_ptr<core::Api> api, QString org, QJsonObject body);
// PATCH /quotations/<id>/ with the form's fields.
QCoro::Task<> change(std::shared_ptr<core::Api> api, QString id, QJsonObject body);
// DELETE /quotations/<id>/
QCoro::Task<> remove(std::shared_ptr<core::Api> api, QString id);
// POST /quotations/<id>/<verb>/ ("send", "approve", "reopen", "reject", "rework") with the
// step's fields, {} when it has none; the reply is the quotation as it now stands.
QCoro::Task<QJsonValue> act(std::shared_ptr<core::Api> api, QString id, QString verb, QJsonObject body = {});
// POST /quotations/<id>/files/, the file under "file".
QCoro::Task<> addFile(std::shared_ptr<core::Api> api, QString id, core::UploadFile file);

} // namespace data::writes::quotations
