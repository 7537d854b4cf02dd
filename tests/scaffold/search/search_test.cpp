// The search panel against the loopback server: when it asks, what it sends, how it shows
// and opens what comes back, and that only one panel is ever open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

#include "core/api.h"
#include "core/session.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "support/qt_print.h"
#include "support/screen_fixture.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/overlay.h"
#include "kit/cards.h"
#include "kit/loaded.h"
#include "scaffold/search.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "velmo_app.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace scaffold;

using test::Reply;

namespace {

// Used both to register the replies and to count the requests, so the two cannot drift apart.
const QString searchPath = "/api/v1/orgs/o1/search/";

// One hit for each group, with values that take the less usual path: a project without a client, a
// quotation whose identifier contains a slash, a meeting without a title and a person without a
// job title.
QJsonObject resultsJson()
{
    return {
        {"projects",
         QJsonArray{QJsonObject{{"id", "p1"}, {"name", "Harbour Road"}, {"client", ""}, {"status", "closed"}}}},
        {"tasks",
         QJsonArray{QJsonObject{
             {"id", "t1"},
             {"title", "Fix the roof"},
             {"status", "todo"},
             {"project", QJsonObject{{"id", "p1"}, {"name", "Harbour Road"}, {"color", "#336699"}}},
             {"assignee", QJsonObject{{"id", "u2"}, {"email", "ravi@example.com"}, {"full_name", "Ravi Kumar"}}}}}},
        {"purchases",
         QJsonArray{QJsonObject{
             {"id", "b1"}, {"number", 12}, {"title", "Cement"}, {"status", "approved"}, {"vendor", "Stone & Co"}}}},
        {"quotations", QJsonArray{QJsonObject{{"id", "q/1"}, {"number", 7}, {"title", "Roof"}, {"client", "Acme"}}}},
        {"meetings",
         QJsonArray{
             QJsonObject{{"id", "m1"},
                         {"held_on", "2025-03-05"},
                         {"title", ""},
                         {"project", QJsonObject{{"id", "p1"}, {"name", "Harbour Road"}, {"color", "#336699"}}}}}},
        {"people",
         QJsonArray{QJsonObject{
             {"id", "u3"}, {"email", "meera@example.com"}, {"full_name", "Meera Nair"}, {"job_title", ""}}}},
    };
}

// Gives each test a signed-in user, a fixed time and a window on "/home". A test sets its server
// reply, calls start() and then works on the panel through the look-ups below, which search the
// window afresh each time because the panel comes and goes.
class SearchTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        platform::time::setScale(0.04); // the 250 ms pause becomes 10 ms
        // A fixed day keeps the dates in the results the same whenever the tests run.
        platform::time::setClock([] { return QDateTime(QDate(2025, 3, 15), QTime(12, 0)); });
        // The user is u1, while the task in the sample results belongs to u2, so it counts as
        // someone else's.
        signIn({myIdProvider.overrideWithValue(QStringLiteral("u1"))});
        // The default reply is an empty object, which the panel shows as nothing found. Tests that
        // need hits register another reply for the same path before they type.
        _server.on("GET", searchPath, Reply::json(QJsonObject{}));
        open(QSize(1000, 700));
    }

    void TearDown() override
    {
        _router.reset();
        _window.reset();
        test::settle(10); // let closed layers go
        ScreenFixture::TearDown();
        // Takes the fixed clock away again, so that it does not reach into later tests.
        platform::time::setClock(nullptr);
    }

    void open(QSize size)
    {
        _router.reset();
        // Makes the builder for one route. The page is an empty widget named after the route and
        // its identifier, which lets a test see from the name alone what was opened and with which
        // parameter.
        auto screen = [](const QString& name) {
            return [name](const platform::router::RouteState& s) {
                auto* w = new QWidget;
                w->setObjectName(name + s.param("id"));
                return w;
            };
        };
        platform::router::RouterConfig config;
        // The name is the first part of the path: "/task/:id" splits into an empty piece, "task"
        // and ":id", and section 1 is "task". Both project routes therefore share the name
        // "project".
        for (const char* path :
             {"/home", "/task/:id", "/project/:id", "/project/:id/meetings", "/purchase/:id", "/quotation/:id"})
            config.routes.append(
                platform::router::Route{.path = path, .builder = screen(QString(path).section('/', 1, 1))});
        config.initialLocation = "/home";
        show(std::make_shared<platform::router::Router>(config), size);
    }

    QWidget* home() const { return _router->topPage(); }

    // Opens the panel from the home page; the task runs until the panel closes.
    QCoro::Task<> start() { return openSearch(home()); }

    // Picks the panel's layer by its name, since the host may hold other layers as well. Null when
    // no panel is open.
    Overlay* layer() const
    {
        for (Overlay* o : OverlayHost::of(_window.get())->layers())
            if (o->objectName() == "search")
                return o;
        return nullptr;
    }
    // Counts instead of stopping at the first match, as layer() would not notice a second panel.
    int layers() const
    {
        int n = 0;
        for (Overlay* o : OverlayHost::of(_window.get())->layers())
            n += o->objectName() == "search";
        return n;
    }
    QLineEdit* field() const { return _window->findChild<QLineEdit*>("search.field"); }
    QWidget* card() const { return _window->findChild<QWidget*>("search.panel"); }
    // A widget's own position is relative to its parent, so the corner is mapped to the window
    // before it is compared with window coordinates.
    QRect cardInWindow() const { return QRect(card()->mapTo(_window.get(), QPoint(0, 0)), card()->size()); }
    QList<test::Request> searches() const { return _server.requests("GET", searchPath); }

    // Rows that are hidden do not count, and null means not there yet, so a test can poll this
    // until the results arrive.
    VeRow* row(const QString& title) const
    {
        for (VeRow* r : _window->findChildren<VeRow*>())
            if (r->title() == title && r->isVisibleTo(_window.get()))
                return r;
        return nullptr;
    }
};

TEST_F(SearchTest, AsksOnlyAfterTheTypingPausesAndForTwoOrMoreCharacters)
{
    // A QCoro task starts running when it is called, so the panel is already there on the next
    // line. The task is kept, as it becomes ready only when the panel closes.
    auto task = start();
    ASSERT_NE(field(), nullptr);
    EXPECT_TRUE(field()->hasFocus()) << "the field takes the keyboard at once";

    QTest::keyClicks(field(), "a");
    // With the pause scaled to 10 ms, 60 is long enough for a request that should not be made to
    // show up.
    test::settle(60);
    EXPECT_EQ(searches().size(), 0) << "one letter asks nothing";

    // Two more letters before the pause ends: only the last text is asked for.
    QTest::keyClicks(field(), "b");
    QTest::keyClicks(field(), "c");
    // Read before the event loop runs again, so the timer has had no chance to fire.
    EXPECT_EQ(searches().size(), 0) << "nothing before the pause";
    ASSERT_TRUE(_server.waitForRequests("GET", searchPath, 1));
    // The wait ends with the first request; this extra time would let a second one, for "ab",
    // arrive and break the exact count.
    test::settle(60);
    ASSERT_EQ(searches().size(), 1);
    EXPECT_EQ(searches().at(0).query("q"), "abc");

    // Back to one letter: the results area goes and nothing is asked.
    field()->setText("x");
    test::settle(60);
    // Still the one request from before.
    EXPECT_EQ(searches().size(), 1);
    EXPECT_EQ(_window->findChild<QWidget*>("search.results"), nullptr);
}

TEST_F(SearchTest, TheTypedTextTravelsOnlyAsTheEncodedQueryValue)
{
    auto task = start();
    // Contains the characters that would end or split a value if they were sent as they are: "&",
    // "=", "#", "/" and "?", with spaces around and inside.
    field()->setText("  a&org=x #1/../?  ");
    ASSERT_TRUE(_server.waitForRequests("GET", searchPath, 1));
    const test::Request r = searches().at(0);
    EXPECT_EQ(r.path, searchPath);
    // With an unencoded "&" there would be two items, "a" and "org=x"; exactly one shows that the
    // text could not add a parameter.
    ASSERT_EQ(r.queryItems().size(), 1) << r.rawQuery.toStdString();
    EXPECT_EQ(r.queryItems().at(0).first, "q");
    EXPECT_EQ(r.queryItems().at(0).second, "a&org=x #1/../?") << "trimmed, and whole";
}

TEST_F(SearchTest, NothingFoundQuotesTheTrimmedText)
{
    auto task = start();
    field()->setText("  ab  ");
    ASSERT_TRUE(waitFor<QWidget>("search.nothing"));
    const auto texts = _window->findChild<QWidget*>("search.nothing")->findChildren<VText*>();
    // A single text, so the message stands alone and no empty group heading is shown beside it.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.at(0)->text(), "Nothing found for “ab”");
    ASSERT_EQ(searches().size(), 1);
    EXPECT_EQ(searches().at(0).query("q"), "ab") << "the two letters alone";
}

TEST_F(SearchTest, AFailedSearchShowsItsErrorAndANewTextSearchesAgain)
{
    _server.on("GET", searchPath, Reply::error(500, "The search is down."));
    auto task = start();
    field()->setText("ro");
    // A function and not a pointer, because the results widget appears only after the typing and
    // may be replaced by the next search.
    auto results = [&] { return _window->findChild<LoadedBase*>("search.results"); };
    ASSERT_TRUE(test::waitUntil([&] { return results() && results()->view() == LoadedBase::View::error; }));
    EXPECT_EQ(results()->errorMessage(), "The search is down.");

    _server.on("GET", searchPath, Reply::json(resultsJson()));
    // The text has to differ from the last one: QLineEdit reports no change when the same text is
    // set again, and no new search would start.
    field()->setText("roo");
    ASSERT_TRUE(test::waitUntil([&] { return row("Fix the roof") != nullptr; }));
    EXPECT_TRUE(field()->isEnabled());
}

TEST_F(SearchTest, ResultsShowInTheirGroupsAndOpenTheirRoutes)
{
    _server.on("GET", searchPath, Reply::json(resultsJson()));
    auto task = start();
    field()->setText("ro");
    // The title is put together from the quotation's own title and its number, "Roof" and 7.
    ASSERT_TRUE(test::waitUntil([&] { return row("Roof, Q-7") != nullptr; }));

    QStringList titles;
    // The heading is the first text inside each group, and the groups are found in the order in
    // which they were added.
    for (QWidget* g : _window->findChildren<QWidget*>("search.group"))
        titles.append(g->findChildren<VText*>().at(0)->text());
    EXPECT_EQ(titles, (QStringList{"Projects", "Tasks", "Purchase requests", "Quotations", "Meeting notes", "People"}));

    // A person opens nothing and shows no chevron.
    VeRow* person = row("Meera Nair");
    ASSERT_NE(person, nullptr);
    EXPECT_FALSE(person->isTappable());
    EXPECT_FALSE(person->showsChevron());
    QTest::mouseClick(person, Qt::LeftButton);
    // Gives a wrong navigation or a closing panel time to happen before the two checks that
    // neither did.
    test::settle(20);
    EXPECT_TRUE(search::isOpen());
    EXPECT_EQ(_router->location(), "/home");

    // A quotation closes the panel and opens its page over the one the search came from;
    // its identifier stays one segment.
    VeRow* quotation = row("Roof, Q-7");
    EXPECT_TRUE(quotation->showsChevron());
    QTest::mouseClick(quotation, Qt::LeftButton);
    // The task ends when the panel has closed, so the location is read only after that.
    ASSERT_TRUE(test::waitUntil([&] { return task.isReady(); }));
    EXPECT_FALSE(search::isOpen());
    EXPECT_EQ(_router->location(), "/quotation/q%2F1");
    // The identifier "q/1" travels as "q%2F1", so the path keeps its two parts and still matches
    // the route; the page then receives it decoded, as its name shows.
    EXPECT_EQ(_router->topPage()->findChild<QWidget*>("quotationq/1") != nullptr, true);
    _router->pop();
    // Going back lands on "/home", so the page was pushed on top and did not replace the one
    // below.
    EXPECT_EQ(_router->location(), "/home");
}

TEST_F(SearchTest, OnlyOnePanelIsOpenAtATimeAndTheBarrierClosesIt)
{
    auto first = start();
    ASSERT_EQ(layers(), 1);
    EXPECT_TRUE(search::isOpen());
    auto second = start();
    // The second call must not wait for the panel that is already open, or its caller would hang
    // until the user closes the first.
    EXPECT_TRUE(second.isReady()) << "a second opening completes at once";
    EXPECT_EQ(layers(), 1);

    ASSERT_NE(layer(), nullptr);
    // The tap goes to the barrier itself, the area behind the card, and not to a point on the
    // screen.
    static_cast<OverlayBarrier*>(layer()->barrier())->tap();
    ASSERT_TRUE(test::waitUntil([&] { return first.isReady(); }));
    EXPECT_FALSE(search::isOpen());

    // Esc closes it too, and then it opens again.
    auto third = start();
    // One layer again: the closed panel has left the host and does not block a new opening.
    EXPECT_EQ(layers(), 1);
    QTest::keyClick(field(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return third.isReady(); }));
    EXPECT_FALSE(search::isOpen());
}

TEST_F(SearchTest, AWideWindowGetsTheCardAtTheTopRightANarrowOneTheSheetWithCancel)
{
    auto wide = start();
    ASSERT_NE(card(), nullptr);
    // 368 is the window's 1000 less a gap of 32 and the card's 600.
    EXPECT_EQ(cardInWindow().topLeft(), QPoint(368, 86));
    EXPECT_EQ(cardInWindow().width(), 600);
    EXPECT_EQ(_window->findChild<QWidget*>("search.cancel"), nullptr);
    // The last component is the opacity: 0x8C is 140 of 255, about 55 per cent.
    EXPECT_EQ(layer()->options().barrier, QColor(0x1A, 0x22, 0x2B, 0x8C));
    EXPECT_EQ(layer()->options().barrierLabel, "Close search");

    // A resize keeps the form it opened with.
    _window->resize(800, 700);
    test::settle(10);
    // The card keeps its gap of 32 on the right and moves to x 168. Its height is compared with
    // itself, so only position and width are checked.
    EXPECT_EQ(cardInWindow(), QRect(800 - 32 - 600, 86, 600, cardInWindow().height()));
    EXPECT_EQ(_window->findChild<QWidget*>("search.cancel"), nullptr);
    layer()->dismiss();
    ASSERT_TRUE(test::waitUntil([&] { return wide.isReady(); }));

    // Opened afresh at 800 wide, the panel takes the narrow form, while the card opened at 1000
    // kept its shape at this same width. The form is chosen once, at the opening.
    auto narrow = start();
    EXPECT_EQ(cardInWindow().topLeft(), QPoint(0, 0));
    EXPECT_EQ(cardInWindow().width(), 800);
    auto* cancel = _window->findChild<QAbstractButton*>("search.cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisibleTo(_window.get()));
    _window->resize(1280, 700);
    test::settle(10);
    EXPECT_EQ(cardInWindow().width(), 1280) << "still the sheet across the top";
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return narrow.isReady(); }));
}

TEST_F(SearchTest, TheCardGrowsWithItsResultsUpToItsShareOfTheWindow)
{
    _server.on("GET", searchPath, Reply::json(resultsJson()));
    auto task = start();
    // Measured before any typing, so it is the height without a results area.
    const int empty = cardInWindow().height();
    field()->setText("ro");
    ASSERT_TRUE(test::waitUntil([&] { return row("Roof, Q-7") != nullptr; }));
    test::settle(10);
    EXPECT_GT(cardInWindow().height(), empty);
    // The window is 700 high, so the limit is 525.
    EXPECT_LE(cardInWindow().height(), int(700 * 0.75));
}

TEST(SearchGroups, SubtitlesTitlesAndTargets)
{
    // This test calls groupsOf() directly, without the fixture, a server or a window, so it has to
    // set the clock and drop it at the end by itself.
    platform::time::setClock([] { return QDateTime(QDate(2025, 3, 15), QTime(12, 0)); });
    const auto results = api::models::SearchResults::fromJson(resultsJson());
    const auto groups = search::groupsOf(results, "u1");
    ASSERT_EQ(groups.size(), 6);
    // `group` is the index in the result, so the table checks the order of the groups as well; no
    // path means that the row opens nothing.
    struct Row {
        int group;
        QString title, subtitle;
        std::optional<QString> path;
    };
    const Row rows[] = {
        {0, "Harbour Road", "Closed", "/project/p1"},
        {1, "Fix the roof", "Not started · Ravi", "/task/t1"},
        {2, "Cement", "P-12 · Stone & Co · To order", "/purchase/b1"},
        {3, "Roof, Q-7", "Acme", "/quotation/q%2F1"},
        {4, "Meeting, Wed 5 Mar", "Harbour Road · Wed 5 Mar", "/project/p1/meetings"},
        {5, "Meera Nair", "meera@example.com", std::nullopt},
    };
    for (const Row& r : rows) {
        // Stops the test before the index below would reach into an empty list.
        ASSERT_EQ(groups[r.group].rows.size(), 1);
        const search::Found& f = groups[r.group].rows[0];
        EXPECT_EQ(f.title, r.title);
        EXPECT_EQ(f.subtitle, r.subtitle) << r.title.toStdString();
        EXPECT_EQ(f.path, r.path) << r.title.toStdString();
    }

    // The user's own task reads "yours"; a running project with a client shows both.
    api::models::SearchResults mine;
    mine.tasks.append(results.tasks.at(0));
    mine.tasks[0].assignee.id = "u1";
    mine.projects.append(results.projects.at(0));
    mine.projects[0].client = "Acme";
    mine.projects[0].status = "active";
    const auto own = search::groupsOf(mine, "u1");
    // Only groups with hits are returned, so here index 0 is the projects and index 1 the tasks,
    // as in the full list.
    ASSERT_EQ(own.size(), 2);
    EXPECT_EQ(own[0].rows[0].subtitle, "Acme · Running");
    EXPECT_TRUE(own[1].rows[0].subtitle.endsWith(" · yours"));
    EXPECT_TRUE(search::groupsOf({}, "u1").isEmpty());
    platform::time::setClock(nullptr);
}

} // namespace
