/*
 * Turns the server's statistics into the numbers, order, labels and paths the screens show, and
 * holds the chosen period. Apart from the fixed list of periods and the period notifier, the
 * functions work from their arguments alone. The on-time share is worked out in one place, and its
 * text forms go through it.
 */
#include "screens/stats/rules.h"

#include "core/format.h"

#include <QUrl>

#include <algorithm>

namespace screens::stats {

using namespace core;

const QList<Period>& periods()
{
    static const QList<Period> list = {
        {QStringLiteral("this_month"), QStringLiteral("This month")},
        {QStringLiteral("last_month"), QStringLiteral("Last month")},
        {QStringLiteral("three_months"), QStringLiteral("3 months")},
    };
    return list;
}

const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> _period =
    platform::state::notifierProvider<platform::state::StateNotifier<QString>>(
        platform::state::autoDispose, [](platform::state::Ref&) {
            return std::make_shared<platform::state::StateNotifier<QString>>(QStringLiteral("this_month"));
        });

std::optional<qint64> onTimeShare(qint64 onTime, qint64 late)
{
    const qint64 n = onTime + late;
    if (n == 0)
        return std::nullopt;
    // In integers: a double's 66.5 or 12.5 may not be exactly half.
    const qint64 num = onTime * 100;
    // Integer division cuts toward zero, so the rounding works on magnitudes and the sign is put
    // back at the end.
    const qint64 a = num < 0 ? -num : num;
    const qint64 b = n < 0 ? -n : n;
    // Adding b before dividing by 2b rounds to the nearest whole: 1 on time and 7 late give a =
    // 100 and b = 8, so 208 / 16 = 13 for 12.5.
    const qint64 q = (2 * a + b) / (2 * b);
    return (num < 0) != (n < 0) ? -q : q;
}

QString shareText(qint64 onTime, qint64 late)
{
    const auto s = onTimeShare(onTime, late);
    // Tests whether there is a share, not its number: 0 on time and 4 late still reads "0%".
    return s ? QString::number(*s) + u'%' : QStringLiteral("\u2014");
}

QString share(const api::models::StatsRow& row) { return shareText(row.onTime, row.late); }

QList<api::models::StatsRow> sorted(const api::models::PeopleStats& stats, const QString& myId)
{
    QList<api::models::StatsRow> out;
    for (const api::models::StatsRow& r : stats.people)
        if (r.user.id != myId)
            out.append(r);
    std::stable_sort(out.begin(), out.end(), [](const api::models::StatsRow& a, const api::models::StatsRow& b) {
        return a.tasksFinished > b.tasksFinished;
    });
    return out;
}

QString _jobs(const QList<api::models::StatsProject>& projects)
{
    qint64 managing = 0;
    qint64 helping = 0;
    for (const api::models::StatsProject& p : projects) {
        if (p.job == QLatin1String("manager"))
            ++managing;
        else if (p.job == QLatin1String("helper"))
            ++helping;
    }
    QStringList parts;
    if (managing > 0)
        parts << QStringLiteral("Manager of ") + format::count(managing, QStringLiteral("project"));
    if (helping > 0)
        parts << QStringLiteral("Helper on ") + format::count(helping, QStringLiteral("project"));
    // Someone with checker jobs alone gets the same words as someone without projects; the dot
    // appears when both parts are there.
    return parts.isEmpty() ? QStringLiteral("No job on a project") : parts.join(QStringLiteral(" \u00B7 "));
}

QString jobLabel(const QString& job)
{
    if (job == QLatin1String("manager"))
        return QStringLiteral("Manager");
    if (job == QLatin1String("helper"))
        return QStringLiteral("Helper");
    if (job == QLatin1String("checker"))
        return QStringLiteral("Checker");
    return QStringLiteral("Has tasks here");
}

QString sentBackLine(qint64 sentBack)
{
    if (sentBack == 0)
        return QStringLiteral("Nothing was sent back.");
    return format::count(sentBack, QStringLiteral("task"))
        + (sentBack == 1 ? QStringLiteral(" was") : QStringLiteral(" were"))
        + QStringLiteral(" sent back and done again.");
}

QString periodLabel(const QDate& from, const QDate& to)
{
    return format::day(from) + QStringLiteral(" to ") + format::day(to);
}

QString personPath(const QString& userId)
{
    // Encoding also covers "/", so an id such as "a/b" stays one path segment, "a%2Fb".
    return QStringLiteral("/stats/person/") + QString::fromLatin1(QUrl::toPercentEncoding(userId));
}

} // namespace screens::stats
