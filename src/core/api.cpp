#include "core/api.h"
#include "core/json_text.h"

#include "api/models/record_error.h"
#include "core/keychain.h"
#include "core/server.h"
#include "core/token_replies.h"

#include <QBuffer>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace core {

using platform::keyring::KeyringState;

namespace {

constexpr char timedOutProperty[] = "velmoTimedOut";
// What the network thread takes in ahead of the reader, per reply.
constexpr qint64 kReadAhead = qint64(1) << 20;

const QString cannotReach = QStringLiteral("Cannot reach the server. Check the connection and try again.");
const QString tooBig = QStringLiteral("This file is too big.");
const QString replyTooLarge = QStringLiteral("The server's reply was too large.");
const QString serverProblem = QStringLiteral("The server had a problem. Try again in a moment.");
const QString somethingWrong = QStringLiteral("Something went wrong.");
const QString mayHaveGone = QStringLiteral(
    "The connection broke before the server answered, so this may or may not have gone through. Check before you "
    "try again.");
const QString unreadable = QStringLiteral("The file to upload could not be read: ");

// QJsonDocument refuses a top-level scalar ("true", "2"); inside an array it is fine.
std::optional<QJsonValue> parseJson(const QByteArray& body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

bool isJsonType(const QByteArray& contentType)
{
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type == "application/json" || (type.startsWith("application/") && type.endsWith("+json"));
}

// A name inside a quoted header parameter: a quote or a line break would end it early and let
// a file name write headers of its own.
QByteArray quotedParam(const QString& text)
{
    QByteArray out = text.toUtf8();
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}

// Neither stores nor sends cookies: the bearer token is the only credential.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Failures that leave no doubt that the server never saw the request.
bool neverConnected(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::NetworkSessionFailedError: return true;
    default: return false;
    }
}

// A request body that is read once only. The network layer resends a request whose connection
// closed before an answer came, and starts its body again for that; refused, it ends the reply
// with ContentReSendError instead, so that a change never reaches the server twice.
class ReadOnce final : public QIODevice {
public:
    // Takes `source`, open for reading, as its child.
    ReadOnce(QIODevice* source, QObject* parent) : QIODevice(parent), _source(source)
    {
        source->setParent(this);
        open(QIODevice::ReadOnly);
    }
    static ReadOnce* of(QByteArray data, QObject* parent)
    {
        auto* buffer = new QBuffer;
        buffer->setData(std::move(data));
        buffer->open(QIODevice::ReadOnly);
        return new ReadOnce(buffer, parent);
    }
    qint64 size() const override { return _source->size(); }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return _source->read(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice* _source;
};

// Qt has no connect, send or receive time-outs of its own: one timer per reply, restarted on
// every sign of progress with the limit of the current phase, and one for the whole exchange,
// which progress never restarts (a reply that trickles a byte at a time still ends). When
// either fires the reply is aborted and counts as no answer.
void watch(QNetworkReply* reply, const Api::Limits& limits, qint64 totalMs)
{
    enum class Phase { connecting, sending, receiving };
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    auto phase = std::make_shared<Phase>(Phase::connecting);
    auto restart = [timer, phase, limits] {
        timer->start(std::chrono::milliseconds(*phase == Phase::connecting    ? limits.connectMs
                                                   : *phase == Phase::sending ? limits.sendMs
                                                                              : limits.receiveMs));
    };
    auto receiving = [phase, restart] {
        *phase = Phase::receiving;
        restart();
    };
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer,
                     [phase, restart, receiving](qint64 sent, qint64 total) {
                         if (*phase == Phase::receiving)
                             return;
                         if (sent == 0 && total == 0) // an empty body (a DELETE's): nothing more to send
                             return receiving();
                         if (sent <= 0)
                             return;
                         *phase = Phase::sending;
                         restart();
                     });
    QObject::connect(reply, &QNetworkReply::requestSent, timer, receiving);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, receiving);
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, receiving);
    QObject::connect(reply, &QNetworkReply::readyRead, timer, receiving);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    auto* whole = new QTimer(reply);
    whole->setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, whole, &QTimer::stop);
    for (QTimer* t : {timer, whole}) {
        QObject::connect(t, &QTimer::timeout, reply, [reply] {
            reply->setProperty(timedOutProperty, true);
            reply->abort();
        });
    }
    restart();
    whole->start(std::chrono::milliseconds(totalMs));
}

// The names of the envelope's "error"."fields" in the order the body writes them. QJsonObject
// sorts its keys, so the order is read from the text itself; anything unexpected gives none.
class KeyScanner {
public:
    explicit KeyScanner(const QByteArray& text) : _s(text) {}

    std::optional<QStringList> fieldNames()
    {
        if (!enter() || !findKey("error") || !enter() || !findKey("fields") || !enter())
            return std::nullopt;
        QStringList names;
        ws();
        if (peek() == '}')
            return names;
        for (;;) {
            auto name = string();
            if (!name || !expect(':') || !skipValue(0))
                return std::nullopt;
            names.append(*name);
            ws();
            if (peek() == ',') {
                ++_i;
                ws();
                continue;
            }
            return peek() == '}' ? std::optional(names) : std::nullopt;
        }
    }

private:
    char peek() const { return _i < _s.size() ? _s[_i] : '\0'; }
    void ws()
    {
        while (_i < _s.size() && (_s[_i] == ' ' || _s[_i] == '\t' || _s[_i] == '\n' || _s[_i] == '\r'))
            ++_i;
    }
    bool expect(char c)
    {
        ws();
        if (peek() != c)
            return false;
        ++_i;
        return true;
    }
    bool enter() { return expect('{'); }
    // A string token at the cursor, decoded by Qt's own reader.
    std::optional<QString> string()
    {
        ws();
        if (peek() != '"')
            return std::nullopt;
        const qsizetype start = _i++;
        while (_i < _s.size() && _s[_i] != '"')
            _i += _s[_i] == '\\' ? 2 : 1;
        if (_i >= _s.size())
            return std::nullopt;
        ++_i;
        const QJsonDocument d = QJsonDocument::fromJson("[" + _s.mid(start, _i - start) + "]");
        if (!d.isArray() || !d.array().first().isString())
            return std::nullopt;
        return d.array().first().toString();
    }
    bool skipValue(int depth)
    {
        if (depth > 64)
            return false;
        ws();
        const char c = peek();
        if (c == '"')
            return string().has_value();
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++_i;
            ws();
            if (peek() == close) {
                ++_i;
                return true;
            }
            for (;;) {
                if (c == '{' && (!string() || !expect(':')))
                    return false;
                if (!skipValue(depth + 1))
                    return false;
                ws();
                if (peek() == ',') {
                    ++_i;
                    continue;
                }
                return expect(close);
            }
        }
        const qsizetype start = _i;
        while (_i < _s.size() && !strchr(",}] \t\r\n", _s[_i]))
            ++_i;
        return _i > start;
    }
    // Moves past the value of `key` in the object just entered, up to that value's start.
    bool findKey(const char* key)
    {
        ws();
        if (peek() == '}')
            return false;
        for (;;) {
            auto name = string();
            if (!name || !expect(':'))
                return false;
            // The last occurrence wins in the parsed object; the first one is good enough here
            // because the values are taken from the parsed object anyway.
            if (*name == QLatin1String(key))
                return true;
            if (!skipValue(0))
                return false;
            ws();
            if (peek() != ',')
                return false;
            ++_i;
        }
    }

    const QByteArray& _s;
    qsizetype _i = 0;
};

FieldMessages inServerOrder(const QJsonObject& fields, const QByteArray& body)
{
    QList<FieldMessages::Entry> entries;
    QStringList names = KeyScanner(body).fieldNames().value_or(QStringList());
    names.removeDuplicates();
    for (const QString& name : names)
        if (fields.contains(name))
            entries.append({name, fields.value(name)});
    // Whatever the scan missed keeps the parsed object's order after the rest.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (!names.contains(it.key()))
            entries.append({it.key(), it.value()});
    return FieldMessages(std::move(entries));
}

} // namespace

// ---- ApiError

FieldMessages::FieldMessages(const QJsonObject& object)
{
    for (auto it = object.begin(); it != object.end(); ++it)
        _entries.append({it.key(), it.value()});
}

FieldMessages::FieldMessages(std::initializer_list<Entry> entries) : FieldMessages(QList<Entry>(entries)) {}

FieldMessages::FieldMessages(QList<Entry> entries)
{
    // A name written twice keeps its first place and its last value, as a JSON reader would.
    for (Entry& e : entries) {
        auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& x) { return x.first == e.first; });
        if (it != _entries.end())
            it->second = std::move(e.second);
        else
            _entries.append(std::move(e));
    }
}

bool FieldMessages::contains(const QString& name) const
{
    return std::any_of(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.first == name; });
}

QJsonValue FieldMessages::value(const QString& name) const
{
    for (const Entry& e : _entries)
        if (e.first == name)
            return e.second;
    return QJsonValue(QJsonValue::Undefined);
}

QStringList FieldMessages::keys() const
{
    QStringList out;
    for (const Entry& e : _entries)
        out.append(e.first);
    return out;
}

QJsonObject FieldMessages::toObject() const
{
    QJsonObject o;
    for (const Entry& e : _entries)
        o.insert(e.first, e.second);
    return o;
}

ApiError::ApiError(int status, QString message, FieldMessages fields)
    : status(status), message(std::move(message)), fields(std::move(fields)),
      _what("ApiError: status " + QByteArray::number(status))
{}

std::optional<QString> ApiError::field(const QString& name) const
{
    const QJsonValue v = fields.value(name);
    if (v.isArray()) {
        const QJsonArray list = v.toArray();
        if (list.isEmpty())
            return std::nullopt;
        return jsonTextForm(list.first());
    }
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

std::optional<QString> ApiError::firstFieldMessage() const
{
    for (const auto& [name, v] : fields.entries()) {
        if (v.isArray()) {
            for (const QJsonValue& item : v.toArray())
                if (auto text = jsonTextForm(item))
                    return text;
            continue;
        }
        if (auto text = jsonTextForm(v))
            return text;
    }
    return std::nullopt;
}

bool ApiError::onlyFields() const { return !fields.isEmpty() && !fields.contains(QLatin1String("non_field_errors")); }

const char* ApiError::what() const noexcept { return _what.constData(); }

namespace {
// Fires once, when the work it stands for ends.
class Landing final : public QObject {
    Q_OBJECT
signals:
    void landed();
};
} // namespace

// ---- SecureTokenStore

namespace {

const QString accessKey = QStringLiteral("access");
const QString refreshKey = QStringLiteral("refresh");

QCoro::Task<keychain::End> readKey(QString service, QString key)
{
    return keychain::run(keychain::Step::read, service, key);
}

const char* nameOf(KeyringState state)
{
    switch (state) {
    case KeyringState::unlocked: return "unlocked";
    case KeyringState::locked: return "locked";
    case KeyringState::missing: return "missing";
    case KeyringState::refusing: return "refusing";
    }
    return "unknown";
}

// What a failed job says of the store. The keychain layer gives an entry not found for a
// locked store whose unlock prompt was dismissed (or could not show) and a plain error for a
// missing one: the Secret Service itself tells them from an empty or refusing store.
QCoro::Task<KeyringState> standingAfter(QKeychain::Error error)
{
    const KeyringState asked = co_await platform::keyring::askSecretService();
    if (asked != KeyringState::unlocked)
        co_return asked;
    co_return error == QKeychain::EntryNotFound ? KeyringState::unlocked : KeyringState::refusing;
}

// What a failed write or removal says of the store: an unlocked one refused it.
QCoro::Task<KeyringState> refusedBy(QKeychain::Error error)
{
    const KeyringState state = co_await standingAfter(error);
    co_return state == KeyringState::unlocked ? KeyringState::refusing : state;
}

TokenStoreError storeFailure(const char* doing, KeyringState state, QKeychain::Error error)
{
    return TokenStoreError(std::string("The secure store could not be ") + doing + ": it is " + nameOf(state)
                           + " (error " + std::to_string(int(error)) + ")");
}

// Both tokens through the keychain layer; a locked store prompts to be unlocked on the way.
QCoro::Task<SecureTokenStore::Keys> readKeys(QString service)
{
    const keychain::End access = co_await readKey(service, accessKey);
    keychain::End refresh;
    if (access.error == QKeychain::NoError)
        refresh = co_await readKey(service, refreshKey);
    SecureTokenStore::Keys keys;
    keys.failed = int(access.error != QKeychain::NoError ? access.error : refresh.error);
    if (keys.failed == int(QKeychain::NoError))
        keys.tokens = TokenPair{access.text, refresh.text};
    co_return keys;
}

// What a read found. `early`: the Secret Service's answer asked while the read was under way;
// one that is not "unlocked" may have changed with an unlock prompt on the way, so it is asked
// again.
QCoro::Task<SecureTokenStore::Found> judged(SecureTokenStore::Keys keys, std::optional<QCoro::Task<KeyringState>> early)
{
    SecureTokenStore::Found found;
    if (keys.failed == int(QKeychain::NoError)) {
        found.tokens = keys.tokens;
        co_return found;
    }
    const auto failed = QKeychain::Error(keys.failed);
    const KeyringState asked = early ? co_await std::move(*early) : KeyringState::locked;
    if (asked == KeyringState::unlocked)
        found.keyring = failed == QKeychain::EntryNotFound ? KeyringState::unlocked : KeyringState::refusing;
    else
        found.keyring = co_await standingAfter(failed);
    if (found.keyring != KeyringState::unlocked)
        qWarning("The secure store could not be read: it is %s (error %d)", nameOf(found.keyring), int(failed));
    co_return found;
}

} // namespace

QString secureStoreService()
{
    const QString service = qEnvironmentVariable("VELMO_STORE_SERVICE").trimmed();
    return service.isEmpty() ? QStringLiteral("Velmo") : service;
}

SecureTokenStore::SecureTokenStore(QString service) : _service(std::move(service)) {}

void SecureTokenStore::readAhead()
{
    if (!_ahead && !_asked)
        _ahead.emplace(readKeys(_service));
}

QCoro::Task<std::optional<TokenPair>> SecureTokenStore::read()
{
    _asked = true;
    std::optional<QCoro::Task<Keys>> ahead = std::exchange(_ahead, std::nullopt);
    const QString service = _service;
    Found found;
    if (ahead) {
        // The read ahead may still be under way: the Secret Service is asked beside it, so that
        // an empty store's answer waits for nothing more once it comes.
        std::optional<QCoro::Task<KeyringState>> early;
        if (!ahead->isReady())
            early.emplace(platform::keyring::askSecretService());
        Keys keys = co_await std::move(*ahead);
        found = co_await judged(std::move(keys), std::move(early));
    } else {
        Keys keys = co_await readKeys(service);
        found = co_await judged(std::move(keys), std::nullopt);
    }
    setKeyring(found.keyring);
    co_return found.tokens;
}

QCoro::Task<> SecureTokenStore::write(QString access, QString refresh)
{
    _ahead.reset(); // it would answer with what the store held before
    _asked = true;
    const QString service = _service;
    for (const auto& [key, value] : {std::pair{accessKey, access}, std::pair{refreshKey, refresh}}) {
        const keychain::End end = co_await keychain::run(keychain::Step::write, service, key, value);
        if (end.error != QKeychain::NoError) {
            const QKeychain::Error error = end.error;
            const KeyringState state = co_await refusedBy(error);
            setKeyring(state);
            throw storeFailure("written", state, error);
        }
    }
    setKeyring(KeyringState::unlocked);
}

QCoro::Task<> SecureTokenStore::clear()
{
    _ahead.reset();
    _asked = true;
    const QString service = _service;
    for (const QString& key : {accessKey, refreshKey}) {
        const keychain::End end = co_await keychain::run(keychain::Step::remove, service, key);
        // Deleting what is not there leaves the store as wanted.
        if (end.error != QKeychain::NoError && end.error != QKeychain::EntryNotFound) {
            const QKeychain::Error error = end.error;
            const KeyringState state = co_await refusedBy(error);
            setKeyring(state);
            throw storeFailure("cleared", state, error);
        }
    }
}

// ---- Api

struct Api::Body {
    bool json = false;
    QByteArray data;
    std::unique_ptr<QHttpMultiPart> form;
};

struct Api::Answer {
    bool ok = false;
    int status = 0; // 0: no answer
    QByteArray body;
    QByteArray contentType;
    bool tooLarge = false;    // stopped at its limit
    bool writeFailed = false; // the sink refused a part
    // A change without an answer, unless it surely never reached the server: it may have been made.
    bool mayHaveArrived = false;
};

// The renewal under way, shared by everyone who waits for it.
struct Api::Flight {
    Landing landing;
    bool finished = false;
    bool ok = false;
    std::exception_ptr error;
};

// A DELETE under way: the reads of what it removes wait for it to land.
struct Api::Removal {
    QString path;
    Landing landing;
};

namespace {
// A path without its query, ended by "/", so that "/tasks/1/" never covers "/tasks/10/".
QString recordPath(const QString& path)
{
    QString p = path.left(path.indexOf(u'?'));
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

// True when `path` is `of` or lies under it.
bool covers(const QString& of, const QString& path) { return path.startsWith(of); }
} // namespace

Api::Api(QString base, std::shared_ptr<TokenStore> store) : _store(std::move(store))
{
    auto normal = server::normalBase(base);
    if (!normal)
        throw std::invalid_argument("the server address must be https (http only on this machine)");
    _base = *normal;
}

QNetworkAccessManager& Api::_manager()
{
    if (!_http) {
        _http = std::make_unique<QNetworkAccessManager>();
        _http->setCookieJar(new NoCookies(_http.get()));
        _http->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return *_http;
}

Api::~Api() { close(); }

void Api::close() { _end(true); }

void Api::abandon() { _end(false); }

void Api::_end(bool resume)
{
    if (_closed)
        return;
    _closed = true;
    _life.reset();
    // Out of reach first, so that a waiter resumed below sends nothing new through it.
    const std::unique_ptr<QNetworkAccessManager> http = std::move(_http);
    // A reply deleted with the manager never finishes, and whoever waits for it stays
    // suspended for good: unless told not to, each one ends now as no answer.
    if (resume && http) {
        QList<QPointer<QNetworkReply>> replies;
        for (QNetworkReply* reply : http->findChildren<QNetworkReply*>())
            replies.append(reply);
        for (const QPointer<QNetworkReply>& reply : replies)
            if (reply && !reply->isFinished())
                reply->abort();
    }
    // The manager's thread is joined as it goes.
}

QUrl Api::_url(const QString& path, const QJsonObject& query) const
{
    if (!path.startsWith('/'))
        throw std::invalid_argument("a request path must begin with \"/\"");
    QString route = path;
    QStringList items;
    if (const qsizetype q = route.indexOf('?'); q >= 0) {
        const QString own = route.mid(q + 1);
        route.truncate(q);
        if (!own.isEmpty())
            items.append(own);
    }
    for (auto it = query.begin(); it != query.end(); ++it) {
        const auto value = jsonTextForm(it.value());
        if (!value)
            continue;
        items.append(QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(*value)));
    }
    // Concatenation only: the base's host can't be replaced by anything in the path.
    QString address = _base;
    if (!route.startsWith(QLatin1String(server::ownPathPrefix)))
        address += QLatin1String(server::apiPrefix);
    address += route;
    if (!items.isEmpty())
        address += '?' + items.join('&');
    const QUrl url(address);
    const QUrl base(_base);
    if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port())
        throw std::invalid_argument("a request path must stay on the server");
    return url;
}

QCoro::Task<Api::Answer> Api::_exchange(QByteArray method, QUrl url, Body body, bool withToken, QIODevice* sink)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (withToken && _access)
        request.setRawHeader("Authorization", "Bearer " + _access->toUtf8());
    if (body.json)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    const bool transfer = bool(body.form) || sink;
    const bool changes = method != "GET";
    if (_closed) // no answer, and nothing was sent
        co_return Answer();
    QNetworkAccessManager& manager = _manager();
    QNetworkReply* raw = nullptr;
    if (body.form) {
        // Its file part is read once only (see Api::upload).
        raw = method == "POST" ? manager.post(request, body.form.get())
                               : manager.sendCustomRequest(request, method, body.form.get());
        body.form.release()->setParent(raw);
    } else if (changes) {
        // Even a DELETE carries its (empty) body: the body is what cannot be sent twice.
        ReadOnce* once = ReadOnce::of(body.data, nullptr);
        request.setHeader(QNetworkRequest::ContentLengthHeader, once->size());
        raw = method == "POST" ? manager.post(request, once) : manager.sendCustomRequest(request, method, once);
        once->setParent(raw);
    } else {
        raw = manager.get(request);
    }
    QPointer<QNetworkReply> reply(raw);
    // Without a bound the network thread reads on for as long as a fast server keeps sending,
    // and tends to nothing else meanwhile: an abort, or the next request, waits behind it.
    raw->setReadBufferSize(kReadAhead);
    watch(raw, _limits, transfer ? _limits.transferMs : _limits.totalMs);

    // The body is taken as it comes, so that a reply past its limit ends there and is never
    // held whole: a success with a sink goes to the sink, anything else to memory, counted in
    // what the Api holds for as long as the intake keeps it.
    struct Intake {
        std::shared_ptr<Holding> holding;
        QByteArray body;
        qint64 written = 0;
        bool tooLarge = false;
        bool writeFailed = false;

        void keep(const QByteArray& chunk)
        {
            body += chunk;
            holding->bodyBytes += chunk.size();
            holding->mostBodyBytes = std::max(holding->mostBodyBytes, holding->bodyBytes);
        }
        QByteArray release()
        {
            holding->bodyBytes -= body.size();
            return std::exchange(body, QByteArray());
        }
        ~Intake() { holding->bodyBytes -= body.size(); }
    };
    auto intake = std::make_shared<Intake>();
    intake->holding = _holding;
    ++_holding->replies;
    QObject::connect(raw, &QObject::destroyed, [holding = _holding] { --holding->replies; });
    const qint64 inMemory = _limits.maxReply;
    const qint64 onDisk = _limits.maxDownload;
    auto toSink = [raw, sink] {
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return sink && status >= 200 && status <= 299;
    };
    auto take = [raw, intake, sink, inMemory, onDisk, toSink] {
        const QByteArray chunk = raw->readAll();
        if (intake->tooLarge || intake->writeFailed || chunk.isEmpty())
            return;
        if (toSink()) {
            intake->written += chunk.size();
            if (intake->written > onDisk)
                intake->tooLarge = true;
            else if (sink->write(chunk) != chunk.size())
                intake->writeFailed = true;
        } else if (intake->body.size() + chunk.size() > inMemory) {
            intake->tooLarge = true;
        } else {
            intake->keep(chunk);
        }
        if (intake->tooLarge || intake->writeFailed) {
            intake->release();
            raw->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, intake, inMemory, onDisk, toSink] {
        bool known = false;
        const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > (toSink() ? onDisk : inMemory) && !intake->tooLarge) {
            intake->tooLarge = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, take);
    co_await raw;
    Answer answer;
    if (!reply) // the manager went, and the reply with it
        co_return answer;
    if (reply->isOpen())
        take();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool timedOut = reply->property(timedOutProperty).toBool();
    answer.status = timedOut || !status.isValid() ? 0 : status.toInt();
    answer.body = intake->release();
    answer.contentType = reply->rawHeader("Content-Type");
    answer.tooLarge = intake->tooLarge;
    answer.writeFailed = intake->writeFailed;
    answer.mayHaveArrived = changes && answer.status == 0 && !answer.tooLarge && !neverConnected(reply->error());
    answer.ok = answer.status >= 200 && answer.status <= 299 && reply->error() == QNetworkReply::NoError
        && !answer.tooLarge && !answer.writeFailed;
    // A success whose body broke off is no answer at all.
    if (!answer.ok && answer.status >= 200 && answer.status <= 299)
        answer.status = 0;
    reply->deleteLater();
    co_return answer;
}

QCoro::Task<Api::Answer> Api::_send(QByteArray method, QString path, BodyFn body, QJsonObject query, bool again,
                                    QIODevice* sink)
{
    const QUrl url = _url(path, query);
    Body b;
    if (body)
        b = body(); // anew on every attempt: an upload's form is rebuilt for the repeat
    std::weak_ptr<char> life = _life;
    Answer answer = co_await _exchange(method, url, std::move(b), true, sink);
    if (answer.ok)
        co_return answer;
    if (answer.writeFailed)
        throw std::runtime_error("the download could not be written");
    if (life.expired())
        throw _error(answer);
    if (answer.status == 401 && again && _refresh && !path.startsWith(QLatin1String(server::authPrefix))) {
        const bool renewed = co_await renew();
        if (life.expired())
            throw _error(answer);
        if (renewed)
            co_return co_await _send(method, path, body, query, false, sink);
    }
    throw _error(answer);
}

QJsonValue Api::_decode(const Answer& answer)
{
    if (answer.body.isEmpty())
        return QJsonValue(QJsonValue::Null);
    if (isJsonType(answer.contentType))
        if (auto v = parseJson(answer.body))
            return *v;
    return QString::fromUtf8(answer.body);
}

const QString& Api::tooLargeMessage() { return replyTooLarge; }

ApiError Api::_error(const Answer& answer)
{
    // Not the server refusing anything: counted as no answer.
    if (answer.tooLarge)
        return ApiError(0, replyTooLarge);
    const QJsonValue decoded = _decode(answer);
    if (decoded.isObject() && decoded.toObject().value(QLatin1String("error")).isObject()) {
        const QJsonObject error = decoded.toObject().value(QLatin1String("error")).toObject();
        QString message = jsonTextForm(error.value(QLatin1String("message"))).value_or(QString());
        if (message.isEmpty())
            message = somethingWrong;
        const QJsonValue fields = error.value(QLatin1String("fields"));
        if (!fields.isObject())
            return ApiError(answer.status, message);
        return ApiError(answer.status, message, inServerOrder(fields.toObject(), answer.body));
    }
    if (answer.status == 0)
        return ApiError(0, answer.mayHaveArrived ? mayHaveGone : cannotReach);
    if (answer.status == 413)
        return ApiError(413, tooBig);
    return ApiError(answer.status, serverProblem);
}

ApiError Api::errorFor(int status, const QByteArray& body, const QByteArray& contentType)
{
    Answer answer;
    answer.status = status;
    answer.body = body;
    answer.contentType = contentType;
    return _error(answer);
}

std::optional<QByteArray> Api::_mediaType(const QString& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0)
        return std::nullopt;
    static const QHash<QString, QByteArray> types{
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"webp", "image/webp"},
        {"gif", "image/gif"},
        {"pdf", "application/pdf"},
        {"txt", "text/plain"},
        {"csv", "text/csv"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"zip", "application/zip"},
        {"dwg", "application/acad"},
        {"dxf", "application/dxf"},
    };
    const auto it = types.constFind(name.mid(dot + 1).toLower());
    if (it == types.constEnd())
        return std::nullopt;
    return *it;
}

// GCC 12 destroys a lambda written inline as a coroutine's argument inside a co_await twice
// (its captures are freed under the callee): the calls below that build one are plain calls,
// and the co_await in _call passes only its own parameters.

Api::BodyFn Api::_json(QJsonObject object)
{
    return [object] {
        Body b;
        b.json = true;
        b.data = QJsonDocument(object).toJson(QJsonDocument::Compact);
        return b;
    };
}

QCoro::Task<QJsonValue> Api::_call(QByteArray method, QString path, BodyFn body, QJsonObject query)
{
    std::weak_ptr<char> life = _life;
    const Answer answer = co_await _send(method, path, body, query);
    QJsonValue decoded = _decode(answer);
    // A write that succeeded at or above a removed path made something there again.
    if (method != "GET" && method != "DELETE" && !life.expired()) {
        const QString record = recordPath(path);
        _removed.removeIf([&](const QString& gone) { return covers(gone, record) || covers(record, gone); });
    }
    co_return decoded;
}

QCoro::Task<QJsonValue> Api::get(QString path, QJsonObject query)
{
    std::weak_ptr<char> life = _life;
    const QString record = recordPath(path);
    for (;;) {
        const auto under = std::find_if(_removals.begin(), _removals.end(),
                                        [&](const std::shared_ptr<Removal>& r) { return covers(r->path, record); });
        if (under == _removals.end())
            break;
        const std::shared_ptr<Removal> removal = *under;
        co_await qCoro(&removal->landing, &Landing::landed);
        if (life.expired())
            throw ApiError(0, QStringLiteral("Cannot reach the server. Check the connection and try again."));
    }
    if (std::any_of(_removed.cbegin(), _removed.cend(), [&](const QString& gone) { return covers(gone, record); }))
        throw ApiError(404, QStringLiteral("Not found."));
    co_return co_await _call("GET", path, BodyFn(), query);
}

QCoro::Task<QJsonValue> Api::post(QString path, QJsonObject body)
{
    return _call("POST", std::move(path), _json(std::move(body)), QJsonObject());
}

QCoro::Task<QJsonValue> Api::patch(QString path, QJsonObject body)
{
    return _call("PATCH", std::move(path), _json(std::move(body)), QJsonObject());
}

QCoro::Task<QJsonValue> Api::delete_(QString path)
{
    std::weak_ptr<char> life = _life;
    auto removal = std::make_shared<Removal>();
    removal->path = recordPath(path);
    _removals.push_back(removal);
    std::optional<QJsonValue> answer;
    std::exception_ptr failure;
    try {
        answer = co_await _call("DELETE", path, BodyFn(), QJsonObject());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!life.expired()) {
        std::erase(_removals, removal);
        if (answer)
            _removed.append(removal->path);
    }
    emit removal->landing.landed();
    if (failure)
        std::rethrow_exception(failure);
    co_return *answer;
}

QCoro::Task<QJsonValue> Api::upload(QString path, UploadFile file, QString field, QJsonObject fields)
{
    const BodyFn form = [file, field, fields] {
        Body b;
        b.form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const auto text = jsonTextForm(it.value());
            if (it.key() == field || !text)
                continue;
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QByteArray("form-data; name=\"" + quotedParam(it.key()) + "\""));
            part.setBody(text->toUtf8());
            b.form->append(part);
        }
        auto device = std::make_unique<QFile>(file.path);
        if (!device->open(QIODevice::ReadOnly))
            throw ApiError(0, unreadable + device->errorString()); // nothing was sent: the reason is ours
        QHttpPart part;
        part.setHeader(
            QNetworkRequest::ContentDispositionHeader,
            QByteArray("form-data; name=\"" + quotedParam(field) + "\"; filename=\"" + quotedParam(file.name) + "\""));
        part.setHeader(QNetworkRequest::ContentTypeHeader,
                       _mediaType(file.name).value_or(QByteArrayLiteral("application/octet-stream")));
        part.setBodyDevice(new ReadOnce(device.release(), b.form.get()));
        b.form->append(part);
        return b;
    };
    return _call("POST", std::move(path), form, QJsonObject());
}

QCoro::Task<QByteArray> Api::bytes(QString path)
{
    const QByteArray method("GET");
    const BodyFn none;
    const QJsonObject query;
    const Answer answer = co_await _send(method, path, none, query);
    co_return answer.body;
}

QCoro::Task<> Api::download(QString path, QIODevice* out)
{
    const QByteArray method("GET");
    const BodyFn none;
    const QJsonObject query;
    co_await _send(method, path, none, query, true, out);
}

// ---- Tokens

QCoro::Task<> Api::load()
{
    std::weak_ptr<char> life = _life;
    auto store = _store;
    const std::uint64_t changes = _tokenChanges;
    const auto pair = co_await store->read();
    // Tokens set or cleared meanwhile are newer than what the store held.
    if (life.expired() || changes != _tokenChanges)
        co_return;
    _keeping = store->unusable() ? Keeping::memoryAlone : Keeping::stored;
    if (pair) {
        _access = pair->access;
        _refresh = pair->refresh;
    } else {
        _access.reset();
        _refresh.reset();
    }
}

KeyringState Api::keyring() const { return _store->keyring(); }

QCoro::Task<> Api::setTokens(QString access, QString refresh) { co_await _keep(access, refresh, false); }

QCoro::Task<> Api::keepAgain()
{
    if (!_access || !_refresh)
        co_return;
    const QString access = *_access;
    const QString refresh = *_refresh;
    co_await _keep(access, refresh, true);
}

QCoro::Task<> Api::_keep(QString access, QString refresh, bool sameSignIn)
{
    ++_tokenChanges;
    _access = access;
    _refresh = refresh;
    std::weak_ptr<char> life = _life;
    auto store = _store;
    // Whether the store held this sign-in before this write.
    const bool heldBefore = sameSignIn && _keeping != Keeping::memoryAlone;
    Keeping keeping = Keeping::stored;
    try {
        co_await store->write(access, refresh);
    } catch (const TokenStoreError& e) {
        // Signing in still works for this run; the session tells the person what it means.
        qWarning("The tokens are kept for this run only (%s)", e.what());
        keeping = heldBefore ? Keeping::waitingInStore : Keeping::memoryAlone;
    }
    if (life.expired())
        co_return;
    _keeping = keeping;
    if (onKeepingChanged)
        onKeepingChanged();
    if (onAccessToken)
        onAccessToken(access);
}

QCoro::Task<> Api::clearTokens()
{
    ++_tokenChanges;
    _access.reset();
    _refresh.reset();
    auto store = _store;
    const bool failedBefore = _keeping != Keeping::stored;
    try {
        co_await store->clear();
    } catch (const TokenStoreError&) {
        if (!failedBefore)
            throw;
        // A store that already failed this run holds nothing of it; the run's own are gone.
    }
}

QCoro::Task<bool> Api::renew()
{
    std::shared_ptr<Flight> flight = _pending;
    if (!flight) {
        flight = std::make_shared<Flight>();
        _pending = flight;
        _fly(flight); // runs on by itself; it lands the flight whatever happens
    }
    if (!flight->finished)
        co_await qCoro(&flight->landing, &Landing::landed);
    if (flight->error)
        std::rethrow_exception(flight->error);
    co_return flight->ok;
}

QCoro::Task<> Api::_fly(std::shared_ptr<Flight> flight)
{
    std::weak_ptr<char> life = _life;
    try {
        flight->ok = co_await _renew();
    } catch (...) {
        flight->error = std::current_exception();
    }
    if (!life.expired() && _pending == flight)
        _pending.reset();
    flight->finished = true;
    emit flight->landing.landed();
}

QCoro::Task<bool> Api::_renew()
{
    if (!_refresh)
        co_return false;
    const QString refresh = *_refresh;
    Body body;
    body.json = true;
    body.data = QJsonDocument(QJsonObject{{"refresh", refresh}}).toJson(QJsonDocument::Compact);
    std::weak_ptr<char> life = _life;
    const QByteArray method("POST");
    const QUrl url = _url(QLatin1String(server::refreshPath));
    const Answer answer = co_await _exchange(method, url, std::move(body), false);
    if (!answer.ok) {
        if (answer.status == 400 || answer.status == 401) {
            co_await clearTokens();
            if (life.expired())
                co_return false;
            if (onSignedOut)
                onSignedOut();
        }
        co_return false;
    }
    const TokenPair renewed = tokens::fromRenewal(_decode(answer), refresh);
    const QString token = renewed.access;
    const QString next = renewed.refresh;
    co_await _keep(token, next, true);
    co_return true;
}

// ---- Providers

const platform::state::Provider<QString> serverProvider = platform::state::provider<QString>(
    platform::state::keepAlive, [](platform::state::Ref&) { return server::baseAddress(); });

const platform::state::Provider<std::shared_ptr<TokenStore>> tokenStoreProvider =
    platform::state::provider<std::shared_ptr<TokenStore>>(
        platform::state::keepAlive, [](platform::state::Ref&) -> std::shared_ptr<TokenStore> {
            return std::make_shared<SecureTokenStore>(secureStoreService());
        });

const platform::state::Provider<std::shared_ptr<Api>> apiProvider =
    platform::state::provider<std::shared_ptr<Api>>(platform::state::keepAlive, [](platform::state::Ref& ref) {
        auto api = std::make_shared<Api>(ref.watch(serverProvider), ref.watch(tokenStoreProvider));
        // Whoever waits for one of its replies may hold it on past the container, but not its
        // network thread; by now what a waiter would come back to may be gone.
        ref.onDispose([api] { api->abandon(); });
        return api;
    });

} // namespace core

#include "api.moc"
