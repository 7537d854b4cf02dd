#pragma once
// What the providers of data/reads/ share in their definitions: the steps before a request, the paths under the chosen
// organisation, and the request with its reader.
#include "api/models/replies.h"
#include "core/api.h"
#include "data/reads/common.h"
#include "data/request.h"
#include "platform/state/state.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace data::reads {

extern const QJsonObject pageOf100;
extern const QString pageSuffix;

// Steps before the request: the refresh topics (with "all"), the live topic, the Api. A
// provider without topics follows none, not even "all".
std::shared_ptr<core::Api> prepare(const platform::state::Ref& ref, const QStringList& topics,
                                   const QString& live = {});

// "/orgs/<org>" for organisation-wide requests; watched, so another organisation fetches again.
// No organisation (signed out, or none chosen yet) sends nothing: the screens still on their
// way out after a sign-out ask for nothing more.
QString chosenOrg(const platform::state::Ref& ref);
QString orgRoot(const platform::state::Ref& ref);

QString under(const QString& root, const QString& id, const char* tail = "");

// The request and the reader. The Api is held by the frame for as long as the request runs.
template<class T>
QCoro::Task<T> getOne(std::shared_ptr<core::Api> api, QString path, QJsonObject query = {})
{
    const QJsonValue reply = co_await api->get(std::move(path), std::move(query));
    co_return api::models::one<T>(reply);
}

template<class T>
QCoro::Task<QList<T>> getMany(std::shared_ptr<core::Api> api, QString path, QJsonObject query = {})
{
    const QJsonValue reply = co_await api->get(std::move(path), std::move(query));
    co_return api::models::many<T>(reply);
}

template<class T>
QCoro::Task<QList<T>> getPaged(std::shared_ptr<core::Api> api, QString path, QJsonObject query = {})
{
    const QJsonValue reply = co_await api->get(std::move(path), std::move(query));
    co_return api::models::paged<T>(reply);
}

} // namespace data::reads
