#pragma once
// The application's short questions: whether the user is sure, why, which one, which day.
// Each is awaited and ends with the answer, or with nothing when closed without one.
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace sheets {

struct ConfirmOptions {
    std::optional<QString> about = std::nullopt; // a line under the title
    bool danger = false;                         // the action button in the danger look
};

// True when the action button was pressed; false for "Cancel" and every dismissal.
QCoro::Task<bool> confirm(QWidget* context, QString actionLabel, QString title,
                          ConfirmOptions options = {});

} // namespace sheets
