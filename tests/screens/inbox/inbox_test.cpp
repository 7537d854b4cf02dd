/*
 * Tests the inbox from its rules up to the whole screen: how a notice looks, where it leads, and
 * what the page and the wide pop-over do when it is tapped. The rule tests call plain functions
 * with tables. The screen tests run against a scripted server, tap rows and then compare the
 * router's location with the requests received. Inbox tests in the pop-over must register the
 * panel with setInboxPanel before showInbox. The last fixture also sets the clock and lets the
 * server remember that notices were read.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QPaintEvent>
#include <QTest>

#include "velmo_app.h"
#include "core/api.h"
#include "core/realtime.h"
#include "core/session.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "screens/inbox.h"
#include "support/qt_print.h"
#include "support/screen_fixture.h"
#include "kit/foundation/animation.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"
#include "api/models/conversation.h"
#include "scaffold/wide_frame.h"
#include "kit/foundation/overlay.h"
#include "kit/foundation/text.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;

using platform::router::Route;
using platform::router::RouteState;
using platform::router::Router;

namespace {

// A missing target id and missing data are left as no value, which differs from an empty string or
// an empty object; the rules below are tested on both kinds.
api::models::Notice notice(QString targetType, std::optional<QString> targetId, QString type = "task_assigned",
                           std::optional<QJsonValue> data = std::nullopt)
{
    api::models::Notice n;
    n.type = std::move(type);
    n.targetType = std::move(targetType);
    n.targetId = std::move(targetId);
    n.data = std::move(data);
    return n;
}

} // namespace

TEST(InboxRules, TheLookOfEachNoticeType)
{
    struct Case {
        QString type;
        Icon icon;
        QString tone;
    };
    // The first matching rule decides, so order matters: "task_overdue" is a warning and not a
    // plain task, and "join_approved" is a check and not a join request. "task_returned_again"
    // shows that a match need not end the type. What no rule knows, the empty type included, gets
    // the look of a task.
    const QList<Case> cases = {
        {"task_returned", Icon::undo, "amber"},
        {"task_returned_again", Icon::undo, "amber"},
        {"step_returned", Icon::undo, "amber"},
        {"task_overdue", Icon::warning, "red"},
        {"po_missing", Icon::warning, "red"},
        {"step_approved", Icon::check, "green"}, // the approval rule comes before "step"
        {"expense_paid", Icon::check, "green"},
        {"join_approved", Icon::check, "green"},
        {"purchase_rejected", Icon::close, "red"}, // "_rejected" comes before "purchase"
        {"task_declined", Icon::close, "red"},
        {"task_cancelled", Icon::close, "red"},
        {"meeting_comment", Icon::chat_bubble_outline, "grey"},
        {"daily_summary", Icon::schedule, "grey"},
        {"task_reminder", Icon::schedule, "grey"},
        {"purchase_requested", Icon::shopping_cart, "grey"},
        {"expense_submitted", Icon::account_balance_wallet, "grey"},
        {"quotation_sent", Icon::description, "amber"},
        {"step_started", Icon::stairs, "blue"},
        {"project_closed", Icon::stairs, "blue"},
        {"join_requested", Icon::person_add, "blue"},
        {"task_assigned", Icon::assignment, "blue"},
        {"", Icon::assignment, "blue"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::inbox::look(c.type), (screens::inbox::Look{c.icon, c.tone})) << c.type.toStdString();
    // An icon without an outline would leave an empty space in the row, so these are checked to
    // have one.
    for (Icon icon : {Icon::warning, Icon::stairs, Icon::person_add, Icon::assignment})
        EXPECT_FALSE(icons::outline(icon).isEmpty()) << icons::name(icon).toStdString();
}

TEST(InboxRules, WhereEachNoticeLeads)
{
    struct Case {
        const char* name;
        api::models::Notice notice;
        bool owner;
        std::optional<QString> target;
    };
    const QJsonValue meeting = QJsonObject{{"meeting_id", "m1"}};
    // An empty meeting id counts as none, so the notice leads to its project.
    const QJsonValue noMeeting = QJsonObject{{"meeting_id", ""}};
    // A meeting in the data wins over the project the notice names. Ids are encoded as one path
    // segment, so "x/edit" becomes x%2Fedit and cannot reach another route. Being the owner
    // matters for a submitted expense, which goes to the paying page. A missing id or an unknown
    // target leads nowhere, except for an expense, whose page needs no id.
    const QList<Case> cases = {
        {"task", notice("task", "t1"), false, "/task/t1"},
        {"task without id", notice("task", std::nullopt), false, std::nullopt},
        {"an id that would open the edit form", notice("task", "x/edit"), false, "/task/x%2Fedit"},
        {"an id with a query", notice("purchase", "p1?tab=x"), false, "/purchase/p1%3Ftab%3Dx"},
        {"purchase", notice("purchase", "p1"), false, "/purchase/p1"},
        {"meeting", notice("project", "pr1", "meeting_comment", meeting), false, "/meeting/m1"},
        {"empty meeting", notice("project", "pr1", "project_x", noMeeting), false, "/project/pr1"},
        {"data not an object", notice("project", "pr1", "project_x", QJsonArray{}), false, "/project/pr1"},
        {"project without id", notice("project", std::nullopt), false, std::nullopt},
        {"step", notice("step", "s1"), false, "/step/s1"},
        {"quotation", notice("quotation", "q1"), false, "/quotation/q1"},
        {"expense to pay", notice("expense", "e1", "expense_submitted"), true, "/expenses/pay"},
        {"expense for a member", notice("expense", "e1", "expense_submitted"), false, "/expenses"},
        {"another expense", notice("expense", std::nullopt, "expense_paid"), true, "/expenses"},
        {"join request", notice("join_request", "j1"), false, "/people"},
        {"unknown", notice("invoice", "i1"), true, std::nullopt},
        {"case matters", notice("Task", "t1"), true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::inbox::noticeTarget(c.notice, c.owner), c.target) << c.name;
}

namespace {

QJsonObject noticeJson(const QString& id, const QString& type, const QString& targetType, const QString& targetId,
                       bool read)
{
    return {{"id", id},
            {"type", type},
            {"title", "Title " + id},
            {"body", "Body " + id},
            {"target_type", targetType},
            {"target_id", targetId},
            {"is_read", read},
            {"created_at", "2025-03-15T09:00:00Z"}};
}

// Shows what it was opened with.
QWidget* showsId(const RouteState& s)
{
    auto* w = new QWidget;
    // The name joins the route that matched and the decoded id, so a test can tell "/task/:id"
    // with the id "x/edit" from the edit form with the id "x".
    w->setObjectName(s.pattern + "|" + s.param("id"));
    return w;
}

class InboxTest : public test::ScreenFixture {
protected:
    // Two unread notices and a read one. This list does not change when something is marked read,
    // so a later read of it still gives n1 as unread.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        _server.on("GET", "/api/v1/me/notifications/",
                   test::Reply::json(QJsonObject{{"results",
                                                  QJsonArray{
                                                      noticeJson("n1", "task_assigned", "task", "t1", false),
                                                      noticeJson("n2", "task_overdue", "task", "x/edit", false),
                                                      noticeJson("n3", "join_requested", "join_request", "j1", true),
                                                  }}}));
        _server.on("POST", "/api/v1/me/notifications/read/", test::Reply::json(QJsonObject{}));
        // The user is an owner in the screen tests; the difference for a member is covered by the
        // rule table above.
        signIn({isOwnerProvider.overrideWithValue(true)});
    }

    // Hides the fixture's open and supplies the routes. The edit route is there on purpose: an id
    // that was not encoded would land on it, and the test would see its pattern in the page's
    // name.
    void open(QSize size, const QString& first)
    {
        ScreenFixture::open(
            size,
            {Route{.path = "/inbox", .builder = [](const RouteState&) { return new screens::inbox::InboxScreen; }},
             Route{.path = "/home", .builder = showsId}, Route{.path = "/task/new", .builder = showsId},
             Route{.path = "/task/:id/edit", .builder = showsId}, Route{.path = "/task/:id", .builder = showsId},
             Route{.path = "/people", .builder = showsId}},
            first);
    }

    // Gives null until the notice is in the window, so tests wait on it before they use it.
    VeRow* row(const QString& id) const { return _window->findChild<VeRow*>("notice:" + id); }
    QStringList sections() const
    {
        QStringList out;
        for (auto* t : _window->findChildren<SectionTitle*>())
            out << t->titleText()->text();
        return out;
    }
    QList<test::Request> reads() const { return _server.requests("POST", "/api/v1/me/notifications/read/"); }
};

} // namespace

TEST_F(InboxTest, ThePageListsNewThenEarlierAndOpensWhatANoticeIsAbout)
{
    open({420, 860}, "/inbox");
    ASSERT_TRUE(test::waitUntil([&] { return row("n1") != nullptr; }));
    // Unread notices are grouped first and counted, here n1 and n2. Those already read follow
    // without a number.
    EXPECT_EQ(sections(), (QStringList{"New · 2", "Earlier"}));
    // An unread title is heavier than a read one, besides the mark that only unread rows have.
    EXPECT_EQ(row("n1")->titleText().style().weight, 600);
    EXPECT_EQ(row("n3")->titleText().style().weight, 500);
    EXPECT_TRUE(row("n1")->findChild<QWidget*>("inbox.unread"));
    EXPECT_FALSE(row("n3")->findChild<QWidget*>("inbox.unread"));
    EXPECT_FALSE(row("n1")->showsChevron());

    // A read notice: no request, straight to its target.
    row("n3")->click();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/people"; }));
    // n3 came as read, so there is nothing to tell the server.
    EXPECT_TRUE(reads().isEmpty());
    // The notice was opened on top of the inbox, so going back returns to it and the next row can
    // be tapped.
    _router->pop();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/inbox"; }));

    // An unread one: marked read first, then opened.
    row("n1")->click();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/task/t1"; }));
    // The location has already changed here, so the request must have been sent before the page
    // opened.
    ASSERT_EQ(reads().size(), 1);
    // Only the tapped notice is named, so n2 stays unread.
    EXPECT_EQ(reads().at(0).object(), (QJsonObject{{"ids", QJsonArray{"n1"}}}));
    _router->pop();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/inbox"; }));

    // A server's "x/edit" stays one identifier: the task, not its edit form.
    ASSERT_TRUE(test::waitUntil([&] { return row("n2") != nullptr; }));
    row("n2")->click();
    // The location keeps the encoded form, while the page gets the decoded id, as its name below
    // shows.
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/task/x%2Fedit"; }));
    EXPECT_EQ(_router->topPage()->child()->objectName(), "/task/:id|x/edit");
}

TEST_F(InboxTest, AFailedMarkReadIsToastedAndTheNoticeStillOpens)
{
    // Set after SetUp, this answer takes the place of the successful one.
    _server.on("POST", "/api/v1/me/notifications/read/", test::Reply::error(500, "The inbox is resting."));
    open({420, 860}, "/inbox");
    ASSERT_TRUE(test::waitUntil([&] { return row("n1") != nullptr; }));
    row("n1")->click();
    // The failure is reported but does not hold the user back: the notice opens all the same.
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/task/t1"; }));
    EXPECT_TRUE(waitForToast("The inbox is resting."));
}

TEST_F(InboxTest, MarkAllReadPostsAllAndTheEmptyInboxSaysSo)
{
    _server.on("GET", "/api/v1/me/notifications/", test::Reply::json(QJsonObject{{"results", QJsonArray{}}}));
    open({420, 860}, "/inbox");
    ASSERT_TRUE(waitFor<EmptyNote>());
    EXPECT_EQ(_window->findChild<EmptyNote*>()->textView()->text(),
              "Nothing yet. What happens to your work shows up here.");
    // Offered whether or not anything is unread.
    auto* markAll = _window->findChild<Pressable*>("inbox.markAll");
    ASSERT_TRUE(markAll);
    markAll->click();
    ASSERT_TRUE(test::waitUntil([&] { return reads().size() == 1; }));
    // Marking everything sends a flag and no ids, so it also covers notices that the page has not
    // loaded.
    EXPECT_EQ(reads().at(0).object(), (QJsonObject{{"all", true}}));
}

TEST_F(InboxTest, ThePopoverClosesBeforeItOpensTheNotice)
{
    // showInbox gets its content from this factory, so it has to be set first. The function handed
    // in is how the panel asks for a location: it does not go there itself, which lets the
    // pop-over close before.
    scaffold::setInboxPanel(
        [](std::function<void(const QString&)> open) { return new screens::inbox::InboxPanel(std::move(open)); });
    open({1280, 720}, "/home");
    QWidget* home = _router->topPage()->child();
    // showInbox runs until the pop-over is closed. It is started without waiting, and "done" turns
    // true at its end.
    auto shown = test::start(scaffold::showInbox(home));
    OverlayHost* host = OverlayHost::of(_window.get());
    ASSERT_TRUE(host->top());
    ASSERT_TRUE(test::waitUntil([&] { return row("n1") != nullptr; }));
    // Where the card stands: 60 from the top, 24 from the right, 420 wide.
    auto* card = host->top()->findChild<QWidget*>("inboxPopover.card");
    ASSERT_TRUE(card);
    // Mapped to the window, the card's left edge is 1280 - 24 - 420 = 836.
    EXPECT_EQ(card->mapTo(_window.get(), QPoint(0, 0)), QPoint(1280 - 24 - 420, 60));
    EXPECT_EQ(card->width(), 420);

    bool closedFirst = false;
    // Connected before the tap so the change is not missed. At the moment the location changes it
    // notes whether the overlay is already gone; if the signal never came, the flag would stay
    // false and the test would fail.
    QObject::connect(_router.get(), &Router::locationChanged, [&] { closedFirst = !host->top(); });
    row("n1")->click();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/task/t1"; }));
    EXPECT_TRUE(closedFirst);
    // Closing must also end the running call, not just take the card away.
    ASSERT_TRUE(test::waitUntil([&] { return shown->done; }));
}

TEST_F(InboxTest, APopoverWhoseScreenWentAwayOpensNothing)
{
    scaffold::setInboxPanel(
        [](std::function<void(const QString&)> open) { return new screens::inbox::InboxPanel(std::move(open)); });
    open({1280, 720}, "/home");
    // A child of the page, so it can be deleted alone while /home and the pop-over stay.
    auto* from = new QWidget(_router->topPage()->child());
    auto shown = test::start(scaffold::showInbox(from));
    ASSERT_TRUE(test::waitUntil([&] { return row("n3") != nullptr; }));
    // The pop-over was opened from this widget. Tapping after it is gone must neither use it nor
    // open a page in its name.
    delete from;
    row("n3")->click();
    // The call still has to come to its end, or whoever waits for it would wait for good.
    ASSERT_TRUE(test::waitUntil([&] { return shown->done; }));
    // A late change of page would come after "done", so it gets a moment to show itself before the
    // location is compared.
    test::settle(20);
    EXPECT_EQ(_router->location(), "/home");
    EXPECT_FALSE(OverlayHost::of(_window.get())->top());
}

namespace {

// Today's notices, written at 18:37 and 9:05 local time, and an older one.
class TodaysInbox : public InboxTest {
protected:
    // The base fixture comes first, since its handlers for the same two paths are replaced here.
    void SetUp() override
    {
        InboxTest::SetUp();
        // 20:00 is later than both of the day's notices, so neither lies in the future, and the
        // date decides what counts as today.
        platform::time::setClock([] { return QDateTime(QDate(2025, 3, 15), QTime(20, 0)); });
        // Takes a local time and writes it in UTC, as the server does. The row turns it back to
        // local time, so 18:37 is expected whatever time zone the machine is in.
        auto at = [](int h, int m) {
            return QDateTime(QDate(2025, 3, 15), QTime(h, m)).toUTC().toString(Qt::ISODateWithMs);
        };
        QJsonObject late = noticeJson("n1", "task_assigned", "task", "t1", !_unread);
        late.insert("created_at", at(18, 37));
        QJsonObject early = noticeJson("n2", "task_overdue", "task", "t2", !_unread);
        early.insert("created_at", at(9, 5));
        QJsonObject older = noticeJson("n3", "join_requested", "join_request", "j1", true);
        older.insert("created_at", at(18, 37).replace("2025-03-15", "2025-03-01"));
        const QJsonArray notices{late, early, older};
        // The list is made anew for each request, so a read after the mark-read request gives the
        // notices as read. The handler outlives SetUp and therefore holds its own copy of them.
        _server.on("GET", "/api/v1/me/notifications/", [this, notices](const test::Request&) {
            QJsonArray now;
            for (const QJsonValue& n : notices) {
                QJsonObject o = n.toObject();
                if (!_unread)
                    o.insert("is_read", true);
                now.append(o);
            }
            return test::Reply::json(QJsonObject{{"results", now}});
        });
        // Any mark-read request counts for the whole list, whether it names ids or says all.
        _server.on("POST", "/api/v1/me/notifications/read/", [this](const test::Request&) {
            _unread = false;
            return test::Reply::json(QJsonObject{});
        });
        scaffold::setInboxPanel(
            [](std::function<void(const QString&)> open) { return new screens::inbox::InboxPanel(std::move(open)); });
    }
    void TearDown() override
    {
        // The clock is shared by the whole process, so it must not stay set for the tests that
        // follow.
        platform::time::setClock(nullptr);
        InboxTest::TearDown();
    }
    // Needs the row to be there already; call it after a wait for that row.
    QString stampOf(const QString& id) const { return row(id)->findChild<VText*>("inbox.stamp")->text(); }

    // What the server remembers between requests: true until the first mark-read request.
    bool _unread = true;
};

} // namespace

TEST_F(TodaysInbox, TodaysNoticesShowTheTimeOnTheTwentyFourHourClock)
{
    // The phone's page, then the wide pop-over.
    open({420, 860}, "/inbox");
    ASSERT_TRUE(test::waitUntil([&] { return row("n3") != nullptr; }));
    EXPECT_EQ(stampOf("n1"), "18:37");
    // The hour has no leading zero, so five past nine is 9:05 and not 09:05.
    EXPECT_EQ(stampOf("n2"), "9:05");
    // A notice from another day shows its date in place of the time.
    EXPECT_EQ(stampOf("n3"), "1 Mar");
    // The second half opens a window of its own; with the first one gone, row() can only find rows
    // of the pop-over.
    _window.reset();

    open({1280, 720}, "/home");
    auto shown = test::start(scaffold::showInbox(_router->topPage()->child()));
    ASSERT_TRUE(test::waitUntil([&] { return row("n1") != nullptr; }));
    EXPECT_EQ(stampOf("n1"), "18:37");
    EXPECT_EQ(stampOf("n2"), "9:05");
}

TEST_F(TodaysInbox, ThePopoverShrinksWithItsListAndPaintsWhereItStood)
{
    open({1280, 720}, "/home");
    auto shown = test::start(scaffold::showInbox(_router->topPage()->child()));
    OverlayHost* host = OverlayHost::of(_window.get());
    // The unread mark shows that the loaded list is in place, so the height taken below is that of
    // both sections.
    ASSERT_TRUE(
        test::waitUntil([&] { return row("n1") != nullptr && row("n1")->findChild<QWidget*>("inbox.unread"); }));
    QWidget* layer = host->top()->findChild<QWidget*>("inboxPopover");
    QWidget* card = layer->findChild<QWidget*>("inboxPopover.card");
    // The card must have stopped changing its size, or "before" would not be its full height.
    test::settle(20);
    const QRect before = card->geometry();
    ASSERT_EQ(sections(), (QStringList{"New · 2", "Earlier"}));

    // What the layer paints from here on, once the card has its last height.
    struct Painted : QObject {
        QWidget* card = nullptr;
        // Each paint is kept with the height the card had at that moment, so paints from before it
        // shrank can be left out later.
        QList<std::pair<int, QRegion>> paints;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                paints.append({card->height(), static_cast<QPaintEvent*>(e)->region()});
            // False lets the event go on, so the layer paints as usual while it is being watched.
            return false;
        }
        // Joins the regions painted while the card had this height, since one change may be
        // painted in several parts.
        QRegion at(int height) const
        {
            QRegion out;
            for (const auto& [h, r] : paints)
                if (h == height)
                    out += r;
            return out;
        }
    } painted;
    painted.card = card;
    // The layer is watched and not the card: the space that the card gives up belongs to the layer
    // beneath it.
    layer->installEventFilter(&painted);

    auto* markAll = card->findChild<Pressable*>("inbox.markAll");
    ASSERT_TRUE(markAll);
    markAll->click();
    // The request is followed by a new read of the list, which now has nothing unread, so the New
    // section goes away.
    ASSERT_TRUE(test::waitUntil([&] { return sections() == QStringList{"Earlier"}; }));
    // The sections change before the layout and the painting have caught up, so both get time to
    // finish.
    test::settle(40);
    const QRect after = card->geometry();
    EXPECT_LT(after.height(), before.height()) << "one list, without the unread section";
    // Guards against a card that keeps spare room below a shorter list.
    EXPECT_EQ(after.height(), card->layout()->heightForWidth(card->width())) << "only as high as what it holds";
    // The band the card and its shadow left is painted again, so nothing of the old card stays.
    const QRect band(before.left() - 16, after.bottom() + 1, before.width() + 32,
                     before.bottom() - after.bottom() + 16);
    // Only paints at the last height count, because an earlier one would still have drawn the tall
    // card. The band goes 16 past the old card at the sides and below: with an old bottom of 500
    // and a new one of 300 it covers 301 to 516.
    const QRegion repainted = painted.at(after.height());
    EXPECT_TRUE(repainted.contains(band))
        << "painted again " << repainted.boundingRect().top() << " to " << repainted.boundingRect().bottom();
    // The filter is a local of this test while the window lives on into TearDown, so it is taken
    // off before it goes.
    layer->removeEventFilter(&painted);
}
