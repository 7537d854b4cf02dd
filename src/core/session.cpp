#include "core/session.h"

#include "api/models/record_error.h"
#include "api/models/replies.h"
#include "core/api.h"
#include "core/prefs.h"
#include "core/push.h"
#include "core/realtime.h"
#include "core/sync.h"

#include <QDebug>
#include <QJsonObject>

#include <coroutine>
#include <utility>
#include <vector>

namespace {

const QString orgKey = QStringLiteral("org");

QString orgTopic(const QString& id) { return QStringLiteral("org:") + id; }

// The "tokens" object of a sign-in or registration reply.
TokenPair tokensOf(const QJsonValue& reply)
{
    const QJsonValue tokens = reply.toObject().value(QLatin1StringView("tokens"));
    if (!reply.isObject() || !tokens.isObject())
        throw models::RecordError(models::RecordError::Kind::Type, QStringLiteral("tokens"), "object");
    const QJsonValue access = tokens.toObject().value(QLatin1StringView("access"));
    const QJsonValue refresh = tokens.toObject().value(QLatin1StringView("refresh"));
    if (!access.isString())
        throw models::RecordError(models::RecordError::Kind::Type, QStringLiteral("tokens.access"), "text");
    if (!refresh.isString())
        throw models::RecordError(models::RecordError::Kind::Type, QStringLiteral("tokens.refresh"), "text");
    return TokenPair{access.toString(), refresh.toString()};
}

// A request refused for good (1 to 499) ends the session; 408 and 429 only say "not now".
bool refusedForGood(int status) { return status >= 1 && status <= 499 && status != 408 && status != 429; }

struct RestoreGate {
    int holds = 0;
    std::vector<std::coroutine_handle<>> waiting;
};

RestoreGate& restoreGate()
{
    static RestoreGate gate;
    return gate;
}

// Suspends while a hold is on; releaseRestore() resumes it.
struct UntilRestoreAllowed {
    bool await_ready() const noexcept { return restoreGate().holds == 0; }
    void await_suspend(std::coroutine_handle<> h) { restoreGate().waiting.push_back(h); }
    void await_resume() const noexcept {}
};

} // namespace

void holdRestore() { ++restoreGate().holds; }

void releaseRestore()
{
    RestoreGate& gate = restoreGate();
    if (gate.holds == 0 || --gate.holds > 0)
        return;
    for (std::coroutine_handle<> h : std::exchange(gate.waiting, {}))
        h.resume();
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

SessionController::SessionController(rx::Ref ref)
    : rx::StateNotifier<SessionState>(SessionState::start()), _ref(std::move(ref))
{
    _api()->onSignedOut = [life = std::weak_ptr<char>(_life), this] {
        if (!life.expired())
            _signedOutByServer();
    };
    _hub = _ref.read(syncHubProvider);
    _listener = _hub->addListener([life = std::weak_ptr<char>(_life), this](const LiveEvent& event) {
        if (!life.expired())
            _onLive(event);
    });
    _restore();
}

SessionController::~SessionController() { dispose(); }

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

bool SessionController::_overtaken(std::uint64_t epoch) const { return epoch != _epoch || _signingOut > 0; }

void SessionController::_setSignedOut()
{
    ++_epoch;
    setState(SessionState::signedOut());
}

QCoro::Task<> SessionController::_restore()
{
    const std::weak_ptr<char> life = _life;
    const std::uint64_t epoch = _epoch;
    co_await UntilRestoreAllowed{};
    if (life.expired())
        co_return;
    try {
        const std::shared_ptr<Api> api = _api();
        co_await api->load();
        if (life.expired() || _overtaken(epoch))
            co_return;
        if (!api->refreshToken()) {
            _setSignedOut();
            co_return;
        }
    } catch (const std::exception& e) {
        qWarning("session: the stored tokens could not be read (%s)", e.what());
        if (!(life.expired() || _overtaken(epoch)))
            _setSignedOut();
        co_return;
    }
    co_await reload();
}

QCoro::Task<> SessionController::reload()
{
    const std::weak_ptr<char> life = _life;
    const std::uint64_t epoch = _epoch;
    std::shared_ptr<Api> api;
    std::optional<ApiError> refused;
    try {
        api = _api();
        const QJsonValue meReply = co_await api->get(QStringLiteral("/me/"));
        if (life.expired() || _overtaken(epoch))
            co_return;
        auto me = std::make_shared<const models::Me>(models::one<models::Me>(meReply));
        const QJsonValue orgsReply = co_await api->get(QStringLiteral("/orgs/"));
        if (life.expired() || _overtaken(epoch))
            co_return;
        QList<models::Organisation> orgs = models::many<models::Organisation>(orgsReply);

        if (orgs.isEmpty()) {
            const QJsonValue requestsReply = co_await api->get(QStringLiteral("/orgs/my-join-requests/"));
            if (life.expired() || _overtaken(epoch))
                co_return;
            QList<models::JoinRequest> requests = models::many<models::JoinRequest>(requestsReply);
            const std::shared_ptr<Realtime> live = _live();
            _releaseOrgTopic(*live); // the user left the last organisation
            live->start();
            SessionState next;
            next.status = SessionStatus::noCompany;
            next.me = std::move(me);
            next.joinRequests = std::move(requests);
            setState(std::move(next));
            co_return;
        }

        // The remembered organisation when the user still belongs to it, else the first; a
        // stale choice is not written back, so it comes back if the membership does.
        const std::optional<QString> remembered = _prefs()->getString(orgKey);
        models::Organisation chosen = orgs.first();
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
        setState(std::move(next));
        if (life.expired())
            co_return;

        // The same organisation keeps its topic; another one moves it.
        const std::shared_ptr<Realtime> live = _live();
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
    if (life.expired() || _overtaken(epoch) || !api)
        co_return;

    if (refused && (!api->refreshToken() || refusedForGood(refused->status))) {
        // Also stop the live connection: it would stay authenticated as this user, and a
        // running-but-idle connection would not come back at the next sign-in.
        try {
            _live()->stop();
        } catch (...) {
        }
        const bool clear = bool(api->refreshToken());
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
        _setSignedOut();
        co_return;
    }

    SessionState next;
    next.status = SessionStatus::offline;
    next.me = state().me;
    next.orgs = state().orgs;
    next.org = state().org;
    setState(std::move(next));
}

QCoro::Task<> SessionController::_enter(QJsonValue reply)
{
    const std::weak_ptr<char> life = _life;
    const TokenPair tokens = tokensOf(reply);
    const std::shared_ptr<Api> api = _api();
    ++_epoch; // whatever a reload from before would bring is no longer this session
    co_await api->setTokens(tokens.access, tokens.refresh);
    if (life.expired())
        co_return;
    co_await reload();
}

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
    std::exception_ptr storeError;
    try {
        co_await api->clearTokens();
    } catch (...) {
        storeError = std::current_exception();
    }
    if (!life.expired()) {
        --_signingOut;
        _setSignedOut();
    }
    if (storeError)
        std::rethrow_exception(storeError);
}

void SessionController::chooseOrg(const QString& orgId)
{
    _prefs()->setString(orgKey, orgId);
    reload();
    _hub->changed({QStringLiteral("all")});
}

void SessionController::_onLive(const LiveEvent& event)
{
    const SessionState& s = state();
    if (event.type == QLatin1StringView("membership.changed")) {
        if (s.me && event.id(QStringLiteral("user_id")) == s.me->id)
            reload();
    } else if (event.type == QLatin1StringView("notification.new")) {
        if (s.status == SessionStatus::noCompany)
            reload();
    } else if (event.type == QLatin1StringView("resync")) {
        if (s.status != SessionStatus::ready)
            reload();
    }
}

void SessionController::_signedOutByServer()
{
    try {
        _live()->stop();
    } catch (...) {
    }
    _setSignedOut();
}

const rx::NotifierProvider<SessionController> sessionProvider =
    rx::notifierProvider<SessionController>(rx::keepAlive, [](rx::Ref& ref) {
        ref.watch(apiProvider);
        auto controller = std::make_shared<SessionController>(ref);
        std::weak_ptr<SessionController> weak = controller;
        ref.onDispose([weak] {
            if (auto c = weak.lock())
                c->dispose();
        });
        return controller;
    });

const rx::Provider<QString> orgIdProvider = rx::provider<QString>(rx::keepAlive, [](rx::Ref& ref) {
    return ref.watch(sessionProvider.select([](const SessionState& s) { return s.org ? s.org->id : QString(); }));
});

const rx::Provider<std::shared_ptr<const models::Me>> meProvider =
    rx::provider<std::shared_ptr<const models::Me>>(rx::keepAlive, [](rx::Ref& ref) {
        return ref.watch(sessionProvider.select([](const SessionState& s) { return s.me; }));
    });

const rx::Provider<QString> myIdProvider = rx::provider<QString>(rx::keepAlive, [](rx::Ref& ref) {
    return ref.watch(meProvider.select([](const std::shared_ptr<const models::Me>& me) {
        return me ? me->id : QString();
    }));
});

const rx::Provider<bool> isOwnerProvider = rx::provider<bool>(rx::keepAlive, [](rx::Ref& ref) {
    return ref.watch(sessionProvider.select([](const SessionState& s) { return s.isOwner(); }));
});
