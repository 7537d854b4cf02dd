// The chat controller against the loopback server: the real Api, the real Realtime on the
// server's WebSocket and the real sync hub, with shortened timers.
#include "core/api.h"
#include "core/realtime.h"
#include "core/session.h"
#include "core/sync.h"
#include "data/chat.h"
#include "platform/time/timing.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/wait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace core;
using namespace data;

using api::models::ChatMessage;
using test::Reply;
using test::Request;
using test::TestServer;

QT_BEGIN_NAMESPACE
// Readable lists in failure messages.
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << "[" << list.join(", ").toStdString() << "]"; }
QT_END_NAMESPACE

namespace {

const QString stamp = "2024-03-01T09:00:00Z";
const QString limit = "2024-03-01T09:15:00Z";
const QString p1Messages = "/api/v1/projects/p1/chat/messages/";
const QString p1Read = "/api/v1/projects/p1/chat/read/";

QString orgMessages(const QString& org) { return "/api/v1/orgs/" + org + "/chat/messages/"; }
QString orgRead(const QString& org) { return "/api/v1/orgs/" + org + "/chat/read/"; }

QJsonObject userJson(const QString& id)
{
    return {{"id", id}, {"email", id + "@example.com"}, {"full_name", "Ann Smith"}};
}

// A message of project p1's room; `project` empty: of the organisation's room.
QJsonObject msgJson(const QString& id, const QString& body = "hi", const QString& project = "p1")
{
    QJsonObject o{{"id", id},     {"org", "o1"},         {"author", userJson("u1")},
                  {"body", body}, {"created_at", stamp}, {"changeable_until", limit}};
    if (!project.isEmpty())
        o.insert("project", project);
    return o;
}

// Ids newest first, as the server sends them.
QJsonObject pageJson(const QStringList& newestFirst, bool hasMore, const QString& project = "p1")
{
    QJsonArray results;
    for (const QString& id : newestFirst)
        results.append(msgJson(id, "text of " + id, project));
    return {{"results", results}, {"has_more", hasMore}};
}

QJsonObject chatEvent(const QString& type, const QJsonObject& data) { return {{"type", type}, {"data", data}}; }

QJsonObject p1Notice(const QString& id, const QString& type = "chat.message")
{
    return chatEvent(type, {{"project_id", "p1"}, {"org_id", "o1"}, {"message", msgJson(id)}});
}

QStringList ids(const ChatState& s)
{
    QStringList out;
    for (const ChatMessage& m : s.messages)
        out.append(m.id);
    return out;
}

test::Match before(const QString& id)
{
    return [id](const Request& r) { return r.query("before") == id; };
}

test::Match newest()
{
    return [](const Request& r) { return !r.hasQueryString; };
}

// The organisation the test has chosen; orgIdProvider follows it.
const auto chosenOrg = platform::state::notifierProvider<platform::state::StateNotifier<QString>>(
    platform::state::keepAlive,
    [](platform::state::Ref&) { return std::make_shared<platform::state::StateNotifier<QString>>("o1"); });

class ChatTest : public ::testing::Test {
protected:
    TestServer _server;
    std::shared_ptr<test::MemoryTokenStore> _store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<platform::state::ConsumerRef> _screen;
    QStringList _shown;
    platform::state::Subscription _ticks;
    int _chatTicks = 0;

    ChatTest()
    {
        platform::time::setScale(0.02);
        test::answerLive(_server);
        _server.on("POST", p1Read, Reply::json(QJsonObject{}));
        _server.on("POST", orgRead("o1"), Reply::json(QJsonObject{}));
        _server.on("POST", orgRead("o2"), Reply::json(QJsonObject{}));
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            serverProvider.overrideWithValue(_server.base()),
            tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(_store)),
            orgIdProvider.overrideWith([](platform::state::Ref& ref) { return ref.watch(chosenOrg); }),
        });
        _ticks = _box->listen(tickProvider("chat"), [this](int) { ++_chatTicks; });
    }
    ~ChatTest() override
    {
        _screen.reset();
        _ticks.close();
        _box.reset();
        platform::time::setScale(1.0);
    }

    std::shared_ptr<Api> api() { return _box->read(apiProvider); }
    std::shared_ptr<Realtime> live() { return _box->read(realtimeProvider); }

    // The WebSocket, live, so that the server's notices reach the rooms.
    void goLive()
    {
        ASSERT_TRUE(test::run(api()->load()).ok());
        live()->start();
        ASSERT_TRUE(test::waitUntil([&] { return live()->connected(); }));
    }

    // A screen shows the room (and keeps showing it on every rebuild); returns its controller.
    std::shared_ptr<ChatController> open(const QString& key)
    {
        if (!_screen)
            _screen = std::make_unique<platform::state::ConsumerRef>(*_box, nullptr, [this] { show(); });
        _shown.append(key);
        show();
        return _box->read(chatProvider(key).notifier);
    }
    void show()
    {
        for (const QString& key : _shown)
            _screen->watch(chatProvider(key));
    }
    // Opens the room and waits for its first load.
    std::shared_ptr<ChatController> openLoaded(const QString& key)
    {
        auto c = open(key);
        EXPECT_TRUE(test::waitUntil([&] { return !c->state().loading; }));
        return c;
    }
    void close()
    {
        _screen.reset();
        _shown.clear();
        test::settle(20); // disposal comes at the end of the turn
    }

    // Requests for older pages (with "before"), of one id or of any.
    int olderRequests(const QString& path, const QString& id = {}) const
    {
        int n = 0;
        for (const Request& r : _server.requests("GET", path))
            if (const auto b = r.query("before"); b && (id.isEmpty() || *b == id))
                ++n;
        return n;
    }

    // The server's notice, and a notice known to be merged after it, so that everything sent
    // before has been handled when this returns.
    void notify(const QJsonObject& notice) { _server.send(notice); }
    void fence(ChatController& c, const QString& id)
    {
        _server.send(p1Notice(id));
        ASSERT_TRUE(test::waitUntil([&] { return ids(c.state()).contains(id); }));
    }
};

TEST_F(ChatTest, LoadShowsTheNewestPageOldestFirstMarksReadAndHoldsTheProjectTopic)
{
    _server.on("GET", p1Messages, Reply::json(pageJson({"m3", "m2", "m1"}, true)));
    auto c = openLoaded("p1");

    EXPECT_EQ(ids(c->state()), (QStringList{"m1", "m2", "m3"}));
    EXPECT_TRUE(c->state().hasMore);
    EXPECT_FALSE(c->state().error);
    EXPECT_FALSE(_server.requests("GET", p1Messages).at(0).hasQueryString);
    EXPECT_TRUE(live()->topics().contains("project:p1"));

    ASSERT_TRUE(_server.waitForRequests("POST", p1Read, 1));
    EXPECT_EQ(_server.requests("POST", p1Read).at(0).json(), QJsonValue(QJsonObject{}));
    EXPECT_TRUE(test::waitUntil([&] { return _chatTicks == 1; }));

    close();
    EXPECT_FALSE(live()->topics().contains("project:p1"));
}

TEST_F(ChatTest, MarkReadRefusedAnnouncesNothing)
{
    _server.on("GET", p1Messages, Reply::json(pageJson({"m1"}, false)));
    _server.on("POST", p1Read, Reply::error(500, "Broken."));
    auto c = openLoaded("p1");
    ASSERT_TRUE(_server.waitForRequests("POST", p1Read, 1));
    EXPECT_TRUE(test::run(c->markRead()).ok()); // ignored, not thrown
    test::settle(30);
    EXPECT_EQ(_chatTicks, 0);
}

TEST_F(ChatTest, OrgRoomUsesTheOrganisationChosenAtEachRequestAndEvent)
{
    _server.on("GET", orgMessages("o1"), Reply::json(pageJson({"a1"}, false, "")));
    _server.on("GET", orgMessages("o2"), Reply::json(pageJson({"b2", "b1"}, false, "")));
    goLive();
    auto c = openLoaded("org");
    EXPECT_EQ(ids(c->state()), QStringList{"a1"});
    EXPECT_TRUE(live()->topics().filter("project:").isEmpty()); // no topic of its own
    ASSERT_TRUE(_server.waitForRequests("POST", orgRead("o1"), 1));

    _box->read(chosenOrg.notifier)->setState("o2");
    ASSERT_TRUE(test::run(c->load()).ok());
    EXPECT_EQ(_box->read(chatProvider("org").notifier), c); // the same room, not a new one
    EXPECT_EQ(ids(c->state()), (QStringList{"b1", "b2"}));
    ASSERT_TRUE(_server.waitForRequests("POST", orgRead("o2"), 1));

    // Only notices of the chosen organisation without a project belong here.
    notify(chatEvent("chat.message", {{"org_id", "o1"}, {"message", msgJson("x1", "hi", "")}}));
    notify(chatEvent("chat.message", {{"org_id", "o2"}, {"project_id", "p1"}, {"message", msgJson("x2")}}));
    notify(chatEvent("chat.message", {{"message", msgJson("x3", "hi", "")}}));
    notify(chatEvent("chat.message", {{"org_id", "o2"}, {"project_id", ""}, {"message", msgJson("b3", "hi", "")}}));
    ASSERT_TRUE(test::waitUntil([&] { return ids(c->state()).contains("b3"); }));
    EXPECT_EQ(ids(c->state()), (QStringList{"b1", "b2", "b3"}));
}

TEST_F(ChatTest, NoticesOfOtherRoomsAndUnreadableNoticesChangeNothing)
{
    _server.on("GET", p1Messages, Reply::json(pageJson({"m1"}, true)));
    goLive();
    auto c = openLoaded("p1");
    ASSERT_TRUE(_server.waitForRequests("POST", p1Read, 1));

    QJsonObject noChangeable = msgJson("bad");
    noChangeable.remove("changeable_until");
    const QJsonObject ignored[] = {
        chatEvent("chat.message", {{"project_id", "p2"}, {"org_id", "o1"}, {"message", msgJson("n1", "hi", "p2")}}),
        chatEvent("chat.message", {{"org_id", "o1"}, {"message", msgJson("n2", "hi", "")}}),
        chatEvent("chat.message", {{"project_id", ""}, {"org_id", "o1"}, {"message", msgJson("n3")}}),
        chatEvent("task.changed", {{"project_id", "p1"}, {"message", msgJson("n4")}}),
        chatEvent("chat.read", {{"project_id", "p1"}, {"message", msgJson("n5")}}),
        chatEvent("chat.message", {{"project_id", "p1"}, {"message", "n6"}}),
        chatEvent("chat.message", {{"project_id", "p1"}}),
        chatEvent("chat.message", {{"project_id", "p1"}, {"message", noChangeable}}),
        QJsonObject{{"type", "chat.message"}},
        p1Notice("n7", "chat.changed"), // not in the list: not added
    };
    for (const QJsonObject& notice : ignored)
        notify(notice);
    fence(*c, "m2");

    EXPECT_EQ(ids(c->state()), (QStringList{"m1", "m2"}));
    EXPECT_TRUE(c->state().hasMore);                         // unchanged by live messages
    EXPECT_TRUE(_server.waitForRequests("POST", p1Read, 2)); // read again for m2 only
    test::settle(30);
    EXPECT_EQ(_server.count("POST", p1Read), 2);
}

TEST_F(ChatTest, SentMessageAndItsEchoGiveOneCopyInEitherOrder)
{
    _server.on("GET", p1Messages, Reply::json(pageJson({"m1"}, false)));
    _server.on("POST", p1Messages, Reply::json(msgJson("m2", "hello")));
    goLive();
    auto c = openLoaded("p1");
    ASSERT_TRUE(test::waitUntil([&] { return _chatTicks == 1; })); // the load's mark read
    ASSERT_TRUE(_server.waitForRequests("POST", p1Read, 1));

    // The reply first, then the echo: the echo adds nothing but marks the room read.
    ASSERT_TRUE(test::run(c->send("hello")).ok());
    EXPECT_EQ(ids(c->state()), (QStringList{"m1", "m2"}));
    EXPECT_EQ(_server.requests("POST", p1Messages).at(0).json(), QJsonValue(QJsonObject{{"body", "hello"}}));
    EXPECT_TRUE(test::waitUntil([&] { return _chatTicks == 2; }));
    EXPECT_EQ(_server.count("POST", p1Read), 1); // sending does not mark read
    notify(p1Notice("m2"));
    ASSERT_TRUE(_server.waitForRequests("POST", p1Read, 2));
    EXPECT_EQ(ids(c->state()), (QStringList{"m1", "m2"}));

    // The echo first, while the reply is still on its way: the reply adds nothing.
    _server.on("POST", p1Messages, Reply::json(msgJson("m3", "again")).after(300));
    auto sent = test::start(c->send("again"));
    ASSERT_TRUE(_server.waitForRequests("POST", p1Messages, 2));
    notify(p1Notice("m3"));
    ASSERT_TRUE(test::waitUntil([&] { return ids(c->state()).contains("m3"); }));
    ASSERT_TRUE(test::waitUntil([&] { return sent->done; }));
    EXPECT_TRUE(sent->ok());
    EXPECT_EQ(ids(c->state()), (QStringList{"m1", "m2", "m3"}));
}

TEST_F(ChatTest, SendingTextsFilesAndFailures)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("plan.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4");
    f.close();
    const UploadFile file{"plan.pdf", f.fileName()};

    _server.on("GET", p1Messages, Reply::json(pageJson({"m1"}, false)));
    auto c = openLoaded("p1");
    ASSERT_TRUE(test::waitUntil([&] { return _chatTicks == 1; }));

    // Blank text goes as it is; a file without text carries no "body"; with text it does.
    _server.on(
        "POST", p1Messages,
        {Reply::json(msgJson("s1", "  ")), Reply::json(msgJson("s2", "")), Reply::json(msgJson("s3", "see this"))});
    ASSERT_TRUE(test::run(c->send("  ")).ok());
    ASSERT_TRUE(test::run(c->send("", file)).ok());
    ASSERT_TRUE(test::run(c->send("see this", file)).ok());
    const auto sends = _server.requests("POST", p1Messages);
    ASSERT_EQ(sends.size(), 3);
    EXPECT_EQ(sends[0].json(), QJsonValue(QJsonObject{{"body", "  "}}));
    ASSERT_TRUE(sends[1].part("file"));
    EXPECT_EQ(sends[1].part("file")->body, "%PDF-1.4");
    EXPECT_FALSE(sends[1].part("body"));
    ASSERT_TRUE(sends[2].part("body"));
    EXPECT_EQ(sends[2].part("body")->body, "see this");
    EXPECT_EQ(ids(c->state()), (QStringList{"m1", "s1", "s2", "s3"}));
    ASSERT_TRUE(test::waitUntil([&] { return _chatTicks >= 2; })); // sends close together share a flush
    test::settle(30);
    const int announced = _chatTicks;

    // Refused, or a reply that is not a message: thrown; nothing added, nothing announced.
    _server.on("POST", p1Messages, {Reply::error(400, "Too long."), Reply::json(QJsonArray{})});
    const auto refused = test::run(c->send("x"));
    ASSERT_TRUE(refused.errorAs<ApiError>());
    EXPECT_EQ(refused.errorAs<ApiError>()->message, "Too long.");
    const auto odd = test::run(c->send("x"));
    EXPECT_TRUE(odd.failed());
    EXPECT_FALSE(odd.errorAs<ApiError>());
    test::settle(30);
    EXPECT_EQ(ids(c->state()), (QStringList{"m1", "s1", "s2", "s3"}));
    EXPECT_EQ(_chatTicks, announced);
}

TEST_F(ChatTest, EditAndRemoveChangeTheMessageInPlace)
{
    QJsonObject withFile = msgJson("m1", "look");
    withFile.insert("file",
                    QJsonObject{{"id", "f1"},
                                {"name", "a.png"},
                                {"url", "/api/files/f1"},
                                {"uploaded_by", userJson("u1")},
                                {"created_at", stamp}});
    withFile.insert("reply_to", QJsonObject{{"id", "m0"}, {"author", userJson("u2")}, {"body", "earlier"}});
    withFile.insert("edited_at", limit);
    _server.on("GET", p1Messages,
               Reply::json(QJsonObject{{"results", QJsonArray{msgJson("m2", "two"), withFile}}, {"has_more", false}}));
    goLive();
    auto c = openLoaded("p1");
    ASSERT_TRUE(test::waitUntil([&] { return _chatTicks == 1; }));

    QJsonObject edited = msgJson("m2", "changed");
    edited.insert("edited_at", limit);
    _server.on("PATCH", "/api/v1/chat/messages/m2/", Reply::json(edited));
    ASSERT_TRUE(test::run(c->edit(c->state().messages.at(1), "changed")).ok());
    EXPECT_EQ(_server.requests("PATCH", "/api/v1/chat/messages/m2/").at(0).json(),
              QJsonValue(QJsonObject{{"body", "changed"}}));
    EXPECT_EQ(ids(c->state()), (QStringList{"m1", "m2"}));
    EXPECT_EQ(c->state().messages.at(1).body, "changed");
    EXPECT_TRUE(c->state().messages.at(1).editedAt);

    _server.on("DELETE", "/api/v1/chat/messages/m1/", Reply::withStatus(204));
    const ChatMessage original = c->state().messages.at(0);
    ASSERT_TRUE(test::run(c->remove(original)).ok());
    const ChatMessage& gone = c->state().messages.at(0);
    EXPECT_EQ(ids(c->state()), (QStringList{"m1", "m2"}));
    EXPECT_TRUE(gone.isDeleted);
    EXPECT_EQ(gone.body, "");
    EXPECT_FALSE(gone.file);
    EXPECT_EQ(gone.author.id, "u1");
    ASSERT_TRUE(gone.replyTo);
    EXPECT_EQ(gone.replyTo->body, "earlier");
    EXPECT_EQ(gone.createdAt, original.createdAt);
    EXPECT_EQ(gone.editedAt, original.editedAt);
    EXPECT_EQ(gone.changeableUntil, original.changeableUntil);
    EXPECT_EQ(gone.project, std::optional<QString>("p1"));

    // A live change replaces in place; a refused edit is thrown and changes nothing.
    QJsonObject changed = msgJson("m2", "from elsewhere");
    notify(chatEvent("chat.changed", {{"project_id", "p1"}, {"message", changed}}));
    ASSERT_TRUE(test::waitUntil([&] { return c->state().messages.at(1).body == "from elsewhere"; }));
    _server.on("PATCH", "/api/v1/chat/messages/m2/", Reply::error(403, "Too late to change."));
    const auto refused = test::run(c->edit(c->state().messages.at(1), "again"));
    ASSERT_TRUE(refused.errorAs<ApiError>());
    EXPECT_EQ(c->state().messages.at(1).body, "from elsewhere");

    test::settle(30);
    EXPECT_EQ(_chatTicks, 1 + 1); // the load's mark read, and the hub's own tick for the live change
}

TEST_F(ChatTest, OlderPagesGoInFrontWithoutDuplicatesOneAtATime)
{
    // Nothing to ask for: an empty room, or one without older messages.
    _server.on("GET", "/api/v1/projects/p2/chat/messages/", Reply::json(pageJson({}, true)));
    _server.on("GET", "/api/v1/projects/p3/chat/messages/", Reply::json(pageJson({"q1"}, false)));
    for (const QString key : {"p2", "p3"}) {
        auto room = openLoaded(key);
        ASSERT_TRUE(test::run(room->older()).ok());
        EXPECT_EQ(_server.count("GET", "/api/v1/projects/" + key + "/chat/messages/"), 1) << key.toStdString();
    }

    _server.on("GET", p1Messages, newest(), Reply::json(pageJson({"m6", "m5"}, true)));
    // The server's pages may overlap what is shown (messages removed meanwhile).
    _server.on("GET", p1Messages, before("m5"), Reply::json(pageJson({"m5", "m4", "m3"}, true)).after(200));
    _server.on("GET", p1Messages, before("m3"), Reply::error(503, "Busy."));
    goLive();
    auto c = openLoaded("p1");

    // Two calls, one request; a live message arriving meanwhile stays at the end.
    auto first = test::start(c->older());
    EXPECT_TRUE(test::run(c->older()).ok());
    fence(*c, "m7");
    ASSERT_TRUE(test::waitUntil([&] { return first->done; }));
    ASSERT_TRUE(first->ok());
    EXPECT_EQ(olderRequests(p1Messages), 1);
    EXPECT_EQ(ids(c->state()), (QStringList{"m3", "m4", "m5", "m6", "m7"}));
    EXPECT_TRUE(c->state().hasMore);

    // A failure is thrown, changes nothing, and leaves the way free for the next try.
    const auto failed = test::run(c->older());
    ASSERT_TRUE(failed.errorAs<ApiError>());
    EXPECT_EQ(failed.errorAs<ApiError>()->message, "Busy.");
    EXPECT_EQ(ids(c->state()), (QStringList{"m3", "m4", "m5", "m6", "m7"}));
    _server.on("GET", p1Messages, before("m3"), Reply::json(pageJson({"m2", "m1"}, false)));
    ASSERT_TRUE(test::run(c->older()).ok());
    EXPECT_EQ(ids(c->state()), (QStringList{"m1", "m2", "m3", "m4", "m5", "m6", "m7"}));
    EXPECT_FALSE(c->state().hasMore);
    EXPECT_EQ(olderRequests(p1Messages), 3);
    EXPECT_EQ(_server.count("POST", p1Read), 2); // the load and m7; older pages do not mark read
}

TEST_F(ChatTest, ReloadDropsOlderPagesAndAnOlderPageThatComesBackAfterIt)
{
    _server.on("GET", p1Messages, newest(), Reply::json(pageJson({"m6", "m5"}, true)));
    _server.on("GET", p1Messages, before("m5"), Reply::json(pageJson({"m4", "m3"}, true)));
    _server.on("GET", p1Messages, before("m3"), Reply::json(pageJson({"m2", "m1"}, true)));
    goLive();
    auto c = openLoaded("p1");
    ASSERT_TRUE(test::run(c->older()).ok());
    ASSERT_TRUE(test::run(c->older()).ok());
    EXPECT_EQ(ids(c->state()).size(), 6);

    // Back after a loss: "resync" leaves only the newest page, with its has_more.
    _server.on("GET", p1Messages, newest(), Reply::json(pageJson({"m8", "m7", "m6"}, false)));
    _server.drop();
    ASSERT_TRUE(test::waitUntil([&] { return ids(c->state()).contains("m8"); }));
    EXPECT_EQ(ids(c->state()), (QStringList{"m6", "m7", "m8"}));
    EXPECT_FALSE(c->state().hasMore);

    // An older page asked for before a reload is dropped when it comes back after it.
    _server.on("GET", p1Messages, newest(), Reply::json(pageJson({"m9", "m8"}, true)));
    ASSERT_TRUE(test::run(c->load()).ok());
    _server.on("GET", p1Messages, before("m8"), Reply::json(pageJson({"m7", "m6"}, true)).after(300));
    auto late = test::start(c->older());
    ASSERT_TRUE(test::waitUntil([&] { return olderRequests(p1Messages, "m8") == 1; }));
    _server.on("GET", p1Messages, newest(), Reply::json(pageJson({"n2", "n1"}, true)));
    ASSERT_TRUE(test::run(c->load()).ok());
    // The new list may ask for its own older page while the stale one is still on its way.
    _server.on("GET", p1Messages, before("n1"), Reply::json(pageJson({"n0"}, false)));
    ASSERT_TRUE(test::run(c->older()).ok());
    ASSERT_TRUE(test::waitUntil([&] { return late->done; }));
    EXPECT_TRUE(late->ok());
    EXPECT_EQ(ids(c->state()), (QStringList{"n0", "n1", "n2"}));
    EXPECT_FALSE(c->state().hasMore);
}

TEST_F(ChatTest, FailedLoadShowsTheErrorUntilAMessageComes)
{
    _server.on("GET", p1Messages, Reply::json(pageJson({"m1"}, true)));
    goLive();
    auto c = openLoaded("p1");
    ASSERT_TRUE(_server.waitForRequests("POST", p1Read, 1));

    // A reply of the wrong shape is thrown and leaves the list as it was.
    _server.on("GET", p1Messages, Reply::json(QJsonArray{}));
    const auto odd = test::run(c->load());
    EXPECT_TRUE(odd.failed());
    EXPECT_FALSE(odd.errorAs<ApiError>());
    EXPECT_EQ(ids(c->state()), QStringList{"m1"});

    // An ApiError drops the list and shows its message instead of reaching the caller.
    _server.on("GET", p1Messages, Reply::error(503, "Server is down."));
    EXPECT_TRUE(test::run(c->load()).ok());
    EXPECT_TRUE(c->state().messages.isEmpty());
    EXPECT_FALSE(c->state().loading);
    EXPECT_FALSE(c->state().hasMore);
    EXPECT_EQ(c->state().error, std::optional<QString>("Server is down."));
    test::settle(30);
    EXPECT_EQ(_server.count("POST", p1Read), 1);

    // A live message shows alone, clears the error and marks the room read.
    notify(p1Notice("m9"));
    ASSERT_TRUE(test::waitUntil([&] { return !c->state().messages.isEmpty(); }));
    EXPECT_EQ(ids(c->state()), QStringList{"m9"});
    EXPECT_FALSE(c->state().error);
    EXPECT_TRUE(_server.waitForRequests("POST", p1Read, 2));
}

TEST_F(ChatTest, RepliesAfterTheRoomClosedChangeNothing)
{
    // A first load that answers after the room closed; the controller itself is kept here.
    _server.on("GET", p1Messages, Reply::json(pageJson({"m1"}, false)).after(200));
    auto kept = open("p1");
    ASSERT_TRUE(_server.waitForRequests("GET", p1Messages, 1));
    close();
    EXPECT_FALSE(live()->topics().contains("project:p1"));
    test::settle(300);
    EXPECT_TRUE(kept->state().loading);
    EXPECT_TRUE(kept->state().messages.isEmpty());
    EXPECT_EQ(_server.count("POST", p1Read), 0);

    // A send whose reply comes after the room closed: nothing added, nothing announced.
    _server.on("GET", "/api/v1/projects/p2/chat/messages/", Reply::json(pageJson({"q1"}, false)));
    _server.on("POST", "/api/v1/projects/p2/chat/read/", Reply::json(QJsonObject{}));
    _server.on("POST", "/api/v1/projects/p2/chat/messages/", Reply::json(msgJson("q2")).after(200));
    auto room = openLoaded("p2");
    ASSERT_TRUE(test::waitUntil([&] { return _chatTicks == 1; }));
    auto sent = test::start(room->send("late"));
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/projects/p2/chat/messages/", 1));
    close();
    ASSERT_TRUE(test::waitUntil([&] { return sent->done; }));
    test::settle(30);
    EXPECT_EQ(ids(room->state()), QStringList{"q1"});
    EXPECT_EQ(_chatTicks, 1);

    // Nobody keeps the controller: the late reply finds it gone.
    _server.on("GET", "/api/v1/projects/p3/chat/messages/", Reply::json(pageJson({"r1"}, false)).after(100));
    open("p3");
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/projects/p3/chat/messages/", 1));
    close();
    test::settle(250);
    EXPECT_EQ(_server.count("POST", "/api/v1/projects/p3/chat/read/"), 0);

    // Opening again makes a new room with a new request.
    _server.on("GET", p1Messages, Reply::json(pageJson({"m1"}, false)));
    auto again = openLoaded("p1");
    EXPECT_NE(again, kept);
    EXPECT_EQ(ids(again->state()), QStringList{"m1"});
}

TEST_F(ChatTest, IdentifiersInPathsAndQueriesArePercentEncoded)
{
    const QString key = "p?x=1#y";
    const QString base = "/api/v1/projects/p?x=1#y/chat/messages/"; // as the server decodes it
    _server.on("GET", base, newest(),
               Reply::json(QJsonObject{{"results", QJsonArray{msgJson("m?1&a=b")}}, {"has_more", true}}));
    _server.on("GET", base, before("m?1&a=b"), Reply::json(pageJson({}, false)));
    _server.on("POST", "/api/v1/projects/p?x=1#y/chat/read/", Reply::json(QJsonObject{}));
    _server.on("PATCH", "/api/v1/chat/messages/m?1&a=b/", Reply::json(msgJson("m?1&a=b", "new")));
    auto c = openLoaded(key);
    ASSERT_EQ(ids(c->state()), QStringList{"m?1&a=b"});
    EXPECT_TRUE(live()->topics().contains("project:" + key));

    ASSERT_TRUE(test::run(c->older()).ok());
    const Request page = _server.requests("GET", base).last();
    EXPECT_EQ(page.queryItems().size(), 1);
    EXPECT_EQ(page.query("before"), std::optional<QString>("m?1&a=b"));
    ASSERT_TRUE(test::run(c->edit(c->state().messages.at(0), "new")).ok());
    EXPECT_FALSE(_server.requests("PATCH", "/api/v1/chat/messages/m?1&a=b/").at(0).hasQueryString);
    EXPECT_EQ(c->state().messages.at(0).body, "new");
    EXPECT_TRUE(_server.waitForRequests("POST", "/api/v1/projects/p?x=1#y/chat/read/", 1));
}

} // namespace
