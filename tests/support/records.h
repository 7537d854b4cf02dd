#pragma once
// Records as the server sends them, whole, for the tests that serve them; each takes the keys a
// test cares about as `more`, which replace the defaults.
#include "support/brief.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace test {

inline QJsonObject with(QJsonObject record, const QJsonObject& more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

// A list page: the items and their count.
inline QJsonObject page(const QJsonArray& items) { return {{"count", items.size()}, {"results", items}}; }

// A member of the organisation.
inline QJsonObject member(const QJsonObject& user)
{
    return {{"id", "m-" + user["id"].toString()},
            {"user", user},
            {"role", "member"},
            {"created_at", "2025-01-01T00:00:00Z"}};
}

// One person's part in a task.
inline QJsonObject taskPerson(const QJsonObject& user, const QString& state)
{
    return {{"user", user}, {"state", state}, {"started_at", QJsonValue::Null}, {"submitted_at", QJsonValue::Null}};
}

// Client project `id`, active, run by Asha Rao.
inline QJsonObject projectJson(const QString& id, const QJsonObject& more = {})
{
    return with({{"id", id},
                 {"org", "o1"},
                 {"kind", "client"},
                 {"name", "Project " + id},
                 {"client", "Client"},
                 {"color", "#336699"},
                 {"status", "active"},
                 {"manager", brief("u1", "Asha Rao")},
                 {"helpers", QJsonArray{}},
                 {"created_at", "2025-01-01T00:00:00Z"},
                 {"updated_at", "2025-01-01T00:00:00Z"}},
                more);
}

// Step `id` of project p1: common work, not started, no tasks.
inline QJsonObject stepJson(const QString& id, const QJsonObject& more = {})
{
    return with({{"id", id},
                 {"project", "p1"},
                 {"position", 0},
                 {"name", "Step " + id},
                 {"track", "common"},
                 {"kind", "work"},
                 {"state", "not_started"},
                 {"work_started", false},
                 {"task_total", 0},
                 {"task_done", 0},
                 {"allowed_actions", QJsonArray{}},
                 {"blockers", QJsonArray{}},
                 {"attachments", QJsonArray{}}},
                more);
}

// A line of a task's checklist, not ticked, for everyone.
inline QJsonObject checkLine(const QString& id, const QJsonObject& more = {})
{
    return with({{"id", id},
                 {"text", "Item " + id},
                 {"is_done", false},
                 {"done_by", QJsonValue::Null},
                 {"done_at", QJsonValue::Null},
                 {"position", 0},
                 {"owner", QJsonValue::Null}},
                more);
}

// A team meeting of project p1, written by Ravi Kumar, who may still edit it.
inline QJsonObject meetingJson(const QString& id, const QJsonObject& more = {})
{
    return with({{"id", id},
                 {"project", "p1"},
                 {"kind", "team"},
                 {"held_on", "2026-03-02"},
                 {"title", "Notes " + id},
                 {"attendees", "Asha"},
                 {"client_people", ""},
                 {"place", "Our office"},
                 {"points", ""},
                 {"decisions", ""},
                 {"created_by", brief("u2", "Ravi Kumar")},
                 {"can_edit", true},
                 {"comment_count", 0},
                 {"created_at", "2026-03-02T10:00:00Z"},
                 {"updated_at", "2026-03-02T10:00:00Z"}},
                more);
}

// A standard step the start form offers: common work, on by default, no check.
inline QJsonObject stepTemplate(const QString& id, const QJsonObject& more = {})
{
    return with({{"id", id},
                 {"name", "Step " + id},
                 {"track", "common"},
                 {"kind", "work"},
                 {"needs_check", false},
                 {"default_on", true}},
                more);
}

// Bina Shah's expense of 1 March, waiting for a decision.
inline QJsonObject expenseJson(const QString& id, const QJsonObject& more = {})
{
    return with({{"id", id},
                 {"user", brief("u2", "Bina Shah")},
                 {"project", QJsonValue::Null},
                 {"spent_on", "2026-03-01"},
                 {"amount", "100"},
                 {"description", "Spent " + id},
                 {"status", "submitted"},
                 {"paid_how", ""},
                 {"decision_note", ""},
                 {"receipts", QJsonArray{}},
                 {"allowed_actions", QJsonArray{}},
                 {"created_at", "2026-03-01T09:00:00Z"},
                 {"updated_at", "2026-03-01T09:00:00Z"}},
                more);
}

// Task t1 of Kothari residence: Maya Rao's ("me"), in progress, set by Anil Gupta ("boss"), who
// approves and checks it.
inline QJsonObject taskJson(const QJsonObject& more = {})
{
    const QJsonObject me = brief("me", "Maya Rao");
    const QJsonObject boss = brief("boss", "Anil Gupta");
    return with({{"id", "t1"},
                 {"org", "o1"},
                 {"project", QJsonObject{{"id", "p1"}, {"name", "Kothari residence"}, {"color", "#4F7CAC"}}},
                 {"step", QJsonValue::Null},
                 {"quotation", QJsonValue::Null},
                 {"number", 7},
                 {"title", "Measure the kitchen wall"},
                 {"status", "in_progress"},
                 {"priority", "none"},
                 {"assignee", me},
                 {"created_by", boss},
                 {"needs_approval", true},
                 {"requires_proof", false},
                 {"hold_reason", ""},
                 {"start_date", QJsonValue::Null},
                 {"due_date", QJsonValue::Null},
                 {"due_time", QJsonValue::Null},
                 {"due_at", QJsonValue::Null},
                 {"is_overdue", false},
                 {"is_declined", false},
                 {"revision_count", 0},
                 {"checklist_total", 0},
                 {"checklist_done", 0},
                 {"comment_count", 0},
                 {"attachment_count", 0},
                 {"allowed_actions", QJsonArray{"submit", "hold"}},
                 {"parts_total", 1},
                 {"parts_sent", 0},
                 {"take_part", "everyone"},
                 {"checklist_mode", "common"},
                 {"created_at", "2026-03-01T08:00:00Z"},
                 {"updated_at", "2026-03-01T08:00:00Z"},
                 {"description", ""},
                 {"co_workers", QJsonArray{}},
                 {"approvers", QJsonArray{boss}},
                 {"approved_by", QJsonValue::Null},
                 {"started_at", QJsonValue::Null},
                 {"submitted_at", QJsonValue::Null},
                 {"completed_at", QJsonValue::Null},
                 {"cancelled_at", QJsonValue::Null},
                 {"held_at", QJsonValue::Null},
                 {"declined_at", QJsonValue::Null},
                 {"decline_reason", ""},
                 {"return_reason", ""},
                 {"checklist", QJsonArray{}},
                 {"attachments", QJsonArray{}},
                 {"people", QJsonArray{taskPerson(me, "working")}},
                 {"join_deadline", QJsonValue::Null},
                 {"checker", boss}},
                more);
}

} // namespace test
