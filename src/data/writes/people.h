#pragma once
// What the people screen sends, all under the chosen organisation `org`.
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace core {
class Api;
}

namespace data::writes::people {

// POST /orgs/<org>/join-code/rotate/
QCoro::Task<> rotateJoinCode(std::shared_ptr<core::Api> api, QString org);
// POST /orgs/<org>/join-requests/<id>/approve/
QCoro::Task<> approveRequest(std::shared_ptr<core::Api> api, QString org, QString requestId);
// POST /orgs/<org>/join-requests/<id>/reject/
QCoro::Task<> rejectRequest(std::shared_ptr<core::Api> api, QString org, QString requestId);
// POST /orgs/<org>/transfer/ — {"membership_id": id}: the member becomes the owner.
QCoro::Task<> handOver(std::shared_ptr<core::Api> api, QString org, QString membershipId);
// DELETE /orgs/<org>/members/<id>/
QCoro::Task<> removeMember(std::shared_ptr<core::Api> api, QString org, QString membershipId);

} // namespace data::writes::people
