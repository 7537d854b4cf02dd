// Task records: the detail stands wherever a card is read, and keys land in their fields.
#include "api/models/replies.h"
#include "api/models/tasks.h"
#include "table.h"

using namespace api::models;
using namespace recordtest;

namespace {

// Fills every optional field that cardFields dereferences, so removing a key here can break that
// function and not just a comparison. The user ids and most neighbouring values differ, so that a
// key read into the wrong field shows. The detail and bucket tests start from the same text.
const char* const cardJson = R"({
    "id": "t1", "org": "o1", "project": {"id": "p1", "name": "Pump", "color": "#ff0000"},
    "step": {"id": "s1", "position": 3, "name": "Wiring", "track": "hardware", "kind": "work", "state": "in_progress"},
    "quotation": "q1", "number": 42, "title": "Fit panel", "status": "on_hold", "priority": "high",
    "assignee": {"id": "u1"}, "created_by": {"id": "u2"}, "needs_approval": true, "requires_proof": false,
    "hold_reason": "parts", "start_date": "2024-03-01", "due_date": "2024-03-09", "due_time": "14:30",
    "due_at": "2024-03-09T09:00:00Z", "is_overdue": true, "is_declined": true, "revision_count": 2,
    "checklist_total": 5, "checklist_done": 3, "comment_count": 4, "attachment_count": 1,
    "allowed_actions": ["resume", "cancel"], "parts_total": 3, "parts_sent": 1, "take_part": "everyone",
    "checklist_mode": "per_person", "created_at": "2024-03-01T08:00:00Z", "updated_at": "2024-03-02T08:00:00Z"})";

// What task rows, the next-job card and the due text read: only the card's fields.
QStringList cardFields(const TaskCard& t)
{
    // The order must match `expected` in the test below, entry by entry. Optionals are
    // dereferenced unchecked, so the card has to be a full one. Booleans come out as "1" or "0".
    // Instants are turned to UTC before they are written, which keeps the texts the same in every
    // time zone, while the plain days need no such step.
    return {t.id,
            *t.org,
            t.project.id,
            t.project.name,
            t.project.color,
            t.step->id,
            t.step->name,
            QString::number(*t.step->position),
            *t.step->track,
            *t.step->kind,
            *t.step->state,
            *t.quotation,
            QString::number(*t.number),
            t.title,
            t.status,
            t.priority,
            t.assignee.id,
            t.createdBy.id,
            QString::number(t.needsApproval),
            QString::number(*t.requiresProof),
            t.holdReason,
            t.startDate->toString(Qt::ISODate),
            t.dueDate->toString(Qt::ISODate),
            *t.dueTime,
            t.dueAt->toUTC().toString(Qt::ISODate),
            QString::number(t.isOverdue),
            QString::number(t.isDeclined),
            QString::number(t.revisionCount),
            QString::number(t.checklistTotal),
            QString::number(t.checklistDone),
            QString::number(*t.commentCount),
            QString::number(*t.attachmentCount),
            t.allowedActions.join(u'|'),
            QString::number(t.partsTotal),
            QString::number(t.partsSent),
            t.takePart,
            t.checklistMode,
            t.createdAt.toUTC().toString(Qt::ISODate),
            t.updatedAt.toUTC().toString(Qt::ISODate)};
}

} // namespace

// Reads the same JSON first as a card and then, with more keys, as a detail, and expects the same
// card fields both times. After that the detail's own fields are checked.
TEST(TaskRecords, DetailStandsWhereACardIsRead)
{
    // Written out by hand and not derived from cardJson, so that a reader which mixes up two keys
    // can't agree with itself.
    const QStringList expected = {"t1",
                                  "o1",
                                  "p1",
                                  "Pump",
                                  "#ff0000",
                                  "s1",
                                  "Wiring",
                                  "3",
                                  "hardware",
                                  "work",
                                  "in_progress",
                                  "q1",
                                  "42",
                                  "Fit panel",
                                  "on_hold",
                                  "high",
                                  "u1",
                                  "u2",
                                  "1",
                                  "0",
                                  "parts",
                                  "2024-03-01",
                                  "2024-03-09",
                                  "14:30",
                                  "2024-03-09T09:00:00Z",
                                  "1",
                                  "1",
                                  "2",
                                  "5",
                                  "3",
                                  "4",
                                  "1",
                                  "resume|cancel",
                                  "3",
                                  "1",
                                  "everyone",
                                  "per_person",
                                  "2024-03-01T08:00:00Z",
                                  "2024-03-02T08:00:00Z"};
    QJsonObject o = json(cardJson);
    // The plain card goes first: if this holds and a later comparison fails, the fault lies in how
    // the detail reads the card's part.
    EXPECT_EQ(cardFields(TaskCard::fromJson(o)), expected);

    // From here on only keys of the detail are added, so the card's keys keep their values. The
    // submitted, completed, cancelled and declined times are left out on purpose and are expected
    // to be empty further down.
    o.insert("description", "Mount and wire");
    o.insert("co_workers", jsonValue(R"([{"id": "u3"}, {"id": "u4"}])"));
    o.insert("approvers", jsonValue(R"([{"id": "u5"}])"));
    o.insert("approved_by", jsonValue(R"({"id": "u5"})"));
    o.insert("started_at", "2024-03-01T09:00:00Z");
    o.insert("held_at", "2024-03-02T09:00:00Z");
    o.insert("decline_reason", "no tools");
    o.insert("return_reason", "redo");
    // The person who did the item and its owner have different ids, so reading one key into the
    // other field would show.
    o.insert("checklist", jsonValue(R"([{"id": "c1", "text": "Cut", "is_done": true, "done_by": {"id": "u3"},
        "done_at": "2024-03-02T10:00:00Z", "position": 1, "owner": {"id": "u4"}}])"));
    // The file carries the two keys that the smallest StoredFile needs. The attachment has a
    // creation time of its own and no id, which must read as no value.
    o.insert("attachments", jsonValue(R"([{"file": {"id": "f1", "uploaded_by": {},
        "created_at": "2024-03-02T10:00:00Z"}, "is_proof": true, "created_at": "2024-03-02T10:00:00Z"}])"));
    // Has a submission time but no start time, to tell the two optional times apart.
    o.insert("people",
             jsonValue(R"([{"user": {"id": "u3"}, "state": "sent", "submitted_at": "2024-03-02T11:00:00Z"}])"));
    o.insert("join_deadline", "2024-03-03T00:00:00Z");
    o.insert("checker", jsonValue(R"({"id": "u6"})"));
    const TaskDetail d = TaskDetail::fromJson(o);
    // Goes through a TaskCard reference, so the comparison sees just what code written for cards
    // would see.
    const TaskCard& asCard = d;
    EXPECT_EQ(cardFields(asCard), expected);
    // A list of details passes wherever cards are taken, one by one.
    const QList<TaskDetail> details = many<TaskDetail>(QJsonArray{o, o});
    // Takes the second element, which shows that the list reader goes on past the first one.
    EXPECT_EQ(cardFields(details.at(1)), expected);

    EXPECT_EQ(d.description, "Mount and wire");
    // The size is asserted first because `at` must not be called with an index outside the list.
    ASSERT_EQ(d.coWorkers.size(), 2);
    EXPECT_EQ(d.coWorkers.at(1).id, "u4");
    EXPECT_EQ(d.approvers.at(0).id, "u5");
    EXPECT_EQ(d.approvedBy->id, "u5");
    EXPECT_TRUE(d.startedAt && d.heldAt);
    // A single time with a value would make the chain true, so all four must be empty.
    EXPECT_FALSE(d.submittedAt || d.completedAt || d.cancelledAt || d.declinedAt);
    EXPECT_EQ(d.declineReason, "no tools");
    EXPECT_EQ(d.returnReason, "redo");
    ASSERT_EQ(d.checklist.size(), 1);
    EXPECT_EQ(d.checklist.at(0).text, "Cut");
    EXPECT_TRUE(d.checklist.at(0).isDone);
    EXPECT_EQ(d.checklist.at(0).doneBy->id, "u3");
    EXPECT_EQ(d.checklist.at(0).position, 1);
    EXPECT_EQ(d.checklist.at(0).owner->id, "u4");
    ASSERT_EQ(d.attachments.size(), 1);
    EXPECT_EQ(d.attachments.at(0).file.id, "f1");
    EXPECT_TRUE(d.attachments.at(0).isProof);
    EXPECT_FALSE(d.attachments.at(0).id);
    EXPECT_EQ(d.people.at(0).user.id, "u3");
    EXPECT_EQ(d.people.at(0).state, "sent");
    EXPECT_FALSE(d.people.at(0).startedAt);
    EXPECT_TRUE(d.people.at(0).submittedAt);
    // Converted to UTC first, so the check holds in whatever zone the test runs.
    EXPECT_EQ(d.joinDeadline->toUTC(), QDateTime(QDate(2024, 3, 3), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(d.checker->id, "u6");
}

TEST(TaskRecords, BucketsAndCounters)
{
    const QJsonObject card = json(cardJson);
    // The count is 12 while the list holds two cards: the count comes from its own key and isn't
    // worked out from the list.
    const TaskBucket b = TaskBucket::fromJson({{"count", 12}, {"tasks", QJsonArray{card, card}}});
    EXPECT_EQ(b.count, 12);
    EXPECT_EQ(b.tasks.size(), 2);

    // Six buckets are empty objects, which must read without an error as buckets with no tasks.
    // "declined" is added afterwards because its card is already a parsed object.
    QJsonObject work = json(R"({"todo": {}, "in_progress": {}, "on_hold": {}, "waiting_approval": {},
        "to_approve": {}, "assigned_by_me": {}, "summary": {"overdue": 2, "due_today": 1}})");
    work.insert("declined", QJsonObject{{"count", 1}, {"tasks", QJsonArray{card}}});
    const MyWork w = MyWork::fromJson(work);
    EXPECT_EQ(w.declined.tasks.at(0).id, "t1");
    EXPECT_TRUE(w.todo.tasks.isEmpty());
    EXPECT_EQ(w.summary.overdue, 2);
    EXPECT_EQ(w.summary.dueToday, 1);

    // An empty object reads, so no badge is required. The two checked here keep "absent" apart
    // from 0 by having no value.
    const Badges none = Badges::fromJson({});
    EXPECT_FALSE(none.toDo);
    EXPECT_FALSE(none.declined);
    const Badges all = Badges::fromJson(json(R"({"notifications": 1, "to_do": 2, "to_approve": 3,
        "declined": 4, "steps_to_check": 5, "purchases_to_approve": 6, "expenses_to_pay": 7,
        "join_requests": 8, "chat": 9})"));
    // The numbers 1 to 9 follow the order of the keys in the text, so two swapped fields would
    // change the list. Only the to-do and declined badges are optional and need the dereference.
    EXPECT_EQ((QList<Int>{all.notifications, *all.toDo, all.toApprove, *all.declined, all.stepsToCheck,
                          all.purchasesToApprove, all.expensesToPay, all.joinRequests, all.chat}),
              (QList<Int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(TaskRecords, HistoryRemindersAndNotes)
{
    // The null actor must read as no value and not as an error. "data" holds a list of mixed
    // kinds, since this field takes any JSON value.
    const TaskEvent e = TaskEvent::fromJson(json(R"({"id": "e1", "type": "returned", "actor": null,
        "from_status": "submitted", "to_status": "in_progress", "note": "fix", "data": [1, "x"],
        "created_at": "2024-03-05T10:00:00Z"})"));
    EXPECT_EQ(e.type, "returned");
    EXPECT_FALSE(e.actor);
    EXPECT_EQ(e.fromStatus, "submitted");
    EXPECT_EQ(e.toStatus, "in_progress");
    EXPECT_EQ(e.note, "fix");
    // The value is kept whole, with both elements and their kinds, and not turned into text.
    EXPECT_EQ(e.data, QJsonValue(QJsonArray{1, "x"}));

    // 90.0 is written as a fraction but is a whole number, so it reads as 90. The missing send
    // time must stay without a value.
    const TaskReminder r = TaskReminder::fromJson(json(R"({"id": "r1", "kind": "auto",
        "remind_at": "2024-03-05T10:00:00Z", "before_minutes": 90.0, "note": "call", "is_mine": true})"));
    EXPECT_EQ(r.kind, "auto");
    EXPECT_EQ(r.beforeMinutes, 90);
    EXPECT_EQ(r.note, "call");
    EXPECT_TRUE(r.isMine);
    EXPECT_FALSE(r.sentAt);
    // A reminder has no required keys: the empty object reads, and the minutes have no value
    // instead of 0.
    EXPECT_FALSE(TaskReminder::fromJson({}).beforeMinutes);

    const Comment c = Comment::fromJson(json(R"({"id": "n1", "author": {"id": "u1"}, "body": "ok",
        "created_at": "2024-03-05T10:00:00Z", "changeable_until": "2024-03-05T10:15:00Z"})"));
    EXPECT_EQ(c.author.id, "u1");
    EXPECT_EQ(c.body, "ok");
    // From 10:00 to 10:15 is 900 seconds. The positive sign also shows that the two times weren't
    // swapped.
    EXPECT_EQ(c.createdAt.secsTo(c.changeableUntil), 900);
}
