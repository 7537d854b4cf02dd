#pragma once
// The signed-in user, organisations, members and requests to join.
#include "api/models/common.h"

namespace api::models {

// The signed-in user, from "/me/".
struct Me {
    QString id;
    QString email;
    QString firstName;
    QString lastName;
    QString fullName;
    QString phone;
    QString jobTitle;
    std::optional<QString> timezone;
    std::optional<QString> avatarUrl;
    QDateTime createdAt;

    static Me fromJson(const QJsonObject& o);
};

struct Organisation {
    QString id;
    QString name;
    std::optional<QString> timezone;
    std::optional<QString> myRole; // "owner": the user heads it
    std::optional<Int> memberCount;
    std::optional<QString> joinCode;
    QDateTime createdAt;

    static Organisation fromJson(const QJsonObject& o);
};

// One member of the chosen organisation. `id` is the membership's, not the user's.
struct Membership {
    QString id = {};
    UserBrief user = {};
    QString role = {};
    QDateTime createdAt = {};

    static Membership fromJson(const QJsonObject& o);
};

struct JoinRequest {
    QString id;
    std::optional<QString> org;
    QString orgName;
    UserBrief user;
    QString status; // "pending", "rejected"
    std::optional<UserBrief> reviewedBy;
    std::optional<QDateTime> reviewedAt;
    QString note;
    QDateTime createdAt;

    static JoinRequest fromJson(const QJsonObject& o);
};

} // namespace api::models
