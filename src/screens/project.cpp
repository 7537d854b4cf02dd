/*
 * Keeps the project id in the widget and passes it with a title to the placeholder builder.
 */
#include "screens/project.h"

#include "screens/placeholder.h"

ProjectListsScreen::ProjectListsScreen(QString id, QWidget* parent)
    : QWidget(parent)
    , _id(std::move(id))
{
    placeholder::build(this, QStringLiteral("ProjectListsScreen"), QStringLiteral("Lists"),
                       {{QStringLiteral("id"), _id}});
}
