#pragma once
// The theme on the application's widgets: the Fusion style, the palette, the font, the stock
// text inputs' rules and their text cursor, and following the system's appearance. The theme
// itself (colours, fonts) is kit/theme.h's; which one the user chose is the application's, which
// hands it to `install`.
#include "kit/theme.h"

#include <optional>

namespace kit::theme {

// Puts a theme in place for the whole application: the Fusion style, the palette and the font;
// the theme's `styleSheet` goes on each stock text input that has no sheet of its own (the
// application itself carries none, so other widgets stay out of the style-sheet engine).
// Before any call the light theme is current.
void apply(const VeTheme& theme);

// The system's appearance: on Windows the personalisation setting "AppsUseLightTheme",
// elsewhere the lightness of the platform palette's window colour.
Brightness systemBrightness();
// The chosen brightness; without one, the system's appearance.
Brightness brightnessFor(std::optional<Brightness> chosen);

// What the root shows: the light and the dark theme and the brightness the user chose, if any;
// applies the matching theme and, without a chosen one, follows the system's appearance when it
// changes.
void install(const VeTheme& light, const VeTheme& dark, std::optional<Brightness> chosen);

} // namespace kit::theme
