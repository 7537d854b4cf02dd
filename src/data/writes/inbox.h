#pragma once
// What the inbox sends.
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

class Api;

namespace data::writes::inbox {

// POST /me/notifications/read/ — {"ids": [id]}
QCoro::Task<> markRead(std::shared_ptr<Api> api, QString noticeId);
// POST /me/notifications/read/ — {"all": true}
QCoro::Task<> markAllRead(std::shared_ptr<Api> api);

} // namespace data::writes::inbox
