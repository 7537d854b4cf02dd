#pragma once
// The requests that change a task: its actions, its fields, its checklist lines, its files,
// notes and reminders, and making or deleting one. Each function sends one request and
// announces nothing (the caller knows which topics its change touches); a failed request is
// an ApiError that passes to the caller.
//
//   co_await data::writes::tasks::addNote(api, taskId, text);
#include "core/api.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace data::writes::tasks {

// GET /tasks/<id>/ (the task form reads it once, apart from the task screen's watched copy)
QCoro::Task<QJsonValue> fetch(std::shared_ptr<core::Api> api, QString taskId);

// POST /projects/<project>/tasks/, or POST /orgs/<org>/tasks/ for a task of no project
QCoro::Task<QJsonValue> create(std::shared_ptr<core::Api> api, QString org, std::optional<QString> project,
                               QJsonObject body);

// POST /tasks/<id>/<action>/ ("start", "return", "leave", ...) with the body ({} without one)
QCoro::Task<QJsonValue> act(std::shared_ptr<core::Api> api, QString taskId, QString action, QJsonObject body = {});

// POST /tasks/<id>/reassign/ with {"assignee_id"}
QCoro::Task<> reassign(std::shared_ptr<core::Api> api, QString taskId, QString assigneeId);

// PATCH /tasks/<id>/
QCoro::Task<> change(std::shared_ptr<core::Api> api, QString taskId, QJsonObject body);

// DELETE /tasks/<id>/
QCoro::Task<> remove(std::shared_ptr<core::Api> api, QString taskId);

// POST /tasks/<id>/checklist/; the reply is the new line
QCoro::Task<QJsonValue> addItem(std::shared_ptr<core::Api> api, QString taskId, QJsonObject body);

// PATCH /tasks/<id>/checklist/<item id>/
QCoro::Task<> changeItem(std::shared_ptr<core::Api> api, QString taskId, QString itemId, QJsonObject body);

// PATCH /tasks/<id>/checklist/<item id>/ with {"is_done"}
QCoro::Task<> tickItem(std::shared_ptr<core::Api> api, QString taskId, QString itemId, bool done);

// DELETE /tasks/<id>/checklist/<item id>/
QCoro::Task<> removeItem(std::shared_ptr<core::Api> api, QString taskId, QString itemId);

// POST /tasks/<id>/attachments/ as a form: the file under "file", and "is_proof" "true" or "false"
QCoro::Task<> addFile(std::shared_ptr<core::Api> api, QString taskId, core::UploadFile file, bool proof);

// POST /tasks/<id>/comments/ with {"body"}
QCoro::Task<> addNote(std::shared_ptr<core::Api> api, QString taskId, QString text);

// DELETE /tasks/<id>/comments/<note id>/
QCoro::Task<> removeNote(std::shared_ptr<core::Api> api, QString taskId, QString noteId);

// POST /tasks/<id>/reminders/ with {"before_minutes"} or {"remind_at"}
QCoro::Task<> addReminder(std::shared_ptr<core::Api> api, QString taskId, QJsonObject body);

// DELETE /tasks/<id>/reminders/<reminder id>/
QCoro::Task<> removeReminder(std::shared_ptr<core::Api> api, QString taskId, QString reminderId);

} // namespace data::writes::tasks
