#pragma once
// The Secret Service on the session bus, asked through its public interface
// (org.freedesktop.secrets): is it there, and is its default collection, where new secrets go,
// locked? The keychain layer reports a locked store whose unlock prompt was dismissed as an
// entry not found, and a missing store as an error like any other; this tells them apart.
#include <QCoro/QCoroTask>

namespace platform::keyring {

// What the secure store can do for this run, as its last answer showed.
enum class KeyringState {
    unlocked, // there and open: reads and writes go through
    locked,   // there, and locked still after its own unlock prompt
    missing,  // no secure store on this computer (no Secret Service on the session bus)
    refusing, // there and open, and still it refused
};

// locked or missing when the Secret Service says so; unlocked when it is there and open, and
// when it gives no answer that says otherwise. Never throws.
QCoro::Task<KeyringState> askSecretService();

} // namespace platform::keyring
