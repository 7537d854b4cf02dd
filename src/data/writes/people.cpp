/*
 * Sends the changes to an organisation's join code, join requests, owner and members, one request
 * per call. orgPath makes the start of every path, and requestPath builds on it for the two
 * answers to a join request.
 */
#include "data/writes/people.h"

#include "core/api.h"
#include "data/request.h"

#include <QJsonObject>

namespace data::writes::people {

using namespace core;

namespace {

// rest must begin with a slash, since none is put after the organisation's id.
QString orgPath(const QString& org, const QString& rest)
{
    return QStringLiteral("/orgs/") + request::segment(org) + rest;
}

// For organisation 7, request 3 and "approve" this gives "/orgs/7/join-requests/3/approve/". verb
// is not encoded; the callers pass fixed words.
QString requestPath(const QString& org, const QString& requestId, const QString& verb)
{
    return orgPath(org, QStringLiteral("/join-requests/") + request::segment(requestId) + u'/' + verb + u'/');
}

} // namespace

QCoro::Task<> rotateJoinCode(std::shared_ptr<Api> api, QString org)
{
    // There is nothing to say beyond the path, so an empty JSON object is sent.
    co_await api->post(orgPath(org, QStringLiteral("/join-code/rotate/")), QJsonObject{});
}

QCoro::Task<> approveRequest(std::shared_ptr<Api> api, QString org, QString requestId)
{
    co_await api->post(requestPath(org, requestId, QStringLiteral("approve")), QJsonObject{});
}

QCoro::Task<> rejectRequest(std::shared_ptr<Api> api, QString org, QString requestId)
{
    co_await api->post(requestPath(org, requestId, QStringLiteral("reject")), QJsonObject{});
}

QCoro::Task<> handOver(std::shared_ptr<Api> api, QString org, QString membershipId)
{
    // The id goes into the body as it is; removeMember puts it in the path and has to encode it.
    const QJsonObject body{{QStringLiteral("membership_id"), membershipId}};
    co_await api->post(orgPath(org, QStringLiteral("/transfer/")), body);
}

QCoro::Task<> removeMember(std::shared_ptr<Api> api, QString org, QString membershipId)
{
    co_await api->delete_(orgPath(org, QStringLiteral("/members/") + request::segment(membershipId) + u'/'));
}

} // namespace data::writes::people
