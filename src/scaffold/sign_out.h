#pragma once
// The question before signing out, asked by the side bar's sign-out button and the More menu.
#include <QCoro/QCoroTask>

class QWidget;

namespace scaffold {

// Asks "Sign out?" with the action "Sign out" (not in the danger look) and "Cancel"; when the
// action is chosen, signs out and completes after it. Cancelling or dismissing does nothing.
QCoro::Task<> confirmSignOut(QWidget* context);

} // namespace scaffold
