/*
 * The constructor passes the widget, its name and title to placeholder::build.
 */
#include "screens/home.h"

#include "screens/placeholder.h"

HomeScreen::HomeScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("HomeScreen"), QStringLiteral("Home"));
}
