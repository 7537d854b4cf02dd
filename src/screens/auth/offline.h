#pragma once
// When the server cannot be reached: a way to try again, and tries of its own on the live
// connection's schedule and at once when the system reports the network back. The session's
// new status decides what shows next.
#include <QCoro/QCoroTask>
#include <QTimer>
#include <QWidget>

#include "platform/state/state.h"

namespace screens::auth {

class OfflineScreen : public QWidget {
    Q_OBJECT
public:
    explicit OfflineScreen(QWidget* parent = nullptr);

    // The tries made by the screen itself so far.
    int ownTries() const { return _tries; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _retry();
    void _schedule();

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QTimer _next;
    int _tries = 0;
    bool _busy = false;
};

} // namespace screens::auth
