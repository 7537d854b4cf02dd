#pragma once
// The data providers: one fetching provider per list or record that the screens show, the two
// providers derived from them, and the few helpers screens use around them (Doing,
// loadMembers, periodQuery). The providers are built in data/reads/, one file per area.
//
// Every fetching provider is an auto-disposed asynchronous value: it sends one GET when it is
// first watched, again whenever one of its topics is bumped through the sync hub (and on "all",
// except notificationSettingsProvider), when the organisation or the Api changes, or when it is
// invalidated; it is dropped when nothing watches it any more. Nothing here catches: a failed
// request or an unreadable reply is the value's error, beside the value an earlier run gave.
//
//   auto task = _ref.watch(taskProvider(id));       // rx::Async<models::TaskDetail>
//   auto stats = _ref.watch(personStatsProvider({userId, "last_month"}));
#include "api/models/buying.h"
#include "api/models/conversation.h"
#include "api/models/money.h"
#include "api/models/people.h"
#include "api/models/projects.h"
#include "api/models/search.h"
#include "api/models/tasks.h"
#include "data/doing.h"
#include "platform/state/state.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class Api;

// The members of the chosen organisation, asked anew on every call; an ApiError passes to the
// caller.
QCoro::Task<QList<models::Membership>> loadMembers(const rx::ConsumerRef& ref);

// A statistics period ("this_month", "last_month", "three_months"; anything else counts as
// "this_month") as the query {"from", "to"} with days written "YYYY-MM-DD", by today's date.
QJsonObject periodQuery(const QString& period);

// Texts made safe to join into a request: percent-encoded, so that an identifier can add no
// path segment, query entry or fragment of its own. Screens build their query-text and path
// arguments with these ("project=" + id becomes request::entry("project", id)).
namespace request {
QString segment(const QString& text);
QString entry(const QString& key, const QString& value);
// "/<kind>/<id>/<rest>", the id made safe: one record, and what lies under it.
QString record(const char* kind, const QString& id, const QString& rest = {});
} // namespace request

// The value of a provider that has nothing to give (QCoro's Task can't carry std::monostate).
struct Nothing {
    bool operator==(const Nothing&) const = default;
};

// personStatsProvider's argument: (person's user id, period word).
using PersonPeriod = std::pair<QString, QString>;

template<class T>
using Fetched = rx::AsyncProvider<T>;
template<class T, class Arg = QString>
using FetchedFamily = rx::AsyncFamily<T, Arg>;

// ---- Organisation-wide

// By project status word ("active", "on_hold", "closed").
extern const FetchedFamily<QList<models::Project>> projectsProvider;
// By a query text without the leading "?" that may be empty ("mine=true", "state=open", ...).
extern const FetchedFamily<QList<models::PurchaseCard>> purchasesProvider;
extern const FetchedFamily<QList<models::QuotationCard>> quotationsProvider;
extern const FetchedFamily<QList<models::Expense>> expensesProvider;
extern const Fetched<models::ExpenseSummary> expenseSummaryProvider;
extern const Fetched<QList<models::FinanceRow>> financeListProvider;
extern const Fetched<models::FinanceSummary> financeSummaryProvider;
extern const Fetched<models::Project> generalProjectProvider;
extern const Fetched<QList<models::Membership>> membersProvider;
extern const Fetched<QList<models::StepTemplate>> stepTemplateProvider;
extern const Fetched<QList<models::JoinRequest>> joinRequestsProvider;
extern const Fetched<models::OrgOverview> overviewProvider;
// By the search text.
extern const FetchedFamily<models::SearchResults> searchProvider;
// By period word.
extern const FetchedFamily<models::PersonStats> myStatsProvider;
extern const FetchedFamily<models::PersonStats, PersonPeriod> personStatsProvider;
extern const FetchedFamily<models::PeopleStats> peopleStatsProvider;

// ---- One project, by its identifier

extern const FetchedFamily<models::Project> projectProvider;
extern const FetchedFamily<models::ProjectOverview> projectOverviewProvider;
extern const FetchedFamily<QList<models::PlanStep>> stepsProvider;
extern const FetchedFamily<QList<models::PlanEvent>> planEventsProvider;
extern const FetchedFamily<QList<models::MaterialLine>> materialsProvider;
extern const FetchedFamily<models::FinanceDetail> financeProvider;
extern const FetchedFamily<QList<models::Meeting>> meetingsProvider;

// ---- One step, meeting, task, purchase or quotation, by its identifier

// Follows its project's topic, and holds it on the WebSocket, from its first reply on.
extern const FetchedFamily<models::PlanStep> stepProvider;
extern const FetchedFamily<models::Meeting> meetingProvider;
extern const FetchedFamily<QList<models::MeetingComment>> meetingCommentsProvider;
extern const FetchedFamily<models::TaskDetail> taskProvider;
extern const FetchedFamily<QList<models::TaskEvent>> taskEventsProvider;
extern const FetchedFamily<QList<models::Comment>> taskCommentsProvider;
extern const FetchedFamily<QList<models::TaskReminder>> taskRemindersProvider;
extern const FetchedFamily<models::PurchaseDetail> purchaseProvider;
extern const FetchedFamily<QList<models::PurchaseEvent>> purchaseEventsProvider;
extern const FetchedFamily<models::QuotationDetail> quotationProvider;
// By a server path that begins with "/" and may carry a query ("/projects/<id>/tasks/?state=open").
extern const FetchedFamily<QList<models::TaskCard>> taskListProvider;

// ---- The signed-in user's

extern const Fetched<models::MyWork> myWorkProvider;
extern const Fetched<models::Badges> badgesProvider;
extern const Fetched<models::PagedNotice> inboxProvider;
// Follows no topic, not even "all": only invalidation or a new instance fetches it again.
extern const Fetched<models::NotificationSettings> notificationSettingsProvider;
extern const Fetched<QList<models::ChatRoom>> chatRoomsProvider;

// ---- Derived

// The first name of the organisation's first owner in the members list's order, for texts
// such as "Sent to " + name; "the CEO" while the list has no value or names no owner.
extern const rx::Provider<QString> ceoNameProvider;
// Completes at once and sends nothing; whoever watches it is told of every bump of "tasks"
// (and "all").
extern const Fetched<Nothing> alarmSyncProvider;

// The application's own version as updates::currentVersion gives it, read once and kept while
// watched.
extern const Fetched<QString> appVersionProvider;
