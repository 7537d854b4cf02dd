#pragma once
// The kit's small shared helpers: the type scale, colour texts, the platform test, and two
// watches every self-painting control needs (the theme and the window's size class).
#include "kit/foundation/text.h"

#include <QColor>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace kit {

// The named arguments of `ts`, in this order: ts(this, {.size = 13, .weight = 600}).
struct TsArgs {
    qreal size = 15;
    qreal height = 0; // line height in logical pixels; 0: size + 7
    int weight = 400;
    kit::ThemeColour color = {}; // invalid: ink
};

// A text style on the kit's type scale. A colour of the theme's set (the default ink included)
// keeps its role, so the text paints in the theme in effect; any other colour stays as given.
foundation::TextStyle ts(const QWidget* context, TsArgs args = {});
foundation::TextStyle ts(TsArgs args = {});

// A text on the type scale, `maxLines` at most (0: any number).
foundation::VText* text(const QWidget* context, const QString& text, TsArgs args = {}, int maxLines = 0);

// "#RRGGBB" (any number of "#" anywhere is ignored) as an opaque colour; anything else, three
// or eight digits, signs, blanks or a "0x" prefix, gives the fallback.
QColor hexColor(const QString& text, const QColor& fallback);

// True on a desktop system (Windows, Linux, macOS); always true on the Windows build.
bool onDesktop();

// Calls `restyle` after every theme change for as long as `context` lives.
void onThemeChange(QObject* context, std::function<void()> restyle);

// Calls `changed(wide)` whenever the window that holds `w` crosses the wide breakpoint, and
// when `w` is shown in a window of the other size class than it last saw. Until `w` is first
// shown, wideWindow(w) is the answer to use. Under a hidden page or tab, `w` hears of a
// crossing when it is shown again, once.
void followWide(QWidget* w, std::function<void(bool wide)> changed);
// The same for the full breakpoint (WindowMetrics::isFull).
void followFull(QWidget* w, std::function<void(bool full)> changed);
// For a page built ahead, under the window it will be shown in: every follower under `root`
// takes that window's size classes now, as its first show would, so that the page is measured
// as it will be drawn.
void settleSizeClasses(QWidget* root);

} // namespace kit
