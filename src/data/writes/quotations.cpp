/*
 * Maps each quotation change to a single awaited Api call, with the paths for an existing
 * quotation coming from one helper. Creating and acting return the reply unread; the others drop
 * it.
 */
#include "data/writes/quotations.h"

#include "data/request.h"

namespace data::writes::quotations {

using namespace core;

namespace {

QString quotation(const QString& id, const QString& rest = {}) { return request::record("quotations", id, rest); }

} // namespace

QCoro::Task<QJsonValue> create(std::shared_ptr<Api> api, QString org, QJsonObject body)
{
    co_return co_await api->post(QStringLiteral("/orgs/") + request::segment(org) + QStringLiteral("/quotations/"),
                                 body);
}

QCoro::Task<> change(std::shared_ptr<Api> api, QString id, QJsonObject body)
{
    co_await api->patch(quotation(id), body);
}

QCoro::Task<> remove(std::shared_ptr<Api> api, QString id) { co_await api->delete_(quotation(id)); }

QCoro::Task<QJsonValue> act(std::shared_ptr<Api> api, QString id, QString verb, QJsonObject body)
{
    // The slash is added after the verb has gone through segment, so "send" gives the rest "send/"
    // and the slash stays a path separator.
    co_return co_await api->post(quotation(id, request::segment(verb) + u'/'), body);
}

QCoro::Task<> addFile(std::shared_ptr<Api> api, QString id, UploadFile file)
{
    co_await api->upload(quotation(id, QStringLiteral("files/")), file, QStringLiteral("file"));
}

} // namespace data::writes::quotations
