#pragma once
// The organisation's people: its members, the requests to join, and their statistics.
#include "data/reads/common.h"
#include "api/models/people.h"
#include "api/models/search.h"

namespace data::reads {

extern const Fetched<QList<api::models::Membership>> membersProvider;
extern const Fetched<QList<api::models::JoinRequest>> joinRequestsProvider;
// By period word.
extern const FetchedFamily<api::models::PersonStats> myStatsProvider;
extern const FetchedFamily<api::models::PersonStats, PersonPeriod> personStatsProvider;
extern const FetchedFamily<api::models::PeopleStats> peopleStatsProvider;

} // namespace data::reads
