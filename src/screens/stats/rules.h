#pragma once
// The statistics' own rules: the three periods and the one period both statistics screens
// share, the on-time share, the order of everyone's rows, the jobs line and the wording.
#include "api/models/search.h"
#include "platform/state/state.h"

#include <QList>
#include <QString>

#include <optional>

namespace screens::stats {

struct Period {
    QString value;
    QString label;
};
// "this_month" "This month", "last_month" "Last month", "three_months" "3 months".
const QList<Period>& periods();

// The chosen period, shared by my numbers, a person's numbers and everyone's numbers; it starts
// at "this_month" each time it is made and goes when no statistics screen watches it.
extern const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> _period;

// on_time x 100 / (on_time + late) in whole numbers, halves away from zero; none without any
// finished task.
std::optional<qint64> onTimeShare(qint64 onTime, qint64 late);
// The share followed by "%", or "—".
QString shareText(qint64 onTime, qint64 late);
QString share(const api::models::StatsRow& row);

// Everybody but the signed-in user, most tasks finished first (equal counts keep the
// server's order).
QList<api::models::StatsRow> sorted(const api::models::PeopleStats& stats, const QString& myId);

// "Manager of 1 project · Helper on 3 projects", or "No job on a project"; checker jobs are
// not counted.
QString _jobs(const QList<api::models::StatsProject>& projects);

// "Manager", "Helper", "Checker", any other word "Has tasks here".
QString jobLabel(const QString& job);

// "Nothing was sent back.", "1 task was sent back and done again.", "3 tasks were ...".
QString sentBackLine(qint64 sentBack);

// "/stats/person/<id>", the id percent-encoded.
QString personPath(const QString& userId);

// "<first day> to <last day>" of the period the server used.
QString periodLabel(const QDate& from, const QDate& to);

} // namespace screens::stats
