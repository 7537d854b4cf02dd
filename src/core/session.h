#pragma once
// Who is signed in, the organisations they belong to, the one being worked in, and whether the
// server could be reached. The router picks the screen by the status; organisation-wide
// requests name orgIdProvider's organisation; owner-only parts follow isOwnerProvider.
#include "api/models/people.h"
#include "platform/keyring/secret_service.h"
#include "platform/state/state.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>

namespace core {

class Api;
class Prefs;
class Realtime;
class SyncHub;
struct LiveEvent;

enum class SessionStatus {
    starting,  // the stored tokens are being read or the first reload is under way
    offline,   // no answer, or any answer that does not refuse the person; what was known stays
    signedOut, // no tokens, or the server refused them
    noCompany, // signed in without an organisation; the user's join requests are shown
    ready,     // signed in with a chosen organisation
};

// "SessionStatus." followed by the value's name.
QString toString(SessionStatus status);

// Immutable by convention: the controller replaces it whole.
struct SessionState {
    SessionStatus status = SessionStatus::starting;
    std::shared_ptr<const api::models::Me> me;    // null: nobody signed in; a new one on every reload
    QList<api::models::Organisation> orgs;        // in the server's order
    std::optional<api::models::Organisation> org; // in ready, and in offline after ready
    QList<api::models::JoinRequest> joinRequests; // only in noCompany
    // In signedOut: the server ended the session (a refused renewal or reload, the live
    // connection's 4403), not the person's own sign-out nor a start without tokens.
    bool endedByServer = false;
    // This computer's secure store does not hold the tokens of this run.
    bool tokensInMemoryOnly = false;
    // The secure store's state, as its last answer showed: anything but unlocked is said on
    // screen. A store locked at the start leaves signedOut with locked, not a plain sign-out.
    platform::keyring::KeyringState keyring = platform::keyring::KeyringState::unlocked;

    // The chosen organisation is headed by the user ("my_role" is "owner").
    bool isOwner() const;

    static SessionState start();
    static SessionState signedOut();
};

class SessionController final : public platform::state::StateNotifier<SessionState> {
public:
    // What the join screen sends; an absent or blank code or name is not sent.
    struct Registration {
        QString email;
        QString password;
        QString fullName;
        std::optional<QString> joinCode = std::nullopt;
        std::optional<QString> orgName = std::nullopt;
    };

    // Hooks itself to the Api (sign-out by the server) and to the sync hub (live events), then
    // starts restoring the session from the stored tokens.
    explicit SessionController(platform::state::Ref ref);
    ~SessionController() override;

    // Asks "/me/" and "/orgs/" (and the join requests without an organisation) and sets the
    // new state; never throws. A reload overtaken by a sign-in or a sign-out changes nothing.
    QCoro::Task<> reload();
    // Throws the ApiError of the request; the state then stays as it was.
    QCoro::Task<> signIn(QString email, QString password);
    QCoro::Task<> register_(Registration form);
    // Always ends signed out. Only a failure of the secure store, after the state is set, is
    // thrown.
    QCoro::Task<> signOut();
    // Remembers the organisation, reloads and refreshes everything; returns at once.
    void chooseOrg(const QString& orgId);
    // Stops hearing live events. Also done when the instance goes.
    void dispose();
    // Asks the secure store again, after the person unlocked it, say: signed out, the stored
    // tokens are read again (the store prompts to be unlocked) and the session restored from
    // them; signed in, the tokens held are written again. Never throws.
    QCoro::Task<> askKeyringAgain();
    // At the end of a run whose sign-in the secure store never held: ends the server's session
    // it belongs to ("/auth/logout/"), waiting at most `ms`, so that none is left open. Nothing
    // when the tokens are kept, when an earlier refresh token of the sign-in waits in a locked
    // store, or when nobody is signed in.
    void closeUnkeptSession(int ms);

private:
    QCoro::Task<> _restore();
    QCoro::Task<> _enter(QJsonValue reply);
    void _onLive(const LiveEvent& event);
    void _signedOutByServer();
    void _setSignedOut(bool byServer = false);
    // setState, with what the Api knows of the store.
    void _put(SessionState next);
    // The store's state changed while the session stays: the state again, with it.
    void _keepingChanged();

    QCoro::Task<> _logoutUnkept();
    std::optional<QString> _heldOrgTopic(const Realtime& live) const;
    void _releaseOrgTopic(Realtime& live);
    // A sign-in or a sign-out happened since `epoch`, or a sign-out is under way.
    bool _overtaken(std::uint64_t epoch) const;

    std::shared_ptr<Api> _api() const;
    std::shared_ptr<Realtime> _live() const;
    std::shared_ptr<Prefs> _prefs() const;

    platform::state::Ref _ref;
    std::shared_ptr<SyncHub> _hub;
    std::uint64_t _listener = 0;
    // The organisation whose topic "org:<id>" this session holds, and the Realtime epoch of
    // that holding.
    std::optional<QString> _heldOrg;
    std::uint64_t _heldOrgEpoch = 0;
    // Bumped by every sign-in and every way into signedOut: a reload started before applies
    // nothing.
    std::uint64_t _epoch = 0;
    int _signingOut = 0;
    bool _askingKeyring = false;
    bool _disposed = false;

    std::shared_ptr<char> _life = std::make_shared<char>(); // gone with this object: checked after waits
};

// Holds every session's first read of the secure store (a D-Bus round trip) while a hold is
// on, so that none waits before the window's first frame. The root takes one hold when it is
// made and lets it go once the frame is drawn; without a hold the restore reads at once.
// Each holdRestore() needs one releaseRestore(); the last release resumes the waiting restores.
void holdRestore();
void releaseRestore();

// The session, created on first use (the router's redirect) and kept for the run.
extern const platform::state::NotifierProvider<SessionController> sessionProvider;
// The chosen organisation's identifier; empty when none is chosen.
extern const platform::state::Provider<QString> orgIdProvider;
// The signed-in user; a new value on every reload (compared by identity).
extern const platform::state::Provider<std::shared_ptr<const api::models::Me>> meProvider;
// The signed-in user's identifier; empty when nobody is signed in.
extern const platform::state::Provider<QString> myIdProvider;
extern const platform::state::Provider<bool> isOwnerProvider;

} // namespace core
