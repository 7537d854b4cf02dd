/*
 * Keeps the state of the signed-in session: restores stored tokens at start, loads the user and
 * the organisations, and follows sign-in, sign-out and live events. Restoring, signing in and
 * asking the keyring again lead to reload, which turns the server's replies into ready, noCompany,
 * offline or signed out. Coroutines can be outlived by events, so they note _life and, where a
 * late result could do harm, _epoch before waiting, and compare them afterwards. States are
 * published through _put, which adds what the Api knows about token keeping. The providers at the
 * end pick single values out of the state.
 */
#include "core/session.h"

#include "api/models/replies.h"
#include "core/api.h"
#include "core/prefs.h"
#include "core/push.h"
#include "core/realtime.h"
#include "core/sync.h"
#include "core/token_replies.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <utility>
#include <vector>

namespace core {

namespace {

const QString orgKey = QStringLiteral("org");

QString orgTopic(const QString& id) { return QStringLiteral("org:") + id; }

// Only the server refusing the person ends the session: 403, or 401 although the token was
// just renewed. Everything else (a proxy's 404, a portal's 302, 405, 408, 429, 5xx...) may pass,
// and signing the person out for it would lose the session over a bad moment.
bool refusesPerson(int status, bool renewed) { return status == 403 || (status == 401 && renewed); }

// Opens once the last hold is let go.
class RestoreGate final : public QObject {
    Q_OBJECT
public:
    // Above zero, a _restore that is just starting waits for opened.
    int holds = 0;
signals:
    void opened();
};

RestoreGate& restoreGate()
{
    static RestoreGate gate;
    return gate;
}

} // namespace

// Take the hold before the controller is built: _restore looks at the count once, as it starts, so
// a later hold no longer delays it.
void holdRestore() { ++restoreGate().holds; }

void releaseRestore()
{
    RestoreGate& gate = restoreGate();
    // A release without a hold does nothing. With two holds, the first release takes the count
    // from 2 to 1 and returns here; the second reaches 0 and opens the gate.
    if (gate.holds == 0 || --gate.holds > 0)
        return;
    emit gate.opened();
}

QString toString(SessionStatus status)
{
    switch (status) {
    case SessionStatus::starting: return QStringLiteral("SessionStatus.starting");
    case SessionStatus::offline: return QStringLiteral("SessionStatus.offline");
    case SessionStatus::signedOut: return QStringLiteral("SessionStatus.signedOut");
    case SessionStatus::noCompany: return QStringLiteral("SessionStatus.noCompany");
    case SessionStatus::ready: return QStringLiteral("SessionStatus.ready");
    }
    return QStringLiteral("SessionStatus.starting");
}

bool SessionState::isOwner() const { return org && org->myRole == QStringLiteral("owner"); }

SessionState SessionState::start() { return SessionState{}; }

SessionState SessionState::signedOut()
{
    SessionState s;
    s.status = SessionStatus::signedOut;
    return s;
}

SessionController::SessionController(platform::state::Ref ref)
    : platform::state::StateNotifier<SessionState>(SessionState::start()), _ref(std::move(ref))
{
    const std::shared_ptr<Api> api = _api();
    // The callbacks stay in the Api after dispose, so each checks a weak reference to _life before
    // it touches the controller.
    api->onSignedOut = [life = std::weak_ptr<char>(_life), this] {
        if (!life.expired())
            _signedOutByServer();
    };
    api->onKeepingChanged = [life = std::weak_ptr<char>(_life), this] {
        if (!life.expired())
            _keepingChanged();
    };
    _hub = _ref.read(syncHubProvider);
    _listener = _hub->addListener([life = std::weak_ptr<char>(_life), this](const LiveEvent& event) {
        if (!life.expired())
            _onLive(event);
    });
    // Comes last because a QCoro task runs at once up to its first suspension: the callbacks and
    // the listener must be in place by then. Nobody awaits the task; it goes on by itself.
    _restore();
}

SessionController::~SessionController() { dispose(); }

// Reached from the provider's onDispose and again from the destructor; the flag makes the second
// call do nothing.
void SessionController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    if (_hub)
        _hub->removeListener(_listener);
}

std::shared_ptr<Api> SessionController::_api() const { return _ref.read(apiProvider); }
std::shared_ptr<Realtime> SessionController::_live() const { return _ref.read(realtimeProvider); }
std::shared_ptr<Prefs> SessionController::_prefs() const { return _ref.read(prefsProvider); }

// Gives the organisation's id without the "org:" prefix, or nothing when the subscription dates
// from an earlier epoch of the live connection.
std::optional<QString> SessionController::_heldOrgTopic(const Realtime& live) const
{
    // A stop of the live connection forgot every holding.
    if (_heldOrg && _heldOrgEpoch == live.epoch())
        return _heldOrg;
    return std::nullopt;
}

void SessionController::_releaseOrgTopic(Realtime& live)
{
    if (const auto held = _heldOrgTopic(live))
        live.unsubscribe(orgTopic(*held), _heldOrgEpoch);
    _heldOrg.reset();
}

// `epoch` is the value the coroutine noted when it started. The count is needed too: if signOut
// raises the epoch from 4 to 5, a reload begun during the logout request notes 5 and would pass
// the comparison, yet must not apply its result.
bool SessionController::_overtaken(std::uint64_t epoch) const { return epoch != _epoch || _signingOut > 0; }

void SessionController::_setSignedOut(bool byServer)
{
    // Overtakes reloads still waiting for a reply, which would otherwise put a signed-in state
    // back.
    ++_epoch;
    SessionState next = SessionState::signedOut();
    next.endedByServer = byServer;
    _put(std::move(next));
}

// Fills in the two token-keeping fields itself, so callers need not set them. If the Api cannot be
// asked, the values of the current state are carried over.
void SessionController::_put(SessionState next)
{
    try {
        const std::shared_ptr<Api> api = _api();
        next.tokensInMemoryOnly = !api->tokensKept();
        next.keyring = api->keyring();
    } catch (...) {
        next.tokensInMemoryOnly = state().tokensInMemoryOnly;
        next.keyring = state().keyring;
    }
    setState(std::move(next));
}

void SessionController::_keepingChanged()
{
    if (_disposed)
        return;
    // Publishes the current state again, as a copy, so that _put reads the token-keeping fields
    // afresh.
    SessionState same = state();
    _put(std::move(same));
}

// Works in two directions: with a refresh token in memory, the Api tries to keep it again; when
// signed out, the store is read again, and a token found there leads to a reload. A call during
// another one, or during a sign-out, does nothing.
QCoro::Task<> SessionController::askKeyringAgain()
{
    if (_askingKeyring || _signingOut > 0)
        co_return;
    const std::weak_ptr<char> life = _life;
    const std::uint64_t epoch = _epoch;
    _askingKeyring = true;
    bool restored = false;
    try {
        const std::shared_ptr<Api> api = _api();
        if (api->refreshToken()) {
            co_await api->keepAgain(); // tells _keepingChanged
        } else if (state().status == SessionStatus::signedOut) {
            // Nobody signed in meanwhile: a sign-in's tokens are not replaced by the store's.
            co_await api->load();
            if (life.expired())
                co_return;
            restored = !_overtaken(epoch) && api->refreshToken();
            // Nothing was found, but what the Api reports about the keyring may have changed, so
            // the state is published again.
            if (!restored && !_overtaken(epoch))
                _keepingChanged();
        }
    } catch (const std::exception& e) {
        qWarning("session: the secure store could not be asked again (%s)", e.what());
    }
    if (life.expired())
        co_return;
    // Cleared before the reload, so that asking again is not blocked while the reload's requests
    // run.
    _askingKeyring = false;
    if (restored)
        co_await reload();
}

QCoro::Task<> SessionController::_restore()
{
    const std::weak_ptr<char> life = _life;
    const std::uint64_t epoch = _epoch;
    if (restoreGate().holds > 0) {
        co_await qCoro(&restoreGate(), &RestoreGate::opened);
        if (life.expired())
            co_return;
    }
    try {
        const std::shared_ptr<Api> api = _api();
        co_await api->load();
        if (life.expired() || _overtaken(epoch))
            co_return;
        // Without a refresh token there is no session to resume, so the state becomes signed out
        // without a request to the server.
        if (!api->refreshToken()) {
            _setSignedOut();
            co_return;
        }
    } catch (const std::exception& e) {
        qWarning("session: the stored tokens could not be read (%s)", e.what());
        // A store that fails to answer ends in signed out rather than offline, since there are no
        // tokens to try again with.
        if (!(life.expired() || _overtaken(epoch)))
            _setSignedOut();
        co_return;
    }
    co_await reload();
}

// Asks for the user, then the organisations, and for join requests just when there are no
// organisations. The state is not touched until the replies are in, so a failure halfway leaves
// the previous state for the offline branch to build on.
QCoro::Task<> SessionController::reload()
{
    const std::weak_ptr<char> life = _life;
    const std::uint64_t epoch = _epoch;
    std::shared_ptr<Api> api;
    // Kept for after the try block, because a catch handler cannot co_await and ending the session
    // has to wait for clearTokens.
    std::optional<ApiError> refused;
    std::optional<QString> accessBefore;
    try {
        api = _api();
        accessBefore = api->accessToken();
        const QJsonValue meReply = co_await api->get(QStringLiteral("/me/"));
        if (life.expired() || _overtaken(epoch))
            co_return;
        auto me = std::make_shared<const api::models::Me>(api::models::one<api::models::Me>(meReply));
        const QJsonValue orgsReply = co_await api->get(QStringLiteral("/orgs/"));
        if (life.expired() || _overtaken(epoch))
            co_return;
        QList<api::models::Organisation> orgs = api::models::many<api::models::Organisation>(orgsReply);

        if (orgs.isEmpty()) {
            const QJsonValue requestsReply = co_await api->get(QStringLiteral("/orgs/my-join-requests/"));
            if (life.expired() || _overtaken(epoch))
                co_return;
            QList<api::models::JoinRequest> requests = api::models::many<api::models::JoinRequest>(requestsReply);
            const std::shared_ptr<Realtime> live = _live();
            _releaseOrgTopic(*live); // the user left the last organisation
            // Needed without an organisation too: _onLive reloads on the events that can end this
            // state.
            live->start();
            SessionState next;
            next.status = SessionStatus::noCompany;
            next.me = std::move(me);
            next.joinRequests = std::move(requests);
            _put(std::move(next));
            co_return;
        }

        // The remembered organisation when the user still belongs to it, else the first; a
        // stale choice is not written back, so it comes back if the membership does.
        const std::optional<QString> remembered = _prefs()->getString(orgKey);
        api::models::Organisation chosen = orgs.first();
        for (const auto& o : orgs) {
            if (remembered && o.id == *remembered) {
                chosen = o;
                break;
            }
        }
        SessionState next;
        next.status = SessionStatus::ready;
        next.me = std::move(me);
        next.orgs = std::move(orgs);
        next.org = chosen;
        _put(std::move(next));
        if (life.expired())
            co_return;

        // The same organisation keeps its topic; another one moves it.
        const std::shared_ptr<Realtime> live = _live();
        // An absent holding compares unequal to any id. So after a stop of the live connection the
        // same organisation is subscribed again, while a plain reload with the connection still
        // held leaves the topic alone.
        if (_heldOrgTopic(*live) != chosen.id) {
            _releaseOrgTopic(*live);
            _heldOrgEpoch = live->subscribe(orgTopic(chosen.id));
            _heldOrg = chosen.id;
        }
        live->start();
        co_return;
    } catch (const ApiError& e) {
        refused = e;
    } catch (const std::exception& e) {
        // A reply of the wrong shape: offline, so that "Try again" can get out of it.
        qWarning("session: unexpected reply (%s)", e.what());
    } catch (...) {
        qWarning("session: reload failed");
    }
    // `api` is null when _api() itself threw; there is then no token to judge by and the state
    // stays as it was.
    if (life.expired() || _overtaken(epoch) || !api)
        co_return;

    // The access token changes when the Api renews it during the requests above. If it was "A"
    // before and is "B" now, a 401 refuses a fresh token and ends the session; if it is still "A",
    // the same 401 leads to offline, provided a refresh token remains.
    const bool renewed = api->accessToken() != accessBefore;
    if (refused && (!api->refreshToken() || refusesPerson(refused->status, renewed))) {
        // Also stop the live connection: it would stay authenticated as this user, and a
        // running-but-idle connection would not come back at the next sign-in.
        try {
            _live()->stop();
        } catch (...) {}
        const bool clear = bool(api->refreshToken());
        // Raising the epoch overtakes other reloads, and noting it guards the wait below: a
        // sign-in that completes while the tokens are being removed raises it again, and this
        // sign-out is then not applied.
        const std::uint64_t mine = ++_epoch;
        if (clear) {
            try {
                co_await api->clearTokens();
            } catch (const std::exception& e) {
                qWarning("session: the stored tokens could not be removed (%s)", e.what());
            }
            if (life.expired() || mine != _epoch)
                co_return;
        }
        _setSignedOut(true);
        co_return;
    }

    // Offline keeps the last known user and organisations, so they can still be shown. Before the
    // first successful load they are simply empty.
    SessionState next;
    next.status = SessionStatus::offline;
    next.me = state().me;
    next.orgs = state().orgs;
    next.org = state().org;
    _put(std::move(next));
}

QCoro::Task<> SessionController::_enter(QJsonValue reply)
{
    const std::weak_ptr<char> life = _life;
    // The reply is read before anything changes: if that throws, the epoch and the tokens are
    // still those from before.
    const TokenPair pair = tokens::fromSignIn(reply);
    const std::shared_ptr<Api> api = _api();
    ++_epoch; // whatever a reload from before would bring is no longer this session
    co_await api->setTokens(pair.access, pair.refresh);
    if (life.expired())
        co_return;
    co_await reload();
}

// A refused or failed login request throws to the caller and leaves the state alone, whereas a
// failure in the reload that follows shows up as a state. The address is trimmed; the password
// goes out as typed.
QCoro::Task<> SessionController::signIn(QString email, QString password)
{
    const std::weak_ptr<char> life = _life;
    const std::shared_ptr<Api> api = _api();
    QJsonObject body;
    body.insert(QStringLiteral("email"), email.trimmed());
    body.insert(QStringLiteral("password"), password);
    const QJsonValue reply = co_await api->post(QStringLiteral("/auth/login/"), body);
    if (life.expired())
        co_return;
    co_await _enter(reply);
}

// The first word of the name becomes first_name and the rest last_name: " One  Two Three " gives
// "One" and "Two Three". A single word sends no last_name, and a blank name sends an empty
// first_name. Blank codes and organisation names are left out.
QCoro::Task<> SessionController::register_(Registration form)
{
    const std::weak_ptr<char> life = _life;
    const QStringList words = form.fullName.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // No initialiser lists in coroutines: g++ 12 rejects their arrays.
    QJsonObject body;
    body.insert(QStringLiteral("email"), form.email.trimmed());
    body.insert(QStringLiteral("password"), form.password);
    body.insert(QStringLiteral("first_name"), words.isEmpty() ? QString() : words.first());
    if (words.size() >= 2)
        body.insert("last_name", words.mid(1).join(QLatin1Char(' ')));
    if (form.joinCode && !form.joinCode->trimmed().isEmpty())
        body.insert("join_code", form.joinCode->trimmed());
    if (form.orgName && !form.orgName->trimmed().isEmpty())
        body.insert("org_name", form.orgName->trimmed());

    const std::shared_ptr<Api> api = _api();
    const QJsonValue reply = co_await api->post(QStringLiteral("/auth/register/"), body);
    if (life.expired())
        co_return;
    co_await _enter(reply);
}

// The order matters: the refresh token is read first because clearTokens removes it, and the
// logout request goes out while the Api still has its tokens. The services are held in local
// pointers, so the cleaning up runs to its end even if the controller goes meanwhile.
QCoro::Task<> SessionController::signOut()
{
    const std::weak_ptr<char> life = _life;
    const std::shared_ptr<Api> api = _api();
    const std::shared_ptr<Realtime> live = _live();
    const std::shared_ptr<Prefs> prefs = _prefs();
    ++_epoch;
    ++_signingOut; // a reload started meanwhile applies nothing

    const std::optional<QString> refresh = api->refreshToken();
    live->stop();
    try {
        const std::optional<QString> device = co_await savedPushDevice();
        if (refresh) {
            QJsonObject body;
            body.insert(QStringLiteral("refresh"), *refresh);
            if (device)
                body.insert("device_id", *device);
            co_await api->post(QStringLiteral("/auth/logout/"), body);
        }
    } catch (const ApiError&) {
        // The server may not be reachable; signing out goes on without it.
    }
    co_await forgetPushDevice(prefs);
    // The error is held back until the state says signed out, then passed on, so the caller learns
    // that the store failed without the person staying signed in here.
    std::exception_ptr storeError;
    try {
        co_await api->clearTokens();
    } catch (...) {
        storeError = std::current_exception();
    }
    if (!life.expired()) {
        // Lowered only after the tokens are gone. _setSignedOut raises the epoch once more, so a
        // reload begun during the sign-out stays overtaken when the count is back at 0.
        --_signingOut;
        _setSignedOut();
    }
    if (storeError)
        std::rethrow_exception(storeError);
}

void SessionController::chooseOrg(const QString& orgId)
{
    // Stored before the reload, which takes the choice from the preferences and not from an
    // argument.
    _prefs()->setString(orgKey, orgId);
    reload();
    _hub->changed({QStringLiteral("all")});
}

void SessionController::_onLive(const LiveEvent& event)
{
    const SessionState& s = state();
    if (event.type == QLatin1StringView("membership.changed")) {
        // An event without a user_id gives no value, which equals no id, so it is ignored like one
        // about somebody else.
        if (s.me && event.id(QStringLiteral("user_id")) == s.me->id)
            reload();
    } else if (event.type == QLatin1StringView("notification.new")) {
        if (s.status == SessionStatus::noCompany)
            reload();
    } else if (event.type == QLatin1StringView("resync")) {
        // In the ready state the session needs nothing after a reconnection; in the others the
        // returned connection is a reason to try again.
        if (s.status != SessionStatus::ready)
            reload();
    }
}

// The Api calls this through onSignedOut. Failing to reach the live connection must not keep the
// signed-out state from being published.
void SessionController::_signedOutByServer()
{
    try {
        _live()->stop();
    } catch (...) {}
    _setSignedOut(true);
}

// Tokens held in memory alone are lost with the process, so their session is ended on the server;
// tokens that are kept serve the next start and are left alone. Members are used only before the
// co_await: closeUnkeptSession may stop waiting while this still runs, and there is no _life check
// after it.
QCoro::Task<> SessionController::_logoutUnkept()
{
    const std::shared_ptr<Api> api = _api();
    const std::optional<QString> refresh = api->refreshToken();
    if (!api->tokensInMemoryAlone() || !refresh)
        co_return;
    QJsonObject body;
    body.insert(QStringLiteral("refresh"), *refresh);
    try {
        co_await api->post(QStringLiteral("/auth/logout/"), body);
    } catch (const std::exception&) {
        // Unreachable now: the server's session then runs out by itself.
    }
}

// Blocks the caller but keeps handling events, since the reply arrives through them; other
// handlers can therefore run inside this call. With nothing to close, the task is ready at once
// and the loop is skipped. When the time is up, the request is not cancelled, just no longer
// waited for.
void SessionController::closeUnkeptSession(int ms)
{
    QCoro::Task<> closing = _logoutUnkept();
    QElapsedTimer clock;
    clock.start();
    // WaitForMoreEvents sleeps until something happens, so without the tick a silent server could
    // hold the loop past `ms`. With it the limit is checked about every 20 ms.
    QTimer tick; // wakes the wait below when nothing else happens
    tick.start(20);
    while (!closing.isReady() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

const platform::state::NotifierProvider<SessionController> sessionProvider =
    platform::state::notifierProvider<SessionController>(platform::state::keepAlive, [](platform::state::Ref& ref) {
        ref.watch(apiProvider);
        auto controller = std::make_shared<SessionController>(ref);
        // The dispose hook holds the controller weakly, so that the hook does not keep it alive.
        std::weak_ptr<SessionController> weak = controller;
        ref.onDispose([weak] {
            if (auto c = weak.lock())
                c->dispose();
        });
        return controller;
    });

// The empty text stands for no organisation. Offline keeps the last known id, so a lost connection
// alone does not change this value.
const platform::state::Provider<QString> orgIdProvider =
    platform::state::provider<QString>(platform::state::keepAlive, [](platform::state::Ref& ref) {
        return ref.watch(sessionProvider.select([](const SessionState& s) { return s.org ? s.org->id : QString(); }));
    });

const platform::state::Provider<std::shared_ptr<const api::models::Me>> meProvider =
    platform::state::provider<std::shared_ptr<const api::models::Me>>(
        platform::state::keepAlive, [](platform::state::Ref& ref) {
            return ref.watch(sessionProvider.select([](const SessionState& s) { return s.me; }));
        });

// Empty until the user has been loaded, and again after signing out.
const platform::state::Provider<QString> myIdProvider =
    platform::state::provider<QString>(platform::state::keepAlive, [](platform::state::Ref& ref) {
        return ref.watch(meProvider.select(
            [](const std::shared_ptr<const api::models::Me>& me) { return me ? me->id : QString(); }));
    });

const platform::state::Provider<bool> isOwnerProvider =
    platform::state::provider<bool>(platform::state::keepAlive, [](platform::state::Ref& ref) {
        return ref.watch(sessionProvider.select([](const SessionState& s) { return s.isOwner(); }));
    });

} // namespace core

#include "session.moc"
