#pragma once
// What the providers of data/reads/ share: the kinds of a provider, the value of one with
// nothing to give, and the few helpers screens use around them (loadMembers, periodQuery).
// Each area's providers are declared in its own header beside this one.
//
// Every fetching provider is an auto-disposed asynchronous value: it sends one GET when it is
// first watched, again whenever one of its topics is bumped through the sync hub (and on "all",
// except notificationSettingsProvider), when the organisation or the Api changes, or when it is
// invalidated; it is dropped when nothing watches it any more. Nothing here catches: a failed
// request or an unreadable reply is the value's error, beside the value an earlier run gave.
//
//   auto task = _ref.watch(data::reads::taskProvider(id));       // platform::state::Async<api::models::TaskDetail>
//   auto stats = _ref.watch(data::reads::personStatsProvider({userId, "last_month"}));
#include "api/models/people.h"
#include "platform/state/state.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <utility>

namespace data::reads {

template<class T>
using Fetched = platform::state::AsyncProvider<T>;
template<class T, class Arg = QString>
using FetchedFamily = platform::state::AsyncFamily<T, Arg>;

// The value of a provider that has nothing to give (QCoro's Task can't carry std::monostate).
struct Nothing {
    bool operator==(const Nothing&) const = default;
};

// personStatsProvider's argument: (person's user id, period word).
using PersonPeriod = std::pair<QString, QString>;

// The members of the chosen organisation, asked anew on every call; an ApiError passes to the
// caller.
QCoro::Task<QList<api::models::Membership>> loadMembers(const platform::state::ConsumerRef& ref);

// A statistics period ("this_month", "last_month", "three_months"; anything else counts as
// "this_month") as the query {"from", "to"} with days written "YYYY-MM-DD", by today's date.
QJsonObject periodQuery(const QString& period);

} // namespace data::reads
