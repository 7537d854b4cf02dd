#pragma once
// The shared task routines: the one way a task action is sent and announced, sending a task
// back with a reason, the due line of task rows, and the task's lamp.
//
//   kit::Action start = [this, t = _task]() -> QCoro::Task<> {
//       co_await task_widgets::taskAct(*_ref, t, "start");
//   };
//   co_await kit::attempt(this, start);
#include "api/models/tasks.h"
#include "data/doing.h"
#include "kit/status.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

#include <memory>
#include <optional>

namespace core {
class Api;
}
class QWidget;
namespace platform::state {
class ConsumerRef;
}

namespace pieces {

namespace task_widgets {

// Doing::take with a follow that sets taskFollowProvider (the task, its new state).
data::Doing::Taken doingOf(const platform::state::ConsumerRef& ref);

// POST /tasks/<id>/<action>/ with `body` ({} without one); then announces "tasks",
// "task:<id>" and "project:<project id>", and, for a reply with a text "status" to any action
// but "leave", sets taskFollowProvider to the task and "done", "cancelled" or "open". A failed
// request (an ApiError) passes to the caller and announces and sets nothing.
QCoro::Task<> taskAct(const platform::state::ConsumerRef& ref, api::models::TaskCard task, QString action,
                      std::optional<QJsonObject> body = std::nullopt);
QCoro::Task<> taskAct(data::Doing::Taken doing, api::models::TaskCard task, QString action,
                      std::optional<QJsonObject> body = std::nullopt);

// Asks why ("Send back to <first name>"); an answer, while `context` still stands, sends
// "return" with {"reason": ...} through kit::attempt, with the toast "Sent back to <name>".
QCoro::Task<> sendTaskBack(QWidget* context, const platform::state::ConsumerRef& ref, api::models::TaskCard task);
QCoro::Task<> sendTaskBack(QWidget* context, data::Doing::Taken doing, api::models::TaskCard task);

// The due line: "Was due yesterday", "Today", "2:30 PM", "Tomorrow, 9:05 AM", "Fri 7 Mar";
// none without a due day. The due day is "due_date", else the local day of "due_at".
std::optional<QString> dueText(const api::models::TaskCard& task, const std::optional<QDateTime>& now = std::nullopt);

// No plan step.
bool isGeneral(const api::models::TaskCard& task);

// The lamp of a task, "for me" when `me` gave it (the giver checks the finished work).
kit::Lamp taskLamp(const api::models::TaskCard& task, const std::optional<QString>& me = std::nullopt);

} // namespace task_widgets

} // namespace pieces
  // namespace task_widgets
