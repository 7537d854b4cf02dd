#pragma once
// The demo server's small framework: the routes each area registers, the call a handler gets,
// the reply it gives, and the world it reads and changes (the seed's tables, the tokens, the
// one-time codes, the photos and the live connections). See main.cpp for how to add an area.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace demo {

class World;

// One request as a handler sees it.
struct Call {
    World& world;
    QByteArray method;
    QString path; // after "/api/v1" (or the whole path for "/api/..." files)
    QUrlQuery query;
    QJsonObject body; // the JSON body; empty when it was none or not an object
    QByteArray rawBody;
    QHash<QString, QString> params; // the ":name" segments of the route
    QString userId;                 // the signed-in user; empty on open routes without a token

    QString param(const QString& name) const { return params.value(name); }
    // The body's value as text ("" when missing or not a text).
    QString text(const QString& key) const { return body.value(key).toString(); }
};

struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray type = "application/json";

    static Reply json(const QJsonValue& value, int status = 200);
    static Reply ok() { return json(QJsonObject{}); }
    // The error envelope {"error": {"code", "message", "fields"}}.
    static Reply error(int status, const QString& message, const QJsonObject& fields = {},
                       const QString& code = QStringLiteral("invalid"));
    // 400 with messages under form fields; the message is the first of them.
    static Reply fields(const QJsonObject& fields);
    static Reply field(const QString& key, const QString& message);
    static Reply notFound() { return error(404, QStringLiteral("Not found."), {}, QStringLiteral("not_found")); }
    static Reply forbidden()
    {
        return error(403, QStringLiteral("You cannot do that."), {}, QStringLiteral("forbidden"));
    }
    static Reply bytes(QByteArray body, QByteArray type);
};

enum class Access {
    open, // no token needed (sign-in, codes)
    user, // a valid access token, else 401
};

using Handler = std::function<Reply(Call&)>;

// The route table. Patterns are paths after "/api/v1" ("/orgs/:org/members/"), or whole paths
// beginning "/api/" for files; ":name" takes one segment.
class Routes {
public:
    void get(const QString& pattern, Handler h, Access a = Access::user) { add("GET", pattern, std::move(h), a); }
    void post(const QString& pattern, Handler h, Access a = Access::user) { add("POST", pattern, std::move(h), a); }
    void patch(const QString& pattern, Handler h, Access a = Access::user) { add("PATCH", pattern, std::move(h), a); }
    void del(const QString& pattern, Handler h, Access a = Access::user) { add("DELETE", pattern, std::move(h), a); }
    // A second route of the same method and path (whatever its parameters are called) would
    // never be reached: it stops the program at start, naming the path and both areas.
    void add(const QByteArray& method, const QString& pattern, Handler h, Access a);
    void setArea(const char* name) { _area = name; } // who registers what follows

    struct Match {
        const Handler* handler = nullptr;
        Access access = Access::user;
        QHash<QString, QString> params;
        bool pathKnown = false; // some route has this path under another method
    };
    Match find(const QByteArray& method, const QString& path) const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
        Access access;
        const char* area;
    };
    std::vector<Route> _routes;
    const char* _area = "";
};

// Each area registers its routes once, at start: DEMO_AREA(auth) { routes.post(...); }
using AreaFn = void (*)(Routes&);
struct Area {
    Area(const char* name, AreaFn fn);
};
void registerAreas(Routes& routes);

#define DEMO_AREA(name)                                                                                                \
    static void demoArea_##name(demo::Routes& routes);                                                                 \
    static const demo::Area demoAreaEntry_##name(#name, &demoArea_##name);                                             \
    static void demoArea_##name([[maybe_unused]] demo::Routes& routes)

// An area's work on the seed once every file is read (days counted from the day the demo
// starts, say): DEMO_SEED(tasks) { for (QJsonObject& t : world.table("tasks")) ... }
using SeedFn = void (*)(World&);
struct SeedStep {
    SeedStep(const char* name, SeedFn fn);
};
void runSeedSteps(World& world);

#define DEMO_SEED(name)                                                                                                \
    static void demoSeed_##name(demo::World& world);                                                                   \
    static const demo::SeedStep demoSeedEntry_##name(#name, &demoSeed_##name);                                         \
    static void demoSeed_##name([[maybe_unused]] demo::World& world)

struct Options {
    QString seedDir;
    int accessTtlMs = 120'000;  // short, so that a normal run renews its token
    int approveAfterMs = 4'000; // the owner's answer to a new join request
    bool quiet = false;         // no codes or requests on the output
    // A live connection that has not signed in ("auth") this long after it opened is closed: the
    // client's own wait for "ready" after its "auth". At most this many wait to sign in at once;
    // a connection beyond them is closed at once (1008), and the client tries again later.
    int signInWithinMs = 25'000;
    int waitingSocketsMax = 200;
    // The file that keeps the key the tokens are signed with, made on first start (owner-only),
    // so that a restarted demo still takes the tokens it issued; empty: a key for this run only.
    QString keyFile;
    // Told of every answer (method, path, status): tests read what a client's visit asked for.
    std::function<void(const QByteArray& method, const QString& path, int status)> onReply;
};

// A table of the seed: records in order; "id" is their key. Records stay where they are when
// others are added (handlers keep pointers into a table while they insert), which a QList
// would not promise; only a removal moves them.
class Table : public std::deque<QJsonObject> {
public:
    using std::deque<QJsonObject>::deque;
    qsizetype size() const { return qsizetype(std::deque<QJsonObject>::size()); }
    bool isEmpty() const { return empty(); }
    void append(QJsonObject record) { push_back(std::move(record)); }
    QJsonObject& last() { return back(); }
    void removeAt(qsizetype i) { erase(begin() + i); }
    template<class Pred>
    qsizetype removeIf(Pred pred)
    {
        return qsizetype(std::erase_if(static_cast<std::deque<QJsonObject>&>(*this), pred));
    }
};

class World {
public:
    explicit World(Options options);

    const Options& options() const { return _options; }
    // Reads every *.json of the seed folder: objects whose keys name tables (arrays of records);
    // tables of the same name in several files are joined. False (and why) on a bad file.
    bool load(QString* why);

    Table& table(const QString& name) { return _tables[name]; }
    QJsonObject* find(const QString& table, const QString& id);
    QList<QJsonObject*> where(const QString& table, const std::function<bool(const QJsonObject&)>& pred);
    QJsonObject* first(const QString& table, const std::function<bool(const QJsonObject&)>& pred);
    // Adds a record with a fresh id ("<prefix>-<n>") and "created_at" now; gives a copy.
    QJsonObject insert(const QString& table, QJsonObject record, const QString& prefix);
    QString newId(const QString& prefix);
    static QString now();

    // People.
    QJsonObject* person(const QString& id) { return find(QStringLiteral("people"), id); }
    QJsonObject* personByEmail(const QString& email);
    // {id, email, full_name, avatar_url}
    QJsonObject brief(const QString& userId);
    QString fullName(const QJsonObject& person) const;
    // The photo bytes and media type kept under a path such as "/api/media/avatars/u1.jpg".
    std::optional<std::pair<QByteArray, QByteArray>> photo(const QString& path) const;
    // A photo uploaded while the demo runs, served at `path` like the drawn ones.
    void setPhoto(const QString& path, QByteArray bytes, QByteArray type)
    {
        _photos.insert(path, {std::move(bytes), std::move(type)});
    }

    // Memberships.
    QJsonObject* membership(const QString& orgId, const QString& userId);
    bool isOwner(const QString& orgId, const QString& userId);
    // The organisation a record belongs to ("tasks", "t-101"): its own "org", or its project's;
    // empty for a record that is not there.
    QString orgOf(const QString& table, const QString& id);
    // The organisation a live topic ("org:<id>", "project:<id>", "task:<id>") is about; empty
    // for a topic of no known record.
    QString orgOfTopic(const QString& topic);

    // Tokens: access tokens live accessTtlMs, refresh tokens until they are revoked. Both are
    // signed (user, sign-in, expiry), so they outlive the process when the key is kept.
    struct Tokens {
        QString access;
        QString refresh;
    };
    Tokens issue(const QString& userId);
    enum class TokenState { valid, expired, unknown };
    TokenState check(const QString& access, QString* userId) const;
    // A new access token for a known refresh token; none for an unknown one.
    std::optional<QString> renew(const QString& refresh);
    void revoke(const QString& refresh);
    int renewals() const { return _renewals; }

    // One-time codes: printed on the output instead of sent by e-mail.
    void sendCode(const QString& email, const QString& purpose);
    bool codeMatches(const QString& email, const QString& purpose, const QString& code) const;
    void markVerified(const QString& email, const QString& purpose);
    bool isVerified(const QString& email, const QString& purpose) const;
    void forgetCode(const QString& email, const QString& purpose);
    // The code the e-mail would have carried, while it is valid (for tests and tools).
    std::optional<QString> codeFor(const QString& email, const QString& purpose) const;

    // Live notices: {"type", "data"} to the members of the organisation the data names (its
    // "org_id", or the record of its "project_id", "task_id", ...; without one, the members of
    // every organisation of its "user_id"), to one user's connections, or to those that
    // subscribed to a topic ("project:<id>").
    // `orgId` names the organisation where the data cannot (its record is gone).
    void notify(const QString& type, const QJsonObject& data = {}, const QString& orgId = {});
    void notifyUser(const QString& userId, const QString& type, const QJsonObject& data = {});
    void notifyTopic(const QString& topic, const QString& type, const QJsonObject& data = {});
    // Stores a notice in the user's inbox and tells them live ("notification.new").
    // The target ("task", "purchase", ... and its id) is what a tap on the notice opens.
    void addNotice(const QString& userId, const QString& orgId, const QString& type, const QString& title,
                   const QString& body, const QString& actorId = {}, const QString& targetType = {},
                   const QString& targetId = {});
    // Set by the server: sends a frame to the connections of the users (none: everyone's) that
    // hold the topic (empty: whatever they hold).
    std::function<void(const QStringList& userIds, const QString& topic, const QJsonObject& message)> send;

    // Runs fn after ms on the event loop (the demo's own "later": the owner answering); never
    // once the world is gone.
    void later(int ms, std::function<void()> fn);

    void log(const QString& line) const;

private:
    struct Code {
        QString code;
        QDateTime until;
        bool verified = false;
    };
    void makePhotos();

    Options _options;
    std::unique_ptr<QObject> _timers; // the context of `later`: its timers end with the world
    std::map<QString, Table> _tables; // a map: a new table moves no other
    QHash<QString, int> _nextId;
    QHash<QString, std::pair<QByteArray, QByteArray>> _photos;
    struct Claims {
        char kind = 0; // 'a'ccess or 'r'efresh
        QString userId;
        QString signIn;   // shared by a sign-in's refresh token and its access tokens
        qint64 until = 0; // ms since the epoch; access tokens only
    };
    QString sign(const Claims& claims) const;
    std::optional<Claims> read(const QString& token) const; // none when not ours
    bool personExists(const QString& userId) const;
    void loadKey();
    QByteArray _key;
    QSet<QString> _revoked; // sign-ins ended by "sign out"
    QString _revokedFile;
    QHash<QString, Code> _codes; // purpose + "\n" + email
    int _renewals = 0;
};

// The demo server on 127.0.0.1: HTTP under "/api/v1", photos under "/api/media/", and the live
// connection on "/ws/".
class Server;
struct ServerDeleter {
    void operator()(Server* server) const;
};
using ServerPtr = std::unique_ptr<Server, ServerDeleter>;
// Null (and why) when the port cannot be had.
ServerPtr startServer(World& world, quint16 port, QString* why);
quint16 portOf(Server& server);

} // namespace demo
