#pragma once
// Meeting notes, chat rooms and messages, inbox notices and notification settings.
#include "api/models/common.h"

#include <QJsonValue>

namespace api::models {

// The notes of one meeting of a project.
struct Meeting {
    QString id;
    QString project; // the project's id
    QString kind;    // "team", "client"
    QDate heldOn;
    QString title;
    QString attendees;
    QString clientPeople;
    QString place;
    QString points;
    QString decisions;
    UserBrief createdBy;
    bool canEdit = false;
    Int commentCount = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    static Meeting fromJson(const QJsonObject& o);
};

struct MeetingComment {
    QString id;
    UserBrief author;
    QString body;
    bool isMine = false;
    QDateTime createdAt;
    QDateTime changeableUntil;

    static MeetingComment fromJson(const QJsonObject& o);
};

// The message a chat message answers.
struct ReplyRef {
    std::optional<QString> id;
    UserBrief author;
    QString body;

    static ReplyRef fromJson(const QJsonObject& o);
};

struct ChatMessage {
    QString id;
    QString org;
    std::optional<QString> project; // no value in the organisation's room
    UserBrief author;
    QString body;
    std::optional<StoredFile> file;
    std::optional<ReplyRef> replyTo;
    bool isDeleted = false;
    std::optional<QDateTime> editedAt;
    QDateTime createdAt;
    QDateTime changeableUntil;

    static ChatMessage fromJson(const QJsonObject& o);

    // The message as it stays in its room once removed: same place and people, no text, no file.
    ChatMessage removedCopy() const;
};

struct ChatRoom {
    std::optional<QString> org;
    std::optional<ProjectRef> project; // no value: the organisation's own room
    QString title;
    Int unread = 0;
    std::optional<ChatMessage> lastMessage;

    static ChatRoom fromJson(const QJsonObject& o);
};

// One page of a room's messages, newest first.
struct MessagePage {
    QList<ChatMessage> results;
    bool hasMore = false;

    static MessagePage fromJson(const QJsonObject& o);
};

struct Notice {
    QString id;
    QString type;
    QString title;
    QString body;
    std::optional<QString> org;
    std::optional<UserBrief> actor;
    QString targetType;
    std::optional<QString> targetId;
    std::optional<QJsonValue> data; // unchecked: test its shape before use
    std::optional<Int> count;
    bool isRead = false;
    QDateTime createdAt;

    static Notice fromJson(const QJsonObject& o);
};

struct PagedNotice {
    std::optional<Int> unread;
    std::optional<Int> count;
    std::optional<QString> next;
    std::optional<QString> previous;
    QList<Notice> results;

    static PagedNotice fromJson(const QJsonObject& o);
};

struct NotificationSettings {
    std::optional<bool> pushEnabled;
    QStringList muted;
    QStringList emailMuted;
    QList<QJsonObject> categories; // unchecked: test each member's type before use

    static NotificationSettings fromJson(const QJsonObject& o);
};

} // namespace api::models
