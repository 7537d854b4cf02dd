/*
 * Leaves the whole content of the widget to placeholder::build.
 */
#include "screens/people.h"

#include "screens/placeholder.h"

PeopleScreen::PeopleScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("PeopleScreen"), QStringLiteral("People"));
}
