#pragma once
// The organisation-wide lists a screen of any area may show: its projects, its general project,
// its overview, its step templates and the search.
#include "data/reads/common.h"
#include "api/models/projects.h"
#include "api/models/search.h"

namespace data::reads {

// By project status word ("active", "on_hold", "closed").
extern const FetchedFamily<QList<api::models::Project>> projectsProvider;
extern const Fetched<api::models::Project> generalProjectProvider;
extern const Fetched<api::models::OrgOverview> overviewProvider;
extern const Fetched<QList<api::models::StepTemplate>> stepTemplateProvider;
// By the search text.
extern const FetchedFamily<api::models::SearchResults> searchProvider;

} // namespace data::reads
