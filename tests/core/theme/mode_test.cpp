// The theme mode kept under the preference "theme", through the state container.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/prefs.h"
#include "core/theme.h"
#include "kit/appearance.h"

namespace {

struct ThemeModeTest : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<Prefs> prefs = Prefs::openFile(dir.filePath("prefs.ini"));
    std::unique_ptr<rx::Container> container = fresh();

    std::unique_ptr<rx::Container> fresh()
    {
        return std::make_unique<rx::Container>(std::vector<rx::Override>{prefsProvider.overrideWithValue(prefs)});
    }
};

} // namespace

TEST_F(ThemeModeTest, StoredWordReadsExactly)
{
    struct Case {
        std::optional<QString> stored;
        ThemeMode mode;
    };
    const Case cases[] = {
        {std::nullopt, ThemeMode::system}, {"light", ThemeMode::light}, {"dark", ThemeMode::dark},
        {"system", ThemeMode::system},     {"Dark", ThemeMode::system}, {"LIGHT", ThemeMode::system},
        {" dark", ThemeMode::system},      {"", ThemeMode::system},     {"sepia", ThemeMode::system},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)").toStdString());
        if (c.stored)
            prefs->setString("theme", *c.stored);
        else
            prefs->remove("theme");
        auto scope = fresh();
        EXPECT_EQ(scope->read(themeModeProvider), c.mode);
    }
    // The system's mode is what "Dark" comes to: light on the offscreen platform.
    prefs->setString("theme", "Dark");
    EXPECT_EQ(theme::brightnessFor(fresh()->read(themeModeProvider)), theme::systemBrightness());
}

TEST_F(ThemeModeTest, SetChangesTheStateAtOnceAndIsStored)
{
    std::vector<ThemeMode> heard;
    auto sub = container->listen(themeModeProvider, [&](const ThemeMode& mode) { heard.push_back(mode); });
    auto controller = container->read(themeModeProvider.notifier);

    controller->set(ThemeMode::dark);
    EXPECT_EQ(container->read(themeModeProvider), ThemeMode::dark);
    EXPECT_EQ(prefs->getString("theme"), "dark");

    controller->set(ThemeMode::system);
    EXPECT_EQ(prefs->getString("theme"), "system");
    EXPECT_EQ(fresh()->read(themeModeProvider), ThemeMode::system);

    controller->set(ThemeMode::light);
    EXPECT_EQ(fresh()->read(themeModeProvider), ThemeMode::light);
    EXPECT_EQ(heard, (std::vector<ThemeMode>{ThemeMode::dark, ThemeMode::system, ThemeMode::light}));
    sub.close();
}

TEST(PrefsProvider, WithoutItsOverrideItFails)
{
    rx::Container bare;
    try {
        bare.read(prefsProvider);
        FAIL() << "read without an override";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "prefsProvider is set in main()");
    }
    EXPECT_THROW(bare.read(themeModeProvider), std::logic_error);
}
