#pragma once
// The Chat tab and one chat room. Until their own work is built they show their title and what
// they were opened with.
#include <QWidget>
#include <QString>

class ChatRoomsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ChatRoomsScreen(QWidget* parent = nullptr);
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
