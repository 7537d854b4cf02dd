#pragma once
// What the inbox sends.
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace core {
class Api;
}

namespace data::writes::inbox {

// POST /me/notifications/read/ — {"ids": [id]}
QCoro::Task<> markRead(std::shared_ptr<core::Api> api, QString noticeId);
// POST /me/notifications/read/ — {"all": true}
QCoro::Task<> markAllRead(std::shared_ptr<core::Api> api);

} // namespace data::writes::inbox
