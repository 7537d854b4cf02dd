/*
 * Keeps one process-wide animation switch, settled when first asked for unless set earlier, beside
 * small timer and easing helpers.
 */
#include "kit/foundation/animation.h"

#include "platform/time/timing.h"

#include <QVariantAnimation>

#include <optional>

namespace kit::foundation {

namespace {
std::optional<bool> enabled;
}

bool animationsEnabled()
{
    if (!enabled)
        enabled = !platform::time::underTestRunner();
    return *enabled;
}

void setAnimationsEnabled(bool on) { enabled = on; }

void prepareAnimationTimer()
{
    QVariantAnimation probe;
    probe.setDuration(1);
    probe.start();
    probe.stop();
}

qreal easeOutCubic(qreal t)
{
    // Clamped, so 1.2 ends at 1; 0.5 gives 1 - 0.125 = 0.875.
    const qreal u = 1.0 - qBound<qreal>(0.0, t, 1.0);
    return 1.0 - u * u * u;
}

} // namespace kit::foundation
