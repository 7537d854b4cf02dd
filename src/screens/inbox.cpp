/*
 * Fills the widget with placeholder content under the title "Inbox".
 */
#include "screens/inbox.h"

#include "screens/placeholder.h"

InboxScreen::InboxScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("InboxScreen"), QStringLiteral("Inbox"));
}
