#include "core/secure_store_warmup.h"

#include "platform/time/timing.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#endif

QString secureStoreService()
{
    const QString service = qEnvironmentVariable("VELMO_STORE_SERVICE").trimmed();
    return service.isEmpty() ? QStringLiteral("Velmo") : service;
}

#if !defined(Q_OS_LINUX)

void startTokenLookUp(const QString&) {}

std::shared_ptr<TokenStore> warmUpSecureStore(const QString& service)
{
    return std::make_shared<SecureTokenStore>(service);
}

TokenLookUp lookUpTokens(const QString&) { return {}; }

#else

namespace {

using Answer = TokenLookUp;

// The keychain layer picks the Secret Service unless told otherwise or on a KDE desktop,
// where it may prefer the wallet: only then is the worker's answer the one it would give.
bool keychainUsesSecretService()
{
    const QByteArray forced = qgetenv("QTKEYCHAIN_BACKEND");
    if (forced == "libsecret")
        return true;
    if (forced == "gnome" || forced.startsWith("kwallet"))
        return false;
    if (qgetenv("XDG_CURRENT_DESKTOP").contains("KDE"))
        return false;
    const QByteArray session = qgetenv("DESKTOP_SESSION");
    if (session == "kde" || session == "kde4")
        return false;
    return qEnvironmentVariableIsEmpty("KDE_FULL_SESSION") && qEnvironmentVariableIsEmpty("KDE_SESSION_VERSION");
}

// The store's library, as the keychain layer loads it; its default service, once made with an
// open session, is kept by the library for every later request of the process, the keychain
// layer's included.
class SecretLibrary {
public:
    SecretLibrary()
    {
        _lib = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL); // stays loaded: the keychain uses it
        if (!_lib)
            return;
        resolve(_getService, "secret_service_get_sync");
        resolve(_unref, "g_object_unref");
        resolve(_freeError, "g_error_free");
        resolve(_newSchema, "secret_schema_new");
        resolve(_unrefSchema, "secret_schema_unref");
        resolve(_lookup, "secret_password_lookup_sync");
        resolve(_freePassword, "secret_password_free");
        resolve(_errorDomain, "secret_error_get_quark");
    }

    bool loaded() const
    {
        return _getService && _unref && _freeError && _newSchema && _unrefSchema && _lookup && _freePassword
            && _errorDomain;
    }

    // Makes the default service with its session; a failure shows in the lookups after it.
    void prepare()
    {
        constexpr int openSession = 1 << 1; // SECRET_SERVICE_OPEN_SESSION
        Error* error = nullptr;
        if (void* service = _getService(openSession, nullptr, &error))
            _unref(service);
        if (error)
            _freeError(error);
    }

    // Both tokens, looked up under the attributes the keychain layer files its entries with,
    // and read the way it reads them: plain text first, then base64.
    Answer read(const QString& service)
    {
        constexpr int dontMatchName = 1 << 1; // SECRET_SCHEMA_DONT_MATCH_NAME
        constexpr int stringAttribute = 0;
        void* schema = _newSchema("org.qt.keychain", dontMatchName, "user", stringAttribute, "server", stringAttribute,
                                  "type", stringAttribute, nullptr);
        if (!schema)
            return {};
        Answer answer;
        answer.sure = true;
        const QByteArray server = service.toUtf8();
        std::optional<QString> access, refresh;
        answer.unusable = !lookUp(schema, "access", server, access);
        if (!answer.unusable && access)
            answer.unusable = !lookUp(schema, "refresh", server, refresh);
        _unrefSchema(schema);
        if (access && refresh)
            answer.tokens = TokenPair{*access, *refresh};
        return answer;
    }

private:
    struct Error {
        quint32 domain;
        int code;
        char* message;
    };
    using GetService = void* (*)(int flags, void* cancellable, Error** error);
    using Unref = void (*)(void*);
    using FreeError = void (*)(Error*);
    using NewSchema = void* (*)(const char* name, int flags, ...);
    using UnrefSchema = void (*)(void*);
    using Lookup = char* (*)(void* schema, void* cancellable, Error** error, ...);
    using FreePassword = void (*)(char*);
    using ErrorDomain = quint32 (*)();

    template<class F>
    void resolve(F& f, const char* name)
    {
        f = reinterpret_cast<F>(dlsym(_lib, name));
    }

    // False when the store failed; `out` stays empty when the entry is not there.
    bool lookUp(void* schema, const char* key, const QByteArray& server, std::optional<QString>& out)
    {
        constexpr int noSuchObject = 3; // SECRET_ERROR_NO_SUCH_OBJECT
        for (const char* type : {"plaintext", "base64"}) {
            Error* error = nullptr;
            char* secret =
                _lookup(schema, nullptr, &error, "user", key, "server", server.constData(), "type", type, nullptr);
            if (error) {
                const bool missing = error->domain == _errorDomain() && error->code == noSuchObject;
                _freeError(error);
                if (secret)
                    _freePassword(secret);
                return missing;
            }
            if (secret) {
                const QByteArray raw(secret);
                _freePassword(secret); // wipes it
                out = QString::fromUtf8(type[0] == 'b' ? QByteArray::fromBase64(raw) : raw);
                return true;
            }
        }
        return true;
    }

    void* _lib = nullptr;
    GetService _getService = nullptr;
    Unref _unref = nullptr;
    FreeError _freeError = nullptr;
    NewSchema _newSchema = nullptr;
    UnrefSchema _unrefSchema = nullptr;
    Lookup _lookup = nullptr;
    FreePassword _freePassword = nullptr;
    ErrorDomain _errorDomain = nullptr;
};

// Shared by the UI thread and the worker: the worker leaves its answer and tells the receiver,
// while it exists, that it is there.
struct Mailbox {
    std::mutex mutex;
    QObject* receiver = nullptr;
    std::function<void()> tell; // run on the receiver's thread once the answer is in
    std::optional<Answer> answer;
};

// Starts the worker for `service`: it looks the tokens up and leaves the answer in the mailbox.
std::shared_ptr<Mailbox> startLookUp(const QString& service)
{
    auto mailbox = std::make_shared<Mailbox>();
    std::thread([mailbox, service] {
        Answer answer = lookUpTokens(service);
        const std::lock_guard lock(mailbox->mutex);
        mailbox->answer = std::move(answer);
        // Runs on the UI thread, and only while the receiver, and so the store, exists.
        if (mailbox->receiver)
            QMetaObject::invokeMethod(mailbox->receiver, mailbox->tell, Qt::QueuedConnection);
    }).detach();
    return mailbox;
}

// A look-up started before the application's store exists, for the store to take over.
struct EarlyLookUp {
    std::mutex mutex;
    QString service;
    std::shared_ptr<Mailbox> mailbox;
};
EarlyLookUp& earlyLookUp()
{
    static EarlyLookUp early;
    return early;
}

// The early look-up for `service` when there is one (once), else a new one.
std::shared_ptr<Mailbox> lookUpFor(const QString& service)
{
    EarlyLookUp& early = earlyLookUp();
    const std::lock_guard lock(early.mutex);
    if (early.mailbox && early.service == service)
        return std::exchange(early.mailbox, nullptr);
    return startLookUp(service);
}

class WarmedTokenStore final : public TokenStore {
public:
    WarmedTokenStore(const QString& service, qint64 longestWaitMs)
        : _inner(std::make_shared<SecureTokenStore>(service)), _mailbox(lookUpFor(service))
    {
        _receiver = new QObject;
        // A store that does not answer holds nobody for long: the read then asks on its own.
        QTimer::singleShot(timing::ms(longestWaitMs), _receiver, [this] { _settle(); });
        const std::lock_guard lock(_mailbox->mutex);
        _mailbox->receiver = _receiver;
        _mailbox->tell = [this] { _settle(); };
        // An early look-up may have answered already.
        if (_mailbox->answer)
            QMetaObject::invokeMethod(_receiver, _mailbox->tell, Qt::QueuedConnection);
    }

    ~WarmedTokenStore() override
    {
        {
            const std::lock_guard lock(_mailbox->mutex);
            _mailbox->receiver = nullptr;
        }
        delete _receiver;
    }

    QCoro::Task<std::optional<TokenPair>> read() override
    {
        if (!_settled)
            co_await UntilSettled{this};
        if (std::optional<Answer> answer = std::exchange(_answer, std::nullopt)) {
            if (answer->unusable) {
                qWarning("The secure store could not be read");
                setUnusable();
            }
            co_return std::move(answer->tokens);
        }
        const std::optional<TokenPair> tokens = co_await _inner->read();
        if (_inner->unusable())
            setUnusable();
        co_return tokens;
    }

    QCoro::Task<> write(QString access, QString refresh) override
    {
        _changed = true; // the worker's answer is no longer what the store holds
        _answer.reset();
        co_await _inner->write(std::move(access), std::move(refresh));
    }

    QCoro::Task<> clear() override
    {
        _changed = true;
        _answer.reset();
        co_await _inner->clear();
    }

private:
    struct UntilSettled {
        WarmedTokenStore* store;
        bool await_ready() const noexcept { return store->_settled; }
        void await_suspend(std::coroutine_handle<> h) { store->_waiting.push_back(h); }
        void await_resume() const noexcept {}
    };

    // The worker's answer is in, or the wait is over: the reads go on.
    void _settle()
    {
        if (_settled)
            return;
        _settled = true;
        {
            const std::lock_guard lock(_mailbox->mutex);
            if (!_changed && _mailbox->answer && _mailbox->answer->sure)
                _answer = std::move(_mailbox->answer);
        }
        for (std::coroutine_handle<> h : std::exchange(_waiting, {}))
            h.resume();
    }

    std::shared_ptr<SecureTokenStore> _inner;
    std::shared_ptr<Mailbox> _mailbox;
    QObject* _receiver = nullptr;
    bool _settled = false;
    bool _changed = false;         // written or cleared since the worker looked
    std::optional<Answer> _answer; // taken by the first read
    std::vector<std::coroutine_handle<>> _waiting;
};

} // namespace

TokenLookUp lookUpTokens(const QString& service)
{
    SecretLibrary lib;
    if (!lib.loaded())
        return {};
    lib.prepare();
    return lib.read(service);
}

void startTokenLookUp(const QString& service)
{
    if (!keychainUsesSecretService())
        return;
    EarlyLookUp& early = earlyLookUp();
    const std::lock_guard lock(early.mutex);
    if (early.mailbox)
        return;
    early.service = service;
    early.mailbox = startLookUp(service);
}

std::shared_ptr<TokenStore> warmUpSecureStore(const QString& service)
{
    if (!keychainUsesSecretService())
        return std::make_shared<SecureTokenStore>(service);
    constexpr qint64 longestWait = 1500;
    return std::make_shared<WarmedTokenStore>(service, longestWait);
}

#endif
