/*
 * Sends the changes to purchases and material lines, one request per call. New records are posted
 * under their organisation or project, while existing ones are addressed by their own id through
 * purchase and line. Only create and change hand the reply back; the others just wait for it.
 */
#include "data/writes/buying.h"

#include "data/request.h"

namespace data::writes::buying {

using namespace core;

namespace {

// rest is appended unencoded and brings its own closing slash: purchase("12", "approve/") gives
// "/purchases/12/approve/".
QString purchase(const QString& id, const QString& rest = {}) { return request::record("purchases", id, rest); }

QString line(const QString& id) { return QStringLiteral("/materials/") + request::segment(id) + u'/'; }

} // namespace

QCoro::Task<QJsonValue> create(std::shared_ptr<Api> api, QString org, QJsonObject body)
{
    co_return co_await api->post(QStringLiteral("/orgs/") + request::segment(org) + QStringLiteral("/purchases/"),
                                 body);
}

QCoro::Task<QJsonValue> change(std::shared_ptr<Api> api, QString id, QJsonObject body)
{
    co_return co_await api->patch(purchase(id), body);
}

QCoro::Task<> remove(std::shared_ptr<Api> api, QString id) { co_await api->delete_(purchase(id)); }

QCoro::Task<> act(std::shared_ptr<Api> api, QString id, QString step, QJsonObject body)
{
    // The step becomes a path segment, so it is encoded before purchase appends it.
    co_await api->post(purchase(id, request::segment(step) + u'/'), body);
}

QCoro::Task<> addFile(std::shared_ptr<Api> api, QString id, UploadFile file, bool bill)
{
    QJsonObject fields;
    // The flag is a form field, hence the text "true" and not a JSON boolean. For an ordinary file
    // it is left out, not sent as "false".
    if (bill)
        fields.insert(QStringLiteral("is_bill"), QStringLiteral("true"));
    co_await api->upload(purchase(id, QStringLiteral("attachments/")), file, QStringLiteral("file"), fields);
}

QCoro::Task<> addLine(std::shared_ptr<Api> api, QString project, QJsonObject body)
{
    co_await api->post(QStringLiteral("/projects/") + request::segment(project) + QStringLiteral("/materials/"), body);
}

QCoro::Task<> changeLine(std::shared_ptr<Api> api, QString id, QJsonObject body)
{
    // A line is added under its project but changed by its own id alone.
    co_await api->patch(line(id), body);
}

QCoro::Task<> setInStock(std::shared_ptr<Api> api, QString id, bool inStock)
{
    QJsonObject body;
    // Sent for false as well, so the same call also clears the mark.
    body.insert(QStringLiteral("in_stock"), inStock);
    co_await api->patch(line(id), body);
}

QCoro::Task<> removeLine(std::shared_ptr<Api> api, QString id) { co_await api->delete_(line(id)); }

} // namespace data::writes::buying
