/*
 * Fills the projects page with a titled placeholder without any values.
 */
#include "screens/projects.h"

#include "screens/placeholder.h"

ProjectsScreen::ProjectsScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("ProjectsScreen"), QStringLiteral("Projects"));
}
