#pragma once
// The nested records that most records carry. Records are plain values set once by fromJson;
// a record is never changed after it is read.
#include "api/models/reader.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace api::models {

// A person as other records mention them.
struct UserBrief {
    QString id = {};
    QString email = {};
    QString fullName = {};
    std::optional<QString> avatarUrl = {}; // no value: initials are shown

    static UserBrief fromJson(const QJsonObject& o);
};

// A file kept by the server.
struct StoredFile {
    QString id;
    QString name;
    Int size = 0;
    std::optional<QString> contentType;
    bool isImage = false;
    QString url;
    UserBrief uploadedBy;
    QDateTime createdAt;

    static StoredFile fromJson(const QJsonObject& o);
};

// A project as tasks, purchases, expenses, rooms and search results mention it.
struct ProjectRef {
    QString id;
    QString name;
    QString color;

    static ProjectRef fromJson(const QJsonObject& o);
};

// A plan step as tasks, projects and overviews mention it.
struct StepRef {
    QString id = {};
    std::optional<Int> position = {};
    QString name = {};
    std::optional<QString> track = {};
    std::optional<QString> kind = {};
    std::optional<QString> state = {};

    static StepRef fromJson(const QJsonObject& o);
};

} // namespace api::models
