/*
 * Fills the profile screen through the shared placeholder builder, titled "Profile".
 */
#include "screens/more.h"

#include "screens/placeholder.h"

ProfileScreen::ProfileScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("ProfileScreen"), QStringLiteral("Profile"));
}
