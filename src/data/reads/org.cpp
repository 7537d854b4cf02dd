// The organisation-wide lists: its projects, its general project, its overview, its step
// templates and the search.
#include "data/reads/org.h"

#include "data/reads/fetch.h"

namespace data::reads {

using namespace api::models;

// Fetches organisation-wide data, each request under orgRoot, so another organisation runs them
// again and a missing one fails them before anything is sent. They differ in the topics they
// follow: a bump of "tasks" refreshes all but the step templates, which follow "org" alone.
const FetchedFamily<QList<Project>> projectsProvider = platform::state::asyncFamily<QList<Project>, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& status) {
        auto api = prepare(ref, {"projects", "tasks"});
        // Built here instead of using pageOf100, because the status has to join the page size in
        // one query.
        return getPaged<Project>(api, orgRoot(ref) + "/projects/", {{"status", status}, {"page_size", 100}});
    });

const Fetched<Project> generalProjectProvider =
    platform::state::asyncProvider<Project>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {"tasks"});
        return getOne<Project>(api, orgRoot(ref) + "/general-project/");
    });

const Fetched<OrgOverview> overviewProvider =
    platform::state::asyncProvider<OrgOverview>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {"tasks", "projects", "purchases", "quotations"});
        return getOne<OrgOverview>(api, orgRoot(ref) + "/overview/");
    });

const Fetched<QList<StepTemplate>> stepTemplateProvider =
    platform::state::asyncProvider<QList<StepTemplate>>(platform::state::autoDispose, [](platform::state::Ref& ref) {
        auto api = prepare(ref, {"org"});
        return getMany<StepTemplate>(api, orgRoot(ref) + "/step-template/");
    });

const FetchedFamily<SearchResults> searchProvider = platform::state::asyncFamily<SearchResults, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& text) {
        auto api = prepare(ref, {"tasks", "projects", "quotations"});
        // Each different text is an instance of its own with its own request: watching "a" and
        // then "ab" sends two. The text travels as a query value, so it is not joined into the
        // path by hand.
        return getOne<SearchResults>(api, orgRoot(ref) + "/search/", {{"q", text}});
    });

} // namespace data::reads
