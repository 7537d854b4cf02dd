/*
 * Sends the changes to meetings and their comments, one request per call. A new meeting is posted
 * under its project; after that the meeting's own id is enough, and one builds the path.
 */
#include "data/writes/meetings.h"

#include "core/api.h"
#include "data/request.h"

namespace data::writes::meetings {

using namespace core;

namespace {
// rest is joined unencoded, so callers encode any id they put in it.
QString one(const QString& meeting, const QString& rest = {}) { return request::record("meetings", meeting, rest); }
} // namespace

QCoro::Task<> add(std::shared_ptr<Api> api, QString project, QJsonObject answers)
{
    co_await api->post(request::record("projects", project, QStringLiteral("meetings/")), answers);
}

QCoro::Task<> change(std::shared_ptr<Api> api, QString meeting, QJsonObject answers)
{
    co_await api->patch(one(meeting), answers);
}

QCoro::Task<> remove(std::shared_ptr<Api> api, QString meeting) { co_await api->delete_(one(meeting)); }

QCoro::Task<> addComment(std::shared_ptr<Api> api, QString meeting, QString text)
{
    const QJsonObject body{{QStringLiteral("body"), text}};
    co_await api->post(one(meeting, QStringLiteral("comments/")), body);
}

QCoro::Task<> removeComment(std::shared_ptr<Api> api, QString meeting, QString comment)
{
    // The comment is addressed beneath its meeting, so both ids are needed: meeting 5 and comment
    // 9 give "/meetings/5/comments/9/".
    co_await api->delete_(one(meeting, QStringLiteral("comments/") + request::segment(comment) + u'/'));
}

} // namespace data::writes::meetings
