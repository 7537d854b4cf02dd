#include "core/prefs.h"

#include <QSettings>

#include <stdexcept>

namespace core {

const platform::state::Provider<std::shared_ptr<Prefs>> prefsProvider =
    platform::state::provider<std::shared_ptr<Prefs>>(platform::state::keepAlive,
                                                      [](platform::state::Ref&) -> std::shared_ptr<Prefs> {
                                                          throw std::logic_error("prefsProvider is set in main()");
                                                      });

std::shared_ptr<Prefs> Prefs::open()
{
    auto prefs = std::make_shared<Prefs>(std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quinrel"), QStringLiteral("Velmo")));
    prefs->_settings->allKeys(); // loaded now, not at the first read
    return prefs;
}

std::shared_ptr<Prefs> Prefs::openFile(const QString& path)
{
    return std::make_shared<Prefs>(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

Prefs::Prefs(std::unique_ptr<QSettings> settings) : _settings(std::move(settings)) {}

Prefs::~Prefs() = default;

std::optional<QString> Prefs::getString(const QString& key) const
{
    const QVariant v = _settings->value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void Prefs::setString(const QString& key, const QString& value)
{
    _settings->setValue(key, value);
    _save();
}

void Prefs::remove(const QString& key)
{
    if (key.isEmpty()) // QSettings takes the empty key as "every key"
        return;
    _settings->remove(key);
    _save();
}

void Prefs::_save()
{
    // QSettings would write later, and only say in its status that it could not.
    _settings->sync();
    if (_failed || _settings->status() != QSettings::AccessError) // a format error is the file read, not written
        return;
    _failed = true;
    qWarning("The settings could not be saved (status %d)", int(_settings->status()));
    if (onCannotSave)
        onCannotSave();
}

} // namespace core
