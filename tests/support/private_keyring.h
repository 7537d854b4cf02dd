#pragma once
// The real Secret Service on a bus of the test program's own, for the keyring's states: the
// program runs again inside dbus-run-session with a bus that starts no service on demand (so
// that no unlock prompter can appear: a prompt is dismissed, as on a machine without a
// display), and there starts gnome-keyring-daemon with a login keyring of a known password,
// which it locks and unlocks as a person would.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QWidget;

namespace test {

// Runs this program again on a private bus with the tests of `filter`, `variable` set to "1"
// there (and a scratch XDG_DATA_HOME); `withKeyring`: a PrivateKeyring can start there.
struct Rerun {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    bool passed() const;
};
Rerun runOnPrivateBus(const char* variable, const QString& filter);

bool insidePrivateBus(const char* variable);

// The text of the window's keyring note while it shows, else empty.
QString keyringNoteText(QWidget& window);

class PrivateKeyring {
public:
    PrivateKeyring() = default;
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // Starts the daemon with its login keyring unlocked; false, with the reason, when it
    // cannot run here.
    bool start(QString* why);
    // The Secret Service's own Lock of the default collection.
    bool lock();
    // The daemon's unlock with the keyring's password, what its prompt does once typed in.
    bool unlock();

private:
    std::unique_ptr<QProcess> _daemon;
};

} // namespace test
