#include "core/secure_store_warmup.h"

#include "core/session.h"
#include "platform/time/timing.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <memory>
#include <mutex>
#include <thread>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#endif

namespace {

#if defined(Q_OS_LINUX)

// The store's library, as the keychain layer loads it later; its default service, once made
// with an open session, is kept by the library for every later request of the process.
void prepareSecretService()
{
    void* lib = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL); // stays loaded: the keychain uses it
    if (!lib)
        return;
    using GetSync = void* (*)(int flags, void* cancellable, void** error);
    using Unref = void (*)(void*);
    using FreeError = void (*)(void*);
    auto getSync = reinterpret_cast<GetSync>(dlsym(lib, "secret_service_get_sync"));
    auto unref = reinterpret_cast<Unref>(dlsym(lib, "g_object_unref"));
    auto freeError = reinterpret_cast<FreeError>(dlsym(lib, "g_error_free"));
    if (!getSync || !unref || !freeError)
        return;
    constexpr int openSession = 1 << 1; // SECRET_SERVICE_OPEN_SESSION
    void* error = nullptr;
    if (void* service = getSync(openSession, nullptr, &error))
        unref(service);
    if (error)
        freeError(error); // the first real read reports what is wrong with the store
}

// Shared by the UI thread and the worker: the worker tells the receiver, while it exists, that
// it is done.
struct Gate {
    std::mutex mutex;
    QObject* receiver = nullptr;
    bool released = false; // UI thread only
};

#endif

} // namespace

void warmUpSecureStore()
{
#if defined(Q_OS_LINUX)
    constexpr qint64 longestHold = 1500;
    auto gate = std::make_shared<Gate>();
    auto* receiver = new QObject(QCoreApplication::instance());
    gate->receiver = receiver;
    QObject::connect(receiver, &QObject::destroyed, [gate] {
        const std::lock_guard lock(gate->mutex);
        gate->receiver = nullptr;
    });
    auto release = [gate, receiver] {
        if (gate->released)
            return;
        gate->released = true;
        releaseRestore();
        receiver->deleteLater();
    };
    holdRestore();
    // A store that does not answer holds nobody for long: the read then waits on its own.
    QTimer::singleShot(timing::ms(longestHold), receiver, release);
    std::thread([gate, release] {
        prepareSecretService();
        const std::lock_guard lock(gate->mutex);
        if (gate->receiver)
            QMetaObject::invokeMethod(gate->receiver, release, Qt::QueuedConnection);
    }).detach();
#endif
}
