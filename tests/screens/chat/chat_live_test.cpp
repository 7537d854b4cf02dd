// Live messages against the loopback server with the wide Chat tab open: what they cost in
// requests, and that the room list and the chat badge stay right without fetching again.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>
#include <QGuiApplication>

#include "core/prefs.h"
#include "core/realtime.h"
#include "core/session.h"
#include "core/sync.h"
#include "data/chat.h"
#include "data/reads/mine.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "screens/chat.h"
#include "support/brief.h"
#include "support/screen_fixture.h"
#include "kit/cards.h"
#include "api/models/tasks.h"
#include "scaffold/shell_bar.h"
#include "kit/wide.h"
#include "platform/state/async.h"
#include "kit/foundation/text.h"
#include "kit/foundation/icons.h"

using namespace core;
using namespace data::reads;
using namespace kit;
using namespace kit::foundation;
using namespace scaffold;

using platform::router::Route;
using platform::router::RouteState;

namespace {

const QString kP1Messages = "/api/v1/projects/p1/chat/messages/";
const QString kP1Read = "/api/v1/projects/p1/chat/read/";
const QString kP2Read = "/api/v1/projects/p2/chat/read/";
const QString kRooms = "/api/v1/me/chat/rooms/";
const QString kBadges = "/api/v1/me/badges/";

using test::brief;

QJsonObject messageJson(const QString& id, const QString& project, const QJsonObject& author, const QString& body)
{
    const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    QJsonObject m{
        {"id", id},         {"org", "o1"},
        {"author", author}, {"body", body},
        {"created_at", at}, {"changeable_until", QDateTime::currentDateTimeUtc().addSecs(7200).toString(Qt::ISODate)}};
    if (!project.isEmpty())
        m.insert("project", project);
    return m;
}

QJsonObject notice(const QString& type, const QString& project, const QJsonObject& message)
{
    QJsonObject data{{"org_id", "o1"}, {"message", message}};
    if (!project.isEmpty())
        data.insert("project_id", project);
    return {{"type", type}, {"data", data}};
}

QJsonObject roomJson(const QString& project, const QString& title, int unread)
{
    QJsonObject r{{"org", "o1"}, {"title", title}, {"unread", unread}};
    if (!project.isEmpty())
        r.insert("project", QJsonObject{{"id", project}, {"name", title}, {"color", "#4F7CAC"}});
    return r;
}

// The session the side bar shows: signed in to "o1" (else it ends, and the live connection with it).
void signedIn(test::TestServer& server)
{
    const QString stamp = "2024-03-01T09:00:00Z";
    server.on("GET", "/api/v1/me/",
              test::Reply::json(
                  QJsonObject{{"id", "u1"}, {"email", "u1@x.in"}, {"full_name", "Zia Rao"}, {"created_at", stamp}}));
    server.on("GET", "/api/v1/orgs/",
              test::Reply::json(QJsonArray{
                  QJsonObject{{"id", "o1"}, {"name", "Acme"}, {"my_role", "owner"}, {"created_at", stamp}}}));
    server.on("GET", "/api/v1/orgs/my-join-requests/", test::Reply::json(QJsonArray{}));
}

class ChatLiveTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // Long enough that a flood falls into a few pauses between read marks, whatever the
        // machine's speed.
        platform::time::setScale(0.25);
        _server.on("GET", kP1Messages, test::Reply::json(QJsonObject{{"results", QJsonArray{}}, {"has_more", false}}));
        _server.on("POST", kP1Read, test::Reply::json(QJsonObject{}));
        _server.on("POST", kP2Read, test::Reply::json(QJsonObject{}));
        _server.on("GET", "/api/v1/projects/p2/chat/messages/",
                   test::Reply::json(QJsonObject{{"results", QJsonArray{}}, {"has_more", false}}));
        _server.on("GET", kRooms,
                   test::Reply::json(QJsonArray{roomJson("p1", "Roof works", 3), roomJson("p2", "Kitchen", 2),
                                                roomJson("", "Acme", 0)}));
        _server.on("GET", kBadges, test::Reply::json(QJsonObject{{"chat", 5}, {"notifications", 1}}));
        signedIn(_server);
        signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(true),
                prefsProvider.overrideWithValue(Prefs::openFile(_dir.filePath("prefs.ini")))});
        _box->read(realtimeProvider)->start();
        // What the shell shows: the badge counts.
        _badges = _box->listen(badgesProvider, [](const platform::state::Async<api::models::Badges>&) {});
        open({1280, 720},
             {Route{.path = "/chat", .builder = [](const RouteState&) { return new screens::chat::ChatRoomsScreen; }}},
             "/chat");
        ASSERT_TRUE(test::waitUntil([&] { return pane() && pane()->room() == "p1"; }));
        ASSERT_TRUE(test::waitUntil([&] {
            return _box->read(sessionProvider).status == SessionStatus::ready
                && _box->read(realtimeProvider)->connected();
        }));
        ASSERT_TRUE(_server.waitForRequests("POST", kP1Read, 1)); // the opening's mark
        // ...which the list and the badge take in: the room's 3 are read.
        ASSERT_TRUE(test::waitUntil([&] { return chatBadge() == 2; }));
    }
    void TearDown() override
    {
        _badges.close();
        ScreenFixture::TearDown();
    }

    screens::chat::ChatPane* pane() const { return _window ? _window->findChild<screens::chat::ChatPane*>() : nullptr; }
    int chatBadge()
    {
        return _box->read(badgesProvider).hasValue() ? int(_box->read(badgesProvider).value().chat) : -1;
    }
    VeRow* rowWidget(const QString& key) const
    {
        for (auto* r : _window->findChildren<VeRow*>("room:" + key))
            if (r->isVisibleTo(_window.get()))
                return r;
        return nullptr;
    }
    // The room's row as the list shows it: its subtitle and its unread badge (0 when none).
    std::pair<QString, int> row(const QString& key) const
    {
        if (VeRow* r = rowWidget(key)) {
            auto* badge = r->findChild<CountBadge*>();
            QStringList texts{r->titleText().text(), r->subtitleText().text()};
            for (auto* t : r->findChildren<VText*>())
                texts << t->text();
            return {texts.join(" | "), badge ? int(badge->count()) : 0};
        }
        return {};
    }
    void send(const QString& type, const QString& project, const QJsonObject& message)
    {
        _server.send(notice(type, project, message));
    }

    QTemporaryDir _dir;
    platform::state::Subscription _badges;
};

} // namespace

TEST_F(ChatLiveTest, AHundredMessagesIntoTheOpenRoomCostAFewReadMarksAndNoFetchOfTheRoomsOrTheBadges)
{
    const int roomsBefore = _server.count("GET", kRooms);
    const int badgesBefore = _server.count("GET", kBadges);
    const int requestsBefore = int(_server.requests().size());
    const auto message = [&](int n) {
        send("chat.message", "p1",
             messageJson(QString("m%1").arg(n), "p1", brief("u2", "Ravi Kumar"), QString("Message %1").arg(n)));
    };
    // The room's first message gives its row a time; from then on what the tab shows is not
    // made again for a message: the row takes it in where it is.
    message(1);
    ASSERT_TRUE(test::waitUntil([&] { return pane()->messageWidget("m1") && row("p1").first.contains("Message 1"); }));
    const QPointer<VeRow> rowBefore = rowWidget("p1");
    const QPointer<QWidget> infoBefore = _window->findChild<QWidget*>("chat.roomInfo");
    const QPointer<screens::chat::ChatPane> paneBefore = pane();
    ASSERT_TRUE(rowBefore && infoBefore);

    for (int n = 2; n <= 100; ++n)
        message(n);
    ASSERT_TRUE(test::waitUntil([&] { return pane()->messageWidget("m100") != nullptr; }, 20000));
    // The last mark comes at the end of its pause.
    const int pauseMs = platform::time::msInt(2000);
    test::settle(pauseMs + 200);

    const int marks = _server.count("POST", kP1Read) - 1;
    EXPECT_GE(marks, 1);
    EXPECT_LE(marks, 5);
    EXPECT_EQ(_server.count("GET", kRooms), roomsBefore);
    EXPECT_EQ(_server.count("GET", kBadges), badgesBefore);
    EXPECT_EQ(int(_server.requests().size()) - requestsBefore, marks); // nothing else was asked
    EXPECT_EQ(_server.count("GET", kP1Messages), 1);

    // The list shows the newest message and nothing unread in the open room; the badge holds.
    EXPECT_TRUE(row("p1").first.contains("Ravi: Message 100")) << row("p1").first.toStdString();
    EXPECT_EQ(row("p1").second, 0);
    EXPECT_EQ(chatBadge(), 2);
    EXPECT_EQ(rowWidget("p1"), rowBefore.data());
    EXPECT_EQ(_window->findChild<QWidget*>("chat.roomInfo"), infoBefore.data());
    EXPECT_EQ(pane(), paneBefore.data());
}

// A message that comes in while the newest are in view scrolls them by copying what is on the
// screen: only the new bubble is painted, not every bubble above it again.
TEST_F(ChatLiveTest, ALiveMessageAtTheEndPaintsItsOwnBubbleOnly)
{
    const auto message = [&](int n) {
        send("chat.message", "p1",
             messageJson(QString("m%1").arg(n), "p1", brief("u2", "Ravi Kumar"), QString("Message %1").arg(n)));
    };
    // Enough for the view to be full and to follow the newest.
    for (int n = 1; n <= 20; ++n)
        message(n);
    ASSERT_TRUE(test::waitUntil([&] { return pane()->messageWidget("m20") != nullptr; }, 20000));
    test::settle(300);

    struct Paints : QObject {
        QHash<QString, int> byName;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && o->objectName().startsWith("message:"))
                ++byName[o->objectName()];
            return false;
        }
    } paints;
    QStringList inView;
    for (int n = 1; n <= 20; ++n)
        if (QWidget* w = pane()->messageWidget(QString("m%1").arg(n)); w && !w->visibleRegion().isEmpty())
            inView << w->objectName();
    ASSERT_GE(inView.size(), 3);
    qApp->installEventFilter(&paints);
    message(21);
    ASSERT_TRUE(test::waitUntil([&] { return pane()->messageWidget("m21") != nullptr; }));
    test::settle(300);
    qApp->removeEventFilter(&paints);

    const QWidget* added = pane()->messageWidget("m21");
    EXPECT_FALSE(added->visibleRegion().isEmpty()); // the view followed it
    EXPECT_GE(paints.byName.value(added->objectName()), 1);
    for (const QString& name : inView)
        EXPECT_EQ(paints.byName.value(name), 0) << name.toStdString() << " was painted again";
}

TEST_F(ChatLiveTest, MessagesElsewhereCountAsUnreadOnceAndTheUsersOwnDoNot)
{
    const int roomsBefore = _server.count("GET", kRooms);
    const int badgesBefore = _server.count("GET", kBadges);
    struct Case {
        const char* name;
        QString type;
        QString project;
        QJsonObject message;
        QString room;   // whose row changes
        int roomUnread; // that row's badge afterwards
        int badge;      // the chat badge afterwards
    };
    const QJsonObject ravi = brief("u2", "Ravi Kumar");
    const QJsonObject me = brief("u1", "Zia Rao");
    const Case cases[] = {
        {"another room", "chat.message", "p2", messageJson("k1", "p2", ravi, "Tiles came"), "p2", 3, 3},
        {"the same notice again", "chat.message", "p2", messageJson("k1", "p2", ravi, "Tiles came"), "p2", 3, 3},
        {"the user's own, from another device", "chat.message", "p2", messageJson("k2", "p2", me, "Good"), "p2", 3, 3},
        {"the company's room", "chat.message", "", messageJson("c1", "", ravi, "Lunch?"), "org", 1, 4},
        {"the open room", "chat.message", "p1", messageJson("m1", "p1", ravi, "Up on the roof"), "p1", 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send(c.type, c.project, c.message);
        const QString body = c.message.value("body").toString();
        ASSERT_TRUE(test::waitUntil([&] {
            return row(c.room).first.contains(body) && row(c.room).second == c.roomUnread;
        })) << row(c.room).first.toStdString()
            << " " << row(c.room).second;
        EXPECT_EQ(chatBadge(), c.badge);
    }
    EXPECT_EQ(row("p2").first.count("You: Good"), 1);
    EXPECT_EQ(_server.count("GET", kRooms), roomsBefore);
    EXPECT_EQ(_server.count("GET", kBadges), badgesBefore);

    // A room the list does not hold yet: the list and the badge ask the server.
    send("chat.message", "p9", messageJson("n1", "p9", ravi, "New site"));
    EXPECT_TRUE(_server.waitForRequests("GET", kRooms, roomsBefore + 1));
    EXPECT_TRUE(_server.waitForRequests("GET", kBadges, badgesBefore + 1));
}

TEST_F(ChatLiveTest, APendingReadMarkGoesWhenTheWindowLosesFocusAndWhenTheRoomIsLeft)
{
    // A pause far longer than any wait below: a mark that comes was sent by what the person did,
    // not by the end of the pause.
    platform::time::setScale(5.0);
    // Right after the opening's mark: the next one waits for the end of the pause...
    send("chat.message", "p1", messageJson("m1", "p1", brief("u2", "Ravi Kumar"), "One"));
    ASSERT_TRUE(test::waitUntil([&] { return pane()->messageWidget("m1") != nullptr; }));
    test::settle(20);
    EXPECT_EQ(_server.count("POST", kP1Read), 1);
    // ...unless the person looks elsewhere.
    // The offscreen platform reports no change of the application's state: the report is made
    // here as a desktop's platform makes it.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(_server.waitForRequests("POST", kP1Read, 2));
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);

    // Another message, then another room is chosen: the first room's mark goes as it closes.
    send("chat.message", "p1", messageJson("m2", "p1", brief("u2", "Ravi Kumar"), "Two"));
    ASSERT_TRUE(test::waitUntil([&] { return pane()->messageWidget("m2") != nullptr; }));
    test::settle(20);
    ASSERT_EQ(_server.count("POST", kP1Read), 2);
    VeRow* kitchen = nullptr;
    for (auto* r : _window->findChildren<VeRow*>("room:p2"))
        if (r->isVisibleTo(_window.get()))
            kitchen = r;
    ASSERT_TRUE(kitchen);
    kitchen->click();
    ASSERT_TRUE(test::waitUntil([&] { return pane() && pane()->room() == "p2"; }));
    EXPECT_TRUE(_server.waitForRequests("POST", kP1Read, 3));
    // The room now open had 2 unread: its opening's mark clears them from the badge too.
    ASSERT_TRUE(_server.waitForRequests("POST", kP2Read, 1));
    EXPECT_TRUE(test::waitUntil([&] { return chatBadge() == 0 && row("p2").second == 0; }));
}

TEST_F(ChatLiveTest, TheServersNoticeOfTheUsersOwnReadMarkFetchesNothingButAnotherDevicesDoes)
{
    const int roomsBefore = _server.count("GET", kRooms);
    // The opening's mark was told back by the server: taken as known.
    _server.send(QJsonObject{{"type", "chat.read"}, {"data", QJsonObject{}}});
    test::settle(platform::time::msInt(400));
    EXPECT_EQ(_server.count("GET", kRooms), roomsBefore);
    // A read elsewhere, which this client did not make: the counts come from the server.
    _server.send(QJsonObject{{"type", "chat.read"}, {"data", QJsonObject{}}});
    EXPECT_TRUE(_server.waitForRequests("GET", kRooms, roomsBefore + 1));
}
