/*
 * Marks notices as read through a single endpoint, where the body decides between one notice and
 * all of them.
 */
#include "data/writes/inbox.h"

#include "core/api.h"

#include <QJsonArray>
#include <QJsonObject>

namespace data::writes::inbox {

using namespace core;

QCoro::Task<> markRead(std::shared_ptr<Api> api, QString noticeId)
{
    // The endpoint takes a list, so the single id is wrapped in an array.
    const QJsonObject body{{QStringLiteral("ids"), QJsonArray{noticeId}}};
    co_await api->post(QStringLiteral("/me/notifications/read/"), body);
}

QCoro::Task<> markAllRead(std::shared_ptr<Api> api)
{
    const QJsonObject body{{QStringLiteral("all"), true}};
    co_await api->post(QStringLiteral("/me/notifications/read/"), body);
}

} // namespace data::writes::inbox
