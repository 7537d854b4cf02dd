#pragma once
// The changes to meeting notes and their comments. Each sends one request and reads nothing of
// the reply; an ApiError passes to the caller, and announcing the change is the caller's.
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace core {
class Api;
}

namespace data::writes::meetings {

// POST /projects/<id>/meetings/
QCoro::Task<> add(std::shared_ptr<core::Api> api, QString project, QJsonObject answers);
// PATCH /meetings/<id>/
QCoro::Task<> change(std::shared_ptr<core::Api> api, QString meeting, QJsonObject answers);
// DELETE /meetings/<id>/
QCoro::Task<> remove(std::shared_ptr<core::Api> api, QString meeting);
// POST /meetings/<id>/comments/
QCoro::Task<> addComment(std::shared_ptr<core::Api> api, QString meeting, QString text);
// DELETE /meetings/<id>/comments/<comment>/
QCoro::Task<> removeComment(std::shared_ptr<core::Api> api, QString meeting, QString comment);

} // namespace data::writes::meetings
