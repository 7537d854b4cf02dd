#pragma once
// What the run's screens pay on their first use and never again, paid while the person reads
// the first page: the first multi-line text editor (its document, layout and style sheet), the
// icon font and its outlines, the glyphs of the house's text styles, an avatar. Nothing it
// makes stays on screen or in the widget tree; only Qt's and the kit's own caches keep it.
#include <functional>

class QWidget;

namespace scaffold {

namespace warm_up {

// Once per run: on a frame painted in the window of `root` while `pageShown` holds (the first
// page, not the start's placeholder), and a moment of quiet after it, the work runs in short
// slices, one per turn of the event loop, so that input is never held up for long. A later
// call does nothing. Stops, leaving nothing behind, when `root` goes first.
void afterFirstPage(QWidget* root, std::function<bool()> pageShown);

// Every slice has run.
bool done();

} // namespace warm_up

} // namespace scaffold
  // namespace warm_up
