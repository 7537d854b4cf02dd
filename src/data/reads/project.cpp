// One project and what lies under it, by its identifier.
#include "data/reads/fetch.h"

using namespace models;
using namespace reads;

const FetchedFamily<Project> projectProvider =
    rx::asyncFamily<Project, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id});
        return getOne<Project>(api, under("/projects/", id));
    });

const FetchedFamily<ProjectOverview> projectOverviewProvider =
    rx::asyncFamily<ProjectOverview, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id, "tasks"}, "project:" + id);
        return getOne<ProjectOverview>(api, under("/projects/", id, "overview/"));
    });

const FetchedFamily<QList<PlanStep>> stepsProvider =
    rx::asyncFamily<QList<PlanStep>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id}, "project:" + id);
        return getMany<PlanStep>(api, under("/projects/", id, "steps/"));
    });

const FetchedFamily<QList<PlanEvent>> planEventsProvider =
    rx::asyncFamily<QList<PlanEvent>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id});
        return getPaged<PlanEvent>(api, under("/projects/", id, "plan-events/"), pageOf100);
    });

const FetchedFamily<QList<MaterialLine>> materialsProvider =
    rx::asyncFamily<QList<MaterialLine>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id}, "project:" + id);
        return getMany<MaterialLine>(api, under("/projects/", id, "materials/"));
    });

const FetchedFamily<FinanceDetail> financeProvider =
    rx::asyncFamily<FinanceDetail, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id, "expenses"}, "project:" + id);
        return getOne<FinanceDetail>(api, under("/projects/", id, "finance/"));
    });

const FetchedFamily<QList<Meeting>> meetingsProvider =
    rx::asyncFamily<QList<Meeting>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id}, "project:" + id);
        return getPaged<Meeting>(api, under("/projects/", id, "meetings/"), pageOf100);
    });
