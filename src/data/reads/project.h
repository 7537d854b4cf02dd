#pragma once
// One project and what lies under it, by the project's identifier, and one of its steps by the
// step's.
#include "data/reads/common.h"
#include "api/models/projects.h"

namespace data::reads {

extern const FetchedFamily<api::models::Project> projectProvider;
extern const FetchedFamily<api::models::ProjectOverview> projectOverviewProvider;
extern const FetchedFamily<QList<api::models::PlanStep>> stepsProvider;
extern const FetchedFamily<QList<api::models::PlanEvent>> planEventsProvider;
extern const FetchedFamily<QList<api::models::MaterialLine>> materialsProvider;
// By the step's identifier. Follows its project's topic, and holds it on the WebSocket, from
// its first reply on.
extern const FetchedFamily<api::models::PlanStep> stepProvider;

} // namespace data::reads
