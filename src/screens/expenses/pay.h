#pragma once
// Paying waiting expenses back: the request, and the pay-back pane of the wide expenses page.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "api/models/money.h"

namespace platform::state {
class ConsumerRef;
}

namespace screens::expenses {

// Sends the ids (in list order) with the way of payment, then announces "expenses" while
// `owner` (which holds `ref`) lives. An ApiError passes to the caller.
QCoro::Task<> markPaid(QWidget* owner, const platform::state::ConsumerRef& ref, QStringList ids, QString paidHow);

struct PaneFields {
    QList<api::models::Expense> waiting; // empty while the list has not arrived
    std::optional<QSet<QString>> ticked;
    QString paidHow;
    std::function<void(const QString&)> onWay;
    std::function<QCoro::Task<>()> onPay; // the payment of what is chosen
};

// "Pay back": the line, the chosen people's sums with their total, the ways and the button
// (objectName "expenses.pane").
QWidget* payPane(PaneFields fields);

} // namespace screens::expenses
