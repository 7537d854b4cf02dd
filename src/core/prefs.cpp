#include "core/prefs.h"

#include <QSettings>

#include <stdexcept>

const rx::Provider<std::shared_ptr<Prefs>> prefsProvider =
    rx::provider<std::shared_ptr<Prefs>>(rx::keepAlive, [](rx::Ref&) -> std::shared_ptr<Prefs> {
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

void Prefs::setString(const QString& key, const QString& value) { _settings->setValue(key, value); }

void Prefs::remove(const QString& key)
{
    if (!key.isEmpty()) // QSettings takes the empty key as "every key"
        _settings->remove(key);
}
