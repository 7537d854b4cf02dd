// What the reads share: the steps before a request, and the helpers of data/reads/common.h.
#include "data/reads/fetch.h"

#include "core/format.h"
#include "core/realtime.h"
#include "core/session.h"
#include "core/sync.h"
#include "data/doing.h"
#include "platform/time/timing.h"

#include <QDate>
#include <QLatin1String>

namespace data::reads {

using namespace core;

// Prepares the providers' GETs: prepare subscribes the running provider to its topics and hands
// over the Api, orgRoot and under build the path, and periodQuery the dates. These steps watch
// what they use, so a bumped topic, another organisation or a new Api runs the provider again.
// loadMembers stands apart: it reads instead of watching, so it serves one call and follows
// nothing.
const QJsonObject pageOf100{{"page_size", 100}};
const QString pageSuffix = QStringLiteral("page_size=100");

std::shared_ptr<Api> prepare(const platform::state::Ref& ref, const QStringList& topics, const QString& live)
{
    if (!topics.isEmpty())
        SyncRef::refreshOn(ref, topics);
    if (!live.isEmpty())
        ref.watch(liveTopicProvider(live));
    return ref.watch(apiProvider);
}

QString chosenOrg(const platform::state::Ref& ref)
{
    const QString org = ref.watch(orgIdProvider);
    // Thrown before a request is built, so it becomes the provider's error; the watch above is
    // already made, so choosing an organisation runs the provider again.
    if (org.isEmpty())
        throw ApiError(0, QStringLiteral("No company is chosen."));
    return org;
}

QString orgRoot(const platform::state::Ref& ref) { return "/orgs/" + request::segment(chosenOrg(ref)); }

QString under(const QString& root, const QString& id, const char* tail)
{
    // An empty tail still leaves the closing slash: under("/meetings/", "7") gives "/meetings/7/".
    return root + request::segment(id) + u'/' + QLatin1String(tail);
}

QCoro::Task<QList<api::models::Membership>> loadMembers(const platform::state::ConsumerRef& ref)
{
    // `ref` is used only before the first suspension; the task starts at once.
    const QString org = ref.read(orgIdProvider);
    const std::shared_ptr<Api> api = Doing::api(ref);
    const QJsonValue reply = co_await api->get("/orgs/" + request::segment(org) + "/members/");
    co_return api::models::many<api::models::Membership>(reply);
}

QJsonObject periodQuery(const QString& period)
{
    const QDate today = platform::time::today();
    const QDate first(today.year(), today.month(), 1);
    QDate from = first;
    QDate to = today;
    if (period == QLatin1String("last_month")) {
        // Counted from the first of the month, so month lengths and year ends need no care: on 15
        // March this gives 1 February to the last of February, and "three_months" gives 1 January
        // to 15 March.
        from = first.addMonths(-1);
        to = first.addDays(-1);
    } else if (period == QLatin1String("three_months")) {
        from = first.addMonths(-2);
    }
    return {{"from", format::isoDay(from)}, {"to", format::isoDay(to)}};
}

} // namespace data::reads
