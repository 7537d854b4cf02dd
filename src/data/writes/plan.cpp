/*
 * Sends the changes to a plan's steps, one request per call. An existing step is addressed by its
 * own id through stepPath, while a new one is posted under its project. Each path is finished in a
 * local before the request is awaited.
 */
#include "data/writes/plan.h"

#include "data/request.h"

namespace data::writes::plan {

using namespace core;

namespace {
// Paths are made outside the coroutines: this compiler mishandles temporaries made inside an
// awaited call.
QString stepPath(const QString& stepId) { return request::record("steps", stepId); }
} // namespace

QCoro::Task<> act(std::shared_ptr<Api> api, QString stepId, QString action, QJsonObject body)
{
    QString path = stepPath(stepId);
    // With an empty action the slash must be left out too, or step 12 would give "/steps/12//".
    if (!action.isEmpty())
        path += request::segment(action) + u'/';
    co_await api->post(path, body);
}

QCoro::Task<> change(std::shared_ptr<Api> api, QString stepId, QJsonObject body)
{
    const QString path = stepPath(stepId);
    // body is the coroutine's own copy and is not used again, so it can be moved.
    co_await api->patch(path, std::move(body));
}

QCoro::Task<> remove(std::shared_ptr<Api> api, QString stepId)
{
    const QString path = stepPath(stepId);
    co_await api->delete_(path);
}

QCoro::Task<> add(std::shared_ptr<Api> api, QString projectId, QJsonObject body)
{
    const QString path = QStringLiteral("/projects/") + request::segment(projectId) + QStringLiteral("/steps/");
    co_await api->post(path, std::move(body));
}

QCoro::Task<> addFile(std::shared_ptr<Api> api, QString stepId, UploadFile file)
{
    const QString path = stepPath(stepId) + QStringLiteral("attachments/");
    // The field name is held in a local for the same reason as the path.
    const QString field = QStringLiteral("file");
    co_await api->upload(path, std::move(file), field);
}

} // namespace data::writes::plan
