/*
 * Fills the task records, and the work summaries and badge counts around them, from JSON objects.
 * A card and a full task share readCard, so both read the common keys the same way; the full task
 * then adds its own from the same Reader. Each value is taken as sent: no total, time or flag is
 * worked out from another or compared with it here. Kinds follow from the field types, and a
 * RecordError from a reader passes through untouched, so no half-filled record is returned.
 */
#include "api/models/tasks.h"

namespace api::models {

// Fills a card that the caller owns instead of returning one, which lets TaskDetail pass itself
// and have its card part filled in place. A key added here reaches both records.
void TaskCard::readCard(const Reader& r, TaskCard& x)
{
    r("id", x.id);
    r("org", x.org);
    r("project", x.project);
    r("step", x.step);
    r("quotation", x.quotation);
    r("number", x.number);
    r("title", x.title);
    r("status", x.status);
    r("priority", x.priority);
    r("assignee", x.assignee);
    r("created_by", x.createdBy);
    r("needs_approval", x.needsApproval);
    r("requires_proof", x.requiresProof);
    r("hold_reason", x.holdReason);
    r("start_date", x.startDate);
    r("due_date", x.dueDate);
    // Day, time of day and moment are three separate keys; none is built from the others, so they
    // may disagree if the reply does.
    r("due_time", x.dueTime);
    r("due_at", x.dueAt);
    // Taken from the reply, not worked out from "due_at" and the clock, so it is as old as the
    // reply and does not change as time passes.
    r("is_overdue", x.isOverdue);
    r("is_declined", x.isDeclined);
    r("revision_count", x.revisionCount);
    r("checklist_total", x.checklistTotal);
    r("checklist_done", x.checklistDone);
    r("comment_count", x.commentCount);
    r("attachment_count", x.attachmentCount);
    // Carried over as sent; nothing here derives the actions from the status or from the reader's
    // role.
    r("allowed_actions", x.allowedActions);
    r("parts_total", x.partsTotal);
    r("parts_sent", x.partsSent);
    r("take_part", x.takePart);
    r("checklist_mode", x.checklistMode);
    r("created_at", x.createdAt);
    r("updated_at", x.updatedAt);
}

TaskCard TaskCard::fromJson(const QJsonObject& o)
{
    TaskCard x;
    // readCard writes through its reference parameter, so x is complete once the call returns; if
    // a key fails, the exception leaves before the return and x is dropped.
    readCard(Reader(o), x);
    return x;
}

TaskDetail TaskDetail::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    TaskDetail x;
    // x is passed as a TaskCard, so only the card's fields are set here. The keys below must not
    // repeat the card's, or the later read would overwrite the earlier one.
    readCard(r, x);
    r("description", x.description);
    r("co_workers", x.coWorkers);
    r("approvers", x.approvers);
    r("approved_by", x.approvedBy);
    r("started_at", x.startedAt);
    r("submitted_at", x.submittedAt);
    r("completed_at", x.completedAt);
    r("cancelled_at", x.cancelledAt);
    r("held_at", x.heldAt);
    r("declined_at", x.declinedAt);
    r("decline_reason", x.declineReason);
    r("return_reason", x.returnReason);
    // The list is read apart from the card's "checklist_total" and "checklist_done", and nothing
    // checks that they match its length.
    r("checklist", x.checklist);
    r("attachments", x.attachments);
    r("people", x.people);
    r("join_deadline", x.joinDeadline);
    r("checker", x.checker);
    return x;
}

TaskPerson TaskPerson::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    TaskPerson x;
    r("user", x.user);
    r("state", x.state);
    r("started_at", x.startedAt);
    r("submitted_at", x.submittedAt);
    return x;
}

TaskAttachment TaskAttachment::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    TaskAttachment x;
    r("id", x.id);
    // A failure inside this value gets "file" put in front of its path, and the list holding the
    // attachment then adds its own key and index.
    r("file", x.file);
    r("is_proof", x.isProof);
    r("created_at", x.createdAt);
    return x;
}

ChecklistItem ChecklistItem::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    ChecklistItem x;
    r("id", x.id);
    r("text", x.text);
    r("is_done", x.isDone);
    // Who and when are read whatever "is_done" says; the three are not checked against each other.
    r("done_by", x.doneBy);
    r("done_at", x.doneAt);
    r("position", x.position);
    r("owner", x.owner);
    return x;
}

TaskEvent TaskEvent::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    TaskEvent x;
    r("id", x.id);
    r("type", x.type);
    r("actor", x.actor);
    r("from_status", x.fromStatus);
    r("to_status", x.toStatus);
    r("note", x.note);
    r("data", x.data);
    r("created_at", x.createdAt);
    return x;
}

TaskReminder TaskReminder::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    TaskReminder x;
    r("id", x.id);
    r("kind", x.kind);
    r("remind_at", x.remindAt);
    // Read next to "remind_at" without computing one from the other.
    r("before_minutes", x.beforeMinutes);
    r("note", x.note);
    r("is_mine", x.isMine);
    r("sent_at", x.sentAt);
    return x;
}

Comment Comment::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    Comment x;
    r("id", x.id);
    r("author", x.author);
    r("body", x.body);
    r("edited_at", x.editedAt);
    r("created_at", x.createdAt);
    // Only the limit is stored; whether it has passed is for the code using the comment to decide.
    r("changeable_until", x.changeableUntil);
    return x;
}

TaskBucket TaskBucket::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    TaskBucket x;
    // The count is the reply's own number and is not replaced by the length of the list below, so
    // don't use it as an index bound for tasks.
    r("count", x.count);
    r("tasks", x.tasks);
    return x;
}

MyWorkSummary MyWorkSummary::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    MyWorkSummary x;
    r("overdue", x.overdue);
    r("due_today", x.dueToday);
    return x;
}

MyWork MyWork::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    MyWork x;
    r("todo", x.todo);
    r("in_progress", x.inProgress);
    r("on_hold", x.onHold);
    r("waiting_approval", x.waitingApproval);
    r("to_approve", x.toApprove);
    r("assigned_by_me", x.assignedByMe);
    r("declined", x.declined);
    // Its numbers come from their own object and are not added up from the groups above.
    r("summary", x.summary);
    return x;
}

Badges Badges::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    Badges x;
    // Each badge is read on its own, and no sum over them is kept.
    r("notifications", x.notifications);
    r("to_do", x.toDo);
    r("to_approve", x.toApprove);
    r("declined", x.declined);
    r("steps_to_check", x.stepsToCheck);
    r("purchases_to_approve", x.purchasesToApprove);
    r("expenses_to_pay", x.expensesToPay);
    r("join_requests", x.joinRequests);
    r("chat", x.chat);
    return x;
}

} // namespace api::models
