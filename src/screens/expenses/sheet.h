#pragma once
// One expense's sheet: its receipts to open and the steps the server allows on it (add a
// receipt, correct it, reject it with a reason, remove it), carried out when chosen.
#include <QCoro/QCoroTask>
#include <QWidget>

#include "api/models/money.h"

namespace platform::state {
class ConsumerRef;
}

namespace screens::expenses {

// `ref` belongs to `context` (or an ancestor of it) and lives as long as it does. Ends once the
// sheet is closed and the chosen step has finished; every outcome is shown, nothing is thrown.
QCoro::Task<> openExpense(QWidget* context, const platform::state::ConsumerRef& ref, api::models::Expense expense);

} // namespace screens::expenses
