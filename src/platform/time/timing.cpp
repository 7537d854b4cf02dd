/*
 * Turns nominal durations into scaled waits and answers the time from a replaceable clock; scale
 * and clock are process-wide globals, set without locking.
 */
#include "platform/time/timing.h"

#include <QtGlobal>
#include <cmath>

namespace platform::time {
namespace {
double g_scale = 1.0;
std::function<QDateTime()> g_clock;
} // namespace

double scale() { return g_scale; }
void setScale(double factor) { g_scale = factor > 0 ? factor : 1.0; }

std::chrono::milliseconds ms(qint64 nominal)
{
    if (g_scale == 1.0)
        return std::chrono::milliseconds(nominal);
    // At least 1 ms, so a scaled wait never shrinks to zero: at 0.01, 300 becomes 3, and 20 rounds
    // to 0 and is raised to 1.
    return std::chrono::milliseconds(std::max<qint64>(1, std::llround(double(nominal) * g_scale)));
}

int msInt(qint64 nominal) { return int(ms(nominal).count()); }

QDateTime now() { return g_clock ? g_clock() : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
void setClock(std::function<QDateTime()> clock) { g_clock = std::move(clock); }

bool underTestRunner() { return qEnvironmentVariableIsSet("VELMO_TEST"); }

} // namespace platform::time
