// The session against the loopback server: the real Api, the real Realtime on the server's
// WebSocket and the real sync hub, with shortened timers.
#include "core/api.h"
#include "core/prefs.h"
#include "core/push.h"
#include "core/realtime.h"
#include "core/session.h"
#include "core/sync.h"
#include "platform/time/timing.h"
#include "support/memory_token_store.h"
#include "support/qt_print.h"
#include "support/session_print.h"
#include "support/test_server.h"
#include "support/wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace core;

using test::Reply;
using test::Request;
using test::TestServer;

namespace {

const QString mePath = "/api/v1/me/";
const QString orgsPath = "/api/v1/orgs/";
const QString requestsPath = "/api/v1/orgs/my-join-requests/";
const QString loginPath = "/api/v1/auth/login/";
const QString registerPath = "/api/v1/auth/register/";
const QString logoutPath = "/api/v1/auth/logout/";
const QString refreshPath = "/api/v1/auth/refresh/";
const QString stamp = "2024-03-01T09:00:00Z";

QJsonObject meJson(const QString& id)
{
    return {{"id", id}, {"email", id + "@example.com"}, {"full_name", "Ann Smith"}, {"created_at", stamp}};
}

// The role defaults to "member"; a test that needs an owner has to say so.
QJsonObject orgJson(const QString& id, const QString& role = "member")
{
    return {{"id", id}, {"name", "Org " + id}, {"my_role", role}, {"created_at", stamp}};
}

QJsonObject requestJson(const QString& id)
{
    return {{"id", id},
            {"org_name", "Acme"},
            {"user", QJsonObject{{"id", "u1"}, {"email", "u1@example.com"}, {"full_name", "Ann Smith"}}},
            {"status", "pending"},
            {"created_at", stamp}};
}

// Login and registration answer in the same shape, a token pair beside the user, so both scripts
// use this. The user is u1, as in the default answer of the me path.
QJsonObject tokensJson(const QString& access, const QString& refresh)
{
    return {{"tokens", QJsonObject{{"access", access}, {"refresh", refresh}}}, {"user", meJson("u1")}};
}

// The Api's limits in these tests: two seconds for what never answers (the loopback server
// answers everything else at once), and a cap that a reply without end reaches soon.
Api::Limits quickLimits()
{
    // Begins with the Api's own defaults and changes just the four below.
    Api::Limits l;
    l.connectMs = 2000;
    l.receiveMs = 2000;
    l.totalMs = 4000;
    // 64 KiB is 65536 bytes. The endless reply among the refusals sends blocks of 16 KiB, so four
    // blocks fill the limit and the next one passes it.
    l.maxReply = 64 * 1024;
    return l;
}

// Each opening builds a new container in _box, with its own Api, Realtime and session. The server,
// the token store and the preferences live outside it, so a test can reset _box, change what is
// stored or scripted, and open again as if the program had been restarted.
class SessionTest : public ::testing::Test {
protected:
    TestServer _server;
    std::shared_ptr<test::MemoryTokenStore> _store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    // Declared before _prefs, whose file lies in it, and so removed after _prefs has let go.
    QTemporaryDir _dir;
    std::shared_ptr<Prefs> _prefs = Prefs::openFile(_dir.filePath("prefs.ini"));
    // Declared last, because what it builds uses the members above.
    std::unique_ptr<platform::state::Container> _box;

    SessionTest()
    {
        // Set before a container exists, so that the timers of the session and the live connection
        // start out short.
        platform::time::setScale(0.02);
        // The server accepts every "auth" and answers every "ping".
        test::answerLive(_server);
        // The default answers describe a user u1 with two organisations, a plain member in o1 and
        // the owner of o2. Tests replace single answers by calling on() again for the same path.
        _server.on("GET", mePath, Reply::json(meJson("u1")));
        _server.on("GET", orgsPath, Reply::json(QJsonArray{orgJson("o1"), orgJson("o2", "owner")}));
        // Scripted for the sessions without an organisation; with one, the join requests are not
        // asked for.
        _server.on("GET", requestsPath, Reply::json(QJsonArray{requestJson("j1")}));
        _server.on("POST", logoutPath, Reply::withStatus(204));
    }
    ~SessionTest() override
    {
        // The session and its connection end while the server still exists and before the timers
        // go back to full length.
        _box.reset();
        platform::time::setScale(1.0);
    }

    // The session starts at once; `limits` are the Api's from its first request.
    void open(std::optional<Api::Limits> limits = quickLimits())
    {
        // The address, the token store and the preferences are replaced; the other providers build
        // the real objects on top of them.
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            serverProvider.overrideWithValue(_server.base()),
            tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(_store)),
            prefsProvider.overrideWithValue(_prefs),
        });
        // Reading the session provider starts the first request, so the limits have to be in place
        // before that. The other order would let the restore run with the default ones.
        if (limits)
            _box->read(apiProvider)->setLimits(*limits);
        _box->read(sessionProvider);
    }

    // Opens and waits until the session is ready with a live connection.
    void openReady(std::optional<Api::Limits> limits = quickLimits())
    {
        open(limits);
        ASSERT_TRUE(waitStatus(SessionStatus::ready));
        // The session can be ready before the server has answered "auth", so the live connection
        // needs its own wait.
        ASSERT_TRUE(test::waitUntil([&] { return live()->connected(); }));
    }

    // The helpers read from the current _box each time, so after a reset and a new open() they
    // mean the new session. Don't keep the returned reference across a reset.
    SessionController& session() { return *_box->read(sessionProvider.notifier); }
    // Returned by value: a snapshot that later changes of the session leave untouched.
    SessionState state() { return _box->read(sessionProvider); }
    std::shared_ptr<Realtime> live() { return _box->read(realtimeProvider); }
    std::shared_ptr<Api> api() { return _box->read(apiProvider); }
    bool waitStatus(SessionStatus s)
    {
        return test::waitUntil([&] { return state().status == s; });
    }

    // "subscribe org:o1", "unsubscribe org:o1", ... as the server received them.
    QStringList topicFrames()
    {
        // The "auth" and "ping" frames are left out, so a list holds the topic changes alone, in
        // the order they arrived.
        QStringList out;
        for (const QString& f : _server.frames()) {
            const QJsonObject o = QJsonDocument::fromJson(f.toUtf8()).object();
            const QString type = o.value("type").toString();
            if (type == "subscribe" || type == "unsubscribe")
                out.append(type + " " + o.value("topic").toString());
        }
        return out;
    }
};

TEST(SessionState, TextFormAndFixedStates)
{
    const std::pair<SessionStatus, const char*> rows[] = {
        {SessionStatus::starting, "SessionStatus.starting"},   {SessionStatus::offline, "SessionStatus.offline"},
        {SessionStatus::signedOut, "SessionStatus.signedOut"}, {SessionStatus::noCompany, "SessionStatus.noCompany"},
        {SessionStatus::ready, "SessionStatus.ready"},
    };
    for (const auto& [status, text] : rows)
        EXPECT_EQ(toString(status), text);

    EXPECT_EQ(SessionState::start().status, SessionStatus::starting);
    const SessionState out = SessionState::signedOut();
    EXPECT_EQ(out.status, SessionStatus::signedOut);
    // One check for four conditions: it fails as soon as the user, the organisation or an entry in
    // either list is present.
    EXPECT_FALSE(out.me || out.org || !out.orgs.isEmpty() || !out.joinRequests.isEmpty());

    // Without an organisation there is no role to ask, and the answer is false rather than an
    // error.
    SessionState s;
    EXPECT_FALSE(s.isOwner());
    s.org = api::models::Organisation::fromJson(orgJson("o1", "member"));
    EXPECT_FALSE(s.isOwner());
    s.org = api::models::Organisation::fromJson(orgJson("o1", "owner"));
    EXPECT_TRUE(s.isOwner());
}

TEST_F(SessionTest, WithoutBothStoredTokensSignsOutWithoutARequest)
{
    // One missing token is enough to sign out: an access token without its refresh token counts as
    // little as the reverse.
    const std::pair<std::optional<QString>, std::optional<QString>> rows[] = {
        {std::nullopt, "r1"}, // a refresh token alone counts as none
        {"a1", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [access, refresh] : rows) {
        SCOPED_TRACE(access.value_or("-").toStdString() + "/" + refresh.value_or("-").toStdString());
        // The old session has to go before the store changes, because the next one reads the
        // tokens while it starts.
        _box.reset();
        _store->access = access;
        _store->refresh = refresh;
        open();
        EXPECT_TRUE(waitStatus(SessionStatus::signedOut));
        // Proving that nothing was sent needs a fixed pause; a wait for a condition would end at
        // once.
        test::settle(50);
        EXPECT_TRUE(_server.requests().isEmpty());
        EXPECT_EQ(_server.wsCount(), 0);
        EXPECT_FALSE(state().me);
    }
}

TEST_F(SessionTest, RestoreChoosesTheRememberedOrganisationElseTheFirst)
{
    struct Row {
        std::optional<QString> stored;
        QString chosen;
    };
    // Nothing stored gives the first of the list, o1. A stored o2 is found and taken. "gone" is
    // not among the organisations, so the first is taken again.
    const Row rows[] = {{std::nullopt, "o1"}, {"o2", "o2"}, {"gone", "o1"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored.value_or("-").toStdString());
        _box.reset();
        _server.clearLog();
        // Written before the opening, since the restore looks the choice up once the organisations
        // are there.
        if (row.stored)
            _prefs->setString("org", *row.stored);
        else
            _prefs->remove("org");
        // Connections are numbered through the whole test, so the count so far is the index the
        // next one will get.
        const int before = _server.wsCount();

        openReady();
        const SessionState s = state();
        ASSERT_TRUE(s.me);
        EXPECT_EQ(s.me->id, "u1");
        EXPECT_EQ(s.orgs.size(), 2);
        ASSERT_TRUE(s.org);
        EXPECT_EQ(s.org->id, row.chosen);
        EXPECT_TRUE(s.joinRequests.isEmpty());
        // With an organisation at hand the join requests are not loaded, which is also why the
        // list is empty although the server has one.
        EXPECT_EQ(_server.count("GET", requestsPath), 0);
        EXPECT_EQ(_server.requests("GET", mePath).at(0).bearer(), "a1");
        EXPECT_EQ(_prefs->getString("org"), row.stored); // a stale choice is not written back
        EXPECT_EQ(_box->read(orgIdProvider), row.chosen);
        EXPECT_EQ(_box->read(myIdProvider), "u1");
        // The default script makes the user the owner of o2 and a member of o1.
        EXPECT_EQ(_box->read(isOwnerProvider), row.chosen == "o2");

        // The order matters: the server has to know the user before the topic, so "auth" is frame
        // 0 and the subscription frame 1.
        ASSERT_TRUE(test::waitUntil([&] { return _server.frames(before).size() >= 2; }));
        const QStringList frames = _server.frames(before);
        EXPECT_EQ(QJsonDocument::fromJson(frames.at(0).toUtf8()).object(),
                  (QJsonObject{{"type", "auth"}, {"token", "a1"}}));
        EXPECT_EQ(QJsonDocument::fromJson(frames.at(1).toUtf8()).object(),
                  (QJsonObject{{"type", "subscribe"}, {"topic", "org:" + row.chosen}}));
    }
}

TEST_F(SessionTest, NoOrganisationGivesNoCompanyWithTheJoinRequests)
{
    // An empty list is a valid answer, not a failure, so the session ends in noCompany with the
    // user known.
    _server.on("GET", orgsPath, Reply::json(QJsonArray{}));
    open();
    ASSERT_TRUE(waitStatus(SessionStatus::noCompany));
    const SessionState s = state();
    ASSERT_TRUE(s.me);
    EXPECT_TRUE(s.orgs.isEmpty());
    EXPECT_FALSE(s.org);
    ASSERT_EQ(s.joinRequests.size(), 1);
    EXPECT_EQ(s.joinRequests.at(0).id, "j1");
    EXPECT_EQ(_box->read(orgIdProvider), "");

    // The live connection runs, without any organisation topic.
    ASSERT_TRUE(test::waitUntil([&] { return live()->connected(); }));
    // Leaves time for a wrong subscription to arrive before the two checks for none.
    test::settle(50);
    EXPECT_TRUE(topicFrames().isEmpty());
    EXPECT_TRUE(live()->topics().isEmpty());
}

TEST_F(SessionTest, LeavingTheLastOrganisationLetsItsTopicGo)
{
    openReady();
    _server.on("GET", orgsPath, Reply::json(QJsonArray{}));
    // The reload finds no organisation. The topic must be released here, or the server would go on
    // sending notices for o1.
    ASSERT_TRUE(test::run(session().reload()).ok());
    ASSERT_EQ(state().status, SessionStatus::noCompany);
    EXPECT_TRUE(live()->topics().isEmpty());

    // Back in, then to another organisation: the first one's topic is held no more.
    _server.on("GET", orgsPath, Reply::json(QJsonArray{orgJson("o1"), orgJson("o2")}));
    ASSERT_TRUE(test::run(session().reload()).ok());
    // The choice returns before the session has followed it, so the test waits for the state and
    // not for the call.
    session().chooseOrg("o2");
    ASSERT_TRUE(test::waitUntil([&] { return state().org && state().org->id == "o2"; }));
    EXPECT_EQ(live()->topics(), QStringList{"org:o2"});
    ASSERT_TRUE(test::waitUntil([&] { return topicFrames().size() == 5; }));
    // Opening, leaving, coming back, then the change as a pair of release and hold. A release
    // missing at any step would shorten the list or leave o1 in topics().
    EXPECT_EQ(topicFrames(),
              (QStringList{"subscribe org:o1", "unsubscribe org:o1", "subscribe org:o1", "unsubscribe org:o1",
                           "subscribe org:o2"}));
}

TEST_F(SessionTest, SameOrganisationKeepsTheTopicAndAnotherMovesIt)
{
    openReady();
    ASSERT_TRUE(test::waitUntil([&] { return topicFrames() == QStringList{"subscribe org:o1"}; }));
    // Each counter goes up when its provider announces a new value, which shows what a reload
    // makes its listeners do again.
    int orgIdChanges = 0, meChanges = 0, ownerChanges = 0;
    auto a = _box->listen(orgIdProvider, [&](const QString&) { ++orgIdChanges; });
    auto b = _box->listen(meProvider, [&](const std::shared_ptr<const api::models::Me>&) { ++meChanges; });
    auto c = _box->listen(isOwnerProvider, [&](bool) { ++ownerChanges; });
    const auto firstMe = _box->read(meProvider);

    ASSERT_TRUE(test::run(session().reload()).ok());
    test::settle(50);
    // The same organisation came back, so the topic is neither released nor taken again.
    EXPECT_EQ(topicFrames(), QStringList{"subscribe org:o1"});
    EXPECT_EQ(orgIdChanges, 0);
    EXPECT_EQ(ownerChanges, 0);
    EXPECT_EQ(meChanges, 1); // every reload brings a new record
    // The record is a new object with the same content; listeners that need just the id should use
    // myIdProvider, which keeps its value.
    EXPECT_NE(_box->read(meProvider), firstMe);
    EXPECT_EQ(_box->read(myIdProvider), "u1");

    // Remembered before the change, because the tick is a running count and its starting value
    // does not matter.
    const int allTicks = _box->read(tickProvider("all"));
    session().chooseOrg("o2");
    // The choice is stored at once, before the session has finished moving.
    EXPECT_EQ(_prefs->getString("org"), "o2");
    // The status is already ready from before, so the id is what this really waits for.
    ASSERT_TRUE(waitStatus(SessionStatus::ready) && test::waitUntil([&] { return state().org->id == "o2"; }));
    ASSERT_TRUE(test::waitUntil([&] { return topicFrames().size() == 3; }));
    EXPECT_EQ(topicFrames(), (QStringList{"subscribe org:o1", "unsubscribe org:o1", "subscribe org:o2"}));
    EXPECT_EQ(live()->topics(), QStringList{"org:o2"});
    // Changing the organisation ticks "all" once, not once for each step of the move.
    EXPECT_TRUE(test::waitUntil([&] { return _box->read(tickProvider("all")) == allTicks + 1; }));
    EXPECT_EQ(_box->read(orgIdProvider), "o2");
    EXPECT_EQ(orgIdChanges, 1);
    // From member in o1 to owner in o2, one change of the value.
    EXPECT_EQ(ownerChanges, 1);
    EXPECT_TRUE(_box->read(isOwnerProvider));
}

// What a reload meets, and whether it signs the person out: only the server refusing the
// person does (403, a refused renewal, 401 although the token was just renewed); a proxy's,
// a portal's or a busy server's answer leaves the session offline with its tokens.
struct Refusal {
    const char* name;
    // Runs on top of the good default answers and replaces those that should fail.
    std::function<void(TestServer&)> script;
    SessionStatus status;
    // Whether the store and the Api must both have lost their tokens afterwards; it goes together
    // with signedOut in the table.
    bool tokensCleared;
};

QList<Refusal> refusals()
{
    // Most rows differ just in the answer to the me path; this wraps one reply into a script,
    // holding its own copy.
    const auto me = [](Reply r) { return [r](TestServer& s) { s.on("GET", mePath, r); }; };
    return {
        {"403", me(Reply::error(403, "No.")), SessionStatus::signedOut, true},
        {"401, renewal refused with 401",
         [](TestServer& s) {
             // The 401 leads to a renewal, and the server refuses that too, so there is no way
             // left to stay signed in.
             s.on("GET", mePath, Reply::error(401, "Expired."));
             s.on("POST", refreshPath, Reply::error(401, "Refused."));
         },
         SessionStatus::signedOut, true},
        {"401, renewal refused with 400",
         [](TestServer& s) {
             // A renewal refused with 400 counts like one refused with 401.
             s.on("GET", mePath, Reply::error(401, "Expired."));
             s.on("POST", refreshPath, Reply::error(400, "Bad token."));
         },
         SessionStatus::signedOut, true},
        {"401 again after a renewal",
         [](TestServer& s) {
             // The renewal succeeds, yet the repeated request with a5 gets 401 again. A token that
             // is seconds old cannot have expired, so this is a refusal and must not start another
             // renewal.
             s.on("GET", mePath, Reply::error(401, "Expired."));
             s.on("POST", refreshPath, Reply::json(QJsonObject{{"access", "a5"}}));
         },
         SessionStatus::signedOut, true},
        {"403 after a renewal",
         [](TestServer& s) {
             // The old token a1 gets 401 and causes the renewal; the repeated request carries a5
             // and meets the 403. So the final answer is judged, not the first.
             s.on("GET", mePath, [](const Request& r) {
                 return r.bearer() == "a5" ? Reply::error(403, "Gone.") : Reply::error(401, "Expired.");
             });
             s.on("POST", refreshPath, Reply::json(QJsonObject{{"access", "a5"}}));
         },
         SessionStatus::signedOut, true},
        {"401, renewal not answered",
         [](TestServer& s) {
             // A 502 says nothing about the refresh token, so it is kept and the session waits
             // offline.
             s.on("GET", mePath, Reply::error(401, "Expired."));
             s.on("POST", refreshPath, Reply::withStatus(502));
         },
         SessionStatus::offline, false},
        {"302 to a portal", me(Reply::redirect("http://portal.example/login")), SessionStatus::offline, false},
        {"303 to a page of the same server", me(Reply::redirect("/welcome.html", 303)), SessionStatus::offline, false},
        {"304", me(Reply::withStatus(304)), SessionStatus::offline, false},
        {"400", me(Reply::error(400, "Odd.")), SessionStatus::offline, false},
        {"404 of a proxy", me(Reply::raw("<html>Not here</html>", "text/html", 404)), SessionStatus::offline, false},
        {"404 of the organisations", [](TestServer& s) { s.on("GET", orgsPath, Reply::error(404, "Gone.")); },
         SessionStatus::offline, false},
        {"405", me(Reply::withStatus(405)), SessionStatus::offline, false},
        {"408", me(Reply::withStatus(408)), SessionStatus::offline, false},
        {"410", me(Reply::error(410, "Gone.")), SessionStatus::offline, false},
        {"418", me(Reply::withStatus(418)), SessionStatus::offline, false},
        {"429", me(Reply::error(429, "Slow down.")), SessionStatus::offline, false},
        {"499", me(Reply::withStatus(499)), SessionStatus::offline, false},
        {"500", me(Reply::withStatus(500)), SessionStatus::offline, false},
        {"502 of a proxy", me(Reply::raw("<html>Bad gateway</html>", "text/html", 502)), SessionStatus::offline, false},
        {"503", me(Reply::error(503, "Down.")), SessionStatus::offline, false},
        {"no answer", [](TestServer& s) { s.on("GET", orgsPath, Reply::none()); }, SessionStatus::offline, false},
        {"a reply that never ends", me(Reply::stream(QByteArray(16 * 1024, ' '), 0)), SessionStatus::offline, false},
        {"wrong shape",
         [](TestServer& s) {
             // Valid JSON with status 200, but an object where a list is expected. It is treated
             // like a failed request.
             s.on("GET", orgsPath, Reply::json(QJsonObject{{"id", "o1"}}));
         },
         SessionStatus::offline, false},
        {"not JSON", me(Reply::raw("<html>Sign in to the hotel network</html>", "text/html")), SessionStatus::offline,
         false},
    };
}

TEST_F(SessionTest, StatusesAtStart)
{
    for (const Refusal& row : refusals()) {
        SCOPED_TRACE(row.name);
        _box.reset();
        // Removes what the previous row scripted, the defaults included, so they are set again
        // below before the row adds its own.
        _server.clearScript();
        _server.clearLog();
        _server.on("GET", mePath, Reply::json(meJson("u1")));
        _server.on("GET", orgsPath, Reply::json(QJsonArray{orgJson("o1"), orgJson("o2", "owner")}));
        _server.on("POST", logoutPath, Reply::withStatus(204));
        row.script(_server);
        // A row that signs out has emptied the store, so the pair is put back for each row.
        _store->access = "a1";
        _store->refresh = "r1";
        open(quickLimits());
        // The rows without an answer last until the Api's limits of two to four seconds are
        // reached, hence the longer wait.
        ASSERT_TRUE(test::waitUntil([&] { return state().status != SessionStatus::starting; }, 10000));
        const SessionState s = state();
        EXPECT_EQ(s.status, row.status);
        // Tells a sign-out forced by the server from one the user asked for; in this table it
        // agrees with the cleared tokens.
        EXPECT_EQ(s.endedByServer, row.tokensCleared);
        EXPECT_FALSE(s.tokensInMemoryOnly);
        if (row.tokensCleared) {
            // The store and the Api are checked apart: a token left in memory would still be sent,
            // and one left in the store would return at the next start.
            EXPECT_FALSE(_store->refresh || _store->access);
            EXPECT_FALSE(api()->refreshToken() || api()->accessToken());
        } else {
            EXPECT_TRUE(_store->refresh.has_value());
            EXPECT_EQ(api()->refreshToken(), _store->refresh);
            // Nothing had been loaded before the failure, so offline at the start has no user to
            // show.
            EXPECT_FALSE(s.me);
        }
        // The base address and the path must join with a single slash.
        for (const Request& r : _server.requests())
            EXPECT_FALSE(r.path.contains("//")) << r.path.toStdString();
    }
}

TEST_F(SessionTest, FailedReloads)
{
    for (const Refusal& row : refusals()) {
        SCOPED_TRACE(row.name);
        _box.reset();
        _server.clearScript();
        _server.on("GET", mePath, Reply::json(meJson("u1")));
        _server.on("GET", orgsPath, Reply::json(QJsonArray{orgJson("o1"), orgJson("o2", "owner")}));
        _store->access = "a1";
        _store->refresh = "r1";
        // The index of the connection that openReady() is about to make, used below to see whether
        // it was closed.
        const int socket = _server.wsCount();
        openReady(quickLimits());

        // Scripted after the session is ready, so the start succeeds and the reload is the first
        // to meet the failure.
        row.script(_server);
        // The reload itself succeeds in each row: what went wrong is told through the state, so
        // callers need not handle an error.
        ASSERT_TRUE(test::run(session().reload(), 10000).ok());
        const SessionState s = state();
        EXPECT_EQ(s.status, row.status);
        if (row.tokensCleared) {
            EXPECT_FALSE(_store->refresh || _store->access);
            EXPECT_FALSE(api()->refreshToken() || api()->accessToken());
            EXPECT_FALSE(s.me || s.org || !s.orgs.isEmpty());
            // The live connection ends with the session.
            EXPECT_TRUE(_server.waitForWsClosed(socket));
            EXPECT_FALSE(live()->connected());
            EXPECT_TRUE(live()->topics().isEmpty());
        } else {
            EXPECT_EQ(_store->refresh, "r1");
            EXPECT_EQ(api()->refreshToken(), "r1");
            // Unlike at the start, there is earlier data, and offline keeps it: the user, both
            // organisations and the chosen one stay on show.
            ASSERT_TRUE(s.me && s.org);
            EXPECT_EQ(s.me->id, "u1");
            EXPECT_EQ(s.orgs.size(), 2);
            EXPECT_EQ(s.org->id, "o1");
            EXPECT_TRUE(s.joinRequests.isEmpty());
            // A failed request is no reason to end the live connection or to release its topic.
            EXPECT_TRUE(_server.wsOpen(socket));
            EXPECT_EQ(live()->topics(), QStringList{"org:o1"});
        }
    }
}

TEST_F(SessionTest, AWrongShapeAtStartGoesOfflineAndTryAgainRecovers)
{
    // A list around the user, where the bare object is expected.
    _server.on("GET", mePath, Reply::json(QJsonArray{meJson("u1")}));
    open();
    ASSERT_TRUE(waitStatus(SessionStatus::offline));
    EXPECT_FALSE(state().me);
    EXPECT_EQ(_store->refresh, "r1");

    _server.on("GET", mePath, Reply::json(meJson("u1")));
    // Trying again is an ordinary reload; the kept refresh token is what makes it possible without
    // a new sign-in.
    ASSERT_TRUE(test::run(session().reload()).ok());
    EXPECT_EQ(state().status, SessionStatus::ready);
}

TEST_F(SessionTest, SignInTrimsTheEmailOnly)
{
    _store->access.reset();
    _store->refresh.reset();
    _server.on("POST", loginPath, Reply::json(tokensJson("a9", "r9")));
    open();
    ASSERT_TRUE(waitStatus(SessionStatus::signedOut));

    // Spaces and tabs around the address are dropped, but the password is sent exactly as typed,
    // since spaces may belong to it.
    ASSERT_TRUE(test::run(session().signIn(" \tann@example.com \n", "  pass word ")).ok());
    ASSERT_EQ(_server.count("POST", loginPath), 1);
    EXPECT_EQ(_server.requests("POST", loginPath).at(0).object(),
              (QJsonObject{{"email", "ann@example.com"}, {"password", "  pass word "}}));
    EXPECT_EQ(_store->access, "a9");
    EXPECT_EQ(_store->refresh, "r9");
    EXPECT_EQ(state().status, SessionStatus::ready);
    // The signed-out start made no request, so the first one to the me path comes after the
    // sign-in and must already carry its token.
    EXPECT_EQ(_server.requests("GET", mePath).at(0).bearer(), "a9");
}

TEST_F(SessionTest, AFailedSignInThrowsAndStaysSignedOut)
{
    _store->access.reset();
    _store->refresh.reset();
    _server.on("POST", loginPath,
               Reply::error(400, "Wrong e-mail or password.", QJsonObject{{"email", QJsonArray{"Unknown address."}}}));
    open();
    ASSERT_TRUE(waitStatus(SessionStatus::signedOut));

    // A sign-in hands its error to the caller, where a reload turns it into a state: the form
    // needs the message for the field.
    const auto out = test::run(session().signIn("ann@example.com", "x"));
    ASSERT_TRUE(out.failed());
    const auto e = out.errorAs<ApiError>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->status, 400);
    EXPECT_EQ(e->field("email"), "Unknown address.");
    EXPECT_EQ(state().status, SessionStatus::signedOut);
    // No tokens came back, so loading the user is not even tried.
    EXPECT_EQ(_server.count("GET", mePath), 0);
    EXPECT_FALSE(_store->refresh);
}

TEST_F(SessionTest, RegisterSplitsAndTrims)
{
    struct Row {
        QString fullName;
        std::optional<QString> joinCode, orgName;
        QJsonObject sent; // besides email and password
    };
    // The first word is the first name and the rest, joined by single spaces, the last name: "
    // Ann   Marie \t Smith  " gives "Ann" and "Marie Smith". A code or company name that is blank
    // after trimming is left out of the request, as is a missing last name.
    const Row rows[] = {
        {"Ann", std::nullopt, std::nullopt, {{"first_name", "Ann"}}},
        {"  Ann   Marie \t Smith  ",
         " AB12 ",
         std::nullopt,
         {{"first_name", "Ann"}, {"last_name", "Marie Smith"}, {"join_code", "AB12"}}},
        {"Bo Li", "   ", "  Acme Ltd ", {{"first_name", "Bo"}, {"last_name", "Li"}, {"org_name", "Acme Ltd"}}},
        {"Cy", std::nullopt, "", {{"first_name", "Cy"}}},
    };
    _store->access.reset();
    _store->refresh.reset();
    _server.on("POST", registerPath, Reply::json(tokensJson("a7", "r7")));
    open();
    ASSERT_TRUE(waitStatus(SessionStatus::signedOut));

    // The rows share one session. From the second row on it is already ready, and registering
    // again replaces its tokens.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fullName.toStdString());
        // Without this the count of requests below would grow with the rows.
        _server.clearLog();
        const auto out = test::run(session().register_({.email = " bo@example.com ",
                                                        .password = " secret ",
                                                        .fullName = row.fullName,
                                                        .joinCode = row.joinCode,
                                                        .orgName = row.orgName}));
        ASSERT_TRUE(out.ok());
        QJsonObject expected = row.sent;
        expected.insert("email", "bo@example.com");
        expected.insert("password", " secret ");
        ASSERT_EQ(_server.count("POST", registerPath), 1);
        EXPECT_EQ(_server.requests("POST", registerPath).at(0).object(), expected);
        EXPECT_EQ(_store->refresh, "r7");
        EXPECT_EQ(state().status, SessionStatus::ready);
    }
}

TEST_F(SessionTest, SignOutStopsTheConnectionThenLogsOutThenClears)
{
    struct Row {
        const char* name;
        Reply logout;
        // Lets the row lose the server first, so that signing out is tried from the offline state
        // as well.
        bool offlineFirst;
    };
    const Row rows[] = {
        {"answered", Reply::withStatus(204), false},
        {"refused", Reply::error(500, "Broken."), false},
        {"offline, no answer", Reply::none(), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        _box.reset();
        _server.clearScript();
        _server.clearLog();
        _server.on("GET", mePath, Reply::json(meJson("u1")));
        _server.on("GET", orgsPath, Reply::json(QJsonArray{orgJson("o1")}));
        _store->access = "a1";
        _store->refresh = "r1";
        // A leftover key that signing out has to remove along with the tokens.
        _prefs->setString("push_device_id", "dev-1");
        const int socket = _server.wsCount();
        openReady();
        if (row.offlineFirst) {
            // A 502 on the user's record takes the session offline and keeps the tokens.
            _server.on("GET", mePath, Reply::withStatus(502));
            ASSERT_TRUE(test::run(session().reload()).ok());
            ASSERT_EQ(state().status, SessionStatus::offline);
        }

        // What held when the logout arrived: the live connection stopped, the tokens not yet
        // cleared.
        bool liveStopped = false, tokensHeld = false;
        // The order of steps can be seen only while the request is being answered, so the handler
        // notes it down: afterwards the connection is stopped and the tokens are gone in either
        // order. The row's reply is copied into the handler.
        _server.on("POST", logoutPath, [&, reply = row.logout](const Request&) {
            liveStopped = !live()->connected() && live()->topics().isEmpty();
            tokensHeld = _store->refresh == "r1";
            return reply;
        });
        const auto out = test::run(session().signOut());
        // Signing out succeeds even if the server fails or stays silent; in the silent row it
        // takes until the Api's time limit.
        ASSERT_TRUE(out.ok());
        ASSERT_EQ(_server.count("POST", logoutPath), 1);
        // The logout names the refresh token in its body, which is why the tokens may not be
        // cleared before it is sent.
        EXPECT_EQ(_server.requests("POST", logoutPath).at(0).object(), (QJsonObject{{"refresh", "r1"}}));
        EXPECT_TRUE(liveStopped);
        EXPECT_TRUE(tokensHeld);
        EXPECT_FALSE(_store->access || _store->refresh);
        EXPECT_FALSE(api()->refreshToken());
        EXPECT_FALSE(_prefs->getString("push_device_id"));
        EXPECT_EQ(state().status, SessionStatus::signedOut);
        EXPECT_FALSE(state().me);
        EXPECT_TRUE(_server.waitForWsClosed(socket));
    }
    _server.clearScript(); // the recorder above is gone with its row

    // Without a refresh token nothing is sent.
    _server.clearLog();
    // The session is signed out already, so this also shows that a second sign-out does no harm.
    ASSERT_TRUE(test::run(session().signOut()).ok());
    EXPECT_EQ(_server.count("POST", logoutPath), 0);
    EXPECT_EQ(state().status, SessionStatus::signedOut);
}

TEST_F(SessionTest, LiveEventsThatReload)
{
    openReady();
    // Over the real connection: the user's own membership changed.
    const int before = _server.count("GET", mePath);
    // This one takes the whole way from the socket through the hub to the session; the rows below
    // hand their events to the hub directly.
    _server.send(QJsonObject{{"type", "membership.changed"}, {"data", QJsonObject{{"user_id", "u1"}}}});
    EXPECT_TRUE(_server.waitForRequests("GET", mePath, before + 1));

    struct Row {
        const char* name;
        SessionStatus in;
        LiveEvent event;
        bool reloads;
    };
    // A membership change counts when it names this user. A notice counts without a company, and a
    // resync while offline; when ready, neither makes the session load again.
    const Row rows[] = {
        {"another user's membership", SessionStatus::ready, {"membership.changed", {{"user_id", "u2"}}}, false},
        {"my membership", SessionStatus::ready, {"membership.changed", {{"user_id", "u1"}}}, true},
        {"membership without a user", SessionStatus::ready, {"membership.changed", {}}, false},
        {"notice while ready", SessionStatus::ready, {"notification.new", {}}, false},
        {"notice without a company", SessionStatus::noCompany, {"notification.new", {}}, true},
        {"resync while ready", SessionStatus::ready, {"resync", {}}, false},
        {"resync while offline", SessionStatus::offline, {"resync", {}}, true},
        {"other event", SessionStatus::offline, {"task.changed", {{"user_id", "u1"}}}, false},
    };
    const auto hub = _box->read(syncHubProvider);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Bring the session into the row's state.
        _server.on("GET", mePath, Reply::json(meJson("u1")));
        _server.on("GET", orgsPath,
                   Reply::json(row.in == SessionStatus::noCompany ? QJsonArray{} : QJsonArray{orgJson("o1")}));
        // A good reload first gives each row the same starting point, whatever the row before left
        // behind.
        ASSERT_TRUE(test::run(session().reload()).ok());
        if (row.in == SessionStatus::offline) {
            // Offline is reached by a second reload that fails, after the good one.
            _server.on("GET", mePath, Reply::withStatus(503));
            ASSERT_TRUE(test::run(session().reload()).ok());
        }
        ASSERT_EQ(state().status, row.in);

        // Counted after the preparation, so that just the reloads caused by the event are added to
        // it.
        const int n = _server.count("GET", mePath);
        hub->onEvent(row.event);
        if (row.reloads)
            EXPECT_TRUE(_server.waitForRequests("GET", mePath, n + 1));
        else {
            // That no request comes can only be shown by waiting for a while.
            test::settle(60);
            EXPECT_EQ(_server.count("GET", mePath), n);
        }
        test::settle(30); // let the reload end before the next row
    }
}

TEST_F(SessionTest, AReloadOvertakenBySignOutOrSignInAppliesNothing)
{
    openReady();
    // A reload still under way when the user signs out does not bring the session back.
    _server.on("GET", mePath, Reply::json(meJson("u1")).after(200));
    // Started without waiting for it, so that the sign-out can finish during the 200 ms the answer
    // takes.
    const auto late = test::start(session().reload());
    ASSERT_TRUE(test::run(session().signOut()).ok());
    // The check has to come after the late answer was handled; before that, signedOut would prove
    // nothing.
    ASSERT_TRUE(test::waitUntil([&] { return late->done; }));
    test::settle(50);
    EXPECT_EQ(state().status, SessionStatus::signedOut);
    EXPECT_FALSE(live()->connected());
    EXPECT_TRUE(live()->topics().isEmpty());
    // Still the first connection: the late answer must not open another.
    EXPECT_EQ(_server.wsCount(), 1);

    // A reload refused after the user signed out and in again does not end the new session.
    _server.on("POST", loginPath,
               QList<Reply>{Reply::json(tokensJson("a2", "r2")), Reply::json(tokensJson("a9", "r9"))});
    _server.on("GET", mePath, Reply::json(meJson("u1")));
    ASSERT_TRUE(test::run(session().signIn("ann@example.com", "pw")).ok());
    ASSERT_EQ(state().status, SessionStatus::ready);
    // The delayed 403 goes to requests with a2; those of the second session, with a9, still get
    // the answer scripted before.
    _server.on(
        "GET", mePath, [](const Request& r) { return r.bearer() == "a2"; },
        Reply::error(403, "Not any more.").after(200));
    // The refusal is on its way while the user signs out and in again. When it arrives it concerns
    // a session that has ended, so it must not clear r9.
    const auto refused = test::start(session().reload());
    ASSERT_TRUE(test::run(session().signOut()).ok());
    ASSERT_TRUE(test::run(session().signIn("ann@example.com", "pw")).ok());
    ASSERT_EQ(state().status, SessionStatus::ready);
    ASSERT_TRUE(test::waitUntil([&] { return refused->done; }));
    test::settle(50);
    EXPECT_EQ(state().status, SessionStatus::ready);
    EXPECT_EQ(_store->refresh, "r9");
    EXPECT_EQ(api()->accessToken(), "a9");
}

TEST_F(SessionTest, SignInAfterAReloadSignedOutReconnects)
{
    openReady();
    _server.on("GET", mePath, Reply::error(403, "No."));
    ASSERT_TRUE(test::run(session().reload()).ok());
    ASSERT_EQ(state().status, SessionStatus::signedOut);
    // Waits until the old connection is closed, so that the second one below clearly belongs to
    // the new sign-in.
    ASSERT_TRUE(_server.waitForWsClosed(0));

    _server.on("GET", mePath, Reply::json(meJson("u1")));
    _server.on("POST", loginPath, Reply::json(tokensJson("a9", "r9")));
    ASSERT_TRUE(test::run(session().signIn("ann@example.com", "pw")).ok());
    EXPECT_EQ(state().status, SessionStatus::ready);
    ASSERT_TRUE(_server.waitForWs(2));
    ASSERT_TRUE(test::waitUntil([&] { return _server.frames(1).size() >= 2; }));
    // The new connection must use the new token and take the organisation's topic again, because
    // the forced sign-out had dropped both.
    EXPECT_EQ(QJsonDocument::fromJson(_server.frames(1).at(0).toUtf8()).object(),
              (QJsonObject{{"type", "auth"}, {"token", "a9"}}));
    EXPECT_EQ(QJsonDocument::fromJson(_server.frames(1).at(1).toUtf8()).object(),
              (QJsonObject{{"type", "subscribe"}, {"topic", "org:o1"}}));
    EXPECT_TRUE(test::waitUntil([&] { return live()->connected(); }));
}

TEST_F(SessionTest, ClosedWith4403SignsOut)
{
    openReady();
    _server.close(4403);
    // The close code alone ends the session; no request had to fail for it.
    ASSERT_TRUE(waitStatus(SessionStatus::signedOut));
    EXPECT_FALSE(_store->refresh || _store->access);
    EXPECT_TRUE(live()->topics().isEmpty());
    // Five times the scaled first delay, enough for an unwanted reconnection to show in the count.
    test::settle(100);
    EXPECT_EQ(_server.wsCount(), 1);
}

TEST_F(SessionTest, ReplyAfterTheContainerWentChangesNothing)
{
    _server.on("GET", mePath, Reply::json(meJson("u1")).after(100));
    open();
    // The answer is due after 100 ms, so the container goes while the request is still open.
    _box.reset();
    // Outlasts the answer. The test passes if its arrival touches nothing of the destroyed
    // session.
    test::settle(200);
    SUCCEED();
}

TEST(PushHooks, NothingIsRegisteredAndTheOldKeyIsRemoved)
{
    QTemporaryDir dir;
    auto prefs = Prefs::openFile(dir.filePath("prefs.ini"));
    prefs->setString("push_device_id", "dev-1");
    prefs->setString("org", "o1");

    // Takes a null argument, finishes without an error and registers nothing.
    EXPECT_TRUE(test::run(registerForPush(nullptr)).ok());
    const auto device = test::run(savedPushDevice());
    ASSERT_TRUE(device.ok());
    // The call succeeds with an empty result, although the preferences still hold an old device
    // key.
    EXPECT_FALSE(device.get());
    const auto task = test::run(pushLaunchTask());
    ASSERT_TRUE(task.ok());
    EXPECT_FALSE(task.get());

    // Removes its own key and leaves the others: the chosen organisation has to survive.
    EXPECT_TRUE(test::run(forgetPushDevice(prefs)).ok());
    EXPECT_FALSE(prefs->getString("push_device_id"));
    EXPECT_EQ(prefs->getString("org"), "o1");
}

} // namespace
