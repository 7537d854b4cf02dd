/*
 * Picks one short line from a quotation's status and its optional dates, testing the status words
 * in turn. A missing date leads to a wording without one, so neither optional is read while empty.
 */
#include "screens/quotations/status_line.h"

#include "core/format.h"

namespace screens::quotations {

using namespace core;

QString quotationLine(const api::models::QuotationCard& q, const std::optional<QDateTime>& now)
{
    const QString& status = q.status;
    if (status == QLatin1String("preparing"))
        return q.prepareBy ? QStringLiteral("prepare by ") + format::day(*q.prepareBy, now)
                           : QStringLiteral("preparing");
    if (status == QLatin1String("rework"))
        return q.prepareBy ? QStringLiteral("changes due ") + format::day(*q.prepareBy, now)
                           : QStringLiteral("client wants changes");
    if (status == QLatin1String("sent")) {
        // Returns before isLate is looked at, so without a sending time the line is just "sent",
        // even when late.
        if (!q.sentAt)
            return QStringLiteral("sent");
        QString line = QStringLiteral("sent ") + format::nearDay(*q.sentAt, now);
        if (q.isLate)
            line += QStringLiteral(", follow up today");
        return line;
    }
    if (status == QLatin1String("approved"))
        return QStringLiteral("approved");
    return QStringLiteral("rejected");
}

} // namespace screens::quotations
