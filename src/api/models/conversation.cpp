/*
 * Builds the records for meetings, chat and notices from JSON, and makes the emptied form of a
 * removed message. The records nest: a page holds messages, and a message may hold a file and the
 * reply it answers. Apart from that removed form, values are stored as read, with no cross-checks
 * between fields.
 */
#include "api/models/conversation.h"

namespace api::models {

Meeting Meeting::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    Meeting x;
    r("id", x.id);
    r("project", x.project);
    r("kind", x.kind);
    r("held_on", x.heldOn);
    r("title", x.title);
    r("attendees", x.attendees);
    r("client_people", x.clientPeople);
    r("place", x.place);
    r("points", x.points);
    r("decisions", x.decisions);
    r("created_by", x.createdBy);
    r("can_edit", x.canEdit);
    r("comment_count", x.commentCount);
    r("created_at", x.createdAt);
    r("updated_at", x.updatedAt);
    return x;
}

MeetingComment MeetingComment::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    MeetingComment x;
    r("id", x.id);
    r("author", x.author);
    r("body", x.body);
    r("is_mine", x.isMine);
    r("created_at", x.createdAt);
    r("changeable_until", x.changeableUntil);
    return x;
}

ReplyRef ReplyRef::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    ReplyRef x;
    r("id", x.id);
    r("author", x.author);
    r("body", x.body);
    return x;
}

ChatMessage ChatMessage::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    ChatMessage x;
    r("id", x.id);
    r("org", x.org);
    // The key is read as a text here and in Meeting, but ChatRoom reads the same key as a
    // ProjectRef, so the fields are not interchangeable.
    r("project", x.project);
    r("author", x.author);
    r("body", x.body);
    r("file", x.file);
    r("reply_to", x.replyTo);
    r("is_deleted", x.isDeleted);
    r("edited_at", x.editedAt);
    r("created_at", x.createdAt);
    r("changeable_until", x.changeableUntil);
    return x;
}

ChatMessage ChatMessage::removedCopy() const
{
    // Builds a new message and leaves this one unchanged. A message with the body "Hello" and a
    // file comes out with an empty body, no file and isDeleted true, while its id and createdAt
    // stay equal, so it can still be matched and ordered as before. The initialisers must follow
    // the order of the fields in the struct, and a field added there but not here would silently
    // take its default instead of being carried over.
    return ChatMessage{.id = id,
                       .org = org,
                       .project = project,
                       .author = author,
                       .body = QString(),
                       .file = std::nullopt,
                       .replyTo = replyTo,
                       .isDeleted = true,
                       .editedAt = editedAt,
                       .createdAt = createdAt,
                       .changeableUntil = changeableUntil};
}

ChatRoom ChatRoom::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    ChatRoom x;
    r("org", x.org);
    r("project", x.project);
    r("title", x.title);
    r("unread", x.unread);
    // This is a whole ChatMessage with its own flags, so it may itself be marked isDeleted.
    r("last_message", x.lastMessage);
    return x;
}

MessagePage MessagePage::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    MessagePage x;
    r("results", x.results);
    r("has_more", x.hasMore);
    return x;
}

Notice Notice::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    Notice x;
    r("id", x.id);
    r("type", x.type);
    r("title", x.title);
    r("body", x.body);
    r("org", x.org);
    r("actor", x.actor);
    r("target_type", x.targetType);
    r("target_id", x.targetId);
    r("data", x.data);
    r("count", x.count);
    r("is_read", x.isRead);
    r("created_at", x.createdAt);
    return x;
}

PagedNotice PagedNotice::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    PagedNotice x;
    r("unread", x.unread);
    // Stored as read and not compared with the list: a count of 40 beside 20 results is kept as it
    // stands.
    r("count", x.count);
    r("next", x.next);
    r("previous", x.previous);
    r("results", x.results);
    return x;
}

NotificationSettings NotificationSettings::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    NotificationSettings x;
    r("push_enabled", x.pushEnabled);
    r("muted", x.muted);
    r("email_muted", x.emailMuted);
    r("categories", x.categories);
    return x;
}

} // namespace api::models
