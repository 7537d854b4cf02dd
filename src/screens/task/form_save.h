#pragma once
// The two saves of the task form, apart from its widgets: a new task in one POST, and the
// changes to an existing task as one request after the other.
#include "screens/task/form_rules.h"
#include "pieces/reminders.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace screens::task {

// Posts the new task to its place (newTaskProject: a project, else the organisation) and
// announces it; gives the new task's identifier.
QCoro::Task<QString> postNewTask(data::Doing::Taken doing, QString orgId, std::optional<QString> place,
                                 QJsonObject body, std::optional<QString> projectId);

// Sends the reassignment, the task's fields, the removed lines, then the new and changed lines
// in the form's order, each after the previous one answered, and announces the change. Every
// request that succeeds moves the state's baseline on (and gives a new line its identifier),
// so after a failure part-way a second call sends only what still differs. A failure stops the
// sequence and passes on.
QCoro::Task<> sendChanges(data::Doing::Taken doing, std::shared_ptr<State> state);

// The text of the toast after a save: `done`, or with the first reminder that was refused.
QString savedText(const QString& done, const QStringList& refused);

} // namespace screens::task
