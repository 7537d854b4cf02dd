/*
 * Builds two placeholder screens, a project's notes and a single meeting; each moves its id into
 * the member first, since the placeholder's id row reads it there.
 */
#include "screens/meetings.h"

#include "screens/placeholder.h"

MeetingsScreen::MeetingsScreen(QString id, QWidget* parent)
    : QWidget(parent)
    , _id(std::move(id))
{
    placeholder::build(this, QStringLiteral("MeetingsScreen"), QStringLiteral("Meeting notes"),
                       {{QStringLiteral("id"), _id}});
}

MeetingScreen::MeetingScreen(QString id, QWidget* parent)
    : QWidget(parent)
    , _id(std::move(id))
{
    placeholder::build(this, QStringLiteral("MeetingScreen"), QStringLiteral("Meeting"),
                       {{QStringLiteral("id"), _id}});
}
