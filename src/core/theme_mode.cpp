/*
 * Holds the chosen appearance as state and as a word in the preferences: the constructor starts
 * from the stored word, and set() replaces both.
 */
#include "core/theme_mode.h"

#include "core/prefs.h"

namespace core {

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    case ThemeMode::system: break;
    }
    // Reached by system, and by a value outside the enum, so a name always comes back.
    return QStringLiteral("system");
}

// The base is built before _ref, so _read still sees the whole reference before it is moved.
ThemeModeController::ThemeModeController(platform::state::Ref ref)
    : platform::state::StateNotifier<ThemeMode>(_read(ref)), _ref(std::move(ref))
{}

ThemeMode ThemeModeController::_read(const platform::state::Ref& ref)
{
    const std::optional<QString> stored = ref.read(prefsProvider)->getString(QStringLiteral("theme"));
    if (stored == QLatin1String("light"))
        return ThemeMode::light;
    if (stored == QLatin1String("dark"))
        return ThemeMode::dark;
    return ThemeMode::system;
}

void ThemeModeController::set(ThemeMode mode)
{
    // The state goes first: watchers see the new mode before the preference is written.
    setState(mode);
    _ref.read(prefsProvider)->setString(QStringLiteral("theme"), themeModeName(mode));
}

const platform::state::NotifierProvider<ThemeModeController> themeModeProvider =
    platform::state::notifierProvider<ThemeModeController>(platform::state::keepAlive, [](platform::state::Ref& ref) {
        return std::make_shared<ThemeModeController>(ref);
    });

} // namespace core
