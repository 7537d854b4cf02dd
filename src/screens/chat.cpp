/*
 * Both chat screens get their content from placeholder::build: the rooms screen under a fixed
 * title, the room screen under its own, with room and title handed over as named values.
 */
#include "screens/chat.h"

#include "screens/placeholder.h"

ChatRoomsScreen::ChatRoomsScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("ChatRoomsScreen"), QStringLiteral("Chat"));
}

ChatRoomScreen::ChatRoomScreen(QString room, QString title, QWidget* parent)
    : QWidget(parent)
    , _room(std::move(room))
    , _title(std::move(title))
{
    placeholder::build(this, QStringLiteral("ChatRoomScreen"), _title,
                       {{QStringLiteral("room"), _room},
                        {QStringLiteral("title"), _title}});
}
