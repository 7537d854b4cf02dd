#pragma once
// One task (screens/task/) and the task lists (screens/tasks/).
#include <QWidget>
#include <QString>
#include <optional>

#include "screens/task/rules.h"

class TaskListScreen : public QWidget {
    Q_OBJECT
public:
    struct Args {
        std::optional<QString> title = std::nullopt; // the title
        std::optional<QString> path = std::nullopt; // the server list path to fetch, with or without its own query
        std::optional<QString> show = std::nullopt; // the state to show: "open", "done" or "cancelled"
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
