/*
 * Sends the changes to a project's finance record, its payments and its PO file, one request per
 * call. All the paths start from finance, so the project id is encoded in one place.
 */
#include "data/writes/money.h"

#include "data/request.h"

namespace data::writes::money {

using namespace core;

namespace {
// Without rest this is the finance record itself. rest is appended as it is and brings its own
// closing slash.
QString finance(const QString& project, const QString& rest = {})
{
    return QStringLiteral("/projects/") + request::segment(project) + QStringLiteral("/finance/") + rest;
}
} // namespace

QCoro::Task<> changePo(std::shared_ptr<Api> api, QString project, QJsonObject body)
{
    co_await api->patch(finance(project), body);
}

QCoro::Task<> addPayment(std::shared_ptr<Api> api, QString project, QJsonObject answers)
{
    co_await api->post(finance(project, QStringLiteral("payments/")), answers);
}

QCoro::Task<> changePayment(std::shared_ptr<Api> api, QString project, QString payment, QJsonObject answers)
{
    // The payment id is encoded here because finance leaves rest alone.
    co_await api->patch(finance(project, QStringLiteral("payments/") + request::segment(payment) + u'/'), answers);
}

QCoro::Task<> addPoFile(std::shared_ptr<Api> api, QString project, UploadFile file)
{
    co_await api->upload(finance(project, QStringLiteral("po-file/")), file, QStringLiteral("file"));
}

QCoro::Task<> movePoFileToQuotation(std::shared_ptr<Api> api, QString project)
{
    // Posted without a body: the path alone says what is to be done.
    co_await api->post(finance(project, QStringLiteral("po-file/to-quotation/")));
}

} // namespace data::writes::money
