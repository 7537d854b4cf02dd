#pragma once
// One seam for time: every duration the application waits for goes through `platform::time::ms`,
// and "now" and "today" through `platform::time::now`/`platform::time::today`, so that tests can shorten
// waits and fix the clock without touching the code that waits.
#include <QDate>
#include <QDateTime>
#include <chrono>
#include <functional>

namespace platform::time {

// Scales a nominal duration. 1.0 outside tests; a test may set e.g. 0.01.
double scale();
void setScale(double factor);
std::chrono::milliseconds ms(qint64 nominal);
int msInt(qint64 nominal);

// The clock; a test may replace it, passing nullptr puts the system clock back.
QDateTime now();
QDate today();
void setClock(std::function<QDateTime()> clock);

// True when running under the test runner (the environment variable VELMO_TEST is present).
bool underTestRunner();

} // namespace platform::time
