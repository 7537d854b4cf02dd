#pragma once
// The form that makes a new task or edits one. Until their own work is built they show their
// title and what they were opened with.
#include <QWidget>
#include <QString>
#include <optional>

class NewTaskScreen : public QWidget {
    Q_OBJECT
public:
    struct Args {
        std::optional<QString> project = std::nullopt; // the project
        std::optional<QString> step = std::nullopt; // the plan step
        std::optional<QString> quotation = std::nullopt; // the quotation
        std::optional<QString> task = std::nullopt; // the task being edited; set only when editing
    };
    explicit NewTaskScreen(Args args, QWidget* parent = nullptr);

    const std::optional<QString>& project() const { return _project; }
    const std::optional<QString>& step() const { return _step; }
    const std::optional<QString>& quotation() const { return _quotation; }
    const std::optional<QString>& task() const { return _task; }

private:
    std::optional<QString> _project;
    std::optional<QString> _step;
    std::optional<QString> _quotation;
    std::optional<QString> _task;
};
