#pragma once
// The organisation's people: its members, the requests to join, and their statistics.
#include "data/reads/common.h"
#include "api/models/people.h"
#include "api/models/search.h"

namespace data::reads {

extern const Fetched<QList<models::Membership>> membersProvider;
extern const Fetched<QList<models::JoinRequest>> joinRequestsProvider;
// By period word.
extern const FetchedFamily<models::PersonStats> myStatsProvider;
extern const FetchedFamily<models::PersonStats, PersonPeriod> personStatsProvider;
extern const FetchedFamily<models::PeopleStats> peopleStatsProvider;

} // namespace data::reads
