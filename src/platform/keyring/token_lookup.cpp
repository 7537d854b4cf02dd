#include "platform/keyring/token_lookup.h"

#include <QByteArray>

#include <thread>
#include <utility>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#endif

QString secureStoreService()
{
    const QString service = qEnvironmentVariable("VELMO_STORE_SERVICE").trimmed();
    return service.isEmpty() ? QStringLiteral("Velmo") : service;
}

#if !defined(Q_OS_LINUX)

namespace {
struct SecretLibrary {};
TokenLookUp lookUpWith(SecretLibrary&, const QString&) { return {}; }
} // namespace

bool keychainUsesSecretService() { return false; }

#else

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

namespace {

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
    TokenLookUp read(const QString& service)
    {
        constexpr int dontMatchName = 1 << 1; // SECRET_SCHEMA_DONT_MATCH_NAME
        constexpr int stringAttribute = 0;
        void* schema = _newSchema("org.qt.keychain", dontMatchName, "user", stringAttribute, "server", stringAttribute,
                                  "type", stringAttribute, nullptr);
        if (!schema)
            return {};
        TokenLookUp answer;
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

TokenLookUp lookUpWith(SecretLibrary& lib, const QString& service)
{
    if (!lib.loaded())
        return {};
    lib.prepare();
    return lib.read(service);
}

} // namespace

#endif

TokenLookUp lookUpTokens(const QString& service)
{
    SecretLibrary lib;
    return lookUpWith(lib, service);
}

namespace {

// The worker; with `loadHere`, the store's library is loaded and its functions found on the
// calling thread first. Both hold the process's loader lock, so a worker doing them would wait
// for the application library, which the caller loads next.
std::shared_ptr<LookUpMailbox> startLookUp(const QString& service, bool loadHere)
{
    auto mailbox = std::make_shared<LookUpMailbox>();
    auto lib = loadHere ? std::make_shared<SecretLibrary>() : nullptr;
    std::thread([mailbox, service, lib] {
        TokenLookUp answer = lib ? lookUpWith(*lib, service) : lookUpTokens(service);
        const std::lock_guard lock(mailbox->mutex);
        mailbox->answer = std::move(answer);
        if (mailbox->tell)
            mailbox->tell();
    }).detach();
    return mailbox;
}

// A look-up started before the run's store exists, for the store to take over.
struct EarlyLookUp {
    std::mutex mutex;
    QString service;
    std::shared_ptr<LookUpMailbox> mailbox;
};

EarlyLookUp& earlyLookUp()
{
    static EarlyLookUp early;
    return early;
}

} // namespace

void startTokenLookUp(const QString& service)
{
    if (!keychainUsesSecretService())
        return;
    EarlyLookUp& early = earlyLookUp();
    const std::lock_guard lock(early.mutex);
    if (early.mailbox)
        return;
    early.service = service;
    early.mailbox = startLookUp(service, true);
}

std::shared_ptr<LookUpMailbox> takeTokenLookUp(const QString& service)
{
    EarlyLookUp& early = earlyLookUp();
    const std::lock_guard lock(early.mutex);
    if (early.mailbox && early.service == service)
        return std::exchange(early.mailbox, nullptr);
    return startLookUp(service, false);
}

extern "C" void velmo_app_prepare()
{
    try {
        startTokenLookUp(secureStoreService());
    } catch (...) {
        // the store's own read then looks, as without the head start
    }
}
