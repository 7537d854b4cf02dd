#pragma once
// What the project pages and the start form send, for project `id` unless named otherwise.
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>

namespace core {
class Api;
}

namespace data::writes::projects {

// PATCH /projects/<id>/ — name, client, status, or the people on it.
QCoro::Task<> change(std::shared_ptr<core::Api> api, QString id, QJsonObject body);
// POST /projects/<id>/kind/ — {"kind": "internal"}, or a client project with its "client" and
// "po_needed".
QCoro::Task<> changeKind(std::shared_ptr<core::Api> api, QString id, QJsonObject body);
// POST /projects/<id>/reopen/ — {"reason": reason}
QCoro::Task<> reopen(std::shared_ptr<core::Api> api, QString id, QString reason);
// GET /projects/<id>/steps/, then POST /steps/<step>/finish/ for its closing step. A plan
// without one is refused here (ApiError 400), before anything is sent.
QCoro::Task<> close(std::shared_ptr<core::Api> api, QString id);

// POST /orgs/<org>/projects/ — the start form's body; the reply carries the new project's id.
QCoro::Task<QJsonValue> start(std::shared_ptr<core::Api> api, QString org, QJsonObject body);
// POST /quotations/<id>/start-project/ — the same for a won quotation.
QCoro::Task<QJsonValue> startFromQuotation(std::shared_ptr<core::Api> api, QString quotationId, QJsonObject body);

} // namespace data::writes::projects
