#pragma once
// The rule tables of the money screens as plain functions: the PO chips, the PO value and
// spending texts, a payment's date line, the margin's colour, the forms' bodies and when a
// project's money sheet stands in two columns. The screens and the tests share them.
#include <QJsonObject>
#include <QString>

#include <optional>

#include "api/models/money.h"
#include "kit/foundation/icons.h"

namespace screens::money {

struct PoChip {
    QString label;
    QString tone;
    kit::foundation::Icon icon = kit::foundation::Icon::none;
    bool operator==(const PoChip&) const = default;
};

// The chip of a project's PO card, by po_state.
PoChip poCardChip(const QString& poState);
// The money overview's chip in the wide table and on the narrow card (none there for most).
PoChip overviewTableChip(const QString& poState);
std::optional<PoChip> overviewCardChip(const QString& poState);

// "No PO needed", the PO's value, or "No PO yet" (also when it is empty or not a number).
QString poValueText(const QString& poState, const QString& poValue);
// The value reads as 0: empty and unreadable ones too.
bool readsAsZero(const QString& amount);
// Spent plus expenses, exactly, shown as money; unreadable ones count 0.
QString spentText(const QString& spent, const QString& expenses);

// "Received <day>", "Received", "Expected by <day>" or "Not received yet".
QString paymentWhen(const api::models::Payment& payment, const std::optional<QDateTime>& now = std::nullopt);
// The margin shows in red when its text begins with "-".
bool marginIsLoss(const QString& margin);
// "Quotation Q-<n> · PDF"; the number left empty when there is none.
QString quotationRowTitle(const std::optional<qint64>& number);

// The sheet's width, none when unbounded: two columns from 860.
bool twoColumns(std::optional<int> width);
inline constexpr int kTwoColumnsFrom = 860;

// The PO form's answers as the request: "po_needed" becomes its inverse "po_not_needed".
QJsonObject poBody(QJsonObject answers);

QString projectMoneyPath(const QString& projectId);

} // namespace screens::money
