#pragma once
// The operations on one step of a plan that the plan tab, the plan editor and the step screen
// share. Each request is one of writes::plan (a POST, PATCH or DELETE on the step); a success
// announces its topics so that the plan, the project and the lists fetch again. Questions come
// first and nothing is sent when they are dismissed or the asking widget went away meanwhile.
//
//   kit::attempt(this, [this, s] { return plan::reopenStep(this, plan::currentDoing(), s); });
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "api/models/projects.h"
#include "data/doing.h"

namespace core {
class Api;
}
namespace platform::state {
class ConsumerRef;
}

namespace screens::plan {

// Doing::take of the application's container; empty without one (every request then fails).
data::Doing::Taken currentDoing();

// "projects" and "project:<id>".
QStringList planTopics(const QString& projectId);

// writes::plan::act (the step's action) with the body ({} without one), then announces
// "projects", "project:<project id>" and "tasks". An ApiError passes to the caller; nothing is announced.
QCoro::Task<> stepAct(data::Doing::Taken doing, api::models::PlanStep step, QString action,
                      std::optional<QJsonObject> body = std::nullopt);

// stepAct inside kit::attempt with the success toast `done`; true on success.
QCoro::Task<bool> attemptAct(QWidget* context, data::Doing::Taken doing, api::models::PlanStep step, QString action,
                             QString done);

// attemptAct with "leave-out" ("Left out") or "bring-back" ("Back in the plan").
QCoro::Task<> leaveOut(QWidget* context, data::Doing::Taken doing, api::models::PlanStep step);
QCoro::Task<> bringBack(QWidget* context, data::Doing::Taken doing, api::models::PlanStep step);

// Asks why, then opens the step again ("reopen" with the reason).
QCoro::Task<> reopenStep(QWidget* context, data::Doing::Taken doing, api::models::PlanStep step);
// Asks what needs to change, then sends it back ("return" with the reason).
QCoro::Task<> sendStepBack(QWidget* context, data::Doing::Taken doing, api::models::PlanStep step);
// The renaming sheet; PATCH with {"name"} from inside it.
QCoro::Task<> renameStep(QWidget* context, data::Doing::Taken doing, api::models::PlanStep step);
// writes::plan::remove inside kit::attempt with the toast `done` (none when empty); true on
// success.
QCoro::Task<bool> removeStep(QWidget* context, data::Doing::Taken doing, api::models::PlanStep step, QString done);

// The editor's: asks for a new step of `track` and adds it after the track's last step.
QCoro::Task<> addStep(QWidget* context, data::Doing::Taken doing, QString projectId, QList<api::models::PlanStep> steps,
                      QString track);
// Moves the step one place up or down within its track list.
QCoro::Task<> moveStep(QWidget* context, data::Doing::Taken doing, QList<api::models::PlanStep> steps,
                       api::models::PlanStep step, bool up);

} // namespace screens::plan
