/*
 * Builds the light and dark colour sets, derives a whole VeTheme from either and holds the one in
 * effect. `makeLight` and `makeDark` give bare values, which `tagged` numbers by role, so that
 * `ThemeColour::now` can turn a number back into a colour of the set in effect. `veTheme` also
 * copies colours into the palette, text styles and input style sheet, where they are plain and
 * carry no role. `setCurrent` replaces the held theme, and `VeContext::c` picks one of the two
 * sets by its brightness.
 */
#include "kit/theme.h"

#include <QDebug>
#include <QFontDatabase>
#include <QPointer>
#include <QResource>

#include <iterator>
#include <optional>

namespace kit {

namespace {

// `fromRgb` ignores the alpha byte, so the six-digit values below give opaque colours.
QColor hex(QRgb rgb) { return QColor::fromRgb(rgb); }

LampColors lampOf(QRgb dot, QRgb text, QRgb background) { return {hex(dot), hex(text), hex(background)}; }

// The roles, by number: the fields of the set, then three for each lamp word.
constexpr ThemeColour VeColors::*kFields[] = {
    &VeColors::page,       &VeColors::surface, &VeColors::soft,   &VeColors::track,      &VeColors::line,
    &VeColors::ink,        &VeColors::ink2,    &VeColors::muted,  &VeColors::strongLine, &VeColors::primary,
    &VeColors::onPrimary,  &VeColors::link,    &VeColors::danger, &VeColors::warn,       &VeColors::warnSoft,
    &VeColors::ok,         &VeColors::chip,    &VeColors::button, &VeColors::onButton,   &VeColors::disabled,
    &VeColors::onDisabled, &VeColors::band,    &VeColors::focus,
};
// Lamp roles start at this number: the 23 fields are roles 0 to 22 and the nine lamp words take 23
// to 49. Reordering either list renumbers the roles.
constexpr int kFieldCount = int(std::size(kFields));
constexpr ThemeColour LampColors::*kLampParts[] = {&LampColors::dot, &LampColors::text, &LampColors::background};
const char* const kLampWords[] = {"todo", "working", "waiting", "hold", "late", "done", "rejected", "cancelled", "off"};

// Names every colour of a set by its role.
VeColors tagged(VeColors c)
{
    for (int i = 0; i < kFieldCount; ++i)
        c.*kFields[i] = ThemeColour::ofRole(c.*kFields[i], i);
    for (int w = 0; w < int(std::size(kLampWords)); ++w) {
        // A word missing from the set is skipped but its numbers stay reserved, so a role means
        // the same in both sets. `late` is word 4 and gets 23 + 4 * 3 = 35 for the dot, 36 for the
        // text and 37 for the background.
        const auto it = c.lamps.find(QString::fromLatin1(kLampWords[w]));
        if (it == c.lamps.end())
            continue;
        for (int part = 0; part < 3; ++part)
            (*it).*kLampParts[part] = ThemeColour::ofRole((*it).*kLampParts[part], kFieldCount + w * 3 + part);
    }
    return c;
}

VeColors makeLight()
{
    VeColors c;
    c.page = hex(0xEEF1F4);
    c.surface = hex(0xFFFFFF);
    c.soft = hex(0xF5F7F9);
    c.track = hex(0xE6EAEE);
    c.line = hex(0xDCE2E8);
    c.ink = hex(0x121B24);
    c.ink2 = hex(0x3D4B59);
    c.muted = hex(0x56626F);
    c.strongLine = hex(0xC3CCD5);
    c.primary = hex(0x16283A);
    c.onPrimary = hex(0xFFFFFF);
    c.link = hex(0x1A5AA6);
    c.danger = hex(0xB42318);
    c.warn = hex(0x8A5300);
    c.warnSoft = hex(0xFCEFD3);
    c.ok = hex(0x127042);
    c.chip = hex(0xEAEEF2);
    c.button = hex(0x16283A);
    c.onButton = hex(0xFFFFFF);
    c.disabled = hex(0xC3CCD5);
    c.onDisabled = hex(0x3D4B59);
    c.band = hex(0x16283A);
    c.focus = hex(0x2167D1);
    // The keys must be spelt as in `kLampWords`, or `tagged` passes them by and their colours stay
    // fixed through a theme change. `late` and `rejected` have equal values but different roles,
    // so `ThemeColour::same` tells them apart.
    c.lamps = {
        {"todo", lampOf(0x8593A1, 0x4A5663, 0xEAEEF2)},     {"working", lampOf(0x2167D1, 0x1A55AE, 0xE3EDFB)},
        {"waiting", lampOf(0xE39A0B, 0x8A5300, 0xFCEFD3)},  {"hold", lampOf(0x4E5A67, 0x3B4651, 0xE1E6EB)},
        {"late", lampOf(0xD92D20, 0xB42318, 0xFDE7E5)},     {"done", lampOf(0x1E9E5A, 0x127042, 0xE0F3E8)},
        {"rejected", lampOf(0xD92D20, 0xB42318, 0xFDE7E5)}, {"cancelled", lampOf(0x6B7783, 0x4A5663, 0xEAEEF2)},
        {"off", lampOf(0xA9B4BF, 0x56626F, 0xEEF1F4)},
    };
    return c;
}

// Must fill the same fields and lamp words as `makeLight`, since a role is looked up in whichever
// set is in effect. A field left out would be an invalid QColor.
VeColors makeDark()
{
    VeColors c;
    c.page = hex(0x0D1318);
    c.surface = hex(0x151D25);
    c.soft = hex(0x1A242E);
    c.track = hex(0x0F161C);
    c.line = hex(0x26323D);
    c.ink = hex(0xE8EEF3);
    c.ink2 = hex(0xB7C3CE);
    c.muted = hex(0x94A3B1);
    c.strongLine = hex(0x3A4856);
    c.primary = hex(0xE8EEF3);
    c.onPrimary = hex(0x0D1318);
    c.link = hex(0x8DBBFF);
    c.danger = hex(0xFF9A93);
    c.warn = hex(0xF5C46A);
    c.warnSoft = hex(0x3A2B0C);
    c.ok = hex(0x6FD9A0);
    c.chip = hex(0x222C36);
    c.button = hex(0xE8EEF3);
    c.onButton = hex(0x0D1318);
    c.disabled = hex(0x26323D);
    c.onDisabled = hex(0x94A3B1);
    c.band = hex(0x22303D);
    c.focus = hex(0x6FA8FF);
    c.lamps = {
        {"todo", lampOf(0x8593A1, 0xB7C3CE, 0x222C36)},     {"working", lampOf(0x4C8DF0, 0x8DBBFF, 0x15284A)},
        {"waiting", lampOf(0xF2B13A, 0xF5C46A, 0x3A2B0C)},  {"hold", lampOf(0x8C99A6, 0xC9D2DB, 0x29323C)},
        {"late", lampOf(0xF0605A, 0xFF9A93, 0x43181A)},     {"done", lampOf(0x3CBF7A, 0x6FD9A0, 0x10311F)},
        {"rejected", lampOf(0xF0605A, 0xFF9A93, 0x43181A)}, {"cancelled", lampOf(0x7D8A97, 0xB7C3CE, 0x222C36)},
        {"off", lampOf(0x5A6774, 0x94A3B1, 0x1A242E)},
    };
    return c;
}

// Fills the three groups alike, then overrides parts of the Disabled one; the other way round the
// loop would undo the overrides. The palette stores colours without their roles, so each
// brightness needs a palette of its own.
QPalette paletteFor(const VeColors& c, Brightness b)
{
    QPalette p;
    const auto all = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
    for (auto g : all) {
        p.setColor(g, QPalette::Window, c.page);
        p.setColor(g, QPalette::WindowText, c.ink);
        p.setColor(g, QPalette::Base, c.surface);
        p.setColor(g, QPalette::AlternateBase, c.soft);
        p.setColor(g, QPalette::Text, c.ink);
        p.setColor(g, QPalette::PlaceholderText, c.muted);
        p.setColor(g, QPalette::Button, c.surface);
        p.setColor(g, QPalette::ButtonText, c.ink);
        p.setColor(g, QPalette::BrightText, c.onPrimary);
        p.setColor(g, QPalette::Highlight, c.primary);
        p.setColor(g, QPalette::HighlightedText, c.onPrimary);
        p.setColor(g, QPalette::Link, c.link);
        p.setColor(g, QPalette::LinkVisited, c.link);
        p.setColor(g, QPalette::ToolTipBase, c.button);
        p.setColor(g, QPalette::ToolTipText, c.onButton);
        // Fusion draws bevels and frames from these.
        p.setColor(g, QPalette::Light, b == Brightness::light ? c.surface : c.strongLine);
        p.setColor(g, QPalette::Midlight, c.line);
        p.setColor(g, QPalette::Mid, c.strongLine);
        // `darker(120)` divides the brightness by 1.2, which sets Dark apart from Mid in the light
        // theme. In the dark theme `track` is already darker than `strongLine`.
        p.setColor(g, QPalette::Dark, b == Brightness::light ? c.strongLine.darker(120) : QColor(c.track));
        p.setColor(g, QPalette::Shadow, b == Brightness::light ? QColor(c.ink2) : QColor(Qt::black));
        p.setColor(g, QPalette::NoRole, c.page);
    }
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.muted);
    p.setColor(QPalette::Disabled, QPalette::Button, c.disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.disabled);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, c.onDisabled);
    return p;
}

QString cssRgb(const QColor& color) { return color.name(QColor::HexRgb); }

// Stock inputs: 14 px from the outer edge to the content whatever the border's width, so the
// text does not move when the border thickens on focus. Style sheets round widths to whole
// pixels; the exact widths stay in VeTheme::input for controls that paint their own.
QString inputStyleSheet(const VeTheme& t)
{
    const auto& in = t.input;
    // The markers are filled lowest number first, so the `arg` calls must follow the numbers. With
    // a padding of 14 the plain state has 1 + 13 and the focused one 2 + 12. An input with both
    // error and focus matches the focus rule and the error rule, so the last rule settles its
    // border and padding.
    return QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit {"
                          " background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                          " padding: %5px; selection-background-color: %6; selection-color: %7; }\n"
                          "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus {"
                          " border: 2px solid %8; padding: %9px; }\n"
                          "QLineEdit[veError=\"true\"], QTextEdit[veError=\"true\"], QPlainTextEdit[veError=\"true\"] {"
                          " border: 1px solid %10; padding: %5px; }\n"
                          "QLineEdit[veError=\"true\"]:focus, QTextEdit[veError=\"true\"]:focus,"
                          " QPlainTextEdit[veError=\"true\"]:focus { border: 2px solid %10; padding: %9px; }\n")
        .arg(cssRgb(in.fill), cssRgb(t.c.ink), cssRgb(in.border))
        .arg(in.radius)
        .arg(in.padding - 1)
        .arg(cssRgb(t.c.primary), cssRgb(t.c.onPrimary), cssRgb(in.focusedBorder))
        .arg(in.padding - 2)
        .arg(cssRgb(in.errorBorder));
}

// The theme in effect: the last one set, or none yet.
std::optional<VeTheme>& currentTheme()
{
    static std::optional<VeTheme> held;
    return held;
}

VeTextStyle style(int size, int lineHeight, int weight, const QColor& color)
{
    VeTextStyle st;
    st.size = size;
    st.lineHeight = lineHeight;
    st.weight = weight;
    st.color = color;
    return st;
}

} // namespace

LampColors VeColors::lamp(const QString& word) const
{
    auto it = lamps.constFind(word);
    if (it != lamps.constEnd())
        return *it;
    return lamps.value(QStringLiteral("todo"));
}

// Goes through `lamp`, so the result keeps its roles. In the light set `red` becomes `late`, with
// background 0xFDE7E5 and text 0xB42318.
ToneColors VeColors::tone(const QString& name) const
{
    static const QMap<QString, QString> lampOfTone = {
        {"blue", "working"}, {"red", "late"}, {"amber", "waiting"}, {"green", "done"}};
    auto it = lampOfTone.constFind(name);
    if (it == lampOfTone.constEnd())
        return {chip, ink};
    const LampColors l = lamp(*it);
    return {l.background, l.text};
}

// Built on the first call and never replaced, so a reference to it can be held across theme
// changes.
const VeColors& VeColors::light()
{
    static const VeColors set = tagged(makeLight());
    return set;
}

const VeColors& VeColors::dark()
{
    static const VeColors set = tagged(makeDark());
    return set;
}

QStringList fontFamilies()
{
    return {QStringLiteral("IBM Plex Sans"), QStringLiteral("Segoe UI"), QStringLiteral("Roboto"),
            QStringLiteral("sans-serif")};
}

// A QFont has no place for line height and colour; whoever draws the text must take them from the
// style.
QFont VeTextStyle::font() const
{
    QFont f;
    f.setFamilies(fontFamilies());
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(size);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// The order matters: `font` is taken from `bodyMedium`, and `inputStyleSheet` reads `t.c` and
// `t.input`, so it comes after both are filled. Sizes not set here keep the defaults of the
// structs.
VeTheme veTheme(Brightness brightness)
{
    const VeColors& c = brightness == Brightness::dark ? VeColors::dark() : VeColors::light();
    VeTheme t;
    t.brightness = brightness;
    t.c = c;
    t.palette = paletteFor(c, brightness);
    t.families = fontFamilies();

    t.bodyLarge = style(16, 22, 400, c.ink);
    t.bodyMedium = style(15, 22, 400, c.ink);
    t.errorText = style(13, 0, 400, c.danger);
    t.font = t.bodyMedium.font();

    t.appBar.background = c.surface;
    t.appBar.foreground = c.ink;
    t.appBar.border = c.line;
    t.appBar.title = style(18, 0, 600, c.ink);

    t.input.fill = c.surface;
    t.input.border = c.strongLine;
    t.input.focusedBorder = c.ink;
    t.input.errorBorder = c.danger;
    t.input.hint = c.muted;

    t.sheet.background = c.surface;
    t.snackBar.background = c.button;
    t.snackBar.text = style(15, 0, 400, c.onButton);

    t.progress = c.primary;
    t.cursor = c.ink;
    t.scaffold = c.page;
    t.canvas = c.page;
    t.divider = c.line;
    t.styleSheet = inputStyleSheet(t);
    return t;
}

int registerFonts()
{
    static const char* const files[] = {"IBMPlexSans-Regular", "IBMPlexSans-Medium", "IBMPlexSans-SemiBold",
                                        "IBMPlexSans-Bold", "IBMPlexMono-Medium"};
    int registered = 0;
    for (const char* name : files) {
        // The build decoded the WOFF files to TrueType and stored them uncompressed, so the
        // bytes are handed over where they lie.
        const QResource res(QStringLiteral(":/fonts/plex/%1.ttf").arg(QLatin1String(name)));
        if (!res.isValid())
            continue;
        // `fromRawData` copies nothing, so the resource must stay loaded while the array or a
        // share of it is in use. A compressed resource is unpacked into an array that owns its
        // bytes.
        const QByteArray font = res.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char*>(res.data()), qsizetype(res.size()))
            : res.uncompressedData();
        // A failed registration gives -1, while 0 is a valid id.
        if (!font.isEmpty() && QFontDatabase::addApplicationFontFromData(font) >= 0)
            ++registered;
        else
            qDebug() << "font not registered:" << name;
    }
    if (registered == 0)
        qDebug() << "IBM Plex is not embedded; the fallback families are used";
    return registered;
}

namespace theme {

Notifier* notifier()
{
    // The pointer clears itself if the object is deleted, and the next call makes a new one;
    // connections to the old one are gone by then.
    static QPointer<Notifier> n;
    if (!n)
        n = new Notifier;
    return n;
}

// The reference is to the held theme itself, so after `setCurrent` it shows the new values. Copy
// whatever must outlast a change.
const VeTheme& current()
{
    auto& held = currentTheme();
    if (!held)
        held = veTheme(Brightness::light);
    return *held;
}

// Only stores the theme: nothing is repainted and `changed` is not emitted from here.
void setCurrent(const VeTheme& t) { currentTheme() = t; }

Brightness brightnessOfWindow(const QColor& window)
{
    // Lightness runs from 0 to 255, so 127 is dark and 128 light. The light page colour, 0xEEF1F4,
    // has 241.
    return window.lightness() < 128 ? Brightness::dark : Brightness::light;
}

} // namespace theme

ThemeColour ThemeColour::ofRole(const QColor& value, int role)
{
    ThemeColour c(value);
    c._role = role;
    return c;
}

QColor ThemeColour::now() const
{
    if (_role < 0)
        return *this;
    const VeColors& c = VeContext::c();
    if (_role < kFieldCount)
        return c.*kFields[_role];
    // Undoes the numbering of `tagged`: role 36 gives (36 - 23) / 3 = 4, which is `late`, and 13 %
    // 3 = 1, its text.
    const int lamp = (_role - kFieldCount) / 3;
    // From role 50 on there is no lamp word, so the stored value is returned instead of reading
    // past the array.
    if (lamp >= int(std::size(kLampWords)))
        return *this;
    return c.lamp(QString::fromLatin1(kLampWords[lamp])).*kLampParts[(_role - kFieldCount) % 3];
}

namespace VeContext {
// Only the brightness of the current theme counts; its own `c` is not read. Returning the static
// set keeps the reference valid when the held theme is replaced.
const VeColors& c(const QWidget*)
{
    return theme::current().brightness == Brightness::dark ? VeColors::dark() : VeColors::light();
}
} // namespace VeContext

} // namespace kit
