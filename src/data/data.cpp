#include "data/data.h"

#include "api/models/replies.h"
#include "core/api.h"
#include "core/format.h"
#include "core/realtime.h"
#include "core/session.h"
#include "core/sync.h"
#include "core/updates.h"
#include "data/chat.h"
#include "platform/time/timing.h"

#include <QDate>
#include <QDebug>
#include <QJsonValue>
#include <QUrl>

using namespace models;

QCoro::Task<QList<Membership>> loadMembers(const rx::ConsumerRef& ref)
{
    // `ref` is used only before the first suspension; the task starts at once.
    const QString org = ref.read(orgIdProvider);
    const std::shared_ptr<Api> api = Doing::api(ref);
    const QJsonValue reply = co_await api->get("/orgs/" + request::segment(org) + "/members/");
    co_return many<Membership>(reply);
}

QJsonObject periodQuery(const QString& period)
{
    const QDate today = timing::today();
    const QDate first(today.year(), today.month(), 1);
    QDate from = first;
    QDate to = today;
    if (period == QLatin1String("last_month")) {
        from = first.addMonths(-1);
        to = first.addDays(-1);
    } else if (period == QLatin1String("three_months")) {
        from = first.addMonths(-2);
    }
    return {{"from", format::isoDay(from)}, {"to", format::isoDay(to)}};
}

namespace request {

QString segment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString entry(const QString& key, const QString& value) { return segment(key) + u'=' + segment(value); }

QString record(const char* kind, const QString& id, const QString& rest)
{
    return u'/' + QLatin1String(kind) + u'/' + segment(id) + u'/' + rest;
}

} // namespace request

// ---- The body every fetching provider shares

namespace {

const QJsonObject pageOf100{{"page_size", 100}};
const QString pageSuffix = QStringLiteral("page_size=100");

// Steps before the request: the refresh topics (with "all"), the live topic, the Api. A
// provider without topics follows none, not even "all".
std::shared_ptr<Api> prepare(const rx::Ref& ref, const QStringList& topics, const QString& live = {})
{
    if (!topics.isEmpty())
        SyncRef::refreshOn(ref, topics);
    if (!live.isEmpty())
        ref.watch(liveTopicProvider(live));
    return ref.watch(apiProvider);
}

// "/orgs/<org>" for organisation-wide requests; watched, so another organisation fetches again.
// No organisation (signed out, or none chosen yet) sends nothing: the screens still on their
// way out after a sign-out ask for nothing more.
QString chosenOrg(const rx::Ref& ref)
{
    const QString org = ref.watch(orgIdProvider);
    if (org.isEmpty())
        throw ApiError(0, QStringLiteral("No company is chosen."));
    return org;
}

QString orgRoot(const rx::Ref& ref) { return "/orgs/" + request::segment(chosenOrg(ref)); }

QString under(const QString& root, const QString& id, const char* tail = "")
{
    return root + request::segment(id) + u'/' + QLatin1String(tail);
}

// The request and the reader. The Api is held by the frame for as long as the request runs.
template<class T>
QCoro::Task<T> getOne(std::shared_ptr<Api> api, QString path, QJsonObject query = {})
{
    const QJsonValue reply = co_await api->get(std::move(path), std::move(query));
    co_return one<T>(reply);
}

template<class T>
QCoro::Task<QList<T>> getMany(std::shared_ptr<Api> api, QString path, QJsonObject query = {})
{
    const QJsonValue reply = co_await api->get(std::move(path), std::move(query));
    co_return many<T>(reply);
}

template<class T>
QCoro::Task<QList<T>> getPaged(std::shared_ptr<Api> api, QString path, QJsonObject query = {})
{
    const QJsonValue reply = co_await api->get(std::move(path), std::move(query));
    co_return paged<T>(reply);
}

// The step's project is known only from its reply: its live topic and tick are taken then.
QCoro::Task<PlanStep> getStep(rx::Ref ref, std::shared_ptr<Api> api, QString id)
{
    const QJsonValue reply = co_await api->get(under("/steps/", id));
    PlanStep step = one<PlanStep>(reply);
    // A superseded or disposed run takes nothing (a watch of a stale run would only make an
    // instance nobody holds).
    if (ref.mounted() && !step.project.isEmpty()) {
        const QString topic = "project:" + step.project;
        ref.watch(liveTopicProvider(topic));
        ref.watch(tickProvider(topic));
    }
    co_return step;
}

QCoro::Task<Nothing> nothing() { co_return Nothing{}; }

} // namespace

// ---- Organisation-wide

const FetchedFamily<QList<Project>> projectsProvider =
    rx::asyncFamily<QList<Project>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& status) {
        auto api = prepare(ref, {"projects", "tasks"});
        return getPaged<Project>(api, orgRoot(ref) + "/projects/", {{"status", status}, {"page_size", 100}});
    });

const FetchedFamily<QList<PurchaseCard>> purchasesProvider =
    rx::asyncFamily<QList<PurchaseCard>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& query) {
        auto api = prepare(ref, {"purchases"});
        return getPaged<PurchaseCard>(api, orgRoot(ref) + "/purchases/?" + query + u'&' + pageSuffix);
    });

const FetchedFamily<QList<QuotationCard>> quotationsProvider =
    rx::asyncFamily<QList<QuotationCard>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& query) {
        auto api = prepare(ref, {"quotations", "projects"});
        return getPaged<QuotationCard>(api, orgRoot(ref) + "/quotations/?" + query + u'&' + pageSuffix);
    });

const FetchedFamily<QList<Expense>> expensesProvider =
    rx::asyncFamily<QList<Expense>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& query) {
        auto api = prepare(ref, {"expenses"});
        return getPaged<Expense>(api, orgRoot(ref) + "/expenses/?" + query + u'&' + pageSuffix);
    });

const Fetched<ExpenseSummary> expenseSummaryProvider =
    rx::asyncProvider<ExpenseSummary>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {"expenses"});
        return getOne<ExpenseSummary>(api, orgRoot(ref) + "/expenses/summary/");
    });

const Fetched<QList<FinanceRow>> financeListProvider =
    rx::asyncProvider<QList<FinanceRow>>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {"projects", "purchases", "expenses"});
        return getPaged<FinanceRow>(api, orgRoot(ref) + "/finance/", pageOf100);
    });

const Fetched<FinanceSummary> financeSummaryProvider =
    rx::asyncProvider<FinanceSummary>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {"projects", "purchases", "expenses"});
        return getOne<FinanceSummary>(api, orgRoot(ref) + "/finance/summary/");
    });

const Fetched<Project> generalProjectProvider = rx::asyncProvider<Project>(rx::autoDispose, [](rx::Ref& ref) {
    auto api = prepare(ref, {"tasks"});
    return getOne<Project>(api, orgRoot(ref) + "/general-project/");
});

const Fetched<QList<Membership>> membersProvider =
    rx::asyncProvider<QList<Membership>>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {"org"});
        return getMany<Membership>(api, orgRoot(ref) + "/members/");
    });

const Fetched<QList<StepTemplate>> stepTemplateProvider =
    rx::asyncProvider<QList<StepTemplate>>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {"org"});
        return getMany<StepTemplate>(api, orgRoot(ref) + "/step-template/");
    });

const Fetched<QList<JoinRequest>> joinRequestsProvider = rx::asyncProvider<
    QList<JoinRequest>>(rx::autoDispose, [](rx::Ref& ref) {
    auto api = prepare(ref, {"org", "inbox"});
    return getPaged<JoinRequest>(api, orgRoot(ref) + "/join-requests/", {{"status", "pending"}, {"page_size", 100}});
});

const Fetched<OrgOverview> overviewProvider = rx::asyncProvider<OrgOverview>(rx::autoDispose, [](rx::Ref& ref) {
    auto api = prepare(ref, {"tasks", "projects", "purchases", "quotations"});
    return getOne<OrgOverview>(api, orgRoot(ref) + "/overview/");
});

const FetchedFamily<SearchResults> searchProvider =
    rx::asyncFamily<SearchResults, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& text) {
        auto api = prepare(ref, {"tasks", "projects", "quotations"});
        return getOne<SearchResults>(api, orgRoot(ref) + "/search/", {{"q", text}});
    });

const FetchedFamily<PersonStats> myStatsProvider =
    rx::asyncFamily<PersonStats, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& period) {
        auto api = prepare(ref, {"tasks", "expenses"});
        return getOne<PersonStats>(api, orgRoot(ref) + "/stats/me/", periodQuery(period));
    });

const FetchedFamily<PersonStats, PersonPeriod> personStatsProvider =
    rx::asyncFamily<PersonStats, PersonPeriod>(rx::autoDispose, [](rx::Ref& ref, const PersonPeriod& arg) {
        auto api = prepare(ref, {"tasks", "expenses"});
        return getOne<PersonStats>(api, under(orgRoot(ref) + "/stats/people/", arg.first), periodQuery(arg.second));
    });

const FetchedFamily<PeopleStats> peopleStatsProvider =
    rx::asyncFamily<PeopleStats, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& period) {
        auto api = prepare(ref, {"tasks", "expenses", "org"});
        return getOne<PeopleStats>(api, orgRoot(ref) + "/stats/people/", periodQuery(period));
    });

// ---- One project

const FetchedFamily<Project> projectProvider =
    rx::asyncFamily<Project, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id});
        return getOne<Project>(api, under("/projects/", id));
    });

const FetchedFamily<ProjectOverview> projectOverviewProvider =
    rx::asyncFamily<ProjectOverview, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id, "tasks"}, "project:" + id);
        return getOne<ProjectOverview>(api, under("/projects/", id, "overview/"));
    });

const FetchedFamily<QList<PlanStep>> stepsProvider =
    rx::asyncFamily<QList<PlanStep>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id}, "project:" + id);
        return getMany<PlanStep>(api, under("/projects/", id, "steps/"));
    });

const FetchedFamily<QList<PlanEvent>> planEventsProvider =
    rx::asyncFamily<QList<PlanEvent>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id});
        return getPaged<PlanEvent>(api, under("/projects/", id, "plan-events/"), pageOf100);
    });

const FetchedFamily<QList<MaterialLine>> materialsProvider =
    rx::asyncFamily<QList<MaterialLine>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id}, "project:" + id);
        return getMany<MaterialLine>(api, under("/projects/", id, "materials/"));
    });

const FetchedFamily<FinanceDetail> financeProvider =
    rx::asyncFamily<FinanceDetail, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id, "expenses"}, "project:" + id);
        return getOne<FinanceDetail>(api, under("/projects/", id, "finance/"));
    });

const FetchedFamily<QList<Meeting>> meetingsProvider =
    rx::asyncFamily<QList<Meeting>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"project:" + id}, "project:" + id);
        return getPaged<Meeting>(api, under("/projects/", id, "meetings/"), pageOf100);
    });

// ---- One step, meeting, task, purchase or quotation

const FetchedFamily<PlanStep> stepProvider =
    rx::asyncFamily<PlanStep, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"projects", "tasks", "purchases"});
        return getStep(ref, api, id);
    });

const FetchedFamily<Meeting> meetingProvider =
    rx::asyncFamily<Meeting, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"meeting:" + id, "projects"});
        return getOne<Meeting>(api, under("/meetings/", id));
    });

const FetchedFamily<QList<MeetingComment>> meetingCommentsProvider =
    rx::asyncFamily<QList<MeetingComment>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"meeting:" + id, "projects"});
        return getMany<MeetingComment>(api, under("/meetings/", id, "comments/"));
    });

const FetchedFamily<TaskDetail> taskProvider =
    rx::asyncFamily<TaskDetail, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"task:" + id}, "task:" + id);
        return getOne<TaskDetail>(api, under("/tasks/", id));
    });

const FetchedFamily<QList<TaskEvent>> taskEventsProvider =
    rx::asyncFamily<QList<TaskEvent>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"task:" + id});
        return getMany<TaskEvent>(api, under("/tasks/", id, "events/"));
    });

const FetchedFamily<QList<Comment>> taskCommentsProvider =
    rx::asyncFamily<QList<Comment>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"task:" + id});
        return getPaged<Comment>(api, under("/tasks/", id, "comments/"), pageOf100);
    });

const FetchedFamily<QList<TaskReminder>> taskRemindersProvider =
    rx::asyncFamily<QList<TaskReminder>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"task:" + id});
        return getMany<TaskReminder>(api, under("/tasks/", id, "reminders/"));
    });

const FetchedFamily<PurchaseDetail> purchaseProvider =
    rx::asyncFamily<PurchaseDetail, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"purchase:" + id});
        return getOne<PurchaseDetail>(api, under("/purchases/", id));
    });

const FetchedFamily<QList<PurchaseEvent>> purchaseEventsProvider =
    rx::asyncFamily<QList<PurchaseEvent>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"purchase:" + id});
        return getMany<PurchaseEvent>(api, under("/purchases/", id, "events/"));
    });

const FetchedFamily<QuotationDetail> quotationProvider =
    rx::asyncFamily<QuotationDetail, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"quotation:" + id, "projects"});
        return getOne<QuotationDetail>(api, under("/quotations/", id));
    });

// The path already names everything, the organisation included: it does not watch it.
const FetchedFamily<QList<TaskCard>> taskListProvider =
    rx::asyncFamily<QList<TaskCard>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& path) {
        auto api = prepare(ref, {"tasks"});
        const QChar joint = path.contains(u'?') ? u'&' : u'?';
        return getPaged<TaskCard>(api, path + joint + pageSuffix);
    });

// ---- The signed-in user's

const Fetched<MyWork> myWorkProvider = rx::asyncProvider<MyWork>(rx::autoDispose, [](rx::Ref& ref) {
    auto api = prepare(ref, {"tasks"});
    return getOne<MyWork>(api, "/me/work/", {{"org", chosenOrg(ref)}});
});

const Fetched<Badges> badgesProvider = rx::asyncProvider<Badges>(rx::autoDispose, [](rx::Ref& ref) {
    auto api = prepare(ref, {"tasks", "projects", "purchases", "expenses", "inbox", "chat", "org"});
    ref.read(chatFollowerProvider); // live messages count in without a fetch
    return getOne<Badges>(api, "/me/badges/", {{"org", chosenOrg(ref)}});
});

const Fetched<PagedNotice> inboxProvider = rx::asyncProvider<PagedNotice>(rx::autoDispose, [](rx::Ref& ref) {
    auto api = prepare(ref, {"inbox"});
    return getOne<PagedNotice>(api, "/me/notifications/", pageOf100);
});

const Fetched<NotificationSettings> notificationSettingsProvider =
    rx::asyncProvider<NotificationSettings>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {});
        return getOne<NotificationSettings>(api, "/me/notification-settings/");
    });

const Fetched<QList<ChatRoom>> chatRoomsProvider =
    rx::asyncProvider<QList<ChatRoom>>(rx::autoDispose, [](rx::Ref& ref) {
        auto api = prepare(ref, {"chat", "projects"});
        ref.read(chatFollowerProvider); // live messages update the rooms without a fetch
        return getMany<ChatRoom>(api, "/me/chat/rooms/", {{"org", chosenOrg(ref)}});
    });

// ---- Derived

const rx::Provider<QString> ceoNameProvider = rx::provider<QString>(rx::autoDispose, [](rx::Ref& ref) {
    // An earlier list is kept while the members are fetched again, and beside a failure.
    const rx::Async<QList<Membership>> members = ref.watch(membersProvider);
    if (members.hasValue()) {
        for (const Membership& m : members.value()) {
            if (m.role == QLatin1String("owner"))
                return format::firstName(m.user.fullName);
        }
    }
    return QStringLiteral("the CEO");
});

const Fetched<Nothing> alarmSyncProvider = rx::asyncProvider<Nothing>(rx::autoDispose, [](rx::Ref& ref) {
    SyncRef::refreshOn(ref, {"tasks"});
    return nothing();
});

const Fetched<QString> appVersionProvider =
    rx::asyncProvider<QString>(rx::autoDispose, [](rx::Ref&) { return updates::currentVersion(); });
