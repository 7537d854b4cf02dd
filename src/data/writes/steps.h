#pragma once
// What the standard steps page sends: the step templates of organisation `org`. The bodies are
// the form's answers as the page gives them.
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace core {
class Api;
}

namespace data::writes::steps {

// POST /orgs/<org>/step-template/
QCoro::Task<> add(std::shared_ptr<core::Api> api, QString org, QJsonObject answers);
// PATCH /orgs/<org>/step-template/<id>/
QCoro::Task<> change(std::shared_ptr<core::Api> api, QString org, QString templateId, QJsonObject answers);
// DELETE /orgs/<org>/step-template/<id>/
QCoro::Task<> remove(std::shared_ptr<core::Api> api, QString org, QString templateId);

} // namespace data::writes::steps
