#pragma once
// The keychain layer's jobs, each run on one thread kept for them. The layer runs every job of a
// process through one executor that lives on the thread of the first job, so every job of the
// process goes through here: loading the store's library, opening its session and waiting for
// its answers then never hold up the UI thread.
#include <QString>
#include <qcoro/qcorotask.h>
#include <qt6keychain/keychain.h>

namespace core::keychain {

enum class Step { read, write, remove };

// What a job ended with; the text only of a read that found its key.
struct End {
    QKeychain::Error error = QKeychain::NoError;
    QString text;
};

// One job for `key` of `service` (`text` is what a write stores), given back on the calling
// thread's loop. The thread starts with the first job and ends with the application object.
QCoro::Task<End> run(Step step, QString service, QString key, QString text = {});

} // namespace core::keychain
