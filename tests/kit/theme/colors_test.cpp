// Every colour of both sets, the lamp and tone look-ups, and the themes built from the sets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QSignalSpy>

#include "core/woff.h"
#include "kit/appearance.h"
#include "kit/theme.h"

using namespace core;
using namespace kit;

namespace {

// A pointer to member lets one row check the same field in both sets. The numbers hold red, green
// and blue without alpha.
struct FieldCase {
    const char* name;
    ThemeColour VeColors::*field;
    QRgb light, dark;
};

const FieldCase kFields[] = {
    {"page", &VeColors::page, 0xEEF1F4, 0x0D1318},
    {"surface", &VeColors::surface, 0xFFFFFF, 0x151D25},
    {"soft", &VeColors::soft, 0xF5F7F9, 0x1A242E},
    {"track", &VeColors::track, 0xE6EAEE, 0x0F161C},
    {"line", &VeColors::line, 0xDCE2E8, 0x26323D},
    {"ink", &VeColors::ink, 0x121B24, 0xE8EEF3},
    {"ink2", &VeColors::ink2, 0x3D4B59, 0xB7C3CE},
    {"muted", &VeColors::muted, 0x56626F, 0x94A3B1},
    {"strongLine", &VeColors::strongLine, 0xC3CCD5, 0x3A4856},
    {"primary", &VeColors::primary, 0x16283A, 0xE8EEF3},
    {"onPrimary", &VeColors::onPrimary, 0xFFFFFF, 0x0D1318},
    {"link", &VeColors::link, 0x1A5AA6, 0x8DBBFF},
    {"danger", &VeColors::danger, 0xB42318, 0xFF9A93},
    {"warn", &VeColors::warn, 0x8A5300, 0xF5C46A},
    {"warnSoft", &VeColors::warnSoft, 0xFCEFD3, 0x3A2B0C},
    {"ok", &VeColors::ok, 0x127042, 0x6FD9A0},
    {"chip", &VeColors::chip, 0xEAEEF2, 0x222C36},
    {"button", &VeColors::button, 0x16283A, 0xE8EEF3},
    {"onButton", &VeColors::onButton, 0xFFFFFF, 0x0D1318},
    {"disabled", &VeColors::disabled, 0xC3CCD5, 0x26323D},
    {"onDisabled", &VeColors::onDisabled, 0x3D4B59, 0x94A3B1},
    {"band", &VeColors::band, 0x16283A, 0x22303D},
};

struct LampCase {
    const char* word;
    QRgb lightDot, lightText, lightBg, darkDot, darkText, darkBg;
};

const LampCase kLamps[] = {
    {"todo", 0x8593A1, 0x4A5663, 0xEAEEF2, 0x8593A1, 0xB7C3CE, 0x222C36},
    {"working", 0x2167D1, 0x1A55AE, 0xE3EDFB, 0x4C8DF0, 0x8DBBFF, 0x15284A},
    {"waiting", 0xE39A0B, 0x8A5300, 0xFCEFD3, 0xF2B13A, 0xF5C46A, 0x3A2B0C},
    {"hold", 0x4E5A67, 0x3B4651, 0xE1E6EB, 0x8C99A6, 0xC9D2DB, 0x29323C},
    {"late", 0xD92D20, 0xB42318, 0xFDE7E5, 0xF0605A, 0xFF9A93, 0x43181A},
    {"done", 0x1E9E5A, 0x127042, 0xE0F3E8, 0x3CBF7A, 0x6FD9A0, 0x10311F},
    {"rejected", 0xD92D20, 0xB42318, 0xFDE7E5, 0xF0605A, 0xFF9A93, 0x43181A},
    {"cancelled", 0x6B7783, 0x4A5663, 0xEAEEF2, 0x7D8A97, 0xB7C3CE, 0x222C36},
    {"off", 0xA9B4BF, 0x56626F, 0xEEF1F4, 0x5A6774, 0x94A3B1, 0x1A242E},
};

QString rgb(const QColor& c) { return c.name(QColor::HexArgb).toUpper(); }
// fromRgb ignores the alpha bits and makes the colour opaque, so 0xEEF1F4 becomes #FFEEF1F4. A
// set's colour that is even slightly translucent would then differ.
QString rgb(QRgb v) { return QColor::fromRgb(v).name(QColor::HexArgb).toUpper(); }

} // namespace

TEST(Colors, EveryFieldOfBothSetsIsOpaqueAndExact)
{
    for (const auto& f : kFields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(rgb(VeColors::light().*f.field), rgb(f.light));
        EXPECT_EQ(rgb(VeColors::dark().*f.field), rgb(f.dark));
    }
}

TEST(Colors, EveryLampOfBothSets)
{
    // The loop looks up the words listed above and would not notice an extra lamp in a set; the
    // size check does.
    EXPECT_EQ(VeColors::light().lamps.size(), std::size(kLamps));
    EXPECT_EQ(VeColors::dark().lamps.size(), std::size(kLamps));
    for (const auto& l : kLamps) {
        SCOPED_TRACE(l.word);
        const LampColors light = VeColors::light().lamp(l.word), dark = VeColors::dark().lamp(l.word);
        EXPECT_EQ(rgb(light.dot), rgb(l.lightDot));
        EXPECT_EQ(rgb(light.text), rgb(l.lightText));
        EXPECT_EQ(rgb(light.background), rgb(l.lightBg));
        EXPECT_EQ(rgb(dark.dot), rgb(l.darkDot));
        EXPECT_EQ(rgb(dark.text), rgb(l.darkText));
        EXPECT_EQ(rgb(dark.background), rgb(l.darkBg));
    }
}

// A colour taken from either set, copied on through a text's style, stands for its role: it gives
// the colour of the theme in effect; one made otherwise stays as it is.
TEST(Colors, ACopiedColourOfASetGivesItsRoleInTheThemeInEffect)
{
    // Made from a plain QColor, it has no role in a set, so now() must give 0x123456 under both
    // themes.
    const ThemeColour fixed = QColor(0x123456);
    for (const Brightness b : {Brightness::dark, Brightness::light}) {
        // Dark comes first, so copies taken from the light set have to change: page, copied as
        // 0xEEF1F4, must give 0x0D1318. The second pass leaves light in effect.
        theme::setCurrent(veTheme(b));
        const VeColors& now = b == Brightness::dark ? VeColors::dark() : VeColors::light();
        for (const auto& f : kFields) {
            const ThemeColour copy = VeColors::light().*f.field;
            EXPECT_EQ(copy.now(), QColor(now.*f.field)) << f.name;
        }
        // Taken from the dark set, the other way round from the fields: under light, late's text
        // must give 0xB42318 and not its own 0xFF9A93.
        const ThemeColour lampText = VeColors::dark().lamp(QStringLiteral("late")).text;
        EXPECT_EQ(lampText.now(), QColor(now.lamp(QStringLiteral("late")).text));
        EXPECT_EQ(fixed.now(), QColor(0x123456));
    }
}

TEST(Colors, UnknownOrEmptyLampWordGivesTodoOfItsSet)
{
    for (const VeColors* c : {&VeColors::light(), &VeColors::dark()})
        for (const char* word : {"", "unknown", "Done", " done"}) {
            SCOPED_TRACE(word);
            // The match is exact: neither the capital in "Done" nor the space in " done" is
            // forgiven. The expected value is read from the table itself, not through lamp(), so
            // the fallback is not compared with itself.
            EXPECT_EQ(c->lamp(word), c->lamps.value("todo"));
        }
}

TEST(Colors, ToneTakesItsLampsBackgroundAndTextElseChipAndInk)
{
    struct Case {
        const char* tone;
        const char* lamp; // nullptr: neutral
    };
    // Four tone names borrow a lamp's colours. grey is neutral just like an unknown name, and
    // "Red" shows that case counts.
    const Case cases[] = {{"blue", "working"}, {"red", "late"}, {"amber", "waiting"}, {"green", "done"},
                          {"grey", nullptr},   {"", nullptr},   {"Red", nullptr},     {"purple", nullptr}};
    for (const VeColors* c : {&VeColors::light(), &VeColors::dark()})
        for (const auto& k : cases) {
            SCOPED_TRACE(k.tone);
            const ToneColors t = c->tone(k.tone);
            if (k.lamp) {
                EXPECT_EQ(t.background, c->lamps.value(k.lamp).background);
                EXPECT_EQ(t.foreground, c->lamps.value(k.lamp).text);
            } else {
                EXPECT_EQ(t.background, c->chip);
                EXPECT_EQ(t.foreground, c->ink);
            }
        }
    // The loop compares entries of a set with each other; these two tie red to the actual numbers
    // of the light late lamp.
    EXPECT_EQ(rgb(VeColors::light().tone("red").background), rgb(0xFDE7E5));
    EXPECT_EQ(rgb(VeColors::light().tone("red").foreground), rgb(0xB42318));
}

TEST(Theme, EachBrightnessCarriesItsSetAndFillsThePalette)
{
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        const VeTheme t = veTheme(b);
        const VeColors& c = b == Brightness::dark ? VeColors::dark() : VeColors::light();
        SCOPED_TRACE(b == Brightness::dark ? "dark" : "light");
        EXPECT_EQ(t.brightness, b);
        EXPECT_EQ(t.c.page, c.page);
        EXPECT_EQ(t.c.lamps, c.lamps);
        EXPECT_EQ(t.palette.color(QPalette::Window), c.page);
        EXPECT_EQ(t.palette.color(QPalette::Base), c.surface);
        EXPECT_EQ(t.palette.color(QPalette::Text), c.ink);
        EXPECT_EQ(t.palette.color(QPalette::PlaceholderText), c.muted);
        EXPECT_EQ(t.palette.color(QPalette::Highlight), c.primary);
        EXPECT_EQ(t.palette.color(QPalette::HighlightedText), c.onPrimary);
        EXPECT_EQ(t.palette.color(QPalette::Link), c.link);
        EXPECT_EQ(t.scaffold, c.page);
        EXPECT_EQ(t.divider, c.line);
        EXPECT_EQ(t.input.focusedBorder, c.ink);
        EXPECT_EQ(t.cursor, c.ink);
        EXPECT_EQ(t.input.errorBorder, c.danger);
        EXPECT_EQ(t.snackBar.background, c.button);
        EXPECT_EQ(t.snackBar.text.color, c.onButton);
        EXPECT_EQ(t.appBar.title.color, c.ink);
        EXPECT_EQ(t.appBar.title.weight, 600);
        // The order matters: Qt tries the families from first to last, so the ones after IBM Plex
        // Sans serve where it isn't installed.
        EXPECT_EQ(t.families, (QStringList{"IBM Plex Sans", "Segoe UI", "Roboto", "sans-serif"}));
        EXPECT_EQ(t.font.families(), t.families);
        EXPECT_EQ(t.font.pixelSize(), 15);
        EXPECT_EQ(t.bodyLarge.size, 16);
        EXPECT_EQ(t.bodyLarge.lineHeight, 22);
        EXPECT_EQ(t.bodyMedium.size, 15);
        EXPECT_EQ(t.bodyMedium.lineHeight, 22);
        EXPECT_EQ(t.errorText.size, 13);
        EXPECT_EQ(t.errorText.color, c.danger);
    }
}

TEST(Theme, SwitchingTheInstalledChoiceChangesWhatWidgetsRead)
{
    const VeTheme light = veTheme(Brightness::light), dark = veTheme(Brightness::dark);
    // The spy is connected before the first install so that its count covers every change in this
    // test.
    QSignalSpy changed(theme::notifier(), &theme::Notifier::changed);
    QLineEdit field;
    field.show(); // an input on screen before the first theme, which takes the theme's rules

    theme::install(light, dark, Brightness::light);
    EXPECT_EQ(VeContext::c(&field).page, VeColors::light().page);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), VeColors::light().page);

    theme::install(light, dark, Brightness::dark);
    EXPECT_EQ(VeContext::c(&field).page, VeColors::dark().page);
    EXPECT_EQ(VeContext::c().lamp("late").dot, VeColors::dark().lamp("late").dot);
    EXPECT_EQ(field.palette().color(QPalette::Base), VeColors::dark().surface);
    EXPECT_EQ(theme::current().brightness, Brightness::dark);

    // The same choice again puts nothing new in place.
    const int before = changed.count();
    theme::install(light, dark, Brightness::dark);
    EXPECT_EQ(changed.count(), before);

    // Without a choice the system's appearance shows: the offscreen platform's palette is light.
    EXPECT_EQ(theme::systemBrightness(), Brightness::light);
    // Dark was in effect, so going back to the system's light is a real change and must be
    // announced.
    theme::install(light, dark, std::nullopt);
    EXPECT_EQ(VeContext::c(&field).ink, VeColors::light().ink);
    EXPECT_GT(changed.count(), before);
}

TEST(Theme, WindowLightnessDecidesTheSystemsMode)
{
    // The three samples fix the two sides and leave the exact threshold open: 0xef is light, 0x2d
    // and 0 are dark.
    EXPECT_EQ(theme::brightnessOfWindow(QColor("#efefef")), Brightness::light);
    EXPECT_EQ(theme::brightnessOfWindow(QColor("#2d2d2d")), Brightness::dark);
    EXPECT_EQ(theme::brightnessOfWindow(QColor("#000000")), Brightness::dark);
    // An explicit choice wins over the system; without one the system's brightness is used.
    EXPECT_EQ(theme::brightnessFor(Brightness::dark), Brightness::dark);
    EXPECT_EQ(theme::brightnessFor(Brightness::light), Brightness::light);
    EXPECT_EQ(theme::brightnessFor(std::nullopt), theme::systemBrightness());
}

TEST(Fonts, EmbeddedPlexRegistersUnderItsFamily)
{
    const int registered = registerFonts();
    // No font found means a skipped test, not a failed one. Once some are registered the count
    // must be five, so a partial set fails.
    if (registered == 0)
        GTEST_SKIP() << "IBM Plex is not in assets/fonts (scripts/setup.sh fetches it)";
    EXPECT_EQ(registered, 5);
    EXPECT_TRUE(QFontDatabase::families().contains("IBM Plex Sans"));
    QFont semi = VeTextStyle{.size = 18, .lineHeight = 0, .weight = 600, .color = {}}.font();
    // QFontInfo tells which font was really matched, where QFont would just repeat the name asked
    // for. A missing face would show as a fallback family.
    EXPECT_EQ(QFontInfo(semi).family(), "IBM Plex Sans");
    // Reference numbers: the fixed-width face at its one weight.
    QFont mono;
    mono.setFamilies({"IBM Plex Mono", "Consolas", "Roboto Mono", "monospace"});
    mono.setPixelSize(13);
    mono.setWeight(QFont::Medium);
    EXPECT_EQ(QFontInfo(mono).family(), "IBM Plex Mono");
    EXPECT_TRUE(QFontInfo(mono).fixedPitch());
}

TEST(Fonts, MalformedWoffGivesNothing)
{
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end. With the 36 zeros added below it comes to 44 bytes, the full size of a WOFF header.
    QByteArray header("wOFF\0\1\0\0", 8);
    header.append(QByteArray(36, '\0'));
    QByteArray oneTable = header;
    // Byte 13 is the low byte of the table count, which WOFF stores big-endian in bytes 12 and 13.
    oneTable[13] = 1; // one table whose entry is missing
    QByteArray hugeTable = header;
    hugeTable[13] = 1;
    QByteArray entry(20, '\0');
    // The numbers of a WOFF entry are big-endian too: the offset in bytes 4 to 7 becomes
    // 0x007F0000, over 8 million, while the whole data is 44 + 20 = 64 bytes. The lengths, 4
    // packed and 8 unpacked, are small, so the offset is what must be caught.
    entry[5] = 0x7f; // offset far beyond the data
    entry[11] = 4;
    entry[15] = 8;
    hugeTable.append(entry);
    // Besides the broken tables this covers no data at all, a different signature and a header
    // that counts no tables.
    for (const QByteArray& bad : {QByteArray(), QByteArray("OTTO"), header, oneTable, hugeTable}) {
        EXPECT_TRUE(sfntFromWoff(bad).isEmpty());
    }
}
