#pragma once
// The preferences store: texts by key. A write is visible at once and goes to the disk with it.
// The entry point opens it and installs it as `prefsProvider`'s value:
//     platform::state::Container container({prefsProvider.overrideWithValue(Prefs::open())});
#include "platform/state/state.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace core {

class Prefs {
public:
    // The application's own store: the registry on Windows, an INI file elsewhere.
    static std::shared_ptr<Prefs> open();
    // A store in the given INI file.
    static std::shared_ptr<Prefs> openFile(const QString& path);

    explicit Prefs(std::unique_ptr<QSettings> settings);
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // The stored text, or none when the key is absent or holds something other than a text.
    std::optional<QString> getString(const QString& key) const;
    void setString(const QString& key, const QString& value);
    void remove(const QString& key);

    // False once a write could not reach the disk (a folder that cannot be written, a full
    // disk): what was set then lasts for this run only.
    bool saving() const { return !_failed; }
    // Called at the first write that could not reach the disk, once a run; the application
    // tells the person.
    std::function<void()> onCannotSave;

private:
    void _save();

    std::unique_ptr<QSettings> _settings;
    bool _failed = false;
};

// Keys: "org", "theme", "home_whose", "push_device_id". Without its override, reading it fails
// with "prefsProvider is set in main()".
extern const platform::state::Provider<std::shared_ptr<Prefs>> prefsProvider;

} // namespace core
