#pragma once
// The user's choice of appearance, kept under the preference "theme" ("light", "dark" or
// "system"; anything else, or nothing, reads as system). The root watches `themeModeProvider`
// and hands the kit the themes to show (kit/appearance.h); a settings screen calls
//     ref.read(core::themeModeProvider.notifier)->set(core::ThemeMode::dark);
#include "platform/state/state.h"

#include <QString>

namespace core {

enum class ThemeMode { light, dark, system };

// "light", "dark", "system".
QString themeModeName(ThemeMode mode);

class ThemeModeController : public platform::state::StateNotifier<ThemeMode> {
public:
    explicit ThemeModeController(platform::state::Ref ref);
    // Makes the mode current at once, then stores its name.
    void set(ThemeMode mode);

private:
    static ThemeMode _read(const platform::state::Ref& ref);
    platform::state::Ref _ref;
};

// Made with the provider reference on first use; lives for the whole run.
extern const platform::state::NotifierProvider<ThemeModeController> themeModeProvider;

} // namespace core
