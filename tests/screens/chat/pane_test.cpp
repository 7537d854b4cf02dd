// The chat pane and the rooms screen against the loopback server: bubbles built as they come
// into view, "Older messages" keeping the place, sending, live messages and the menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/prefs.h"
#include "core/realtime.h"
#include "core/session.h"
#include "core/sync.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "screens/chat.h"
#include "support/brief.h"
#include "support/file_dialog.h"
#include "support/screen_fixture.h"
#include "support/sheet_rows.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"
#include "kit/inputs.h"
#include "kit/kit.h"
#include "pieces/screen.h"
#include "pieces/shell_bar.h"
#include "kit/sheets.h"
#include "pieces/wide_frame.h"
#include "velmo_app.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;

using platform::router::Route;
using platform::router::RouteState;
using platform::router::Router;

namespace {

// The same path serves the fetch and the send, so requests are counted by method as well as by
// path.
const QString kMessages = "/api/v1/projects/p1/chat/messages/";
const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

using test::brief;

// Message n of the room, ten minutes after the one before; odd ones are the user's own.
QJsonObject messageJson(int n, const QDateTime& until = {})
{
    // Message 100 comes 100 * 600 = 60000 seconds after the start, at 01:40 UTC of the next day.
    // Without a valid `until` the time for changes ends two hours after the message's own time,
    // not two hours after the test runs.
    const QDateTime at = kStart.addSecs(qint64(n) * 600);
    return {{"id", QString("m%1").arg(n)},
            {"org", "o1"},
            {"project", "p1"},
            {"author", n % 2 ? brief("u1", "Zia Rao") : brief("u2", "Ravi Kumar")},
            {"body", QString("Message %1").arg(n)},
            {"created_at", at.toString(Qt::ISODate)},
            {"changeable_until", (until.isValid() ? until : at.addSecs(7200)).toString(Qt::ISODate)}};
}

// Messages from `newest` down to `oldest`, newest first as the server sends them.
QJsonObject page(int newest, int oldest, bool hasMore)
{
    // Both ends are included: page(100, 51, true) holds 50 messages, from m100 to m51.
    QJsonArray results;
    for (int n = newest; n >= oldest; --n)
        results.append(messageJson(n));
    return {{"results", results}, {"has_more", hasMore}};
}

class ChatPaneTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The first fetch has no "before" and gets the newest 50 with more to come. A fetch with
        // "before", whatever its value, gets m50 to m1 and the word that nothing older is left, so
        // a test has to check the value itself.
        _server.on("GET", kMessages, [](const test::Request& r) {
            return r.query("before") ? test::Reply::json(page(50, 1, false)) : test::Reply::json(page(100, 51, true));
        });
        _server.on("POST", "/api/v1/projects/p1/chat/read/", test::Reply::json(QJsonObject{}));
        // The user's id is fixed to u1, the author of the odd messages, and the preferences live
        // in a temporary folder, so no test reads what another one stored.
        signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(true),
                prefsProvider.overrideWithValue(Prefs::openFile(_dir.filePath("prefs.ini")))});
        // Live notices arrive over this connection. It opens in its own time, so a test that sends
        // one first waits with waitForWs.
        _box->read(realtimeProvider)->start();
    }
    void openAt(const QString& first)
    {
        // At 420 pixels wide the phone layout is used: "/chat" is the list of rooms and "/chat/p1"
        // a room on its own. The room's title is the same whatever the parameter says.
        open({420, 800},
             {Route{.path = "/chat", .builder = [](const RouteState&) { return new screens::chat::ChatRoomsScreen; }},
              Route{.path = "/chat/:room",
                    .builder =
                        [](const RouteState& s) {
                            return new screens::chat::ChatRoomScreen(s.param("room"), "Roof works");
                        }}},
             first);
    }
    // Looks for the pane that is shown, since hidden ones can be in the tree too. The answer is
    // null when no pane is up, as when the list of rooms stands in its place.
    screens::chat::ChatPane* pane() const
    {
        for (auto* p : _window->findChildren<screens::chat::ChatPane*>())
            if (p->isVisibleTo(_window.get()))
                return p;
        return nullptr;
    }
    // Null means either that no pane is shown or that the bubble is not made at present. A message
    // can be loaded and still have no widget, so a null here does not say the pane lacks the
    // message.
    QWidget* message(const QString& id) const { return pane() ? pane()->messageWidget(id) : nullptr; }
    // Needs a visible pane: unlike message(), it does not check for null, so wait for a bubble or
    // a pane first.
    QScrollBar* bar() const { return pane()->messageList()->verticalScrollBar(); }
    // Where a message stands in the list's view.
    int yInView(const QString& id) const { return message(id)->mapTo(pane()->messageList()->viewport(), QPoint()).y(); }
    bool pick(const QString& label) { return test::pickInSheet(_window.get(), label); }
    QStringList sheetRows() const { return test::sheetRows(_window.get()); }
    QTemporaryDir _dir;
};

} // namespace

TEST_F(ChatPaneTest, MakesBubblesAsTheyComeIntoViewAndKeepsThePlaceForOlderMessages)
{
    openAt("/chat/p1");
    ASSERT_TRUE(test::waitUntil([&] { return message("m100") != nullptr; }));
    test::settle();
    // Opens at the newest message with only the newest bubbles made.
    EXPECT_GE(bar()->value(), bar()->maximum() - 4);
    // The first page brought 50 messages, so fewer than 30 widgets means that loading a message
    // and making its bubble are separate steps. That is why m51, which is loaded, is still null on
    // the next line.
    EXPECT_LT(pane()->madeCount(), 30);
    EXPECT_FALSE(message("m51"));
    EXPECT_EQ(message("m100")->objectName(), "message:m100");
    // The server has more, yet the button stays hidden while the reader is at the newest end.
    // isVisibleTo asks whether the widget is hidden, not whether it is scrolled out of view.
    EXPECT_FALSE(_window->findChild<QWidget*>("chat.older")->isVisibleTo(_window.get()));

    // Scrolling up makes the older ones and keeps the reader's message where it was.
    while (!message("m51")) {
        // The anchor is the oldest made message whose top edge is not above the view. One cut off
        // at the top has a negative y and is passed over.
        QString top;
        for (int n = 51; n <= 100 && top.isEmpty(); ++n)
            if (message(QString("m%1").arg(n)) && yInView(QString("m%1").arg(n)) >= 0)
                top = QString("m%1").arg(n);
        ASSERT_FALSE(top.isEmpty());
        const int y = yInView(top);
        // The step never exceeds what is left to scroll, because setValue would clamp it and the
        // anchor would then move by less than `step`. If the top is reached with m51 still not
        // made, the step is 0 and the test fails instead of looping for ever.
        const int step = std::min(bar()->value(), 300);
        ASSERT_GT(step, 0);
        bar()->setValue(bar()->value() - step);
        test::settle(10);
        ASSERT_TRUE(message(top)) << top.toStdString();
        // Scrolling up by 300 must move the anchor down by exactly 300, say from y 40 to y 340,
        // whatever height the bubbles made above it turn out to have. A difference would be a
        // visible jump for the reader.
        EXPECT_EQ(yInView(top), y + step) << top.toStdString();
    }
    EXPECT_FALSE(message("m100")); // far below now: let go
    auto* older = _window->findChild<VeButton*>("chat.older");
    bar()->setValue(0);
    ASSERT_TRUE(test::waitUntil([&] { return older->isVisibleTo(_window.get()); }));
    // Measured after the button has appeared, so a shift caused by its appearing is not mistaken
    // for one caused by the older messages.
    const int before = yInView("m51");
    older->click();
    ASSERT_TRUE(_server.waitForRequests(2));
    // This wait names the method and the path, which the one before does not: a read mark could
    // have been the second request there. The at(1) below needs two fetches to exist.
    ASSERT_TRUE(test::waitUntil([&] { return _server.requests("GET", kMessages).size() == 2; }));
    // The oldest message held marks where the next page begins.
    EXPECT_EQ(_server.requests("GET", kMessages).at(1).query("before"), "m51");
    ASSERT_TRUE(test::waitUntil([&] { return message("m50") != nullptr; }));
    test::settle(10);
    EXPECT_EQ(yInView("m51"), before);
    EXPECT_FALSE(older->isVisibleTo(_window.get())); // the server has nothing older
}

TEST_F(ChatPaneTest, SendsTextAFileAloneAndBothAndKeepsTheTextOnFailure)
{
    // Counts on from the newest message of the first page, so the first reply is m101 and sorts
    // after m100. The reply's body is "Message 101" whatever was typed, so what was sent is
    // checked on the request and not on the bubble.
    int sent = 100;
    _server.on("POST", kMessages, [&](const test::Request&) { return test::Reply::json(messageJson(++sent)); });
    openAt("/chat/p1");
    ASSERT_TRUE(test::waitUntil([&] { return message("m100") != nullptr; }));
    MessageField* field = pane()->composer();

    // A blank composer sends nothing.
    field->setText("   ");
    _window->findChild<BarButton*>("chat.send")->click();
    // Gives a request that should not come the time to arrive before the count of zero is taken.
    test::settle();
    EXPECT_EQ(_server.count("POST", kMessages), 0);

    field->setText("On my way");
    _window->findChild<BarButton*>("chat.send")->click();
    ASSERT_TRUE(_server.waitForRequests("POST", kMessages, 1));
    EXPECT_EQ(_server.requests("POST", kMessages).at(0).object(), (QJsonObject{{"body", "On my way"}}));
    ASSERT_TRUE(test::waitUntil([&] { return field->text().isEmpty() && message("m101"); }));
    EXPECT_GE(bar()->value(), bar()->maximum() - 4); // the list follows its own new message

    QTemporaryDir files;
    const QString path = files.filePath("plan.pdf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF");
    f.close();
    // An ASSERT inside the lambda leaves only the lambda, not the test. If the sheet or the dialog
    // fails, the failure is recorded and the wait for the request that follows ends the test.
    auto attach = [&] {
        _window->findChild<BarButton*>("chat.attach")->click();
        ASSERT_TRUE(test::waitUntil([&] { return pick("Document or file"); }));
        ASSERT_TRUE(test::chooseFile(path));
    };
    // Choosing the file sends it at once: nothing presses the send button here.
    attach();
    ASSERT_TRUE(_server.waitForRequests("POST", kMessages, 2));
    auto alone = _server.requests("POST", kMessages).at(1);
    ASSERT_TRUE(alone.part("file").has_value());
    // With a blank composer the body part is left out altogether, not sent empty.
    EXPECT_FALSE(alone.part("body").has_value());

    // A successful send empties the composer, so the next text is typed only after the last send
    // has ended. Otherwise that could wipe it.
    ASSERT_TRUE(test::waitUntil([&] { return !pane()->isSending(); }));
    field->setText("The plan");
    attach();
    ASSERT_TRUE(_server.waitForRequests("POST", kMessages, 3));
    auto both = _server.requests("POST", kMessages).at(2);
    ASSERT_TRUE(both.part("file").has_value());
    EXPECT_EQ(both.part("body")->body, "The plan");
    ASSERT_TRUE(test::waitUntil([&] { return field->text().isEmpty(); }));

    // Replaces the handler from the top of the test: from here on the server refuses each message
    // with its own words, which the toast has to show.
    _server.on("POST", kMessages, test::Reply::error(400, "Too big"));
    field->setText("Keep me");
    _window->findChild<BarButton*>("chat.send")->click();
    ASSERT_TRUE(waitForToast("Too big"));
    // The text stays and the pane is idle again, so the same message can be sent once more without
    // typing it anew.
    EXPECT_EQ(field->text(), "Keep me");
    EXPECT_FALSE(pane()->isSending());
}

TEST_F(ChatPaneTest, LiveMessagesAndChangesShowWithoutReloadAndTheMenuTellsWhenDeletingIsTooLate)
{
    openAt("/chat/p1");
    ASSERT_TRUE(test::waitUntil([&] { return message("m100") != nullptr; }));
    // A notice sent before the client has connected would reach nobody, and the wait for m102
    // would run out.
    ASSERT_TRUE(_server.waitForWs(1));
    // The limit lies a minute in the past, which the menu check at the end relies on. Message 102
    // is even and so Ravi's by default; the insert below replaces the author with the user.
    QJsonObject live = messageJson(102, QDateTime::currentDateTimeUtc().addSecs(-60));
    live.insert("author", brief("u1", "Zia Rao"));
    live.insert("body", "<b>x</b>");
    _server.send(QJsonObject{{"type", "chat.message"},
                             {"data", QJsonObject{{"org_id", "o1"}, {"project_id", "p1"}, {"message", live}}}});
    ASSERT_TRUE(test::waitUntil([&] { return message("m102") != nullptr; }));
    EXPECT_EQ(_server.count("GET", kMessages), 1);
    EXPECT_EQ(message("m102")->findChild<VText*>("chat.body")->text(), "<b>x</b>");

    // Changed live: the bubbles in view are made again in their places, the list stays at the end.
    auto changed = [&](QJsonObject m) {
        _server.send(QJsonObject{{"type", "chat.changed"},
                                 {"data", QJsonObject{{"org_id", "o1"}, {"project_id", "p1"}, {"message", m}}}});
    };
    // Same id and same creation time as the message in the list, so this changes m100 in its
    // place. Its edit time is one minute after it was written.
    QJsonObject edited = messageJson(100);
    edited.insert("body", "Message 100, put right");
    edited.insert("edited_at", kStart.addSecs(100 * 600 + 60).toString(Qt::ISODate));
    changed(edited);
    QJsonObject removed = messageJson(99);
    removed.insert("is_deleted", true);
    removed.insert("body", "");
    changed(removed);
    ASSERT_TRUE(test::waitUntil([&] { return message("m99") && message("m99")->findChild<QWidget*>("chat.removed"); }));
    ASSERT_TRUE(test::waitUntil([&] {
        // The bubble is looked up again on each try, because a change makes a new widget: a
        // pointer kept from before would point to the one that was replaced.
        auto* body = message("m100") ? message("m100")->findChild<VText*>("chat.body") : nullptr;
        return body && body->text() == "Message 100, put right";
    }));
    EXPECT_TRUE(message("m100")->findChild<VText*>("chat.header")->text().endsWith(" · edited"));
    test::settle(10);
    EXPECT_GE(bar()->value(), bar()->maximum() - 4);

    // One's own message after its time: copy, and the note instead of edit and delete.
    auto* box = message("m102")->findChild<QWidget*>("chat.bubble");
    // The event goes straight to the bubble, as a right click would deliver it, so the result does
    // not depend on where the real pointer is.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(4, 4), QCursor::pos());
    QApplication::sendEvent(box, &menu);
    ASSERT_TRUE(test::waitUntil([&] { return !sheetRows().isEmpty(); }));
    EXPECT_EQ(sheetRows(), (QStringList{"Copy text", "Messages can only be deleted within 2 hours of sending."}));
}

// The pane takes over only what comes in, yet changes to the messages it holds still show: an
// edit of one that came live, a removal, another message in the same turn; each new bubble
// judges its author line and day against the message before it.
TEST_F(ChatPaneTest, ChangesToMessagesThatCameLiveShowAndNewOnesJudgeTheirNeighbour)
{
    openAt("/chat/p1");
    ASSERT_TRUE(test::waitUntil([&] { return message("m100") != nullptr; }));
    ASSERT_TRUE(_server.waitForWs(1));
    auto notice = [&](const char* type, const QJsonObject& m) {
        _server.send(
            QJsonObject{{"type", type}, {"data", QJsonObject{{"org_id", "o1"}, {"project_id", "p1"}, {"message", m}}}});
    };
    // From the author of m100, `minutes` after it.
    auto ravi = [](int n, int minutes) {
        // The author is set outright because odd numbers would otherwise be the user's own, and
        // the time counts from m100 instead of following the ten-minute grid. Only then can two
        // neighbours be close enough to share an author line.
        QJsonObject m = messageJson(n);
        m.insert("author", brief("u2", "Ravi Kumar"));
        m.insert("created_at", kStart.addSecs(100 * 600 + qint64(minutes) * 60).toString(Qt::ISODate));
        return m;
    };
    auto body = [&](const char* id) {
        auto* text = message(id) ? message(id)->findChild<VText*>("chat.body") : nullptr;
        return text ? text->text() : QString();
    };
    notice("chat.message", ravi(101, 2));
    ASSERT_TRUE(test::waitUntil([&] { return message("m101") != nullptr; }));
    EXPECT_FALSE(message("m101")->findChild<QWidget*>("chat.header")); // same author, two minutes on
    EXPECT_FALSE(message("m101")->findChild<QWidget*>("chat.day"));

    // Built from the same number and minutes as the live message, so only the body and the edit
    // time differ and its place in the list holds.
    QJsonObject edited = ravi(101, 2);
    edited.insert("body", "Message 101, put right");
    edited.insert("edited_at", kStart.addSecs(100 * 600 + 180).toString(Qt::ISODate));
    // Three notices go out without a wait between them, so the pane may take them in together, the
    // edit of an older message between two new ones. 24 * 60 minutes after m100 is the next
    // calendar day in whatever time zone the test runs, and m103 follows one minute later.
    notice("chat.message", ravi(102, 24 * 60));
    notice("chat.changed", edited);
    notice("chat.message", ravi(103, 24 * 60 + 1));
    // m103 is the last notice and the edit the one most easily lost among new messages, so the
    // wait asks for both.
    ASSERT_TRUE(test::waitUntil([&] { return message("m103") && body("m101") == "Message 101, put right"; }));
    EXPECT_TRUE(message("m102")->findChild<QWidget*>("chat.day")); // the next day
    EXPECT_TRUE(message("m102")->findChild<QWidget*>("chat.header"));
    EXPECT_FALSE(message("m103")->findChild<QWidget*>("chat.header"));
    EXPECT_EQ(body("m103"), "Message 103");

    QJsonObject removed = ravi(102, 24 * 60);
    removed.insert("is_deleted", true);
    removed.insert("body", "");
    notice("chat.changed", removed);
    // Sent right behind the removal of m102, so a new message arrives together with a change to
    // one already held.
    notice("chat.message", ravi(104, 24 * 60 + 2));
    ASSERT_TRUE(
        test::waitUntil([&] { return message("m104") && message("m102")->findChild<QWidget*>("chat.removed"); }));
    // The earlier edit must outlast the later changes: taking in m104 may not bring back the first
    // text.
    EXPECT_EQ(body("m101"), "Message 101, put right");
    EXPECT_EQ(body("m104"), "Message 104");
    EXPECT_EQ(_server.count("GET", kMessages), 1);
}

TEST_F(ChatPaneTest, ALongTouchOnABubbleOpensItsMenuAndAShortOneDoesNot)
{
    openAt("/chat/p1");
    ASSERT_TRUE(test::waitUntil([&] { return message("m100") != nullptr; }));
    // The layout has to be at rest before the touch point is worked out, or the finger would land
    // beside the bubble.
    test::settle();
    auto* box = message("m100")->findChild<QWidget*>("chat.bubble");
    // The touches are sent to the window, so the point inside the bubble is turned into the
    // window's coordinates.
    const QPoint at = box->mapTo(_window.get(), QPoint(10, 10));
    static QPointingDevice* finger = QTest::createTouchDevice();

    // Each QTest::touchEvent sends its points when the temporary ends, so press and release arrive
    // as two separate events.
    QTest::touchEvent(_window.get(), finger).press(0, at, _window.get());
    QTest::touchEvent(_window.get(), finger).release(0, at, _window.get());
    // Three hold times pass after the release, so a hold timer that went on running would have
    // opened the menu by now. The interval goes through the same time scale as the rest of the
    // app.
    QTest::qWait(3 * platform::time::msInt(QGuiApplication::styleHints()->mousePressAndHoldInterval()));
    EXPECT_TRUE(sheetRows().isEmpty());

    // The finger stays down until the menu is there, which shows that the hold opens it and not
    // the release.
    QTest::touchEvent(_window.get(), finger).press(0, at, _window.get());
    ASSERT_TRUE(test::waitUntil([&] { return !sheetRows().isEmpty(); }));
    EXPECT_EQ(sheetRows(), QStringList{"Copy text"}); // another person's message with text
    QTest::touchEvent(_window.get(), finger).release(0, at, _window.get());
}

TEST_F(ChatPaneTest, OneRoomOnAPhoneIsThePaneAndTwoAreAList)
{
    const QJsonObject org{{"key", "org"}, {"org", "o1"}, {"title", "Acme"}, {"unread", 0}};
    QJsonArray rooms{org};
    // The handler holds `rooms` by reference, so a room appended later is in the next answer
    // without a new handler.
    _server.on("GET", "/api/v1/me/chat/rooms/", [&](const test::Request&) { return test::Reply::json(rooms); });
    _server.on("GET", "/api/v1/orgs/o1/chat/messages/",
               test::Reply::json(QJsonObject{{"results", QJsonArray{}}, {"has_more", false}}));
    _server.on("POST", "/api/v1/orgs/o1/chat/read/", test::Reply::json(QJsonObject{}));
    openAt("/chat");
    ASSERT_TRUE(test::waitUntil([&] { return pane() != nullptr; }));
    EXPECT_EQ(pane()->room(), "org");

    // 120 is over what the badge spells out, so it must read "99+".
    const QJsonObject project{{"key", "p1"},
                              {"org", "o1"},
                              {"project", QJsonObject{{"id", "p1"}, {"name", "Roof works"}}},
                              {"title", "Roof works"},
                              {"unread", 120}};
    rooms.append(project);
    // The answer on the server has changed, but the client learns of it only through this call,
    // which leads it to ask for the rooms again.
    _box->read(syncHubProvider)->changed({"chat"});
    // With two rooms the list takes the pane's place on the same route, so the helper finds no
    // visible pane.
    ASSERT_TRUE(test::waitUntil([&] { return pane() == nullptr; }));
    EXPECT_TRUE(test::waitUntil([&] {
        for (auto* b : _window->findChildren<CountBadge*>())
            if (b->isVisibleTo(_window.get()) && CountBadge::textOf(b->count()) == "99+")
                return true;
        return false;
    }));
}

TEST_F(ChatPaneTest, WideRoomsOpenAFreshPaneForAnotherRoomAndTheInfoOnlyWhenFull)
{
    const QJsonObject org{{"org", "o1"}, {"title", "Acme"}, {"unread", 0}};
    const QJsonObject project{{"org", "o1"},
                              {"project", QJsonObject{{"id", "p1"}, {"name", "Roof works"}}},
                              {"title", "Roof works"},
                              {"unread", 3}};
    _server.on("GET", "/api/v1/me/chat/rooms/", test::Reply::json(QJsonArray{org, project}));
    _server.on("GET", "/api/v1/orgs/o1/chat/messages/",
               test::Reply::json(QJsonObject{{"results", QJsonArray{}}, {"has_more", false}}));
    _server.on("POST", "/api/v1/orgs/o1/chat/read/", test::Reply::json(QJsonObject{}));
    // The information beside the company's room needs the members as well, so the wide layout asks
    // for more than the phone's.
    _server.on("GET", "/api/v1/orgs/o1/members/", test::Reply::json(QJsonArray{}));
    open({1280, 720},
         {Route{.path = "/chat", .builder = [](const RouteState&) { return new screens::chat::ChatRoomsScreen; }}},
         "/chat");
    ASSERT_TRUE(test::waitUntil([&] { return pane() && pane()->room() == "org"; }));
    EXPECT_TRUE(test::waitUntil([&] {
        auto* info = _window->findChild<QWidget*>("chat.roomInfo");
        return info && info->isVisibleTo(_window.get());
    }));
    // Left unsent in the company's room, to show below that it does not turn up in the project's.
    pane()->composer()->setText("half written");
    screens::chat::ChatPane* first = pane();
    QWidget* row = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (auto* r : _window->findChildren<VeRow*>("room:p1"))
            if (r->isVisibleTo(_window.get()))
                row = r;
        return row != nullptr;
    }));
    // `row` is held as a plain QWidget, which has no click(), so it is cast to the pressable base.
    static_cast<Pressable*>(row)->click();
    ASSERT_TRUE(test::waitUntil([&] { return pane() && pane()->room() == "p1"; }));
    EXPECT_NE(pane(), first);
    EXPECT_TRUE(pane()->composer()->text().isEmpty()); // another room's pane starts blank
    // The project room's bar: its dot and its title on one line, in the middle of the bar.
    auto visible = [&](const QString& name) -> QWidget* {
        // Widgets of one name can exist more than once, hidden ones among them, and findChild
        // alone might return a hidden one.
        for (auto* w : _window->findChildren<QWidget*>(name))
            if (w->isVisibleTo(_window.get()))
                return w;
        return nullptr;
    };
    test::settle(20);
    QWidget* bar = visible("chat.titleBar");
    QWidget* dot = visible("chat.titleDot");
    auto* title = qobject_cast<VText*>(visible("chat.title"));
    ASSERT_TRUE(bar && dot && title);
    EXPECT_EQ(title->text(), "Roof works");
    // Both middles are taken in the bar's coordinates, so they can be compared with each other and
    // with half the bar's height. Whole-pixel rounding explains the tolerance of 1 in the checks
    // below.
    const int dotMiddle = dot->mapTo(bar, dot->rect().center()).y();
    const int titleMiddle = title->mapTo(bar, title->rect().center()).y();
    EXPECT_EQ(title->height(), 23) << "one line high";
    EXPECT_LE(std::abs(dotMiddle - titleMiddle), 1);
    EXPECT_LE(std::abs(titleMiddle - bar->height() / 2), 1);
    // The title's left edge stands 20 pixels to the right of the dot's left edge.
    EXPECT_EQ(title->mapTo(bar, QPoint()).x(), dot->mapTo(bar, QPoint()).x() + 10 + 10);

    pane()->composer()->setText("to the roofer");
    screens::chat::ChatPane* beforeResize = pane();
    // Still a wide layout with the rooms beside the pane, but no longer wide enough for the room's
    // information.
    _window->resize(1000, 720);
    ASSERT_TRUE(test::waitUntil([&] {
        auto* info = _window->findChild<QWidget*>("chat.roomInfo");
        return !info || !info->isVisibleTo(_window.get());
    }));
    // The narrower layout builds a new pane for the same room. Waiting for a different pointer
    // makes sure that the text is read from the new composer and not from the old one that is
    // about to go.
    ASSERT_TRUE(test::waitUntil([&] { return pane() && pane()->room() == "p1" && pane() != beforeResize; }));
    EXPECT_EQ(pane()->composer()->text(), "to the roofer"); // the unsent text survives the new layout
}

TEST_F(ChatPaneTest, APhotoThatDoesNotDecodeIsRefusedBeforeAnythingIsSent)
{
    int sent = 100;
    _server.on("POST", kMessages, [&](const test::Request&) { return test::Reply::json(messageJson(++sent)); });
    openAt("/chat/p1");
    ASSERT_TRUE(test::waitUntil([&] { return message("m100") != nullptr; }));
    // A real picture encoded in memory. Its pixels are never filled in, which does not matter: the
    // test compares the encoded bytes and not what they show.
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG"));

    struct Case {
        const char* name;
        QByteArray bytes;
        bool sent;
    };
    // The first three have a picture's file name but do not decode: plain text, a PNG cut in half
    // and an empty file. The whole PNG comes last, so it also shows that the same pane still sends
    // after three refusals.
    const Case cases[] = {
        {"notes.png", "only text under a picture's name", false},
        {"cut.png", png.left(png.size() / 2), false},
        {"empty.jpg", "", false},
        {"roof.png", png, true},
    };
    QTemporaryDir files;
    MessageField* field = pane()->composer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.filePath(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // The toast of the case before must be gone, or waitForToast would be met at once by the
        // old one with the same words.
        ASSERT_TRUE(test::waitUntil([&] { return toast().isEmpty() && !pane()->isSending(); }));
        // Serves twice: as the count that a refusal must leave alone, and as the index of the new
        // request in the case that is sent.
        const int before = _server.count("POST", kMessages);
        field->setText("The roof");

        _window->findChild<BarButton*>("chat.attach")->click();
        ASSERT_TRUE(test::waitUntil([&] { return pick("Photo"); }));
        ASSERT_TRUE(test::chooseFile(path));

        if (c.sent) {
            ASSERT_TRUE(_server.waitForRequests("POST", kMessages, before + 1));
            const auto part = _server.requests("POST", kMessages).at(before).part("file");
            ASSERT_TRUE(part.has_value());
            // The file goes out byte for byte: decoding is a check and does not lead to a new
            // encoding.
            EXPECT_EQ(part->body, c.bytes);
            ASSERT_TRUE(test::waitUntil([&] { return field->text().isEmpty(); }));
        } else {
            ASSERT_TRUE(waitForToast("That file is not a photo."));
            // The toast alone does not prove that nothing was sent, so a late request gets time to
            // show up before the count.
            test::settle();
            EXPECT_EQ(_server.count("POST", kMessages), before);
            EXPECT_EQ(field->text(), "The roof"); // kept for a photo that does decode
            EXPECT_FALSE(pane()->isSending());
        }
    }
}
