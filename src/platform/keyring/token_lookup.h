#pragma once
// The stored tokens' look-up in the Secret Service, made as the keychain layer makes it, and a
// head start on it for the run's store. It asks the session bus first whether an access token
// is filed at all (one round trip); only then is the store's own library loaded to read the
// tokens. On Linux this is a small library of its own (data/app_early.so): the engine loads it
// and calls velmo_app_prepare() before it loads the application library; the application
// links it, so both see the one head start.
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct TokenPair {
    QString access;
    QString refresh;
};

// Both tokens looked up, on the calling thread, which it blocks for the round trips (never the
// UI thread in the application).
struct TokenLookUp {
    bool sure = false;     // false: the keychain layer has to look for itself
    bool unusable = false; // the store is missing, locked or refused, not merely empty
    std::optional<TokenPair> tokens;
};
TokenLookUp lookUpTokens(const QString& service);

// Whether the keychain layer reads from the Secret Service here: only then is a look-up's
// answer the one it would give.
bool keychainUsesSecretService();

// The service the tokens are filed under: $VELMO_STORE_SERVICE, else "Velmo".
QString secureStoreService();

// Shared by the reader and a look-up's worker: the worker leaves its answer and runs `tell`,
// while a receiver is set, to say that it is there.
struct LookUpMailbox {
    std::mutex mutex;
    std::function<void()> tell; // called under the lock, on the worker's thread
    std::optional<TokenLookUp> answer;
};

// Starts the look-up for `service` soon, from any thread, even before Qt starts; does nothing
// when the keychain layer would not read the Secret Service, or once one has started.
void startTokenLookUp(const QString& service);

// The head start's mailbox when it was for `service` (handed out once), else a new look-up's.
std::shared_ptr<LookUpMailbox> takeTokenLookUp(const QString& service);

// What the engine calls before it loads the application: the look-up for the run's service.
extern "C" void velmo_app_prepare();
