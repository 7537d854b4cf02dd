// The server client against the loopback test server: addresses and queries as they reach the
// server, the single-flight renewal on 401, error mapping, uploads, redirects and time-outs.
#include "api/models/record_error.h"
#include "core/api.h"
#include "core/server.h"
#include "platform/time/timing.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/threads.h"
#include "support/wait.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace core;

using test::Reply;
using test::Request;
using test::TestServer;

namespace {

// Fixture that gives each test its own loopback server, in-memory store and Api, with the two
// callbacks recorded. _server stands first because _api is built from its base(). Members go in
// reverse order, so the Api is gone before the store and the server it talks to.
class ApiTest : public ::testing::Test {
protected:
    TestServer _server;
    // Shared with the Api, so a test can read what was really written (access, refresh, writes,
    // clears) next to what the Api says it holds.
    std::shared_ptr<test::MemoryTokenStore> _store = std::make_shared<test::MemoryTokenStore>();
    std::unique_ptr<Api> _api = std::make_unique<Api>(_server.base(), _store);
    int _signedOut = 0;
    // A list and not the latest value: a token announced twice shows up as a second entry.
    QStringList _newAccess;

    ApiTest()
    {
        _api->onSignedOut = [this] { ++_signedOut; };
        _api->onAccessToken = [this](const QString& t) { _newAccess.append(t); };
    }
    ~ApiTest() override { platform::time::setScale(1.0); }

    // Signs in through setTokens, so memory and store hold the same pair, then wipes the traces of
    // doing so. ASSERT_TRUE returns from this helper only: a failure is recorded, but the calling
    // test goes on.
    void signIn(const QString& access = "a1", const QString& refresh = "r1")
    {
        ASSERT_TRUE(test::run(_api->setTokens(access, refresh)).ok());
        // setTokens itself announces the access token and writes the store. Without these two
        // resets, a later check for one write or for exactly {"a2"} would count the sign-in as
        // well.
        _newAccess.clear();
        _store->writes = 0;
    }

    // Answers 200 to the renewed token and 401 (with its own message) to anything else.
    void expire(const QString& path, const QString& good = "a2")
    {
        // The answer is chosen per request, so one script serves both sends: "a1" gets 401, the
        // repeat with "a2" gets 200. good is captured by value because the handler runs after this
        // function has returned.
        _server.on("GET", path, [good](const Request& r) {
            if (r.bearer() == good)
                return Reply::json(QJsonObject{{"ok", r.path}});
            return Reply::error(401, "Token expired.", {}, "token_expired");
        });
    }
};

// The QFile closes, and so flushes, when it goes out of scope, so the content is on disk once the
// path is returned. A second call with the same name truncates the first file. The directory must
// outlive the upload, since QTemporaryDir deletes its content with itself.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

} // namespace

// ---- Addresses, queries and bodies

TEST_F(ApiTest, AddressesAreTheBaseAndThePathConcatenated)
{
    struct Case {
        QString path;
        QString reaches; // the path the server sees
        QByteArray rawQuery;
    };
    // A path that begins with "/api/" goes out as it is; any other gets "/api/v1" in front. "/api"
    // and "/apix/" lack that exact prefix, so they become "/api/v1/api" and "/api/v1/apix/".
    // Double slashes are kept, and one at the start does not turn the next segment into a host.
    // What follows "?" arrives as the query, not as part of the path.
    const QList<Case> cases{
        {"/tasks/5/", "/api/v1/tasks/5/", ""},
        {"/api/files/7/download/", "/api/files/7/download/", ""},
        {"/api", "/api/v1/api", ""},
        {"/apix/", "/api/v1/apix/", ""},
        {"/orgs//members/", "/api/v1/orgs//members/", ""},
        {"//evil.example/steal/", "/api/v1//evil.example/steal/", ""},
        {"/api//evil.example/x/", "/api//evil.example/x/", ""},
        {"/orgs/o1/purchases/?mine=true&page_size=100", "/api/v1/orgs/o1/purchases/", "mine=true&page_size=100"},
    };
    for (const Case& c : cases) {
        _server.on("GET", c.reaches, Reply::json(QJsonObject{}));
        // Keeps requests().at(0) the request of this case and the size check at 1.
        _server.clearLog();
        auto out = test::run(_api->get(c.path));
        ASSERT_TRUE(out.ok()) << c.path.toStdString();
        ASSERT_EQ(_server.requests().size(), 1) << c.path.toStdString();
        EXPECT_EQ(_server.requests().at(0).path, c.reaches) << c.path.toStdString();
        EXPECT_EQ(_server.requests().at(0).rawQuery, c.rawQuery) << c.path.toStdString();
    }
}

TEST_F(ApiTest, PathWithoutLeadingSlashIsRefusedBeforeAnythingIsSent)
{
    // A relative path, a whole address and a null string: none begins with "/", so none may be
    // joined to the base.
    for (const QString& path : {QString("tasks/5/"), QString("http://127.0.0.1:1/x/"), QString()}) {
        auto out = test::run(_api->get(path));
        ASSERT_TRUE(out.failed());
        // The refusal comes through the task's outcome, as std::invalid_argument and not as
        // ApiError, so a caller's mistake is not taken for an answer or a lost connection.
        EXPECT_TRUE(out.errorAs<std::invalid_argument>().has_value()) << path.toStdString();
        EXPECT_FALSE(out.errorAs<ApiError>().has_value());
    }
    // Lets the event loop run for a moment, since a request wrongly sent would reach the server's
    // log only then.
    test::settle(20);
    EXPECT_TRUE(_server.requests().isEmpty());
}

TEST_F(ApiTest, QueryDropsNullsKeepsEmptyTextsAndEncodesEverythingElse)
{
    _server.on("GET", "/api/v1/search/", Reply::json(QJsonArray{}));
    _server.on("GET", "/api/v1/orgs/o1/purchases/", Reply::json(QJsonArray{}));

    // Null means "leave this parameter out", while an empty text is a value: the query is "q="
    // with one item.
    ASSERT_TRUE(test::run(_api->get("/search/", {{"status", QJsonValue::Null}, {"q", ""}})).ok());
    // With its only parameter dropped, the address must not even carry a bare "?"; hasQueryString
    // tells that from an empty query.
    ASSERT_TRUE(test::run(_api->get("/search/", {{"status", QJsonValue::Null}})).ok());
    ASSERT_TRUE(test::run(_api->get("/search/", {{"q", "C++ & a=b #1 ü"}, {"n", 100}, {"x", 1.5}, {"b", true}})).ok());
    ASSERT_TRUE(test::run(_api->get("/orgs/o1/purchases/?mine=true", {{"q", "a+b"}})).ok());

    const auto r = _server.requests();
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0].rawQuery, "q=");
    EXPECT_EQ(r[0].queryItems().size(), 1);
    EXPECT_FALSE(r[1].hasQueryString);
    EXPECT_EQ(r[2].query("q"), "C++ & a=b #1 ü");
    // The plus signs must go out as %2B and spaces as %20, because a form-decoding server reads a
    // bare "+" as a space and would see "C++" as "C" and two blanks. The last letter is two bytes
    // in UTF-8, C3 BC. contains() is used because b, n and x share the query.
    EXPECT_TRUE(r[2].rawQuery.contains("q=C%2B%2B%20%26%20a%3Db%20%231%20%C3%BC")) << r[2].rawQuery.toStdString();
    EXPECT_EQ(r[2].query("n"), "100");
    EXPECT_EQ(r[2].query("x"), "1.5");
    EXPECT_EQ(r[2].query("b"), "true");
    // The query already in the path is kept as written and the parameters follow after "&", not
    // after a second "?".
    EXPECT_EQ(r[3].rawQuery, "mine=true&q=a%2Bb");
}

TEST_F(ApiTest, BodiesMethodsAndTheOneHeader)
{
    signIn();
    _server.on("POST", "/api/v1/tasks/", Reply::json(QJsonObject{{"id", "t1"}}, 201));
    _server.on("PATCH", "/api/v1/tasks/t1/", Reply::json(QJsonObject{{"id", "t1"}}));
    _server.on("DELETE", "/api/v1/tasks/t1/", Reply::withStatus(204));

    // A POST without a body still sends an empty JSON object, which r[0] shows below.
    EXPECT_EQ(test::run(_api->post("/tasks/")).get().toObject().value("id"), "t1");
    ASSERT_TRUE(test::run(_api->post("/tasks/", {{"title", "Paint"}, {"n", 2}})).ok());
    ASSERT_TRUE(test::run(_api->patch("/tasks/t1/", {{"title", "Sand"}})).ok());
    // A 204 has no body to decode, and the caller gets JSON null instead of an error.
    EXPECT_TRUE(test::run(_api->delete_("/tasks/t1/")).get().isNull());

    const auto r = _server.requests();
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0].body, "{}");
    EXPECT_EQ(r[0].header("Content-Type"), "application/json");
    // Compared as parsed objects, so the order of keys in the sent text does not matter.
    EXPECT_EQ(r[1].object(), (QJsonObject{{"title", "Paint"}, {"n", 2}}));
    EXPECT_EQ(r[2].method, "PATCH");
    EXPECT_EQ(r[2].object(), (QJsonObject{{"title", "Sand"}}));
    EXPECT_EQ(r[3].method, "DELETE");
    EXPECT_TRUE(r[3].body.isEmpty());
    EXPECT_FALSE(r[3].hasQueryString);
    for (const Request& q : r) {
        EXPECT_EQ(q.header("Authorization"), "Bearer a1");
        EXPECT_FALSE(q.hasHeader("Cookie"));
    }
}

TEST_F(ApiTest, RepliesDecodeByTheirMediaTypeScalarsIncluded)
{
    struct Case {
        Reply reply;
        QJsonValue expected;
    };
    // The media type decides, not the look of the body. Parameters such as charset are ignored and
    // a "+json" suffix counts as JSON. JSON text sent as text/plain stays text, and a body that
    // claims to be JSON but does not parse is handed over as text, not as a failure.
    const QList<Case> cases{
        {Reply::raw("true", "application/json"), QJsonValue(true)},
        {Reply::raw("2", "application/json; charset=utf-8"), QJsonValue(2)},
        {Reply::raw("\"ok\"", "application/problem+json"), QJsonValue("ok")},
        {Reply::raw("null", "application/json"), QJsonValue(QJsonValue::Null)},
        {Reply::raw("[1,2]", "application/json"), QJsonValue(QJsonArray{1, 2})},
        {Reply::raw("{\"a\":1}", "text/plain"), QJsonValue("{\"a\":1}")},
        {Reply::raw("<p>hi</p>", "text/html"), QJsonValue("<p>hi</p>")},
        {Reply::raw("{broken", "application/json"), QJsonValue("{broken")},
        {Reply::withStatus(204), QJsonValue(QJsonValue::Null)},
    };
    for (const Case& c : cases) {
        // Scripts the same path anew in each round, so the reply of the case before must not
        // linger.
        _server.on("GET", "/api/v1/x/", c.reply);
        auto out = test::run(_api->get("/x/"));
        ASSERT_TRUE(out.ok()) << c.reply.body.toStdString();
        EXPECT_EQ(out.get(), c.expected) << c.reply.body.toStdString();
    }
}

TEST_F(ApiTest, BytesAreTheRawBodyWithTheToken)
{
    signIn();
    // The length is given because the literal holds a NUL: measured as a C string it would end
    // after 8 bytes and lose the last two. The 0xff is not valid UTF-8, so a detour through text
    // would change the content.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\xff", 10);
    _server.on("GET", "/api/files/7/download/", Reply::raw(png, "image/png"));
    EXPECT_EQ(test::run(_api->bytes("/api/files/7/download/")).get(), png);
    EXPECT_EQ(_server.requests().at(0).bearer(), "a1");
}

// ---- Error mapping

TEST_F(ApiTest, FailuresMapToTheEnvelopeOrAFixedMessage)
{
    struct Case {
        const char* what;
        Reply reply;
        int status;
        QString message;
        QJsonObject fields;
    };
    const QJsonObject fields{{"title", QJsonArray{"Required.", "Too short."}}};
    // A message is taken from a JSON body whose "error" is an object; a missing or null one
    // becomes "Something went wrong." and a number becomes its digits. Without such an envelope
    // the status picks a fixed text: 413 says the file is too big, and the other statuses here,
    // 403 and 400 included, blame the server. fields counts only as an object, so a list gives an
    // empty one. The text/plain case shows that an envelope under another media type is not looked
    // into.
    const QList<Case> cases{
        {"413 bare", Reply::raw("Request Entity Too Large", "text/html", 413), 413, "This file is too big.", {}},
        {"413 envelope", Reply::error(413, "At most 20 MB."), 413, "At most 20 MB.", {}},
        {"500 html",
         Reply::raw("<html><body>Oops</body></html>", "text/html", 500),
         500,
         "The server had a problem. Try again in a moment.",
         {}},
        {"502 empty", Reply::withStatus(502), 502, "The server had a problem. Try again in a moment.", {}},
        {"no message", Reply::envelope(400, {{"code", "x"}, {"fields", fields}}), 400, "Something went wrong.", fields},
        {"null message", Reply::envelope(409, {{"message", QJsonValue::Null}}), 409, "Something went wrong.", {}},
        {"fields list", Reply::envelope(400, {{"message", "Bad."}, {"fields", QJsonArray{"a"}}}), 400, "Bad.", {}},
        {"fields object", Reply::error(400, "Check the form.", fields), 400, "Check the form.", fields},
        {"numeric message", Reply::envelope(422, {{"message", 42}}), 422, "42", {}},
        {"error not object",
         Reply::json(QJsonObject{{"error", "nope"}}, 403),
         403,
         "The server had a problem. Try again in a moment.",
         {}},
        {"envelope as text",
         Reply::raw("{\"error\":{\"message\":\"Hidden.\"}}", "text/plain", 400),
         400,
         "The server had a problem. Try again in a moment.",
         {}},
    };
    for (const Case& c : cases) {
        _server.on("POST", "/api/v1/x/", c.reply);
        auto out = test::run(_api->post("/x/"));
        ASSERT_TRUE(out.failed()) << c.what;
        // errorAs gives nothing for an error of another type, so each case also proves that the
        // failure is an ApiError.
        const auto e = out.errorAs<ApiError>();
        ASSERT_TRUE(e.has_value()) << c.what;
        EXPECT_EQ(e->status, c.status) << c.what;
        EXPECT_EQ(e->message, c.message) << c.what;
        EXPECT_EQ(e->fields, c.fields) << c.what;
    }
}

TEST_F(ApiTest, NoAnswerIsStatusZero)
{
    // Relies on nothing listening on port 1 of this machine: the connection is refused, no HTTP
    // status exists, and 0 stands for that.
    Api nowhere("http://127.0.0.1:1", _store);
    const auto e = test::run(nowhere.get("/me/")).errorAs<ApiError>();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->status, 0);
    EXPECT_EQ(e->message, "Cannot reach the server. Check the connection and try again.");
}

TEST_F(ApiTest, FiredTimeOutIsNoAnswer)
{
    Api::Limits limits;
    // Far below the 2000 ms of the slow reply, so both paths run into the limit: one never
    // answers, the other would answer too late.
    limits.receiveMs = 300;
    _api->setLimits(limits);
    _server.on("GET", "/api/v1/silent/", Reply::none());
    _server.on("GET", "/api/v1/slow/", Reply::json(1).after(2000));
    for (const QString& path : {QString("/silent/"), QString("/slow/")}) {
        // Waits up to 3000 ms, ten times the limit, so that it is the Api's time-out that ends the
        // request and not the patience of the test.
        auto out = test::run(_api->get(path), 3000);
        ASSERT_TRUE(out.failed()) << path.toStdString();
        const auto e = out.errorAs<ApiError>();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->status, 0);
        EXPECT_EQ(e->message, "Cannot reach the server. Check the connection and try again.");
    }
}

// Reads each request whole (its head and its Content-Length of body), notes it and closes the
// connection without a word, as a proxy in the middle that drops it.
class HangUp final : public QTcpServer {
public:
    HangUp()
    {
        // No port is given, so the system picks a free one; base() reads it back and is meaningful
        // only after this call.
        listen(QHostAddress::LocalHost);
        // One signal may stand for several waiting connections, so the loop empties the queue.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection())
                take(s);
        });
    }
    QString base() const { return "http://127.0.0.1:" + QString::number(serverPort()); }
    QStringList heard; // "POST /api/v1/x/", one per request read whole

private:
    void take(QTcpSocket* s)
    {
        // One buffer per connection, kept alive by the handler that captures it. A request may
        // arrive in several pieces, and each readyRead adds to what came before.
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
            *buffer += s->readAll();
            // The blank line ends the head. Until it has arrived, the length of the body is
            // unknown and the handler waits for more.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            qsizetype length = 0;
            // Splitting at "\n" leaves a "\r" on each line, which trimmed() takes off before the
            // number is read. The header name is compared in lower case, and 15 is the length of
            // "content-length:". Without that header the body counts as empty.
            for (const QByteArray& line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // What lies after the head and its four separator bytes is body. With a head of 120
            // bytes, 130 received and a length of 11, 130 - 120 - 4 = 6 is less than 11, so it
            // waits for the rest.
            if (buffer->size() - end - 4 < length)
                return;
            // From "POST /api/v1/x/ HTTP/1.1" the sections 0 to 1 keep the method and the path.
            // Noting it only now means each entry is a request that arrived complete.
            heard << QString::fromLatin1(head.left(head.indexOf('\r'))).section(' ', 0, 1);
            buffer->clear();
            // Closes with no status line sent, so the client knows its request left but not what
            // became of it.
            s->disconnectFromHost();
        });
        // The server owns its sockets until it is destroyed; this frees each one as soon as its
        // connection ends.
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
};

TEST_F(ApiTest, AWriteWhoseConnectionDropsIsSentOnceAndMayHaveGoneThrough)
{
    HangUp proxy;
    Api api(proxy.base(), _store);
    QTemporaryDir dir;
    const UploadFile file{"a.pdf", writeFile(dir, "a.pdf", "%PDF")};
    // Functions and not tasks, so that each write is begun in its own round, after heard was
    // cleared. They capture by reference: api, file and the directory behind it must outlive the
    // loop. what is also the exact line the proxy is expected to note.
    const struct {
        const char* what;
        std::function<QCoro::Task<QJsonValue>()> send;
    } writes[] = {
        {"POST /api/v1/approve/",
         [&] {
             return api.post("/approve/", {{"ok", true}});
         }},
        {"POST /api/v1/empty/", [&] { return api.post("/empty/"); }},
        {"PATCH /api/v1/tasks/t1/",
         [&] {
             return api.patch("/tasks/t1/", {{"title", "T"}});
         }},
        {"DELETE /api/v1/tasks/t1/", [&] { return api.delete_("/tasks/t1/"); }},
        {"POST /api/v1/files/", [&] { return api.upload("/files/", file); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        proxy.heard.clear();
        const auto e = test::run(w.send()).errorAs<ApiError>();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->status, 0);
        // The request was received whole, so the server may have acted on it. The message must
        // therefore not invite a blind second try, as the one for an unreachable server does.
        EXPECT_EQ(e->message,
                  "The connection broke before the server answered, so this may or may not have gone "
                  "through. Check before you try again.");
        test::settle(200); // a resend would come within milliseconds
        // The list must hold this one entry. A resend by the network layer would add an equal
        // second one, and for a write that could mean doing it twice.
        EXPECT_EQ(proxy.heard, QStringList{w.what});
    }
    // A read may be asked again by the network layer, and ends as any other no answer.
    proxy.heard.clear();
    const auto read = test::run(api.get("/me/")).errorAs<ApiError>();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->status, 0);
    EXPECT_EQ(read->message, "Cannot reach the server. Check the connection and try again.");
    // Only checked for not being empty, since the number of tries of a read is left to the network
    // layer.
    EXPECT_FALSE(proxy.heard.isEmpty());
    // A write that never reached anyone did not go through.
    Api nowhere("http://127.0.0.1:1", _store);
    // Here the connection itself is refused, so no byte of the write was received and the plain
    // message is true. The status is 0 in both cases; the text tells them apart.
    const auto refused = test::run(nowhere.post("/approve/")).errorAs<ApiError>();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message, "Cannot reach the server. Check the connection and try again.");
}

TEST_F(ApiTest, DestroyedWhileWaitingIsQuiet)
{
    signIn();
    // Two ways to be waiting: /silent/ for its own answer, and /a/, after its 401, for a renewal
    // that never answers.
    _server.on("GET", "/api/v1/silent/", Reply::none());
    _server.on("GET", "/api/v1/a/", Reply::error(401, "Expired."));
    _server.on("POST", "/api/v1/auth/refresh/", Reply::none());
    auto silent = test::start(_api->get("/silent/"));
    auto renewing = test::start(_api->get("/a/"));
    // Once the refresh request is seen, /a/ has had its 401 and hangs in the renewal, which is the
    // state to destroy the Api in.
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/auth/refresh/", 1));
    _api.reset();
    // Both end as no answer with the Api: a caller left suspended would hold its frame for good.
    EXPECT_TRUE(test::waitUntil([&] { return silent->done && renewing->done; }, 1000));
    for (const auto& out : {silent, renewing}) {
        EXPECT_TRUE(out->failed());
        const auto e = out->errorAs<ApiError>();
        ASSERT_TRUE(e.has_value());
        // The first request never got an answer, so its status is 0. The second did get one, its
        // 401, and fails with that.
        EXPECT_EQ(e->status, out == silent ? 0 : 401); // the renewal's own answer never came
    }
}

// The end of the run: what is under way ends at once as no answer (a write as one that may
// have gone through), nothing more is sent, and the manager's thread is gone.
TEST_F(ApiTest, ClosingEndsWhatIsUnderWayAndSendsNothingMore)
{
    signIn();
    _server.on("GET", "/api/v1/silent/", Reply::none());
    _server.on("POST", "/api/v1/silent/", Reply::none());
    auto reading = test::start(_api->get("/silent/"));
    auto writing = test::start(_api->post("/silent/", QJsonObject{{"a", 1}}));
    // Both must have reached the server before close(), or the write could rightly be reported as
    // never sent.
    ASSERT_TRUE(_server.waitForRequests(2));
    // Shows that there is a network thread at this point; otherwise the later check that none is
    // left would prove nothing.
    ASSERT_FALSE(test::networkThreads().isEmpty());
    _api->close();
    EXPECT_TRUE(_api->closed());
    const struct {
        std::shared_ptr<test::Outcome<QJsonValue>> out;
        QString message;
    } cases[] = {
        {reading, "Cannot reach the server. Check the connection and try again."},
        {writing,
         "The connection broke before the server answered, so this may or may not have gone through. "
         "Check before you try again."},
    };
    for (const auto& c : cases) {
        // No event loop runs between close() and this check, so done can be true only if close()
        // itself resumed the waiting callers.
        ASSERT_TRUE(c.out->done) << "ended inside close()";
        const auto e = c.out->errorAs<ApiError>();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->status, 0);
        EXPECT_EQ(e->message, c.message);
    }
    EXPECT_TRUE(test::noNetworkThreadWithin()) << test::networkThreads().join(", ").toStdString();

    // Drops the two requests from before, so the count below concerns only what is asked after
    // close().
    _server.clearLog();
    // Asking after close() is allowed: it fails as no answer, at once or at least within the
    // second given here, and does not hang.
    const auto later = test::run(_api->get("/me/"), 1000);
    ASSERT_TRUE(later.failed());
    EXPECT_EQ(later.errorAs<ApiError>()->status, 0);
    // Gives a request sent in spite of close() the time to show up in the log.
    test::settle(100);
    EXPECT_EQ(_server.requests().size(), 0);
    _api->close(); // again: nothing
}

// The network layer is made by the first request: one closed before it ever sent makes none.
TEST_F(ApiTest, ClosedBeforeItsFirstRequestSendsNothing)
{
    // Storing tokens needs no network, so at close() no request has been made yet and no thread
    // exists to be ended.
    signIn();
    _api->close();
    EXPECT_TRUE(_api->closed());
    const auto later = test::run(_api->get("/me/"), 1000);
    ASSERT_TRUE(later.failed());
    EXPECT_EQ(later.errorAs<ApiError>()->status, 0);
    test::settle(100);
    EXPECT_EQ(_server.requests().size(), 0);
    EXPECT_TRUE(test::networkThreads().isEmpty()) << test::networkThreads().join(", ").toStdString();
}

TEST(ApiErrorTest, FieldAndOnlyFields)
{
    // One entry for each shape a field may have: a list gives its first item as text, so {7} gives
    // "7"; an empty list gives nothing. A plain text is taken as it is, but a bare number gives
    // nothing.
    const ApiError e(400, "Check the form.",
                     {{"two", QJsonArray{"First.", "Second."}},
                      {"none", QJsonArray{}},
                      {"text", "Just this."},
                      {"number", 3},
                      {"numbers", QJsonArray{7}}});
    EXPECT_EQ(e.field("two"), "First.");
    EXPECT_EQ(e.field("none"), std::nullopt);
    EXPECT_EQ(e.field("text"), "Just this.");
    EXPECT_EQ(e.field("number"), std::nullopt);
    EXPECT_EQ(e.field("numbers"), "7");
    EXPECT_EQ(e.field("absent"), std::nullopt);
    // True while there are fields and each belongs to a named one. It is false without fields, and
    // also with "non_field_errors" among them, because that text has no field to stand beside.
    EXPECT_TRUE(e.onlyFields());
    EXPECT_FALSE(ApiError(400, "x").onlyFields());
    EXPECT_FALSE(ApiError(400, "x", {{"a", "b"}, {"non_field_errors", QJsonArray{"c"}}}).onlyFields());
    // The server's words stay out of what(), which ends up in logs.
    EXPECT_STREQ(ApiError(400, "Name Jane Doe is taken").what(), "ApiError: status 400");
}

// ---- Renewal

TEST_F(ApiTest, ConcurrentUnauthorizedRequestsShareOneRenewal)
{
    signIn();
    for (const char* p : {"/api/v1/a/", "/api/v1/b/", "/api/v1/c/"})
        expire(p);
    // The 150 ms keep the renewal open long enough for all three 401s to come in while it runs.
    // Answered at once, it could be over before the last of them, and sharing would not be put to
    // the test.
    _server.on("POST", "/api/v1/auth/refresh/",
               Reply::json(QJsonObject{{"access", "a2"}, {"refresh", "r2"}}).after(150));

    // start() does not wait for the end as run() does, so the three requests are under way
    // together.
    auto a = test::start(_api->get("/a/"));
    auto b = test::start(_api->get("/b/"));
    auto c = test::start(_api->get("/c/"));
    ASSERT_TRUE(test::waitUntil([&] { return a->done && b->done && c->done; }));
    EXPECT_EQ(a->get().toObject().value("ok"), "/api/v1/a/");
    EXPECT_EQ(b->get().toObject().value("ok"), "/api/v1/b/");
    EXPECT_EQ(c->get().toObject().value("ok"), "/api/v1/c/");

    const auto refreshes = _server.requests("POST", "/api/v1/auth/refresh/");
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0].object(), (QJsonObject{{"refresh", "r1"}}));
    // The refresh token in the body is the credential here; the expired access token is not sent
    // along.
    EXPECT_FALSE(refreshes[0].hasHeader("Authorization"));
    for (const char* p : {"/api/v1/a/", "/api/v1/b/", "/api/v1/c/"}) {
        const auto sent = _server.requests("GET", p);
        // Each request goes out exactly twice: first with the old token, then repeated by the Api
        // with the new one, while its caller sees only the 200.
        ASSERT_EQ(sent.size(), 2) << p;
        EXPECT_EQ(sent[0].bearer(), "a1");
        EXPECT_EQ(sent[1].bearer(), "a2");
    }
    EXPECT_EQ(_api->accessToken(), "a2");
    EXPECT_EQ(_api->refreshToken(), "r2");
    EXPECT_EQ(_store->access, "a2");
    EXPECT_EQ(_store->refresh, "r2");
    // One entry although three callers waited: the token is announced per renewal, not per
    // request.
    EXPECT_EQ(_newAccess, QStringList{"a2"});
    EXPECT_EQ(_signedOut, 0);

    // The renewal has landed: a later 401 may start a new one.
    expire("/api/v1/d/", "a3");
    // /d/ accepts only "a3", so the current "a2" gets 401. This must start a fresh renewal instead
    // of reusing the finished one, and the count, never cleared, goes from 1 to 2.
    _server.on("POST", "/api/v1/auth/refresh/", Reply::json(QJsonObject{{"access", "a3"}}));
    ASSERT_TRUE(test::run(_api->get("/d/")).ok());
    EXPECT_EQ(_server.count("POST", "/api/v1/auth/refresh/"), 2);
}

TEST_F(ApiTest, RefusedRenewalSignsOutOnceAndFailsEachCallerWithItsOwn401)
{
    // Both statuses count as the server refusing the refresh token itself; the other failures are
    // covered in RenewalThatFailsOtherwiseKeepsTheTokens.
    for (int refusal : {400, 401}) {
        SCOPED_TRACE(refusal);
        // The second round must not see the first: script, log and counter are emptied, and
        // signIn() is needed again because the refusal has cleared the tokens.
        _server.clearScript();
        _server.clearLog();
        _signedOut = 0;
        signIn();
        _server.on("GET", "/api/v1/a/", Reply::error(401, "A expired."));
        _server.on("GET", "/api/v1/b/", Reply::error(401, "B expired."));
        _server.on("POST", "/api/v1/auth/refresh/", Reply::error(refusal, "Refresh refused.").after(100));

        auto a = test::start(_api->get("/a/"));
        auto b = test::start(_api->get("/b/"));
        ASSERT_TRUE(test::waitUntil([&] { return a->done && b->done; }));
        ASSERT_EQ(a->errorAs<ApiError>()->status, 401);
        // Each caller gets the answer to its own request. The refusal of the renewal does not show
        // through.
        EXPECT_EQ(a->errorAs<ApiError>()->message, "A expired.");
        EXPECT_EQ(b->errorAs<ApiError>()->message, "B expired.");
        EXPECT_EQ(_server.count("POST", "/api/v1/auth/refresh/"), 1);
        // With no new token there is nothing to repeat the request with, so it was sent just once.
        EXPECT_EQ(_server.count("GET", "/api/v1/a/"), 1);
        EXPECT_EQ(_signedOut, 1);
        EXPECT_FALSE(_api->accessToken());
        EXPECT_FALSE(_api->refreshToken());
        // The store is cleared together with the memory; a pair left behind would be loaded again
        // at the next start.
        EXPECT_FALSE(_store->access);
        EXPECT_FALSE(_store->refresh);
    }
}

TEST_F(ApiTest, RenewalIsNotTriedUnderAuthNorTwiceNorWithoutRefreshToken)
{
    // Ready to succeed from the beginning, so the zero counts below mean that no renewal was
    // tried, not that one failed.
    _server.on("POST", "/api/v1/auth/refresh/", Reply::json(QJsonObject{{"access", "a2"}}));

    // Nobody signed in: nothing to renew with.
    _server.on("GET", "/api/v1/me/", Reply::error(401, "Sign in."));
    EXPECT_EQ(test::run(_api->get("/me/")).errorAs<ApiError>()->message, "Sign in.");
    EXPECT_EQ(_server.count("POST", "/api/v1/auth/refresh/"), 0);

    signIn();
    // Under /auth/ a 401 speaks of the password and not of an expired token. Although "r1" is at
    // hand, the answer goes straight to the caller and the login is sent once.
    _server.on("POST", "/api/v1/auth/login/", Reply::error(401, "Wrong password."));
    const auto login = test::run(_api->post("/auth/login/", {{"email", "a@b.c"}, {"password", "pw"}}));
    EXPECT_EQ(login.errorAs<ApiError>()->message, "Wrong password.");
    EXPECT_EQ(_server.count("POST", "/api/v1/auth/refresh/"), 0);
    EXPECT_EQ(_server.count("POST", "/api/v1/auth/login/"), 1);

    // A renewed request that gets 401 again fails with that second answer.
    _server.on("GET", "/api/v1/x/", {Reply::error(401, "First."), Reply::error(401, "Second.")});
    // The list is answered in order: "First." starts the renewal, the repeat gets "Second.", and
    // there it ends. Without that limit a path that keeps refusing would renew and repeat for
    // ever.
    const auto twice = test::run(_api->get("/x/"));
    EXPECT_EQ(twice.errorAs<ApiError>()->message, "Second.");
    EXPECT_EQ(_server.count("GET", "/api/v1/x/"), 2);
    EXPECT_EQ(_server.count("POST", "/api/v1/auth/refresh/"), 1);
    // The renewal itself succeeded, so a request refused twice does not cost the person the
    // session.
    EXPECT_EQ(_signedOut, 0);
}

TEST_F(ApiTest, RefreshReplyWithoutRefreshKeepsAndStoresTheOldOne)
{
    signIn();
    _server.on("POST", "/api/v1/auth/refresh/", Reply::json(QJsonObject{{"access", "a2"}}));
    // Called directly, without a 401 before it; the result says whether there is a new token.
    EXPECT_TRUE(test::run(_api->renew()).get());
    EXPECT_EQ(_api->accessToken(), "a2");
    EXPECT_EQ(_api->refreshToken(), "r1");
    // One write for both tokens: "a2" goes in together with the old "r1", so the store holds a
    // pair that belongs together. The count starts at 0 because signIn() reset it.
    EXPECT_EQ(_store->writes, 1);
    EXPECT_EQ(_store->access, "a2");
    EXPECT_EQ(_store->refresh, "r1");
    EXPECT_EQ(_newAccess, QStringList{"a2"});
}

TEST_F(ApiTest, RenewalThatFailsOtherwiseKeepsTheTokens)
{
    signIn();
    _server.on("GET", "/api/v1/a/", Reply::error(401, "Expired."));

    Api::Limits limits;
    limits.receiveMs = 300;
    _api->setLimits(limits);
    // A server error, a "slow down" and no answer at all, the last one cut off by the 300 ms
    // limit. None says that the refresh token is bad, so the session must survive each of them.
    for (Reply r : {Reply::withStatus(500), Reply::error(429, "Slow down."), Reply::none()}) {
        _server.on("POST", "/api/v1/auth/refresh/", r);
        const auto out = test::run(_api->get("/a/"), 3000);
        ASSERT_TRUE(out.errorAs<ApiError>().has_value());
        EXPECT_EQ(out.errorAs<ApiError>()->message, "Expired.");
        EXPECT_EQ(_api->accessToken(), "a1");
        EXPECT_EQ(_api->refreshToken(), "r1");
        EXPECT_EQ(_store->clears, 0);
    }
    EXPECT_EQ(_signedOut, 0);
    // The log is not cleared between rounds, so 3 means one attempt in each: a failed renewal
    // neither repeats itself nor blocks the next one.
    EXPECT_EQ(_server.count("POST", "/api/v1/auth/refresh/"), 3);
}

TEST_F(ApiTest, RefreshReplyOfTheWrongShapeReachesEveryWaiterAsItIs)
{
    signIn();
    expire("/api/v1/a/");
    expire("/api/v1/b/");
    // A success by its status, but with "token" where "access" is expected. The 100 ms let both
    // requests join the same renewal.
    _server.on("POST", "/api/v1/auth/refresh/", Reply::json(QJsonObject{{"token", "a2"}}).after(100));
    auto a = test::start(_api->get("/a/"));
    auto b = test::start(_api->get("/b/"));
    ASSERT_TRUE(test::waitUntil([&] { return a->done && b->done; }));
    for (const auto& out : {a, b}) {
        EXPECT_FALSE(out->errorAs<ApiError>().has_value());
        // The decoding error names the missing key and reaches both waiters unchanged. Turned into
        // an ApiError with the 401, it would look like an expired session and hide the broken
        // reply.
        const auto shape = out->errorAs<api::models::RecordError>();
        ASSERT_TRUE(shape.has_value());
        EXPECT_EQ(shape->path(), "access");
    }
    EXPECT_EQ(_server.count("POST", "/api/v1/auth/refresh/"), 1);
    // The reply is checked before anything is replaced, so the old pair stays in use.
    EXPECT_EQ(_api->accessToken(), "a1");
    EXPECT_EQ(_api->refreshToken(), "r1");
}

TEST_F(ApiTest, LoadTakesOnlyAWholePair)
{
    // Half a pair: an access token that could not be renewed. load() succeeds but takes nothing.
    _store->access = "a1";
    ASSERT_TRUE(test::run(_api->load()).ok());
    EXPECT_FALSE(_api->accessToken());
    EXPECT_FALSE(_api->refreshToken());

    _store->refresh = "r1";
    ASSERT_TRUE(test::run(_api->load()).ok());
    EXPECT_EQ(_api->refreshToken(), "r1");
    _server.on("GET", "/api/v1/me/", Reply::json(QJsonObject{}));
    ASSERT_TRUE(test::run(_api->get("/me/")).ok());
    EXPECT_EQ(_server.requests().at(0).bearer(), "a1");

    ASSERT_TRUE(test::run(_api->clearTokens()).ok());
    EXPECT_FALSE(_api->refreshToken());
    EXPECT_FALSE(_store->access);
    ASSERT_TRUE(test::run(_api->get("/me/")).ok());
    // Signed out means no Authorization header at all, not one with an empty token. Index 1 is the
    // second request, since the log still holds the signed-in one.
    EXPECT_FALSE(_server.requests().at(1).hasHeader("Authorization"));
}

TEST_F(ApiTest, AStoreThatCannotWriteKeepsTheTokensForThisRun)
{
    _store->failWrites = true;
    _store->failClears = true;
    // Failing to write is no error for the caller. The tokens work from memory and are announced
    // as usual; only tokensKept() tells that they will not outlast the run.
    ASSERT_TRUE(test::run(_api->setTokens("a1", "r1")).ok());
    EXPECT_FALSE(_api->tokensKept());
    EXPECT_EQ(_api->accessToken(), "a1");
    EXPECT_EQ(_newAccess, QStringList{"a1"});
    _server.on("GET", "/api/v1/me/", Reply::json(1));
    ASSERT_TRUE(test::run(_api->get("/me/")).ok());
    EXPECT_EQ(_server.requests().at(0).bearer(), "a1");
    // Nothing of this run is in the store, so clearing it cannot fail the caller.
    ASSERT_TRUE(test::run(_api->clearTokens()).ok());
    EXPECT_FALSE(_api->refreshToken());
}

TEST_F(ApiTest, AStoreThatCannotBeReadIsNotKeptTo)
{
    auto broken = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    // The store does hold a pair but throws up a failure when read, so load() ends well with
    // nobody signed in, and tokensKept() is what reports the trouble.
    broken->failReads = true;
    Api other(_server.base(), broken);
    ASSERT_TRUE(test::run(other.load()).ok());
    EXPECT_FALSE(other.accessToken());
    EXPECT_FALSE(other.tokensKept());
    // A store that works but is empty is not a failure.
    auto empty = std::make_shared<test::MemoryTokenStore>();
    Api fresh(_server.base(), empty);
    ASSERT_TRUE(test::run(fresh.load()).ok());
    EXPECT_TRUE(fresh.tokensKept());
}

// ---- Uploads

TEST_F(ApiTest, UploadSendsTheFileWithItsMediaTypeAndTheOtherFields)
{
    QTemporaryDir dir;
    _server.on("POST", "/api/v1/tasks/t1/files/", Reply::json(QJsonObject{{"id", "f1"}}, 201));
    struct Case {
        QString name;
        QByteArray type;
    };
    // The type follows the extension after the last dot, whatever its case. No extension, an empty
    // one after a trailing dot, or one not known to the table gives application/octet-stream.
    const QList<Case> cases{
        {"Report.PDF", "application/pdf"},
        {"drawing.DWG", "application/acad"},
        {"plan.dxf", "application/dxf"},
        {"photo.JPEG", "image/jpeg"},
        {"sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"README", "application/octet-stream"},
        {"archive.rar", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        const QByteArray content = "content of " + c.name.toUtf8();
        // All cases are written to the same file "f", so the type and the sent name can come only
        // from the name in UploadFile, not from the path on disk.
        const UploadFile file{c.name, writeFile(dir, "f", content)};
        _server.clearLog();
        auto out = test::run(_api->upload("/tasks/t1/files/", file, "attachment",
                                          {{"note", "Front"}, {"n", 3}, {"skip", QJsonValue::Null}}));
        ASSERT_TRUE(out.ok()) << c.name.toStdString();
        const Request r = _server.requests().at(0);
        EXPECT_TRUE(r.header("Content-Type").startsWith("multipart/form-data"));
        const auto part = r.part("attachment");
        ASSERT_TRUE(part.has_value()) << c.name.toStdString();
        EXPECT_EQ(part->fileName, c.name.toUtf8());
        EXPECT_EQ(part->contentType, c.type) << c.name.toStdString();
        EXPECT_EQ(part->body, content);
        EXPECT_EQ(r.part("note")->body, "Front");
        // Numbers travel as their text, and a null field is left out altogether, the same rule as
        // for queries.
        EXPECT_EQ(r.part("n")->body, "3");
        EXPECT_FALSE(r.part("skip").has_value());
    }
}

TEST_F(ApiTest, UploadFileNameCannotWriteHeaders)
{
    QTemporaryDir dir;
    _server.on("POST", "/api/v1/up/", Reply::json(QJsonObject{}));
    // Put into the part's header as it is, the quote would end the file name and the line breaks
    // would begin a header of its own.
    const UploadFile file{"a\"b\r\nContent-Type: text/html\r\n.pdf", writeFile(dir, "f", "x")};
    ASSERT_TRUE(test::run(_api->upload("/up/", file)).ok());
    const auto parts = _server.requests().at(0).parts();
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].name, "file");
    // The quote becomes %22, CR %0D and LF %0A, so the whole name stays inside its quotes on one
    // line. The other characters, spaces and colon included, are left alone.
    EXPECT_EQ(parts[0].fileName, "a%22b%0D%0AContent-Type: text/html%0D%0A.pdf");
    EXPECT_EQ(parts[0].contentType, "application/pdf");
    // The disposition with the names, and the type. A third header would mean that the file name
    // had written one.
    EXPECT_EQ(parts[0].headers.size(), 2);
}

TEST_F(ApiTest, UploadRepeatedAfterRenewalSendsTheWholeFileAgain)
{
    signIn();
    QTemporaryDir dir;
    // 300 * 1024 = 307200 bytes, so a repeat that sent only part of the file would show in the
    // size.
    const QByteArray content(300 * 1024, 'z');
    const UploadFile file{"big.zip", writeFile(dir, "big.zip", content)};
    _server.on("POST", "/api/v1/up/", [](const Request& r) {
        return r.bearer() == "a2" ? Reply::json(QJsonObject{{"id", "f1"}}, 201) : Reply::error(401, "Expired.");
    });
    _server.on("POST", "/api/v1/auth/refresh/", Reply::json(QJsonObject{{"access", "a2"}}));

    EXPECT_EQ(test::run(_api->upload("/up/", file)).get().toObject().value("id"), "f1");
    const auto sent = _server.requests("POST", "/api/v1/up/");
    ASSERT_EQ(sent.size(), 2);
    // The first send has already read the file to its end. The repeat must start again from the
    // beginning, or it would carry an empty or shortened part under the same name.
    for (const Request& r : sent) {
        ASSERT_TRUE(r.part("file").has_value());
        EXPECT_EQ(r.part("file")->body.size(), content.size());
        EXPECT_EQ(r.part("file")->body, content);
        EXPECT_EQ(r.part("file")->contentType, "application/zip");
    }
}

TEST_F(ApiTest, AnUnreadableFileSaysWhyAndSendsNothing)
{
    // A missing file fails before any request is made, which is why the server needs no script for
    // this path.
    const auto out = test::run(_api->upload("/up/", UploadFile{"gone.pdf", "/nonexistent/gone.pdf"}));
    ASSERT_TRUE(out.failed());
    // Not the server's: nothing was sent. Its reason is for the person, as a toast shows it.
    const auto e = out.errorAs<ApiError>();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->status, 0);
    EXPECT_EQ(e->message, "The file to upload could not be read: No such file or directory");
    test::settle(20);
    EXPECT_TRUE(_server.requests().isEmpty());
}

// ---- Redirects and cookies

TEST_F(ApiTest, RedirectIsFollowedOnlyWithinTheServer)
{
    signIn();
    // A second server on the same machine: it differs from the first only in its port, and that is
    // enough to count as another server.
    TestServer other;
    other.on("GET", "/api/v1/x/", Reply::json(QJsonObject{{"leaked", true}}));
    _server.on("GET", "/api/v1/here/", Reply::redirect("/api/v1/there/"));
    _server.on("GET", "/api/v1/there/", Reply::json(QJsonObject{{"ok", true}}));
    _server.on("GET", "/api/v1/away/", Reply::redirect(other.base() + "/api/v1/x/"));

    EXPECT_EQ(test::run(_api->get("/here/")).get().toObject().value("ok"), true);
    // Within the server, the request that follows the redirect carries the token like the first
    // one.
    EXPECT_EQ(_server.requests("GET", "/api/v1/there/").at(0).bearer(), "a1");

    const auto away = test::run(_api->get("/away/"));
    ASSERT_TRUE(away.failed());
    // The redirect is not followed, and its own 302 comes back as the failure. The empty log of
    // the other server shows that neither the request nor its token went there.
    EXPECT_EQ(away.errorAs<ApiError>()->status, 302);
    test::settle(50);
    EXPECT_TRUE(other.requests().isEmpty());
}

TEST_F(ApiTest, CookiesAreNeitherKeptNorSent)
{
    _server.on("GET", "/api/v1/me/", Reply::json(QJsonObject{}).header("Set-Cookie", "sid=abc; Path=/"));
    ASSERT_TRUE(test::run(_api->get("/me/")).ok());
    ASSERT_TRUE(test::run(_api->get("/me/")).ok());
    // The second request is the one to look at: only it could carry the cookie that the first
    // answer set.
    EXPECT_FALSE(_server.requests().at(1).hasHeader("Cookie"));
}

// ---- The base address

TEST(ServerAddress, HttpsOnlyExceptOnThisMachine)
{
    struct Case {
        QString text;
        std::optional<QString> normal;
    };
    // An accepted address comes back without its final slash and with the host in lower case;
    // nullopt means refused. Plain http passes only when the whole host is this machine, so a name
    // that merely begins with the loopback digits is refused, and so is an address in the local
    // network. A path, a user, a query, another scheme or none is refused too, because paths are
    // simply appended to the base.
    const QList<Case> cases{
        {"https://app.velmo.example", "https://app.velmo.example"},
        {"https://app.velmo.example/", "https://app.velmo.example"},
        {"https://APP.velmo.example:8443", "https://app.velmo.example:8443"},
        {"http://127.0.0.1:8000", "http://127.0.0.1:8000"},
        {"http://localhost:8000/", "http://localhost:8000"},
        {"http://[::1]:8000", "http://[::1]:8000"},
        {"http://app.velmo.example", std::nullopt},
        {"http://10.0.0.5:8000", std::nullopt},
        {"http://127.0.0.1.evil.example", std::nullopt},
        {"ftp://app.velmo.example", std::nullopt},
        {"https://app.velmo.example/prefix", std::nullopt},
        {"https://user@app.velmo.example", std::nullopt},
        {"https://app.velmo.example?x=1", std::nullopt},
        {"app.velmo.example", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server::normalBase(c.text), c.normal) << c.text.toStdString();

    auto store = std::make_shared<test::MemoryTokenStore>();
    // The constructor applies the same rule, so an Api with an unacceptable base cannot exist, and
    // base() gives the normal form and not the text passed in.
    EXPECT_THROW(Api("http://app.velmo.example", store), std::invalid_argument);
    EXPECT_EQ(Api("https://app.velmo.example/", store).base(), "https://app.velmo.example");

    // The scheme follows the base, https to wss and http to ws, so the socket is encrypted
    // whenever the requests are.
    EXPECT_EQ(server::webSocketAddress("https://app.velmo.example").toString(), "wss://app.velmo.example/ws/");
    EXPECT_EQ(server::webSocketAddress("http://127.0.0.1:8000").toString(), "ws://127.0.0.1:8000/ws/");
}

TEST(ServerAddress, EnvironmentOverridesTheBuiltInOnlyWithAnAcceptableAddress)
{
    // The environment belongs to the whole process, so the value is put back at the end. Only
    // EXPECT is used in between: an ASSERT that failed would return before the restoring lines.
    const QByteArray saved = qgetenv("VELMO_SERVER");
    qunsetenv("VELMO_SERVER");
    EXPECT_EQ(server::baseAddress(), server::defaultBase);
    EXPECT_TRUE(server::baseAddress().startsWith("https://"));
    qputenv("VELMO_SERVER", "http://127.0.0.1:8000/");
    EXPECT_EQ(server::baseAddress(), "http://127.0.0.1:8000");
    // An override that normalBase would refuse is ignored in favour of the built-in address, not
    // reported as an error.
    qputenv("VELMO_SERVER", "http://staging.velmo.example");
    EXPECT_EQ(server::baseAddress(), server::defaultBase);
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so isNull() restores either state exactly.
    if (saved.isNull())
        qunsetenv("VELMO_SERVER");
    else
        qputenv("VELMO_SERVER", saved);
}

// ---- Providers

TEST(ApiProviders, OneApiOverTheServerAndStoreOfTheRun)
{
    TestServer server;
    auto store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    // The store is cast to its interface because the override must have the provider's own type,
    // std::shared_ptr<TokenStore>.
    platform::state::Container container({serverProvider.overrideWithValue(server.base()),
                                          tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(store))});
    const std::shared_ptr<Api> api = container.read(apiProvider);
    ASSERT_TRUE(api);
    EXPECT_EQ(api->base(), server.base());
    // A second read gives the same object. Two Apis would each hold their own tokens and could
    // renew at the same time.
    EXPECT_EQ(container.read(apiProvider), api);

    server.on("GET", "/api/v1/me/", Reply::json(QJsonObject{}));
    ASSERT_TRUE(test::run(api->load()).ok());
    ASSERT_TRUE(test::run(api->get("/me/")).ok());
    EXPECT_EQ(server.requests().at(0).bearer(), "a1");
}

TEST(ApiProviders, BuiltInsAreTheSecureStoreAndTheBaseAddress)
{
    platform::state::Container container;
    EXPECT_EQ(container.read(serverProvider), server::baseAddress());
    // Checks only the type of the store; nothing is read from it or written to it.
    EXPECT_TRUE(std::dynamic_pointer_cast<SecureTokenStore>(container.read(tokenStoreProvider)));
}

// A container that goes with a request under way takes the network thread with it, and the
// request's waiter, which may come back to what went with the container, is never resumed.
TEST(ApiProviders, TheContainersEndDropsARequestUnderWayWithoutResumingIt)
{
    TestServer server;
    server.on("GET", "/api/v1/silent/", Reply::none());
    auto store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    auto container = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
        serverProvider.overrideWithValue(server.base()),
        tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(store))});
    // The test keeps its own share of the Api, so the object outlives the container. That closed()
    // is true afterwards shows that the container's end closes it, not the release of the last
    // owner.
    const std::shared_ptr<Api> api = container->read(apiProvider);
    std::shared_ptr<test::Outcome<QJsonValue>> out;
    {
        [[maybe_unused]] const test::LeftOnPurpose suspended; // its frames stay suspended for good
        out = test::start(api->get("/silent/"));
    }
    // The request must have reached the server first, or the container would go with nothing under
    // way.
    ASSERT_TRUE(server.waitForRequests(1));
    container.reset();
    EXPECT_TRUE(api->closed());
    EXPECT_TRUE(test::noNetworkThreadWithin()) << test::networkThreads().join(", ").toStdString();
    test::settle(100);
    // Still not done after the event loop has run: unlike close() in the tests above, which ends
    // its waiters, the container's end leaves them suspended.
    EXPECT_FALSE(out->done);
}

// A read of what a DELETE removes, asked while it is under way (a live notice can come before
// its answer) or after it succeeded, never reaches the server; a refused DELETE removes nothing,
// and the record made again at its path is read again.
TEST_F(ApiTest, NothingAsksForWhatIsGone)
{
    // The 200 ms hold the DELETE open, so that the reads below are asked while it is under way.
    _server.on("DELETE", "/api/v1/tasks/t1/", Reply::withStatus(204).after(200));
    _server.on("DELETE", "/api/v1/tasks/t2/", Reply::error(403, "Only the person who gave this task can change it."));
    _server.on("POST", "/api/v1/meetings/m1/notes/", Reply::json(QJsonObject{{"id", "n2"}}, 201));
    _server.on("DELETE", "/api/v1/meetings/m1/notes/", Reply::withStatus(204));
    // The server would answer each of these reads with 200, so a 404 below can come only from the
    // client itself.
    for (const char* path :
         {"/api/v1/tasks/t1/comments/", "/api/v1/tasks/t10/", "/api/v1/tasks/t2/", "/api/v1/meetings/m1/notes/"})
        _server.on("GET", path, Reply::json(QJsonObject{{"ok", true}}));

    auto removing = test::start(_api->delete_("/tasks/t1/"));
    // The removal covers what lies beneath the path as well, and the query does not hide that.
    auto during = test::start(_api->get("/tasks/t1/comments/?page=1"));
    auto neighbour = test::run(_api->get("/tasks/t10/"));
    EXPECT_TRUE(neighbour.ok()) << "a path that only begins alike is another record";
    ASSERT_TRUE(test::waitUntil([&] { return removing->done && during->done; }));
    EXPECT_TRUE(removing->ok());
    const auto gone = during->errorAs<ApiError>();
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->status, 404);
    // The mark outlives the DELETE: once it has succeeded, the record's own path is answered with
    // 404 without asking.
    const auto after = test::run(_api->get("/tasks/t1/")).errorAs<ApiError>();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->status, 404);

    EXPECT_TRUE(test::run(_api->delete_("/tasks/t2/")).failed());
    EXPECT_TRUE(test::run(_api->get("/tasks/t2/")).ok()) << "a refused DELETE removed nothing";

    EXPECT_TRUE(test::run(_api->delete_("/meetings/m1/notes/")).ok());
    // This read comes before the POST and must not be sent, which is why only one GET of this path
    // is expected in the log below.
    EXPECT_EQ(test::run(_api->get("/meetings/m1/notes/")).errorAs<ApiError>()->status, 404);
    // A successful POST to the same path lifts the mark, so the next read goes to the server
    // again.
    EXPECT_TRUE(test::run(_api->post("/meetings/m1/notes/", {{"text", "Again"}})).ok());
    EXPECT_TRUE(test::run(_api->get("/meetings/m1/notes/")).ok()) << "made again, read again";

    QStringList heard;
    for (const auto& r : _server.requests())
        heard << QString::fromLatin1(r.method) + u' ' + r.path;
    heard.sort(); // the held DELETE is logged as it is answered
    // Seven requests in all. Missing on purpose are both reads under t1 and the first read of the
    // notes, the three answered with 404 on this side.
    QStringList expected{"DELETE /api/v1/tasks/t1/",          "GET /api/v1/tasks/t10/",
                         "DELETE /api/v1/tasks/t2/",          "GET /api/v1/tasks/t2/",
                         "DELETE /api/v1/meetings/m1/notes/", "POST /api/v1/meetings/m1/notes/",
                         "GET /api/v1/meetings/m1/notes/"};
    expected.sort();
    EXPECT_EQ(heard, expected);
}
