/*
 * Sends the changes to expenses, one request per call. Adding and paying go to the organisation's
 * path, while a receipt, a correction, a rejection and a removal go to the single expense through
 * one. The coroutines own their arguments, which therefore last until the request is done.
 */
#include "data/writes/expenses.h"

#include "data/request.h"

#include <QJsonArray>

namespace data::writes::expenses {

using namespace core;

namespace {
// Ends with a slash, so callers append "receipts/" or "reject/" directly: expense 8 gives
// "/expenses/8/".
QString one(const QString& expense) { return request::record("expenses", expense); }
} // namespace

QCoro::Task<> add(std::shared_ptr<Api> api, QString org, QJsonObject body, std::optional<UploadFile> receipt)
{
    const QString path = QStringLiteral("/orgs/") + request::segment(org) + QStringLiteral("/expenses/");
    // Both branches use the same path and the same fields; with a receipt, body becomes the form's
    // fields beside the picture.
    if (receipt)
        co_await api->upload(path, *receipt, QStringLiteral("receipt"), body);
    else
        co_await api->post(path, body);
}

QCoro::Task<> markPaid(std::shared_ptr<Api> api, QString org, QStringList ids, QString paidHow)
{
    const QString path = QStringLiteral("/orgs/") + request::segment(org) + QStringLiteral("/expenses/pay/");
    // One request covers all the ids: 3 and 4 are sent as "ids": ["3", "4"], as texts.
    const QJsonObject body{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)},
                           {QStringLiteral("paid_how"), paidHow}};
    co_await api->post(path, body);
}

QCoro::Task<> addReceipt(std::shared_ptr<Api> api, QString expense, UploadFile file)
{
    // The form field is "file" here, but "receipt" when the picture comes with a new expense.
    co_await api->upload(one(expense) + QStringLiteral("receipts/"), file, QStringLiteral("file"));
}

QCoro::Task<> correct(std::shared_ptr<Api> api, QString expense, QJsonObject answers)
{
    co_await api->patch(one(expense), answers);
}

QCoro::Task<> reject(std::shared_ptr<Api> api, QString expense, QString reason)
{
    const QJsonObject body{{QStringLiteral("reason"), reason}};
    co_await api->post(one(expense) + QStringLiteral("reject/"), body);
}

QCoro::Task<> remove(std::shared_ptr<Api> api, QString expense) { co_await api->delete_(one(expense)); }

} // namespace data::writes::expenses
