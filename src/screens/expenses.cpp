/*
 * Fills three expense screens with placeholder content: each constructor passes the widget, an
 * object name and a title to placeholder::build, and the add screen also passes its stored project
 * as a named value.
 */
#include "screens/expenses.h"

#include "screens/placeholder.h"

ExpensesScreen::ExpensesScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("ExpensesScreen"), QStringLiteral("Expenses"));
}

AddExpenseScreen::AddExpenseScreen(std::optional<QString> project, QWidget* parent)
    : QWidget(parent)
    , _project(std::move(project))
{
    placeholder::build(this, QStringLiteral("AddExpenseScreen"), QStringLiteral("Add expense"),
                       {{QStringLiteral("project"), placeholder::text(_project)}});
}

ExpensesPayScreen::ExpensesPayScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("ExpensesPayScreen"), QStringLiteral("Pay back expenses"));
}
