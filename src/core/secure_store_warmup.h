#pragma once
// The secure store's first use is slow on Linux: its library loads, opens a bus connection of
// its own, negotiates a session and looks both tokens up, some tens of milliseconds of round
// trips in all. warmUpSecureStore() starts all of that on a worker thread, before the first
// frame, and returns the store for the run: its first read takes the worker's answer once it
// is in, so the UI thread only picks the answer up. Writes, deletions, later reads, and a first
// read the worker could not answer for sure (a keyring other than the Secret Service, no answer
// within a moment, a write meanwhile) go to a SecureTokenStore for `service`, as they would
// without the warm-up. Elsewhere it is that SecureTokenStore. Call once, on the UI thread, after
// the QApplication exists.
#include "core/api.h"
#include "platform/keyring/token_lookup.h"

#include <QString>

#include <memory>

std::shared_ptr<TokenStore> warmUpSecureStore(const QString& service);
