/*
 * Loads the members of the chosen organisation and builds the texts that requests are made of. The
 * period helper turns a period word into two ISO days, and the request helpers percent-encode
 * every variable part before joining it with fixed separators.
 */
#include "data/data.h"

#include "api/models/replies.h"
#include "core/api.h"
#include "core/format.h"
#include "core/session.h"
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
        // The day before the first of this month, so month lengths and leap years need no table:
        // on 2024-03-15 this gives 2024-02-01 to 2024-02-29.
        to = first.addDays(-1);
    } else if (period == QLatin1String("three_months")) {
        // The current month counts as one of the three: on 2024-03-15 the range starts at
        // 2024-01-01 and still ends today.
        from = first.addMonths(-2);
    }
    return {{"from", format::isoDay(from)}, {"to", format::isoDay(to)}};
}

namespace request {

// A slash inside the text is encoded too, so "a/b" becomes "a%2Fb" and stays one segment.
QString segment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString entry(const QString& key, const QString& value) { return segment(key) + u'=' + segment(value); }

QString record(const char* kind, const QString& id, const QString& rest)
{
    return u'/' + QLatin1String(kind) + u'/' + segment(id) + u'/' + rest;
}

} // namespace request
