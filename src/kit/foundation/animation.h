#pragma once
// One switch for every animation of the kit: tests and screenshot runs turn it off, so
// transitions end at once and spinners stand still.
#include <QtGlobal>

namespace kit::foundation {

// On by default, off under the test runner (VELMO_TEST); tests that watch a transition turn
// it on for themselves.
bool animationsEnabled();
void setAnimationsEnabled(bool on);

// Makes this thread's animation timer now. It is kept per thread, and making a per-thread
// object waits for any library another thread is loading: call it before starting a thread that
// loads one, or the first animation (the starting page's spinner) waits out that load.
void prepareAnimationTimer();

// 1 - (1 - t)^3, for t in [0, 1].
qreal easeOutCubic(qreal t);

} // namespace kit::foundation
