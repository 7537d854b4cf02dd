#pragma once
// The kit's thin scroll bars: a rounded handle on a clear track, no arrow buttons, in the
// current theme's colours. Once turned on, every scroll bar of the application takes them as it
// is first polished (forms, pickers, panes, tables), and again after each change of theme.
#include <QString>

class QScrollBar;

namespace kit {

// Turns the thin bars on for the whole application; later calls do nothing. Needs the widgets
// application to exist.
void useThinScrollBars();

// The style rules a thin bar carries in the current theme.
QString thinScrollBarSheet();

// True when `bar` carries the current theme's thin rules.
bool isThin(const QScrollBar* bar);

} // namespace kit
