/*
 * Maps the PO states, amounts and dates of a project's finances to the chips, texts, request body
 * and path used by the money screens. The functions keep no state between calls. Amounts arrive as
 * text and go through core::money::Amount for zero tests and sums, so no rounding happens here.
 */
#include "screens/money/rules.h"

#include "core/format.h"
#include "core/money.h"
#include "data/request.h"

namespace screens::money {

namespace format = core::format;
namespace request = data::request;

using namespace kit;
using namespace kit::foundation;

PoChip poCardChip(const QString& poState)
{
    if (poState == QLatin1String("received"))
        return {QStringLiteral("Received"), QStringLiteral("green"), Icon::check};
    if (poState == QLatin1String("not_needed"))
        return {QStringLiteral("Not needed"), QStringLiteral("grey"), Icon::remove};
    // The fallback: "waiting", an empty state and an unknown one all end up as the red chip.
    return {QStringLiteral("Not received"), QStringLiteral("red"), Icon::warning};
}

PoChip overviewTableChip(const QString& poState)
{
    if (poState == QLatin1String("received"))
        return {QStringLiteral("Received"), QStringLiteral("green"), Icon::check};
    if (poState == QLatin1String("not_needed"))
        return {QStringLiteral("Not needed"), QStringLiteral("grey")};
    return {QStringLiteral("PO not received"), QStringLiteral("red"), Icon::warning};
}

std::optional<PoChip> overviewCardChip(const QString& poState)
{
    if (poState == QLatin1String("waiting"))
        return PoChip{QStringLiteral("PO not received"), QStringLiteral("red"), Icon::warning};
    // The default is the reverse of the table's: an unknown state shows no chip here but a red one
    // there.
    return std::nullopt;
}

bool readsAsZero(const QString& amount) { return core::money::Amount::of(amount).isZero(); }

QString poValueText(const QString& poState, const QString& poValue)
{
    if (poState == QLatin1String("not_needed"))
        return QStringLiteral("No PO needed");
    // A value of zero gives "No PO yet" even when the state is "received", as the state is not
    // looked at again.
    if (!readsAsZero(poValue))
        return format::money(poValue);
    return QStringLiteral("No PO yet");
}

QString spentText(const QString& spent, const QString& expenses)
{
    return format::money((core::money::Amount::of(spent) + core::money::Amount::of(expenses)).text());
}

QString paymentWhen(const api::models::Payment& p, const std::optional<QDateTime>& now)
{
    if (p.isReceived)
        return p.receivedOn ? QStringLiteral("Received ") + format::day(*p.receivedOn, now)
                            : QStringLiteral("Received");
    return p.dueDate ? QStringLiteral("Expected by ") + format::day(*p.dueDate, now)
                     : QStringLiteral("Not received yet");
}

bool marginIsLoss(const QString& margin) { return margin.startsWith(u'-'); }

QString quotationRowTitle(const std::optional<qint64>& number)
{
    return QStringLiteral("Quotation Q-") + (number ? QString::number(*number) : QString()) + QStringLiteral(" · PDF");
}

// 860 gives two columns and 859 gives one; a missing width counts as wide enough.
bool twoColumns(std::optional<int> width) { return !width || *width >= kTwoColumnsFrom; }

QJsonObject poBody(QJsonObject answers)
{
    // take() removes "po_needed", so the request carries just the inverse. A missing or
    // non-boolean answer reads as false and sends "po_not_needed" as true.
    const bool needed = answers.take(QStringLiteral("po_needed")).toBool(false);
    answers.insert(QStringLiteral("po_not_needed"), !needed);
    return answers;
}

QString projectMoneyPath(const QString& projectId)
{
    return QStringLiteral("/project/") + request::segment(projectId) + QStringLiteral("?tab=money");
}

} // namespace screens::money
