/*
 * Builds the project paths, awaits the matching Api call and hands back the reply where a project
 * is started. Closing is the exception to one call per function: it reads the plan first to learn
 * which step to finish. Failures travel as ApiError, whether raised by the Api or here.
 */
#include "data/writes/projects.h"

#include "api/models/projects.h"
#include "api/models/replies.h"
#include "core/api.h"
#include "data/request.h"

namespace data::writes::projects {

using namespace core;

namespace {

QString projectPath(const QString& id, const QString& rest = {}) { return request::record("projects", id, rest); }

} // namespace

QCoro::Task<> change(std::shared_ptr<Api> api, QString id, QJsonObject body)
{
    co_await api->patch(projectPath(id), body);
}

QCoro::Task<> changeKind(std::shared_ptr<Api> api, QString id, QJsonObject body)
{
    co_await api->post(projectPath(id, QStringLiteral("kind/")), body);
}

QCoro::Task<> reopen(std::shared_ptr<Api> api, QString id, QString reason)
{
    const QJsonObject body{{QStringLiteral("reason"), reason}};
    co_await api->post(projectPath(id, QStringLiteral("reopen/")), body);
}

QCoro::Task<> close(std::shared_ptr<Api> api, QString id)
{
    // The closing step's id is not known to the caller, so the plan is fetched afresh and
    // searched.
    const QJsonValue reply = co_await api->get(projectPath(id, QStringLiteral("steps/")));
    const QList<api::models::PlanStep> steps = api::models::many<api::models::PlanStep>(reply);
    // The first step of kind "close" is finished and the coroutine returns at once, so a later one
    // of the same kind is left alone.
    for (const auto& s : steps)
        if (s.kind == QLatin1String("close")) {
            const QString finish = QStringLiteral("/steps/") + request::segment(s.id) + QStringLiteral("/finish/");
            co_await api->post(finish, QJsonObject{});
            co_return;
        }
    // An empty plan lands here too. Using ApiError lets callers handle this refusal in the same
    // way as one from the server.
    throw ApiError(400, QStringLiteral("This project has no closing step."));
}

QCoro::Task<QJsonValue> start(std::shared_ptr<Api> api, QString org, QJsonObject body)
{
    co_return co_await api->post(QStringLiteral("/orgs/") + request::segment(org) + QStringLiteral("/projects/"), body);
}

QCoro::Task<QJsonValue> startFromQuotation(std::shared_ptr<Api> api, QString quotationId, QJsonObject body)
{
    co_return co_await api->post(
        QStringLiteral("/quotations/") + request::segment(quotationId) + QStringLiteral("/start-project/"), body);
}

} // namespace data::writes::projects
