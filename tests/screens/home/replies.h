#pragma once
// What the scripted server sends for home and the task list: people, task cards, pages.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace home_test {

inline QJsonObject user(const QString& id, const QString& name)
{
    return {{"id", id}, {"email", id + "@x.example"}, {"full_name", name}, {"avatar_url", QJsonValue::Null}};
}

inline QJsonObject card(const QString& id, const QString& status = "todo")
{
    return {{"id", id},
            {"org", "o1"},
            {"project", QJsonObject{{"id", "p1"}, {"name", "Kothari residence"}, {"color", "#4F7CAC"}}},
            {"step", QJsonValue::Null},
            {"number", 1},
            {"title", "Task " + id},
            {"status", status},
            {"priority", "none"},
            {"assignee", user("me", "Maya Rao")},
            {"created_by", user("boss", "Anil Gupta")},
            {"needs_approval", true},
            {"allowed_actions", QJsonArray{}},
            {"people", QJsonArray{}},
            {"created_at", "2026-03-01T08:00:00Z"},
            {"updated_at", "2026-03-01T08:00:00Z"}};
}

inline QJsonObject page(const QJsonArray& items) { return {{"count", items.size()}, {"results", items}}; }

} // namespace home_test
