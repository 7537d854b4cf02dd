#include "wait.h"

#include <gtest/gtest.h>

namespace test {

namespace {
// Processes events until the deadline or until pred() holds; a short ticking timer wakes the
// loop so that the deadline is seen even when nothing else happens. What is pending is always
// processed once, even when the process was kept off the processor past a short deadline.
bool drive(const std::function<bool()>& pred, int ms)
{
    QDeadlineTimer deadline(ms);
    QTimer tick;
    tick.start(2);
    while (!(pred && pred())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (deadline.hasExpired())
            return pred && pred();
    }
    return true;
}
} // namespace

bool waitUntil(const std::function<bool()>& pred, int ms) { return drive(pred, ms); }

void settle(int ms) { drive({}, ms); }

void require(bool ok, const char* what)
{
    if (ok)
        return;
    ADD_FAILURE() << "needed: " << what;
    throw HelperFailed(what);
}

} // namespace test
