// The organisation's members, the requests to join, and the statistics of its people.
#include "data/reads/people.h"

#include "data/reads/fetch.h"

namespace data::reads {

using namespace api::models;

// Fetches the members, the pending join requests and the statistics, all under orgRoot. The
// statistics take a period word, which periodQuery turns into dates when the request is built; the
// word is part of the instance's key, the dates are not. ceoNameProvider watches membersProvider,
// so a refreshed member list changes that name too.
const Fetched<QList<Membership>> membersProvider =
    platform::state::asyncProvider<QList<Membership>>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {"org"});
        return getMany<Membership>(api, orgRoot(ref) + "/members/");
    });

const Fetched<QList<JoinRequest>> joinRequestsProvider = platform::state::asyncProvider<
    QList<JoinRequest>>(platform::state::autoDispose, [](platform::state::Ref& ref) {
    auto api = prepare(ref, {"org", "inbox"});
    return getPaged<JoinRequest>(api, orgRoot(ref) + "/join-requests/", {{"status", "pending"}, {"page_size", 100}});
});

const FetchedFamily<PersonStats> myStatsProvider = platform::state::asyncFamily<PersonStats, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& period) {
        auto api = prepare(ref, {"tasks", "expenses"});
        // The dates are worked out on each run, so a value kept past midnight holds the old range
        // until something fetches it again.
        return getOne<PersonStats>(api, orgRoot(ref) + "/stats/me/", periodQuery(period));
    });

const FetchedFamily<PersonStats, PersonPeriod> personStatsProvider =
    platform::state::asyncFamily<PersonStats, PersonPeriod>(
        platform::state::autoDispose, [](platform::state::Ref& ref, const PersonPeriod& arg) {
            auto api = prepare(ref, {"tasks", "expenses"});
            // The person's id becomes one path segment and the period becomes the query: ("7",
            // "last_month") asks for "/stats/people/7/" under the organisation, with last month's
            // dates.
            return getOne<PersonStats>(api, under(orgRoot(ref) + "/stats/people/", arg.first), periodQuery(arg.second));
        });

const FetchedFamily<PeopleStats> peopleStatsProvider = platform::state::asyncFamily<PeopleStats, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& period) {
        // Follows "org" as well, like the member list, so a bump there refreshes the figures for
        // the whole organisation.
        auto api = prepare(ref, {"tasks", "expenses", "org"});
        return getOne<PeopleStats>(api, orgRoot(ref) + "/stats/people/", periodQuery(period));
    });

} // namespace data::reads
