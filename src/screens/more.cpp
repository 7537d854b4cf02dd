#include "screens/more.h"

#include "screens/placeholder.h"

MoreScreen::MoreScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("MoreScreen"), QStringLiteral("More"));
}

ProfileScreen::ProfileScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("ProfileScreen"), QStringLiteral("Profile"));
}
