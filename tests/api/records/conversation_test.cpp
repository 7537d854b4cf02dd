// Conversation records: the removed copy of a message, rooms and pages, notices and settings.
#include "api/models/conversation.h"
#include "api/models/replies.h"
#include "table.h"

using namespace api::models;
using namespace recordtest;

namespace {

// A message with its optional parts filled in: a file, a quoted message and an edit time. The
// nested people are sparse on purpose of the tests' reading: the uploader is an empty object and
// the quoted author has only an id.
const char* const messageJson = R"({"id": "c1", "org": "o1", "project": "p1",
    "author": {"id": "u1", "full_name": "Asha"}, "body": "see file",
    "file": {"id": "f1", "uploaded_by": {}, "created_at": "2024-03-05T10:00:00Z"},
    "reply_to": {"id": "c0", "author": {"id": "u2"}, "body": "where?"}, "is_deleted": false,
    "edited_at": "2024-03-05T10:05:00Z", "created_at": "2024-03-05T10:00:00Z",
    "changeable_until": "2024-03-05T10:15:00Z"})";

} // namespace

// Removing a message takes its text and file but keeps what places it in the conversation: ids,
// author, the message it answers and its times.
TEST(ConversationRecords, RemovedCopyKeepsItsPlace)
{
    // The source is checked first, so that an empty body or missing file in the copy is known to
    // come from the removal and not from the reading.
    const ChatMessage m = ChatMessage::fromJson(json(messageJson));
    EXPECT_EQ(m.body, "see file");
    EXPECT_EQ(m.file->id, "f1");
    EXPECT_EQ(m.replyTo->author.id, "u2");
    EXPECT_EQ(m.replyTo->body, "where?");

    const ChatMessage gone = m.removedCopy();
    EXPECT_EQ(gone.id, "c1");
    EXPECT_EQ(gone.org, "o1");
    EXPECT_EQ(gone.project, "p1");
    EXPECT_EQ(gone.author.fullName, "Asha");
    EXPECT_EQ(gone.replyTo->id, "c0");
    // The times are compared with the source message, since the copy must carry them over
    // unchanged, whatever zone they were read in.
    EXPECT_EQ(gone.editedAt, m.editedAt);
    EXPECT_EQ(gone.createdAt, m.createdAt);
    EXPECT_EQ(gone.changeableUntil, m.changeableUntil);
    EXPECT_EQ(gone.body, "");
    EXPECT_FALSE(gone.file);
    EXPECT_TRUE(gone.isDeleted);
    EXPECT_FALSE(m.isDeleted); // the original is untouched
}

TEST(ConversationRecords, RoomsAndPages)
{
    // Without a "project" key the room has no project, and without "last_message" no last message;
    // neither is an error.
    const ChatRoom orgRoom = ChatRoom::fromJson({{"title", "Everyone"}, {"unread", 3}});
    EXPECT_FALSE(orgRoom.project);
    EXPECT_FALSE(orgRoom.lastMessage);
    EXPECT_EQ(orgRoom.title, "Everyone");
    EXPECT_EQ(orgRoom.unread, 3);
    const ChatRoom room =
        ChatRoom::fromJson({{"project", json(R"({"id": "p1"})")}, {"last_message", json(messageJson)}});
    EXPECT_EQ(room.project->id, "p1");
    EXPECT_EQ(room.lastMessage->id, "c1");

    // A message page is a record: "results" may be missing, unlike in a paged reply.
    const MessagePage emptyPage = MessagePage::fromJson({});
    EXPECT_TRUE(emptyPage.results.isEmpty());
    EXPECT_FALSE(emptyPage.hasMore);
    // The second message is the first with another id, so finding "c2" at index 1 shows that both
    // were read and kept in order.
    const MessagePage page = one<MessagePage>(QJsonObject{
        {"results", QJsonArray{json(messageJson), with(json(messageJson), "id", "c2")}}, {"has_more", true}});
    EXPECT_EQ(page.results.at(1).id, "c2");
    EXPECT_TRUE(page.hasMore);
    // The generic paged reply does require the list: the same empty object fails, and the error
    // names "results".
    EXPECT_TRUE(throwsAt([] { paged<ChatMessage>(QJsonObject()); }, "results"));
}

TEST(ConversationRecords, MeetingsNoticesAndSettings)
{
    // "title" is left out on purpose, to show below that a missing title reads as the empty text.
    const Meeting m = Meeting::fromJson(json(R"({"id": "m1", "project": "p1", "kind": "client",
        "held_on": "2024-03-04", "attendees": "A, B", "client_people": "C", "place": "Site", "points": "P",
        "decisions": "D", "created_by": {"id": "u1"}, "can_edit": true, "comment_count": 2,
        "created_at": "2024-03-05T10:00:00Z", "updated_at": "2024-03-05T11:00:00Z"})"));
    EXPECT_EQ(m.kind, "client");
    EXPECT_EQ(m.heldOn, QDate(2024, 3, 4));
    EXPECT_EQ(m.title, "");
    // Each of the five texts has its own value, so two fields filled from each other's keys would
    // break the comparison.
    EXPECT_EQ((QStringList{m.attendees, m.clientPeople, m.place, m.points, m.decisions}),
              (QStringList{"A, B", "C", "Site", "P", "D"}));
    EXPECT_EQ(m.createdBy.id, "u1");
    EXPECT_TRUE(m.canEdit);
    EXPECT_EQ(m.commentCount, 2);
    // From 10:00 to 11:00 UTC is 3600 seconds. The difference does not depend on the zone of the
    // machine running the test.
    EXPECT_EQ(m.createdAt.secsTo(m.updatedAt), 3600);

    // The times here are bare dates, which must be accepted where a full time is expected; 5 to 6
    // March then gives one day.
    const MeetingComment c = MeetingComment::fromJson(json(R"({"id": "k1", "author": {"id": "u2"},
        "body": "ok", "is_mine": true, "created_at": "2024-03-05", "changeable_until": "2024-03-06"})"));
    EXPECT_EQ(c.author.id, "u2");
    EXPECT_TRUE(c.isMine);
    EXPECT_EQ(c.createdAt.daysTo(c.changeableUntil), 1);

    // The first notice has its fields filled in and the second is sparse, so one page covers both
    // the values and their absence. The unread count, 1, differs from the total, 2, so a mix-up
    // would show.
    const PagedNotice inbox = PagedNotice::fromJson(json(R"({"unread": 1, "count": 2, "next": "/x?page=2",
        "results": [{"id": "n1", "type": "task_overdue", "title": "T", "body": "B", "org": "o1",
                     "actor": {"id": "u1"}, "target_type": "project", "target_id": "p1",
                     "data": {"meeting_id": "m1"}, "count": 3, "is_read": true, "created_at": "2024-03-05"},
                    {"id": "n2", "target_type": "task", "data": null, "created_at": "2024-03-05"}]})"));
    EXPECT_EQ(inbox.unread, 1);
    EXPECT_EQ(inbox.count, 2);
    EXPECT_EQ(inbox.next, "/x?page=2");
    // "previous" is not in the page at all, and gives no value.
    EXPECT_FALSE(inbox.previous);
    const Notice& n = inbox.results.at(0);
    EXPECT_EQ((QStringList{n.id, n.type, n.title, n.body, *n.org, n.actor->id, n.targetType, *n.targetId}),
              (QStringList{"n1", "task_overdue", "T", "B", "o1", "u1", "project", "p1"}));
    // The notice's data stays JSON instead of becoming a record, so its content is looked up by
    // key here.
    EXPECT_EQ(n.data->toObject().value("meeting_id"), "m1");
    EXPECT_EQ(n.count, 3);
    EXPECT_TRUE(n.isRead);
    EXPECT_FALSE(inbox.results.at(1).targetId);
    // An explicit null counts as no data, just as the missing "target_id" above counts as no
    // target.
    EXPECT_FALSE(inbox.results.at(1).data);

    // Only "email_muted" is given. The missing "muted" must come out empty, which also shows that
    // the two lists are not filled from one key.
    const NotificationSettings s = NotificationSettings::fromJson(json(R"({"push_enabled": false,
        "email_muted": ["chat"], "categories": [{"key": "chat", "label": "Chat", "email": true, "zz": 1}]})"));
    EXPECT_EQ(s.pushEnabled, false);
    EXPECT_TRUE(s.muted.isEmpty());
    EXPECT_EQ(s.emailMuted, QStringList{"chat"});
    // A category is kept as the whole object it arrived as, so even the key "zz" survives.
    EXPECT_EQ(s.categories.at(0), json(R"({"key": "chat", "label": "Chat", "email": true, "zz": 1})"));
}
