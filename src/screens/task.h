#pragma once
// The tasks area (screens/task/): one task, the task lists and the form that makes or edits a
// task. This header holds what the routes build; the rest of the area is private to it
// (screens/task/screen.h and form_screen.h hold the screens' classes).
#include <QString>
#include <QWidget>

#include <optional>

namespace screens::task {

// The screen of one task ("/task/<id>"): its state, facts, people, checklist, photos, files and
// notes, the footer's actions and the "More" menu. A page on the phone, a slide-over on wide
// windows, the detail pane of the task list at full width: the scaffold decides.
QWidget* taskScreen(QString id);

// What the task form opens on: a new task (optionally for a project, a step or a quotation) or
// the task being edited.
struct NewTaskArgs {
    std::optional<QString> project = std::nullopt;   // the project
    std::optional<QString> step = std::nullopt;      // the plan step
    std::optional<QString> quotation = std::nullopt; // the quotation
    std::optional<QString> task = std::nullopt;      // the task being edited; set only when editing
};
// The form that makes a new task ("/task/new") or edits one ("/task/<id>/edit"). Shown as a
// dialog in two columns on a wide window and as one scrolling column on the phone; nothing
// reaches the server before the footer's button.
QWidget* newTaskScreen(NewTaskArgs args);

// The task list behind "/tasks": mine or everyone's, open, completed or cancelled; or, given a
// server list path, just that list under its title.
class TaskListScreen : public QWidget {
    Q_OBJECT
public:
    struct Args {
        std::optional<QString> title = std::nullopt; // the title
        std::optional<QString> path = std::nullopt;  // the server list path to fetch, with or without its own query
        std::optional<QString> show = std::nullopt;  // the state to show: "open", "done" or "cancelled"
    };
    explicit TaskListScreen(Args args, QWidget* parent = nullptr);

    const std::optional<QString>& title() const { return _title; }
    const std::optional<QString>& path() const { return _path; }
    const std::optional<QString>& show() const { return _show; }

private:
    std::optional<QString> _title;
    std::optional<QString> _path;
    std::optional<QString> _show;
};

} // namespace screens::task
