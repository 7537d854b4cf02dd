// The organisation's members, the requests to join, and the statistics of its people.
#include "data/reads/people.h"

#include "data/reads/fetch.h"

namespace data::reads {

using namespace models;

const Fetched<QList<Membership>> membersProvider =
    rx::asyncProvider<QList<Membership>>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {"org"});
        return getMany<Membership>(api, orgRoot(ref) + "/members/");
    });

const Fetched<QList<JoinRequest>> joinRequestsProvider = rx::asyncProvider<
    QList<JoinRequest>>(rx::autoDispose, [](rx::Ref& ref) {
    auto api = prepare(ref, {"org", "inbox"});
    return getPaged<JoinRequest>(api, orgRoot(ref) + "/join-requests/", {{"status", "pending"}, {"page_size", 100}});
});

const FetchedFamily<PersonStats> myStatsProvider =
    rx::asyncFamily<PersonStats, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& period) {
        auto api = prepare(ref, {"tasks", "expenses"});
        return getOne<PersonStats>(api, orgRoot(ref) + "/stats/me/", periodQuery(period));
    });

const FetchedFamily<PersonStats, PersonPeriod> personStatsProvider =
    rx::asyncFamily<PersonStats, PersonPeriod>(rx::autoDispose, [](rx::Ref& ref, const PersonPeriod& arg) {
        auto api = prepare(ref, {"tasks", "expenses"});
        return getOne<PersonStats>(api, under(orgRoot(ref) + "/stats/people/", arg.first), periodQuery(arg.second));
    });

const FetchedFamily<PeopleStats> peopleStatsProvider =
    rx::asyncFamily<PeopleStats, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& period) {
        auto api = prepare(ref, {"tasks", "expenses", "org"});
        return getOne<PeopleStats>(api, orgRoot(ref) + "/stats/people/", periodQuery(period));
    });

} // namespace data::reads
