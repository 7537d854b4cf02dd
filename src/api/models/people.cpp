/*
 * Reads the signed-in user, organisations, memberships and join requests from JSON. Membership and
 * JoinRequest embed a UserBrief for the person concerned, while Me has its own, fuller set of
 * fields.
 */
#include "api/models/people.h"

namespace api::models {

Me Me::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    Me x;
    r("id", x.id);
    r("email", x.email);
    r("first_name", x.firstName);
    r("last_name", x.lastName);
    // Taken as its own key, not joined from the first and last names, so the three can differ.
    r("full_name", x.fullName);
    r("phone", x.phone);
    r("job_title", x.jobTitle);
    r("timezone", x.timezone);
    r("avatar_url", x.avatarUrl);
    r("created_at", x.createdAt);
    return x;
}

Organisation Organisation::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    Organisation x;
    r("id", x.id);
    r("name", x.name);
    r("timezone", x.timezone);
    // With no value the role is unknown, which is not the same as an ordinary member's role; test
    // for a value before comparing it.
    r("my_role", x.myRole);
    r("member_count", x.memberCount);
    r("join_code", x.joinCode);
    r("created_at", x.createdAt);
    return x;
}

Membership Membership::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    Membership x;
    r("id", x.id);
    r("user", x.user);
    r("role", x.role);
    r("created_at", x.createdAt);
    return x;
}

JoinRequest JoinRequest::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    JoinRequest x;
    r("id", x.id);
    r("org", x.org);
    r("org_name", x.orgName);
    r("user", x.user);
    r("status", x.status);
    // The reviewer and the time are two separate optionals, and nothing here makes them appear
    // together. Test each one before use.
    r("reviewed_by", x.reviewedBy);
    r("reviewed_at", x.reviewedAt);
    r("note", x.note);
    r("created_at", x.createdAt);
    return x;
}

} // namespace api::models
