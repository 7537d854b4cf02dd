/*
 * Builds a task reply as JSON from an id and a status, with fixed values for the remaining keys,
 * so a test overwrites just what it is about.
 */
#pragma once
// Task cards as the scripted server sends them for home and the task list.
#include "support/records.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace home_test {

inline QJsonObject card(const QString& id, const QString& status = "todo")
{
    // allowed_actions starts empty, so a test that needs an action such as approve sets that key
    // itself.
    return {{"id", id},
            {"org", "o1"},
            {"project", QJsonObject{{"id", "p1"}, {"name", "Kothari residence"}, {"color", "#4F7CAC"}}},
            {"step", QJsonValue::Null},
            {"number", 1},
            {"title", "Task " + id},
            {"status", status},
            {"priority", "none"},
            {"assignee", test::brief("me", "Maya Rao")},
            {"created_by", test::brief("boss", "Anil Gupta")},
            {"needs_approval", true},
            {"allowed_actions", QJsonArray{}},
            {"people", QJsonArray{}},
            {"created_at", "2026-03-01T08:00:00Z"},
            {"updated_at", "2026-03-01T08:00:00Z"}};
}

} // namespace home_test
