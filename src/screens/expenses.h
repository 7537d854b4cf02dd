#pragma once
// Expenses: the list, adding one and paying them back. Until their own work is built they show
// their title and what they were opened with.
#include <QWidget>
#include <QString>
#include <optional>

class ExpensesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpensesScreen(QWidget* parent = nullptr);
};

class AddExpenseScreen : public QWidget {
    Q_OBJECT
public:
    // project: the preselected project
    explicit AddExpenseScreen(std::optional<QString> project, QWidget* parent = nullptr);

    const std::optional<QString>& project() const { return _project; }

private:
    std::optional<QString> _project;
};

class ExpensesPayScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpensesPayScreen(QWidget* parent = nullptr);
};
