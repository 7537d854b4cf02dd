#pragma once
// The Chat tab, one chat room, and the pane both show.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "api/models/conversation.h"
#include "screens/chat/pane.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class Holder;
}

namespace screens::chat {

// The room's key: the project's id, or "org" for the organisation's own room.
QString roomKey(const api::models::ChatRoom& room);
// The room row's subtitle: "No messages yet", or the sender ("You" for one's own), ": " and
// the body, "message removed" or the file's name.
QString roomSubtitle(const api::models::ChatRoom& room, const QString& myId);
struct RoomRows;

class ChatRoomsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ChatRoomsScreen(QWidget* parent = nullptr);
    ~ChatRoomsScreen() override;

private:
    void rebuild();
    QWidget* list(const QList<api::models::ChatRoom>& rooms, bool wide, const QString& open, const QString& myId,
                  chat::RoomRows& made);
    QWidget* wideBody(const QList<api::models::ChatRoom>& rooms, const QString& open, bool full);

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::Holder* _body = nullptr;
    QPointer<kit::Holder> _phoneList;
    QPointer<kit::Holder> _wideList;
    // The pane of the room shown, whose unsent text a new layout takes over.
    QPointer<ChatPane> _pane;
    QString _shape;
};

class ChatRoomScreen : public QWidget {
    Q_OBJECT
public:
    // room: the room: "org" for the organisation's room, else a project id
    // title: the title
    ChatRoomScreen(QString room, QString title, QWidget* parent = nullptr);

    const QString& room() const { return _room; }
    const QString& title() const { return _title; }

private:
    QString _room;
    QString _title;
};

} // namespace screens::chat
