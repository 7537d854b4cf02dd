/*
 * Sends additions, changes and removals of an organisation's step templates, passing the answers
 * on unread. The two path helpers build on each other, and the replies are dropped.
 */
#include "data/writes/steps.h"

#include "core/api.h"
#include "data/request.h"

namespace data::writes::steps {

using namespace core;

namespace {

QString base(const QString& org)
{
    return QStringLiteral("/orgs/") + request::segment(org) + QStringLiteral("/step-template/");
}

// Relies on base ending in a slash: the template id follows it directly.
QString one(const QString& org, const QString& templateId) { return base(org) + request::segment(templateId) + u'/'; }

} // namespace

QCoro::Task<> add(std::shared_ptr<Api> api, QString org, QJsonObject answers)
{
    co_await api->post(base(org), answers);
}

QCoro::Task<> change(std::shared_ptr<Api> api, QString org, QString templateId, QJsonObject answers)
{
    co_await api->patch(one(org, templateId), answers);
}

QCoro::Task<> remove(std::shared_ptr<Api> api, QString org, QString templateId)
{
    co_await api->delete_(one(org, templateId));
}

} // namespace data::writes::steps
