// The theme mode kept under the preference "theme", through the state container.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/prefs.h"
#include "core/theme_mode.h"

using namespace core;

namespace {

// Checks how the theme mode is read from and written to the preferences, each fixture test on its
// own INI file in a temporary folder. Containers from fresh() share one Prefs object but no state,
// so a new container must take the mode from the stored word. The members are initialised in the
// order they are declared, which the code needs: the folder, the store inside it, then the
// container over the store.
struct ThemeModeTest : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<Prefs> prefs = Prefs::openFile(dir.filePath("prefs.ini"));
    std::unique_ptr<platform::state::Container> container = fresh();

    std::unique_ptr<platform::state::Container> fresh()
    {
        return std::make_unique<platform::state::Container>(
            std::vector<platform::state::Override>{prefsProvider.overrideWithValue(prefs)});
    }
};

} // namespace

TEST_F(ThemeModeTest, StoredWordReadsExactly)
{
    struct Case {
        std::optional<QString> stored;
        core::ThemeMode mode;
    };
    // The match is exact: "Dark", " dark" and unknown words all fall back to system, as does no
    // word.
    const Case cases[] = {
        {std::nullopt, core::ThemeMode::system}, {"light", core::ThemeMode::light}, {"dark", core::ThemeMode::dark},
        {"system", core::ThemeMode::system},     {"Dark", core::ThemeMode::system}, {"LIGHT", core::ThemeMode::system},
        {" dark", core::ThemeMode::system},      {"", core::ThemeMode::system},     {"sepia", core::ThemeMode::system},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)").toStdString());
        if (c.stored)
            prefs->setString("theme", *c.stored);
        else
            prefs->remove("theme");
        // Made after the word is stored, so no mode is carried over from the previous case.
        auto scope = fresh();
        EXPECT_EQ(scope->read(core::themeModeProvider), c.mode);
    }
}

TEST_F(ThemeModeTest, SetChangesTheStateAtOnceAndIsStored)
{
    std::vector<core::ThemeMode> heard;
    auto sub = container->listen(core::themeModeProvider, [&](const core::ThemeMode& mode) { heard.push_back(mode); });
    auto controller = container->read(core::themeModeProvider.notifier);

    controller->set(core::ThemeMode::dark);
    EXPECT_EQ(container->read(core::themeModeProvider), core::ThemeMode::dark);
    EXPECT_EQ(prefs->getString("theme"), "dark");

    controller->set(core::ThemeMode::system);
    EXPECT_EQ(prefs->getString("theme"), "system");
    EXPECT_EQ(fresh()->read(core::themeModeProvider), core::ThemeMode::system);

    controller->set(core::ThemeMode::light);
    EXPECT_EQ(fresh()->read(core::themeModeProvider), core::ThemeMode::light);
    // The system mode in force at the start is not reported; the list holds just the three
    // changes, in order.
    EXPECT_EQ(heard,
              (std::vector<core::ThemeMode>{core::ThemeMode::dark, core::ThemeMode::system, core::ThemeMode::light}));
    sub.close();
}

TEST(PrefsProvider, WithoutItsOverrideItFails)
{
    platform::state::Container bare;
    try {
        bare.read(prefsProvider);
        FAIL() << "read without an override";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "prefsProvider is set in main()");
    }
    // The theme mode is built from the preferences, so their failure comes through to whoever
    // reads it.
    EXPECT_THROW(bare.read(core::themeModeProvider), std::logic_error);
}
