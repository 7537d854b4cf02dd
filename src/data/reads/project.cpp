// One project and what lies under it, by its identifier, and one of its steps by the step's.
#include "data/reads/project.h"

#include "data/reads/fetch.h"
#include "core/realtime.h"
#include "core/sync.h"

namespace data::reads {

using namespace core;
using namespace api::models;

namespace {

// The step's project is known only from its reply: its live topic and tick are taken then.
QCoro::Task<PlanStep> getStep(platform::state::Ref ref, std::shared_ptr<Api> api, QString id)
{
    const QJsonValue reply = co_await api->get(under("/steps/", id));
    PlanStep step = one<PlanStep>(reply);
    // A superseded or disposed run takes nothing (a watch of a stale run would only make an
    // instance nobody holds).
    if (ref.mounted() && !step.project.isEmpty()) {
        const QString topic = "project:" + step.project;
        ref.watch(liveTopicProvider(topic));
        ref.watch(tickProvider(topic));
    }
    co_return step;
}

} // namespace

const FetchedFamily<Project> projectProvider = platform::state::asyncFamily<Project, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id});
        return getOne<Project>(api, under("/projects/", id));
    });

const FetchedFamily<ProjectOverview> projectOverviewProvider = platform::state::asyncFamily<ProjectOverview, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id, "tasks"}, "project:" + id);
        return getOne<ProjectOverview>(api, under("/projects/", id, "overview/"));
    });

const FetchedFamily<QList<PlanStep>> stepsProvider = platform::state::asyncFamily<QList<PlanStep>, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id}, "project:" + id);
        return getMany<PlanStep>(api, under("/projects/", id, "steps/"));
    });

const FetchedFamily<QList<PlanEvent>> planEventsProvider = platform::state::asyncFamily<QList<PlanEvent>, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id});
        return getPaged<PlanEvent>(api, under("/projects/", id, "plan-events/"), pageOf100);
    });

const FetchedFamily<QList<MaterialLine>> materialsProvider = platform::state::asyncFamily<QList<MaterialLine>, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id}, "project:" + id);
        return getMany<MaterialLine>(api, under("/projects/", id, "materials/"));
    });

const FetchedFamily<PlanStep> stepProvider = platform::state::asyncFamily<PlanStep, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"projects", "tasks", "purchases"});
        return getStep(ref, api, id);
    });

} // namespace data::reads
