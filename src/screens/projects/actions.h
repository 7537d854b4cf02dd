#pragma once
// What the project screen and its overview do to a project: the menu behind "More" and the
// sheet that changes the project's people. Each completes when its sheets have closed and its
// request has ended; it sends nothing when `context` is gone after a question.
#include <QCoro/QCoroTask>
#include <QWidget>

#include "api/models/projects.h"

namespace screens::projects {

// The project menu for the project as last loaded; the owner flag is read once, now.
QCoro::Task<> openMenu(QWidget* context, api::models::Project project);

// The sheet of manager, helpers and checker; the members are loaded first (a failure toasts
// its message and opens nothing).
QCoro::Task<> changePeople(QWidget* context, api::models::Project project);

// Starts one of the above from a tap: nothing escapes into the event loop.
void start(QWidget* context, QCoro::Task<> (*what)(QWidget*, api::models::Project),
           const api::models::Project& project);

} // namespace screens::projects
