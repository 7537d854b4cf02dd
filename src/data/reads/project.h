#pragma once
// One project and what lies under it, by the project's identifier, and one of its steps by the
// step's.
#include "data/reads/common.h"
#include "api/models/projects.h"

namespace data::reads {

extern const FetchedFamily<models::Project> projectProvider;
extern const FetchedFamily<models::ProjectOverview> projectOverviewProvider;
extern const FetchedFamily<QList<models::PlanStep>> stepsProvider;
extern const FetchedFamily<QList<models::PlanEvent>> planEventsProvider;
extern const FetchedFamily<QList<models::MaterialLine>> materialsProvider;
// By the step's identifier. Follows its project's topic, and holds it on the WebSocket, from
// its first reply on.
extern const FetchedFamily<models::PlanStep> stepProvider;

} // namespace data::reads
