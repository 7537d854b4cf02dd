#pragma once
// The requests that change a project's plan: a step's actions, renaming, moving and removing
// a step, adding one, and adding a file to it. Each function sends one request and announces
// nothing (the caller knows which topics its change touches); a failed request is an ApiError
// that passes to the caller.
//
//   co_await data::writes::plan::act(api, step.id, "leave-out");
#include "core/api.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace data::writes::plan {

// POST /steps/<id>/<action>/ ("hand-in", "leave-out", "reopen", ...) with the body ({} without one);
// without an action, POST /steps/<id>/
QCoro::Task<> act(std::shared_ptr<core::Api> api, QString stepId, QString action, QJsonObject body = {});

// PATCH /steps/<id>/ ({"name"} to rename, {"after"} to move)
QCoro::Task<> change(std::shared_ptr<core::Api> api, QString stepId, QJsonObject body);

// DELETE /steps/<id>/
QCoro::Task<> remove(std::shared_ptr<core::Api> api, QString stepId);

// POST /projects/<id>/steps/
QCoro::Task<> add(std::shared_ptr<core::Api> api, QString projectId, QJsonObject body);

// POST /steps/<id>/attachments/ as a form, the file under "file"
QCoro::Task<> addFile(std::shared_ptr<core::Api> api, QString stepId, core::UploadFile file);

} // namespace data::writes::plan
