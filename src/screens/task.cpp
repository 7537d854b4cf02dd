/*
 * Fills the widget with a placeholder titled Task that is given the id.
 */
#include "screens/task.h"

#include "screens/placeholder.h"

TaskScreen::TaskScreen(QString id, QWidget* parent)
    : QWidget(parent)
    , _id(std::move(id))
{
    placeholder::build(this, QStringLiteral("TaskScreen"), QStringLiteral("Task"),
                       {{QStringLiteral("id"), _id}});
}
