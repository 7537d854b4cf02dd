#pragma once
// The application's colours, fonts and the two themes built from them. Which of the two is shown
// is the application's to say (kit/appearance.h puts it on the widgets).
//
// Widgets never name a colour: they read the current set through `VeContext::c(this)` and
// pick a field by its role, e.g.
//     QPainter p(this);
//     const VeColors& c = VeContext::c(this);
//     p.fillRect(rect(), c.surface);
//     auto [dot, text, background] = c.lamp("late");
// A theme change repaints every widget (the palette change reaches them all). Each colour of the
// set carries its role (kit/theme_colour.h): a text style made from it paints in the new theme's
// colour at once; widgets that keep a colour of their own listen to `theme::notifier()`'s
// `changed` signal.
#include "kit/theme_colour.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>

class QWidget;

namespace kit {

// The colours of one status lamp.
struct LampColors {
    ThemeColour dot;        // the solid colour of a lamp or bar
    ThemeColour text;       // the status word and tinted text
    ThemeColour background; // tinted boxes and chips
    bool operator==(const LampColors&) const = default;
};

// The colours of a tone word ("red", "amber", "green", "blue"; anything else is neutral).
struct ToneColors {
    ThemeColour background;
    ThemeColour foreground;
    bool operator==(const ToneColors&) const = default;
};

class VeColors {
public:
    ThemeColour page;       // behind everything
    ThemeColour surface;    // cards, bars, sheets, filled inputs, grey and outline buttons
    ThemeColour soft;       // note boxes, the search box, row tints
    ThemeColour track;      // progress tracks, neutral icon tiles, the selected navigation item
    ThemeColour line;       // 1-px borders and dividers
    ThemeColour ink;        // main text, focused input outline, text cursor
    ThemeColour ink2;       // secondary text
    ThemeColour muted;      // muted text, hints, text buttons, disabled button text
    ThemeColour strongLine; // outlines of inputs, outline buttons and chips
    ThemeColour primary;    // primary buttons, selected pills and ticks, progress indicators
    ThemeColour onPrimary;
    ThemeColour link;
    ThemeColour danger; // errors, danger text, count badges
    ThemeColour warn;
    ThemeColour warnSoft; // the connection strip
    ThemeColour ok;       // good figures
    ThemeColour chip;     // neutral chips and tones without a colour
    ThemeColour button;   // selected segments, count dots, round icon buttons, snack bars
    ThemeColour onButton;
    ThemeColour disabled; // fill of a disabled primary button
    ThemeColour onDisabled;
    ThemeColour band;                // dark band behind white text (head of a highlighted card)
    ThemeColour focus;               // the ring around whatever has the keyboard focus
    QMap<QString, LampColors> lamps; // lamp word -> colours

    // The colours of a lamp word; an unknown or empty word gives those of "todo".
    LampColors lamp(const QString& word) const;
    // "blue", "red", "amber", "green" take the lamps "working", "late", "waiting", "done" as
    // (background, text); any other name gives (chip, ink).
    ToneColors tone(const QString& name) const;

    // The two constant sets.
    static const VeColors& light();
    static const VeColors& dark();
};

enum class Brightness { light, dark };

// One text style of the theme, in logical pixels.
struct VeTextStyle {
    int size = 15;
    int lineHeight = 22;
    int weight = 400;
    QColor color;
    QFont font() const; // the theme's families at this size and weight
};

// A complete theme for one brightness.
struct VeTheme {
    Brightness brightness = Brightness::light;
    VeColors c;
    QPalette palette;     // Fusion's roles filled from `c`
    QStringList families; // "IBM Plex Sans" first, then the fallbacks
    QFont font;           // the application's font: the families at the medium body size

    VeTextStyle bodyLarge;  // 16 / 22
    VeTextStyle bodyMedium; // 15 / 22
    VeTextStyle errorText;  // 13 in danger

    struct AppBar {
        QColor background, foreground, border; // the 1-px bottom border
        int height = 60;
        int titleSpacing = 16;
        bool centerTitle = false;
        VeTextStyle title; // 18, weight 600
    } appBar;

    struct Input {
        QColor fill, border, focusedBorder, errorBorder, hint;
        qreal borderWidth = 1.5;
        qreal focusedBorderWidth = 2;
        int radius = 10;
        int padding = 14;
    } input;

    struct Sheet {
        QColor background;
        int topRadius = 20;
    } sheet;

    struct SnackBar {
        QColor background;
        VeTextStyle text; // 15 in onButton
        bool floating = true;
    } snackBar;

    QColor progress, cursor, scaffold, canvas, divider;

    // Rules for the stock text inputs (QLineEdit, QTextEdit, QPlainTextEdit); an input with
    // the dynamic property "veError" set to true draws its error border.
    QString styleSheet;
};

// Builds a new theme for the brightness on each call.
VeTheme veTheme(Brightness brightness);

// "IBM Plex Sans", "Segoe UI", "Roboto", "sans-serif".
QStringList fontFamilies();

// Registers the embedded fonts (IBM Plex Sans, and IBM Plex Mono for reference numbers) with
// the font database; the entry point calls it once after the QApplication exists. Returns the
// number of font files registered: 0 when the build carries none, in which case the fallback
// families are used.
int registerFonts();

namespace theme {

// Emits `changed` after every theme that `apply` or `install` (kit/appearance.h) puts in place.
class Notifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};
Notifier* notifier();

// The theme in effect. Before any is set the light theme is current; the kit's theme::apply
// (kit/appearance.h) sets one and puts it on the widgets.
const VeTheme& current();
void setCurrent(const VeTheme& theme);

// The brightness a window colour stands for (dark below the middle lightness).
Brightness brightnessOfWindow(const QColor& window);

} // namespace theme

namespace VeContext {
// The colours of the theme in effect for a widget. The whole application shows one theme, so
// every widget gets the current set; the reference stays valid for the whole run.
const VeColors& c(const QWidget* context = nullptr);
} // namespace VeContext

} // namespace kit
