/*
 * Shows a placeholder for the task form that lists the four arguments it was opened with; a
 * present task turns the title from "New task" into "Edit task".
 */
#include "screens/task_new.h"

#include "screens/placeholder.h"

NewTaskScreen::NewTaskScreen(Args args, QWidget* parent)
    : QWidget(parent)
    , _project(std::move(args.project))
    , _step(std::move(args.step))
    , _quotation(std::move(args.quotation))
    , _task(std::move(args.task))
{
    // Reads the members, because args has already been moved from.
    placeholder::build(this, QStringLiteral("NewTaskScreen"), _task ? QStringLiteral("Edit task") : QStringLiteral("New task"),
                       {{QStringLiteral("project"), placeholder::text(_project)},
                        {QStringLiteral("step"), placeholder::text(_step)},
                        {QStringLiteral("quotation"), placeholder::text(_quotation)},
                        {QStringLiteral("task"), placeholder::text(_task)}});
}
