#pragma once
// The one client of the application server: builds each address, adds the bearer token,
// renews the access token once on 401 (one renewal at a time, shared by every request that
// waits for it) and turns every failure of the exchange into an ApiError whose message is ready
// to be shown. It also owns the two tokens and the store that keeps them between runs.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include "platform/keyring/secret_service.h"
#include "platform/state/state.h"
#include "platform/state/told.h"

#include <QList>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <utility>
#include <memory>
#include <vector>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QHttpMultiPart;
class QIODevice;

namespace core {

// The server's messages per form field (lists of texts or texts), in the order the server
// wrote them: "the first field message" is the first one written, not the alphabetically
// first. Built from a QJsonObject it takes that object's (sorted) order.
class FieldMessages {
public:
    using Entry = std::pair<QString, QJsonValue>;
    FieldMessages() = default;
    FieldMessages(const QJsonObject& object); // NOLINT: existing callers pass objects
    FieldMessages(std::initializer_list<Entry> entries);
    explicit FieldMessages(QList<Entry> entries);

    bool isEmpty() const { return _entries.isEmpty(); }
    qsizetype size() const { return _entries.size(); }
    bool contains(const QString& name) const;
    // Undefined when there is no such field.
    QJsonValue value(const QString& name) const;
    QStringList keys() const;
    const QList<Entry>& entries() const { return _entries; }
    QJsonObject toObject() const;

    // The same fields and messages, in any order.
    bool operator==(const FieldMessages& other) const { return toObject() == other.toObject(); }
    bool operator==(const QJsonObject& other) const { return toObject() == other; }

private:
    QList<Entry> _entries;
};

// A failed exchange with the server. The message is meant for the user; what() names only the
// status, so that nothing the server said about a record ends up in a log.
class ApiError : public std::exception, public platform::state::told::Failure {
public:
    ApiError(int status, QString message, FieldMessages fields = {});

    int status = 0;       // the HTTP status; 0 when no answer came
    QString message;      // the text a toast or an error box shows
    FieldMessages fields; // the server's messages per form field, in the server's order

    // The first message of the first field that has one (a list counts as its elements).
    std::optional<QString> firstFieldMessage() const;

    // The message for one form field: the first of a non-empty list, or the text itself.
    std::optional<QString> field(const QString& name) const;
    // Only messages under inputs, none for the whole form.
    bool onlyFields() const;

    const char* what() const noexcept override;
    QString toldMessage() const override { return message; }
    bool unanswered() const override { return status == 0; }

private:
    QByteArray _what;
};

// A local file chosen for upload.
struct UploadFile {
    QString name; // the file's name with its extension, as the picker reports it
    QString path; // the full local path
};

// A failure of the secure store while writing or deleting. Its text never holds a token.
class TokenStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TokenPair {
    QString access;
    QString refresh;
};

// Where the tokens are kept between runs.
class TokenStore {
public:
    virtual ~TokenStore() = default;
    // Both tokens, or nothing when either is missing or the store cannot be read.
    virtual QCoro::Task<std::optional<TokenPair>> read() = 0;
    virtual QCoro::Task<> write(QString access, QString refresh) = 0;
    virtual QCoro::Task<> clear() = 0;
    // Starts the first read ahead of its asking, where the store has a head start to give;
    // nothing once the store was asked anything.
    virtual void readAhead() {}
    // What the store's last answer showed of it: a read that found nothing in a locked store
    // leaves it locked, not empty.
    platform::keyring::KeyringState keyring() const { return _keyring; }
    bool unusable() const { return _keyring != platform::keyring::KeyringState::unlocked; }

protected:
    void setKeyring(platform::keyring::KeyringState state) { _keyring = state; }

private:
    platform::keyring::KeyringState _keyring = platform::keyring::KeyringState::unlocked;
};

// The service the tokens are filed under: $VELMO_STORE_SERVICE, else "Velmo". A run against
// another server (the demo run) names a service of its own, so that it never reads or replaces
// the tokens of a real sign-in.
QString secureStoreService();

// The tokens in the system's secure credential store (the Secret Service on Linux, through the
// keychain layer), under the keys "access" and "refresh", never in a file.
class SecureTokenStore final : public TokenStore {
public:
    explicit SecureTokenStore(QString service = QStringLiteral("Velmo"));

    // Starts the first read now, for the first read() to take, unless a write or a clear comes
    // first. The keychain layer's jobs run on a thread of their own, so nothing waits here.
    void readAhead() override;

    QCoro::Task<std::optional<TokenPair>> read() override;
    QCoro::Task<> write(QString access, QString refresh) override; // throws TokenStoreError
    QCoro::Task<> clear() override;                                // throws TokenStoreError

    // What the keychain layer gave for both keys: the tokens, or the layer's error (0: none).
    struct Keys {
        std::optional<TokenPair> tokens;
        int failed = 0;
    };
    // What one read found.
    struct Found {
        platform::keyring::KeyringState keyring = platform::keyring::KeyringState::unlocked;
        std::optional<TokenPair> tokens;
    };

private:
    QString _service;
    std::optional<QCoro::Task<Keys>> _ahead;
    bool _asked = false; // a read, a write or a clear came: a read ahead would answer a later one
};

class Api {
public:
    // How long and how much one exchange may take. The times are real ones: the tests' time
    // scale never shortens them (a test that wants them short sets its own).
    struct Limits {
        qint64 connectMs = 10'000;            // until the request is sent
        qint64 sendMs = 60'000;               // a silence while sending a body
        qint64 receiveMs = 30'000;            // a silence while receiving
        qint64 totalMs = 60'000;              // a whole exchange, however steadily it trickles
        qint64 transferMs = 30 * 60'000;      // a whole upload, or a download to a file
        qint64 maxReply = qint64(32) << 20;   // a reply kept in memory (JSON, bytes())
        qint64 maxDownload = qint64(2) << 30; // a file written to the disk
    };

    // base: "scheme://host[:port]" without a trailing "/"; it must be https, or http on a
    // loopback host (throws std::invalid_argument otherwise).
    Api(QString base, std::shared_ptr<TokenStore> store);
    ~Api(); // closes
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    // Paths begin with "/" (anything else is refused with std::invalid_argument) and may carry
    // their own query, which is kept as it is. Query entries whose value is null are dropped.
    // The decoded reply: JSON when the server marks it as JSON (scalars included), else its
    // text; null for an empty body. Failures of the exchange throw ApiError.
    // A request that changes something (all but GET) is sent once: the network layer never
    // sends it again, and when its connection breaks after it went out, its ApiError (status 0)
    // says that it may or may not have gone through.
    QCoro::Task<QJsonValue> get(QString path, QJsonObject query = {});
    QCoro::Task<QJsonValue> post(QString path, QJsonObject body = {}); // without a body: {}
    QCoro::Task<QJsonValue> patch(QString path, QJsonObject body);
    QCoro::Task<QJsonValue> delete_(QString path);
    // Nothing asks for what is gone: a read of a path at or under one whose DELETE is under way
    // waits for it, and once that DELETE succeeded the read fails as the server would (404)
    // without asking it; a later write there (the record made again) lifts that.
    // A multipart form: `file` under the part `field`, every entry of `fields` as a text part.
    // A file that cannot be read sends nothing and throws an ApiError of status 0 that says why.
    QCoro::Task<QJsonValue> upload(QString path, UploadFile file, QString field = QStringLiteral("file"),
                                   QJsonObject fields = {});
    // The raw body (stored files and photos, whose paths begin "/api/").
    QCoro::Task<QByteArray> bytes(QString path);
    // The raw body written to `out` as it arrives (an open device the caller keeps until this
    // ends); nothing is written for a failed exchange. A reply past limits().maxDownload is an
    // ApiError, one that cannot be written a std::runtime_error.
    QCoro::Task<> download(QString path, QIODevice* out);

    // The end of the run, while what the requests under way come back to still exists: each one
    // ends now as no answer (its waiter resumes here), and the network layer goes with its
    // thread. From then on every request fails at once as no answer. Once only; later calls and
    // abandon() do nothing.
    void close();
    // As close(), but a request under way is dropped without its waiter ever resuming: for
    // when what it would come back to may be gone already (the container's end).
    void abandon();
    bool closed() const { return _closed; }

    const Limits& limits() const { return _limits; }
    void setLimits(const Limits& limits) { _limits = limits; }
    // The message of an ApiError for a reply past its limit.
    static const QString& tooLargeMessage();

    // What the exchanges hold: the replies not yet deleted, the bytes of reply bodies kept in
    // memory while they arrive, and the most such bytes kept at once since the Api was made.
    struct Holding {
        int replies = 0;
        qint64 bodyBytes = 0;
        qint64 mostBodyBytes = 0;
    };
    Holding holding() const { return *_holding; }

    // Reads the store once, at the start of the session.
    QCoro::Task<> load();
    // Keeps both tokens of a new sign-in, writes them to the store, then tells onAccessToken. A
    // store that cannot take them leaves them in memory for this run (tokensKept() turns false).
    QCoro::Task<> setTokens(QString access, QString refresh);
    // Writes the tokens held again, after the store failed to take them (a keyring unlocked
    // since, say); nothing when none are held.
    QCoro::Task<> keepAgain();
    // Drops both tokens, then clears the store (whose failure is not thrown once it failed).
    QCoro::Task<> clearTokens();
    // Whether the store holds the tokens of this run: false once it failed to take them.
    bool tokensKept() const { return _keeping == Keeping::stored; }
    // Whether this run's sign-in lives in memory alone: its tokens were never in the store.
    // False while an earlier refresh token of the same sign-in waits in the store (a keyring
    // locked since it was written or read), which ending the server session would kill.
    bool tokensInMemoryAlone() const { return _keeping == Keeping::memoryAlone; }
    // The store's own state, as its last answer showed.
    platform::keyring::KeyringState keyring() const;
    // True when a new access token was obtained. At most one renewal runs at a time; everyone
    // who asks while it runs waits for the same one.
    QCoro::Task<bool> renew();

    // The error of a failed exchange: the server's envelope {"error": {...}} when the body
    // holds one, else the message for the status (0: no answer).
    static ApiError errorFor(int status, const QByteArray& body, const QByteArray& contentType);

    const QString& base() const { return _base; }
    const std::optional<QString>& accessToken() const { return _access; }
    const std::optional<QString>& refreshToken() const { return _refresh; }

    // Called when the server refuses the refresh token (after the tokens were cleared).
    std::function<void()> onSignedOut;
    // Called with every new access token.
    std::function<void(const QString&)> onAccessToken;
    // Called when tokensKept(), tokensInMemoryAlone() or keyring() may have changed.
    std::function<void()> onKeepingChanged;

private:
    struct Body;
    struct Answer;
    struct Flight;
    struct Removal;
    using BodyFn = std::function<Body()>;

    static BodyFn _json(QJsonObject object);
    QUrl _url(const QString& path, const QJsonObject& query = {}) const;
    QCoro::Task<Answer> _exchange(QByteArray method, QUrl url, Body body, bool withToken, QIODevice* sink = nullptr);
    QCoro::Task<Answer> _send(QByteArray method, QString path, BodyFn body, QJsonObject query, bool again = true,
                              QIODevice* sink = nullptr);
    // _send, and the answer's JSON.
    QCoro::Task<QJsonValue> _call(QByteArray method, QString path, BodyFn body, QJsonObject query);
    QCoro::Task<> _fly(std::shared_ptr<Flight> flight);
    QCoro::Task<bool> _renew();
    // setTokens; `sameSignIn` for renewed tokens of the sign-in held.
    QCoro::Task<> _keep(QString access, QString refresh, bool sameSignIn);
    static ApiError _error(const Answer& answer);
    void _end(bool resume);
    // The network layer, made by the first request: a start that only shows the sign-in page
    // never loads it.
    QNetworkAccessManager& _manager();
    static std::optional<QByteArray> _mediaType(const QString& name);
    static QJsonValue _decode(const Answer& answer);

    QString _base;
    Limits _limits;
    std::shared_ptr<TokenStore> _store;
    std::unique_ptr<QNetworkAccessManager> _http;
    bool _closed = false;
    std::optional<QString> _access;
    std::optional<QString> _refresh;
    enum class Keeping {
        stored,         // the store holds the tokens held
        waitingInStore, // it holds an earlier refresh token of this sign-in, not the latest
        memoryAlone,    // this sign-in was never in the store
    };
    Keeping _keeping = Keeping::stored;
    std::uint64_t _tokenChanges = 0; // every setting and clearing of the tokens
    std::shared_ptr<Flight> _pending;
    std::vector<std::shared_ptr<Removal>> _removals;                 // DELETEs under way
    QStringList _removed;                                            // paths whose DELETE succeeded, "/" ended
    std::shared_ptr<Holding> _holding = std::make_shared<Holding>(); // shared with the replies
    std::shared_ptr<char> _life = std::make_shared<char>();          // gone with the Api: checked after waits
};

// The base address of the run (server::baseAddress: $VELMO_SERVER or the built-in one).
extern const platform::state::Provider<QString> serverProvider;
// A SecureTokenStore for secureStoreService().
extern const platform::state::Provider<std::shared_ptr<TokenStore>> tokenStoreProvider;
// The one Api of the run, over the two above.
extern const platform::state::Provider<std::shared_ptr<Api>> apiProvider;

} // namespace core
