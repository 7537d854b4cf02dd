#pragma once
// One switch for every animation of the kit: tests and screenshot runs turn it off, so
// transitions end at once and spinners stand still.
#include <QtGlobal>

namespace kit::foundation {

// On by default, off under the test runner (VELMO_TEST); tests that watch a transition turn
// it on for themselves.
bool animationsEnabled();
void setAnimationsEnabled(bool on);

// 1 - (1 - t)^3, for t in [0, 1].
qreal easeOutCubic(qreal t);

} // namespace kit::foundation
