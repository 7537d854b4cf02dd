#pragma once
// The threads of this process that the network module started (one per network access
// manager), by the names the system knows them by.
#include <QStringList>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMO_TEST_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELMO_TEST_LSAN 1
#endif
#ifdef VELMO_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace test {

// Their names; empty when there are none.
QStringList networkThreads();
// Processes events until none is left or ms have passed (a thread that was joined may take a
// moment to leave the system's list); true when none is left.
bool noNetworkThreadWithin(int ms = 2000);

// While it lives, what is allocated is never reported as leaked: for a coroutine that a test
// leaves suspended for good on purpose (a request dropped without resuming its waiter).
struct LeftOnPurpose {
#ifdef VELMO_TEST_LSAN
    __lsan::ScopedDisabler disabler;
#endif
};

} // namespace test
