#include "platform/keyring/token_lookup.h"

#include <QByteArray>

#include <initializer_list>
#include <thread>
#include <utility>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#include <unistd.h>
#endif

QString secureStoreService()
{
    const QString service = qEnvironmentVariable("VELMO_STORE_SERVICE").trimmed();
    return service.isEmpty() ? QStringLiteral("Velmo") : service;
}

#if !defined(Q_OS_LINUX)

namespace {
struct BusLibrary {};
TokenLookUp lookUpWith(BusLibrary&, const QString&) { return {}; }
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

// A system library loaded by its name and kept loaded, its functions found by their names.
class SystemLibrary {
public:
    // Loaded, with every function it was asked for.
    bool loaded() const { return _lib && _complete; }

protected:
    explicit SystemLibrary(const char* name) : _lib(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
    bool opened() const { return _lib != nullptr; }
    template<class F>
    void resolve(F& f, const char* name)
    {
        f = reinterpret_cast<F>(dlsym(_lib, name));
        _complete = _complete && f;
    }

private:
    void* _lib;
    bool _complete = true;
};

// The store's library, as the keychain layer loads it (and then uses, loaded already); its
// default service, once made with an open session, is kept by the library for every later
// request of the process, the keychain layer's included.
class SecretLibrary : public SystemLibrary {
public:
    SecretLibrary() : SystemLibrary("libsecret-1.so.0")
    {
        if (!opened())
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

    GetService _getService = nullptr;
    Unref _unref = nullptr;
    FreeError _freeError = nullptr;
    NewSchema _newSchema = nullptr;
    UnrefSchema _unrefSchema = nullptr;
    Lookup _lookup = nullptr;
    FreePassword _freePassword = nullptr;
    ErrorDomain _errorDomain = nullptr;
};

// The session bus through the system's D-Bus library, for the one question a start without
// stored tokens needs: is an access token filed for the service at all? One round trip, where
// the store's library first loads and sets up a session of its own. Its types are used only
// through pointers and buffers it fills.
class BusLibrary : public SystemLibrary {
public:
    BusLibrary() : SystemLibrary("libdbus-1.so.3") // the toolkit's bus uses it too
    {
        if (!opened())
            return;
        resolve(_initError, "dbus_error_init");
        resolve(_errorIsSet, "dbus_error_is_set");
        resolve(_freeError, "dbus_error_free");
        resolve(_getBus, "dbus_bus_get_private");
        resolve(_exitOnDisconnect, "dbus_connection_set_exit_on_disconnect");
        resolve(_close, "dbus_connection_close");
        resolve(_unrefConnection, "dbus_connection_unref");
        resolve(_newCall, "dbus_message_new_method_call");
        resolve(_unrefMessage, "dbus_message_unref");
        resolve(_hasSignature, "dbus_message_has_signature");
        resolve(_initAppend, "dbus_message_iter_init_append");
        resolve(_openContainer, "dbus_message_iter_open_container");
        resolve(_closeContainer, "dbus_message_iter_close_container");
        resolve(_appendBasic, "dbus_message_iter_append_basic");
        resolve(_initIter, "dbus_message_iter_init");
        resolve(_recurse, "dbus_message_iter_recurse");
        resolve(_argType, "dbus_message_iter_get_arg_type");
        resolve(_next, "dbus_message_iter_next");
        resolve(_call, "dbus_connection_send_with_reply_and_block");
    }

    // Whether the store holds an entry for the access token under the attributes the keychain
    // layer files it with (of any type, locked or not); nothing when the store could not be
    // asked or gave an answer of another shape.
    std::optional<bool> holdsAccessToken(const QString& service)
    {
        // Where the bus has to be found or started first, the store's own library does it.
        if (!loaded() || !sessionBusKnown())
            return std::nullopt;
        Error error;
        _initError(&error);
        void* bus = _getBus(sessionBus, &error);
        if (!bus) {
            _freeError(&error);
            return std::nullopt;
        }
        _exitOnDisconnect(bus, 0); // a bus that goes away is a failed question, not the end of the run
        std::optional<bool> held;
        if (void* call = _newCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                  "org.freedesktop.Secret.Service", "SearchItems")) {
            const QByteArray server = service.toUtf8();
            if (appendAttributes(call, {{"user", "access"}, {"server", server.constData()}})) {
                if (void* reply = _call(bus, call, kReplyWithinMs, &error)) {
                    held = anyPath(reply); // the unlocked items, then the locked ones
                    _unrefMessage(reply);
                }
            }
            _unrefMessage(call);
        }
        if (_errorIsSet(&error))
            _freeError(&error);
        _close(bus);
        _unrefConnection(bus);
        return held;
    }

private:
    // The library's structures, as opaque room larger than they are.
    struct alignas(void*) Error {
        unsigned char room[64];
    };
    struct alignas(void*) Iter {
        unsigned char room[128];
    };
    static constexpr int sessionBus = 0; // DBUS_BUS_SESSION
    static constexpr int kReplyWithinMs = 5000;

    static bool sessionBusKnown()
    {
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return true;
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        return !runtime.isEmpty() && access((runtime + "/bus").constData(), F_OK) == 0;
    }

    bool appendAttributes(void* call, std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        Iter args, dict;
        _initAppend(call, &args);
        if (!_openContainer(&args, 'a', "{ss}", &dict))
            return false;
        for (const auto& [key, value] : attributes) {
            Iter entry;
            if (!_openContainer(&dict, 'e', nullptr, &entry) || !_appendBasic(&entry, 's', &key)
                || !_appendBasic(&entry, 's', &value) || !_closeContainer(&dict, &entry))
                return false;
        }
        return _closeContainer(&args, &dict) != 0;
    }

    // The reply is two lists of object paths; nothing when it is not.
    std::optional<bool> anyPath(void* reply)
    {
        if (!_hasSignature(reply, "aoao"))
            return std::nullopt;
        Iter args;
        if (!_initIter(reply, &args))
            return std::nullopt;
        for (bool more = true; more; more = _next(&args) != 0) {
            Iter paths;
            _recurse(&args, &paths);
            if (_argType(&paths) == 'o')
                return true;
        }
        return false;
    }

    void (*_initError)(Error*) = nullptr;
    unsigned (*_errorIsSet)(const Error*) = nullptr;
    void (*_freeError)(Error*) = nullptr;
    void* (*_getBus)(int type, Error* error) = nullptr;
    void (*_exitOnDisconnect)(void* connection, unsigned exit) = nullptr;
    void (*_close)(void* connection) = nullptr;
    void (*_unrefConnection)(void* connection) = nullptr;
    void* (*_newCall)(const char* destination, const char* path, const char* interface, const char* method) = nullptr;
    void (*_unrefMessage)(void* message) = nullptr;
    unsigned (*_hasSignature)(void* message, const char* signature) = nullptr;
    void (*_initAppend)(void* message, Iter* iter) = nullptr;
    unsigned (*_openContainer)(Iter* iter, int type, const char* signature, Iter* sub) = nullptr;
    unsigned (*_closeContainer)(Iter* iter, Iter* sub) = nullptr;
    unsigned (*_appendBasic)(Iter* iter, int type, const void* value) = nullptr;
    unsigned (*_initIter)(void* message, Iter* iter) = nullptr;
    void (*_recurse)(Iter* iter, Iter* sub) = nullptr;
    int (*_argType)(Iter* iter) = nullptr;
    unsigned (*_next)(Iter* iter) = nullptr;
    void* (*_call)(void* connection, void* message, int timeoutMs, Error* error) = nullptr;
};

// The bus library is loaded where the look-up is made; the store's library only when a token is
// filed.
TokenLookUp lookUpWith(BusLibrary& bus, const QString& service)
{
    if (bus.holdsAccessToken(service) == false) {
        TokenLookUp none;
        none.sure = true;
        return none;
    }
    SecretLibrary lib;
    if (!lib.loaded())
        return {};
    lib.prepare();
    return lib.read(service);
}

} // namespace

#endif

TokenLookUp lookUpTokens(const QString& service)
{
    BusLibrary bus;
    return lookUpWith(bus, service);
}

namespace {

// The worker; with `loadHere`, the bus library is loaded and its functions found on the calling
// thread first. Both hold the process's loader lock, so a worker doing them would wait for the
// application library, which the caller loads next.
std::shared_ptr<LookUpMailbox> startLookUp(const QString& service, bool loadHere)
{
    auto mailbox = std::make_shared<LookUpMailbox>();
    auto bus = loadHere ? std::make_shared<BusLibrary>() : nullptr;
    std::thread([mailbox, service, bus] {
        TokenLookUp answer = bus ? lookUpWith(*bus, service) : lookUpTokens(service);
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
