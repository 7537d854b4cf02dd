/*
 * Turns the JSON objects for people, files, projects and plan steps into small value records. Each
 * function starts from a default record, binds one server key to one field per call, and returns
 * the filled copy; the field's type tells the reader what to expect.
 */
#include "api/models/common.h"

namespace api::models {

UserBrief UserBrief::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    UserBrief x;
    r("id", x.id);
    r("email", x.email);
    r("full_name", x.fullName);
    r("avatar_url", x.avatarUrl);
    return x;
}

StoredFile StoredFile::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    StoredFile x;
    r("id", x.id);
    r("name", x.name);
    r("size", x.size);
    r("content_type", x.contentType);
    r("is_image", x.isImage);
    r("url", x.url);
    r("uploaded_by", x.uploadedBy);
    r("created_at", x.createdAt);
    return x;
}

ProjectRef ProjectRef::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    ProjectRef x;
    r("id", x.id);
    r("name", x.name);
    r("color", x.color);
    return x;
}

StepRef StepRef::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    StepRef x;
    r("id", x.id);
    // An optional number keeps position 0 apart from a step that has no position.
    r("position", x.position);
    r("name", x.name);
    r("track", x.track);
    r("kind", x.kind);
    r("state", x.state);
    return x;
}

} // namespace api::models
