// The organisation's people, templates, overview, search and statistics.
#include "data/reads/fetch.h"

using namespace models;
using namespace reads;

const Fetched<QList<Membership>> membersProvider =
    rx::asyncProvider<QList<Membership>>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {"org"});
        return getMany<Membership>(api, orgRoot(ref) + "/members/");
    });

const Fetched<QList<StepTemplate>> stepTemplateProvider =
    rx::asyncProvider<QList<StepTemplate>>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {"org"});
        return getMany<StepTemplate>(api, orgRoot(ref) + "/step-template/");
    });

const Fetched<QList<JoinRequest>> joinRequestsProvider = rx::asyncProvider<
    QList<JoinRequest>>(rx::autoDispose, [](rx::Ref& ref) {
    auto api = prepare(ref, {"org", "inbox"});
    return getPaged<JoinRequest>(api, orgRoot(ref) + "/join-requests/", {{"status", "pending"}, {"page_size", 100}});
});

const Fetched<OrgOverview> overviewProvider = rx::asyncProvider<OrgOverview>(rx::autoDispose, [](rx::Ref& ref) {
    auto api = prepare(ref, {"tasks", "projects", "purchases", "quotations"});
    return getOne<OrgOverview>(api, orgRoot(ref) + "/overview/");
});

const FetchedFamily<SearchResults> searchProvider =
    rx::asyncFamily<SearchResults, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& text) {
        auto api = prepare(ref, {"tasks", "projects", "quotations"});
        return getOne<SearchResults>(api, orgRoot(ref) + "/search/", {{"q", text}});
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
