// The wide desktop window against the demo server in this process, as a new user meets it at
// the common laptop sizes: a click in a full-width list fills the pane beside it, every wide
// table keeps its columns' widths and scrolls sideways below its least width, the screens a
// phone reaches from More are reached from the side bar, the member's own expenses, the stage
// filter after a request is sent again, toasts clear of footers, the thin scroll bars, one-line
// chat rooms, file names and the people page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "api/models/money.h"
#include "app.h"
#include "core/api.h"
#include "core/services.h"
#include "core/format.h"
#include "core/prefs.h"
#include "core/session.h"
#include "kit/theme.h"
#include "demo.h"
#include "whole/demo/demo_world.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "screens/buying.h"
#include "screens/buying/doing.h"
#include "screens/buying/parts.h"
#include "screens/more/more.h"
#include "support/app_window.h"
#include "support/memory_token_store.h"
#include "support/qt_print.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/inputs.h"
#include "kit/cards.h"
#include "kit/toast.h"
#include "kit/scroll_bars.h"
#include "kit/table.h"
#include "pieces/project_widgets.h"
#include "pieces/task_rows.h"
#include "kit/text_fit.h"
#include "kit/wide.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;
using namespace scaffold;

namespace {

// Gives "x,y WxH" for failure messages, so QRect(15, 20, 300, 40) reads "15,20 300x40". It returns
// a std::string so that it streams straight into a gtest message.
std::string rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The cases of kTables name their user by these two constants, and the loop over them compares the
// pointers, not the text. A new case has to use the constant and not spell the address out again.
const char* const kOwner = "anita@brightline.example";
const char* const kMember = "rahul@brightline.example";

// A fresh demo world and the real client signed in to it, in a window of the given size.
class WideDesktop : public ::testing::Test {
protected:
    // Texts are measured in many of these tests, so the fonts must be there before a window is
    // built. The plain TEST cases further down that measure text don't use this fixture and
    // register the fonts themselves.
    static void SetUpTestSuite() { registerFonts(); }

    void SetUp() override
    {
        // Animations are off and the time scale is small, so that sizes and places can be measured
        // soon after a click. The scale is not a member of this fixture, so TearDown puts it back
        // to 1.0 for the tests that follow.
        kit::foundation::setAnimationsEnabled(false);
        platform::time::setScale(0.02);
        test::startDemo(_world, _server);
        // A failed assertion here makes gtest skip the test body, but TearDown still runs, which
        // is why it must cope with a null _box.
        ASSERT_TRUE(_server);
    }

    void TearDown() override
    {
        // Taken down in the reverse of the order they were made: the window reads from the
        // container, the container's client calls the server, and the server answers out of the
        // world.
        _window.reset();
        if (_box)
            core::closeServices(*_box); // a request under way ends while its providers exist
        _box.reset();
        _server.reset();
        _world.reset();
        platform::time::setScale(1.0);
    }

    // Signs `email` in and shows the client at `size` on "/home", then goes to `path`.
    void start(const char* email, QSize size, const QString& path = {}, const QString& mode = QStringLiteral("light"))
    {
        // The people are those of the demo world, so an address it doesn't know gives null and
        // stops the start here. ASSERT_TRUE needs a function that returns void, so start and go
        // hand nothing back.
        const QJsonObject* person = _world->personByEmail(QString::fromLatin1(email));
        ASSERT_TRUE(person);
        _myId = person->value("id").toString();
        // The world issues the tokens directly and the memory store below hands them to the
        // client, so the window comes up signed in without passing through a sign-in screen.
        const auto tokens = _world->issue(_myId);
        // The file lies in the fixture's folder, which lasts for the whole test, so a second start
        // in the same test opens the same preferences. The theme is therefore written every time:
        // "dark" after "light" must not depend on what the first start left.
        auto prefs = Prefs::openFile(_dir.filePath("prefs.ini"));
        prefs->setString("theme", mode);
        // These three values are what ties the client to this test: the address with the port the
        // server really got, the preferences file above, and the tokens. They have to be given as
        // the container is made, before the window reads from it.
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            serverProvider.overrideWithValue(QStringLiteral("http://127.0.0.1:%1").arg(demo::portOf(*_server))),
            prefsProvider.overrideWithValue(prefs),
            tokenStoreProvider.overrideWithValue(
                std::shared_ptr<TokenStore>(std::make_shared<test::MemoryTokenStore>(tokens.access, tokens.refresh)))});
        _window = test::showApp(*_box, size);
        // The client settles on "/home" first, and only then is another path asked for, so that
        // its own first move can't come after the one the test wants.
        ASSERT_TRUE(test::waitUntil([&] { return router()->location() == "/home"; }, 10000));
        if (!path.isEmpty())
            go(path);
    }

    void go(const QString& path)
    {
        // The wait is for exactly this path, so a route that sends the person elsewhere fails here
        // and not in some later check.
        router()->go(path);
        ASSERT_TRUE(test::waitUntil([&] { return router()->location() == path; }));
    }

    std::shared_ptr<platform::router::Router> router() { return _box->read(app::routerProvider); }

    // The first visible widget of that name below the window, or null. isVisible is false as well
    // for a widget whose parent is hidden, so one on a page that isn't showing is passed over.
    template<class T = QWidget>
    T* find(const QString& name) const
    {
        for (T* w : _window->findChildren<T*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // Asks find again until it gives something. A time-out gives null, so callers assert on the
    // result. The pointer is good only until the screen builds itself again, which is why several
    // tests look a widget up a second time after settling.
    template<class T = QWidget>
    T* waitFor(const QString& name, int ms = 8000) const
    {
        T* found = nullptr;
        test::waitUntil([&] { return (found = find<T>(name)) != nullptr; }, ms);
        return found;
    }
    // The table of that name once it shows at least `rows` data rows.
    VeTable* table(const QString& name, int rows = 2)
    {
        // Set on each poll, so after a time-out it holds what the last poll saw: null when there
        // was no such table, or a table that still has fewer than `rows` rows.
        VeTable* t = nullptr;
        test::waitUntil(
            [&] {
                t = find<VeTable>(name);
                return t && dataRows(t).size() >= rows;
            },
            15000);
        return t;
    }
    // Leaves the section rows out, so that index 0 is the first item a person can click and not a
    // heading above it.
    static QList<VeTableRow*> dataRows(VeTable* t)
    {
        QList<VeTableRow*> out;
        for (VeTableRow* r : t->rows())
            if (!r->isSection())
                out << r;
        return out;
    }
    // The slide-over can show under either of two names, and a test that wants nothing opened over
    // the list has to rule out both.
    bool slideOverOpen() const { return find("slideOverPage") != nullptr || find("slideOverPanel") != nullptr; }

    // Members are destroyed in reverse of this order, so the window goes before the container, and
    // the container before the server and its world. Keep the order when adding one.
    std::unique_ptr<demo::World> _world;
    demo::ServerPtr _server;
    QTemporaryDir _dir;
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<QWidget> _window;
    QString _myId;
};

// ---- full-width lists

struct ListCase {
    const char* name;
    const char* path;
    const char* table;  // the list's table
    const char* opener; // its opener, whose path the pane shows
    const char* prefix; // what a row opens
};

const ListCase kLists[] = {
    {"buying", "/buying", "purchases.table", "purchases.opener", "/purchase/"},
    {"quotations", "/quotations", "quotations.table", "quotations.opener", "/quotation/"},
    {"people statistics", "/stats/people", "peopleStats.table", "peopleStats.opener", "/stats/person/"},
};

TEST_F(WideDesktop, AClickInEachFullWidthTableFillsThePaneAndMovesTheMark)
{
    start(kOwner, {1280, 720});
    for (const ListCase& c : kLists) {
        SCOPED_TRACE(c.name);
        go(QString::fromLatin1(c.path));
        VeTable* t = table(QString::fromLatin1(c.table));
        ASSERT_TRUE(t);
        auto* opener = waitFor<Opener>(QString::fromLatin1(c.opener));
        ASSERT_TRUE(opener);
        ASSERT_TRUE(test::waitUntil([&] { return opener->path().has_value(); })) << "the first item opens at once";
        // A copy, since the opener's path changes with the click below and the wait there compares
        // the new path with this one.
        const std::optional<QString> first = opener->path();
        ASSERT_TRUE(dataRows(t).at(0)->isSelected());

        dataRows(t).at(1)->click();
        ASSERT_TRUE(test::waitUntil([&] { return opener->path() && opener->path() != first; }));
        EXPECT_TRUE(opener->path()->startsWith(QString::fromLatin1(c.prefix)));
        // The router must not have moved: filling the pane changes the opener's path only, while
        // opening the item over the list would change the location too.
        EXPECT_EQ(router()->location(), QString::fromLatin1(c.path)) << "shown beside the list, not opened over it";
        EXPECT_FALSE(slideOverOpen());
        // The rows may be made again: the mark is on the second one wherever it now stands.
        ASSERT_TRUE(test::waitUntil([&] {
            VeTable* now = find<VeTable>(QString::fromLatin1(c.table));
            return now && dataRows(now).size() > 1 && dataRows(now).at(1)->isSelected()
                && !dataRows(now).at(0)->isSelected();
        }));
    }
}

TEST_F(WideDesktop, TheBuyingDetailPaneIs460Wide)
{
    for (QSize size : {QSize(1280, 720), QSize(1600, 900)}) {
        start(kOwner, size, "/buying");
        QWidget* card = waitFor("purchases.detailCard");
        ASSERT_TRUE(card);
        ASSERT_TRUE(table("purchases.table", 1));
        test::settle(30);
        // Looked up again because replies that came in while settling may have built the card
        // anew, and the first pointer would then no longer be the one on show.
        card = find("purchases.detailCard");
        ASSERT_TRUE(card);
        EXPECT_EQ(card->width(), 460) << size.width();
        // The next start sets _box before it sets _window. Without these two lines, in this order,
        // the old window would outlive the container it reads from.
        _window.reset();
        _box.reset();
    }
}

TEST_F(WideDesktop, AClickInTheFullWidthTaskListFillsThePane)
{
    start(kOwner, {1280, 720}, "/tasks");
    auto* opener = waitFor<Opener>("taskList.opener");
    ASSERT_TRUE(opener);
    QList<OpenRow*> rows;
    ASSERT_TRUE(test::waitUntil([&] {
        // Emptied on each poll, or rows gathered on an earlier try would be counted twice and
        // could be gone by the time they are clicked.
        rows.clear();
        for (OpenRow* r : opener->findChildren<OpenRow*>())
            if (r->isVisible())
                rows << r;
        return rows.size() >= 2;
    }));
    rows.at(1)->click();
    const QString path = rows.at(1)->path();
    ASSERT_TRUE(test::waitUntil([&] { return opener->path() == path; }));
    EXPECT_EQ(router()->location(), "/tasks");
    EXPECT_FALSE(slideOverOpen());
    // Asks the very row widgets that were gathered before the click, so this also relies on the
    // task list keeping its rows when the mark moves, unlike the table test above, which finds its
    // rows again.
    EXPECT_TRUE(test::waitUntil([&] { return rows.at(1)->isSelected() && !rows.at(0)->isSelected(); }));
}

TEST_F(WideDesktop, ExpensesAndProjectsOpenWhatTheirRowsLeadTo)
{
    start(kOwner, {1280, 720}, "/expenses");
    VeTable* expenses = table("expenses.table");
    ASSERT_TRUE(expenses);
    // These two tables have no pane beside them in this test: a click on an expense brings up a
    // sheet, and a click on a project moves the router to the project's own path.
    dataRows(expenses).at(0)->click();
    EXPECT_TRUE(waitFor("sheet")) << "an expense opens its sheet";

    go("/projects");
    VeTable* projects = table("projects.table");
    ASSERT_TRUE(projects);
    dataRows(projects).at(0)->click();
    EXPECT_TRUE(test::waitUntil([&] { return router()->location().startsWith("/project/"); }));
}

// ---- tables at 1280

struct TableCase {
    const char* user;
    const char* path;
    const char* table;
};

const TableCase kTables[] = {
    {kOwner, "/buying", "purchases.table"},   {kOwner, "/quotations", "quotations.table"},
    {kOwner, "/expenses", "expenses.table"},  {kOwner, "/projects", "projects.table"},
    {kOwner, "/money", "money.table"},        {kOwner, "/stats/people", "peopleStats.table"},
    {kOwner, "/people", "people.table"},      {kMember, "/buying", "purchases.table"},
    {kMember, "/expenses", "expenses.table"}, {kMember, "/project/proj-kapoor-villa/lists", "lists.rows:material"},
};

// A wheel turned by `delta` over the rows of `t` (it reaches the table by its viewport); true
// when the table took it.
bool wheelOver(VeTable* t, QPoint delta)
{
    // The middle of the viewport, so that the wheel falls on the table's content at any window
    // size. Qt counts 120 as one notch of a common wheel, so a delta of -120 is one notch to the
    // right or down.
    const QPointF pos(t->viewport()->width() / 2.0, t->viewport()->height() / 2.0);
    QWheelEvent event(pos, t->viewport()->mapToGlobal(pos), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers at once and returns after the handlers have run, so the accepted flag can
    // be read from the event on the stack.
    QApplication::sendEvent(t->viewport(), &event);
    return event.isAccepted();
}

TEST_F(WideDesktop, EveryWideTableKeepsItsColumnsWidthsAndScrollsSidewaysBelowItsLeastWidth)
{
    for (QSize size : {QSize(1280, 720), QSize(1280, 800)}) {
        for (const char* user : {kOwner, kMember}) {
            start(user, size);
            for (const TableCase& c : kTables) {
                // Compares pointers, which holds because both the list of users and the cases use
                // the same two constants. Each user is signed in once per size and then visits
                // only the paths listed for them.
                if (c.user != user)
                    continue;
                SCOPED_TRACE(std::string(c.path) + " as " + user + " at " + std::to_string(size.height()));
                go(QString::fromLatin1(c.path));
                // The result is only tested, not kept: the table may be replaced while late
                // replies come in, and the one to measure is found below.
                ASSERT_TRUE(table(QString::fromLatin1(c.table), 1));
                // Late replies may build the table again, and a new one lays itself out on a later
                // turn: measure the one that stays, once its scroll bar follows its width.
                test::settle(60);
                VeTable* t = nullptr;
                const bool settled = test::waitUntil([&] {
                    t = find<VeTable>(QString::fromLatin1(c.table));
                    // scrolls() follows from the widths while the bar's visibility follows from
                    // the layout. When the two agree, the layout has caught up with the table's
                    // present width.
                    return t && t->scrolls() == t->horizontalScrollBar()->isVisible();
                });
                ASSERT_TRUE(t);
                EXPECT_TRUE(settled);
                const int right = t->viewport()->width();
                // The card fills the viewport when there is room and stops shrinking at the least
                // width. With a least width of 1102, a viewport of 1200 gives a card of 1200, and
                // one of 900 still gives 1102, with 202 reached by scrolling.
                EXPECT_EQ(t->card()->width(), std::max(right, t->leastWidth()));
                EXPECT_EQ(t->scrolls(), t->width() < t->leastWidth());
                // Each column with a width has exactly that width, by the header over it.
                const QList<VText*> labels = t->header()->findChildren<VText*>();
                // The header has one text for each column, in the same order, so the index below
                // pairs a text with its column. An unequal count would pair them wrongly or read
                // past the end, so it stops the test.
                ASSERT_EQ(labels.size(), t->columns().size());
                for (int i = 0; i < labels.size(); ++i)
                    if (t->columns()[i].width)
                        EXPECT_EQ(labels[i]->width(), *t->columns()[i].width) << t->columns()[i].label.toStdString();
                QScrollBar* bar = t->horizontalScrollBar();
                if (t->scrolls()) {
                    // A sideways wheel over a row brings the last column into view.
                    for (int i = 0; i < 40 && bar->value() < bar->maximum(); ++i)
                        wheelOver(t, {-120, 0});
                    // The loop above gives up after 40 notches, so a table that ignores the wheel
                    // fails here and doesn't hang the test.
                    EXPECT_EQ(bar->value(), bar->maximum());
                    bar->setValue(0);
                }
                // Every column's right edge, by the header over it, once scrolled to the end.
                bar->setValue(bar->maximum());
                QCoreApplication::processEvents();
                // The places are taken in the viewport's coordinates, so they already include how
                // far the table is scrolled. A right edge beyond the viewport now would mean a
                // column that can't be reached even at the end.
                for (QWidget* label : labels)
                    EXPECT_LE(label->mapTo(t->viewport(), QPoint(label->width(), 0)).x(), right);
                bar->setValue(0);
            }
            _window.reset();
            _box.reset();
        }
    }
}

TEST_F(WideDesktop, TheOwnersProjectsTableAt1280ScrollsSidewaysWithItsStepsWhole)
{
    start(kOwner, {1280, 720}, "/projects");
    ASSERT_TRUE(table("projects.table"));
    test::settle(60);
    VeTable* t = nullptr;
    // Waits for the table with all 6 columns and its bar on show, because the sum below is true
    // only of that full set of columns.
    ASSERT_TRUE(test::waitUntil([&] {
        t = find<VeTable>("projects.table");
        return t && t->columns().size() == 6 && t->horizontalScrollBar()->isVisible();
    }));
    // The column widths add up to 990, the 5 gaps between 6 columns of 16 each make 80, and with
    // the last 32 the least width is 1102. A change to a column's width has to be made in this sum
    // too.
    EXPECT_EQ(t->leastWidth(), 200 + 300 + 150 + 120 + 110 + 110 + 5 * 16 + 32);
    EXPECT_TRUE(t->scrolls());
    // Index 1 is the second column, the one that holds the steps, and its 300 is the width the
    // lines below are held to.
    EXPECT_EQ(t->header()->findChildren<VText*>().at(1)->width(), 300);
    // Each project's steps bar and line take the column's whole 300; the line wraps once at most.
    const auto lines = _window->findChildren<StepsLine*>();
    ASSERT_FALSE(lines.isEmpty());
    for (StepsLine* line : lines) {
        if (!line->isVisible())
            continue;
        EXPECT_EQ(line->width(), 300) << line->text().toStdString();
        // Two lines of the text's own line height, with one pixel to spare for rounding. A third
        // line would go well past it.
        EXPECT_LE(line->height(), 2 * line->style().lineHeightPx() + 1) << line->text().toStdString();
    }
    // Up and down is the page's: the table takes only a sideways wheel.
    EXPECT_FALSE(wheelOver(t, {0, -120}));
    EXPECT_EQ(t->horizontalScrollBar()->value(), 0);
    wheelOver(t, {-120, 0});
    // The same helper with a sideways delta must move the bar, which shows that the upright wheel
    // above was turned down for its direction and not because wheels don't reach the table.
    EXPECT_GT(t->horizontalScrollBar()->value(), 0);
}

TEST_F(WideDesktop, BarsInOneColumnHaveOneLength)
{
    start(kOwner, {1280, 720}, "/projects");
    ASSERT_TRUE(table("projects.table"));
    QList<int> widths;
    for (QWidget* steps : _window->findChildren<QWidget*>("projects.steps"))
        widths << steps->width();
    // With one bar or none the comparison below would pass without comparing anything.
    ASSERT_GE(widths.size(), 2);
    for (int w : widths)
        EXPECT_EQ(w, widths.first());
}

// ---- reaching every screen

TEST_F(WideDesktop, TheScreensThatMoreLeadsToAreTwoClicksFromTheSideBar)
{
    // One way to a screen: the side bar's entry, then the link in the top bar of the screen it
    // opens, then the path where that must end.
    struct Way {
        const char* entry;
        const char* link;
        const char* lands;
    } ways[] = {
        {"nav:/projects", "topBar.link:/money", "/money"},
        {"nav:/stats/people", "topBar.link:/stats/me", "/stats/me"},
        {"nav:/expenses", "topBar.link:/expenses/pay", "/expenses/pay"},
    };
    for (QSize size : {QSize(1280, 720), QSize(1000, 700)}) {
        start(kOwner, size);
        for (const Way& w : ways) {
            SCOPED_TRACE(std::string(w.lands) + " at " + std::to_string(size.width()));
            auto* entry = waitFor<QAbstractButton>(QString::fromLatin1(w.entry));
            ASSERT_TRUE(entry);
            entry->click();
            auto* link = waitFor<QAbstractButton>(QString::fromLatin1(w.link));
            ASSERT_TRUE(link);
            link->click();
            EXPECT_TRUE(test::waitUntil([&] { return router()->location() == QString::fromLatin1(w.lands); }));
            // Goes back to the start, so each way is counted from "/home" and can't profit from
            // the screen the last one left open.
            go("/home");
        }
        _window.reset();
        _box.reset();
    }
}

// ---- More's tile

TEST(MoreTile, AMemberSeesTheirOwnWaitingExpensesAndTheOwnerEveryones)
{
    // All waiting expenses come to 7496.25 in 6, and 1630.50 of that is the member's own, in the 2
    // that their line under people gives. The owner must get the first pair and the member the
    // second.
    api::models::ExpenseSummary s;
    s.waiting = "7496.25";
    s.waitingCount = 6;
    s.myWaiting = "1630.50";
    api::models::PersonTotal me;
    me.user.id = "u-me";
    me.waitingCount = 2;
    s.people = {me};
    api::models::ExpenseSummary nothingMine = s;
    // The member's line still says 2 waiting, but the amount is zero, and the expected count is 0:
    // the amount outweighs the line.
    nothingMine.myWaiting = "0.00";
    api::models::ExpenseSummary notListed = s;
    // The member has an amount of 1630.50 but no line to take a count from. The expected count is
    // then 1, so that the tile doesn't say nothing waits beside an amount.
    notListed.people.clear();
    const struct {
        const api::models::ExpenseSummary* summary;
        bool owner;
        qint64 count;
        QString amount;
    } cases[] = {
        {&s, true, 6, "7496.25"},
        {&s, false, 2, "1630.50"},
        {&nothingMine, false, 0, "0.00"},
        {&notListed, false, 1, "1630.50"},
    };
    for (const auto& c : cases) {
        const screens::more::Waiting w = screens::more::expensesWaiting(*c.summary, c.owner, "u-me");
        EXPECT_EQ(w.count, c.count);
        EXPECT_EQ(w.amount, c.amount);
    }
}

TEST_F(WideDesktop, MoreShowsTheMembersOwnExpensesFigure)
{
    start(kMember, {420, 860}, "/more");
    ASSERT_TRUE(waitFor("more.tile:My expenses"));
    // Asks the server for the same summary through the client's own api, so the expected text
    // follows the demo's figures and needs no change when they do.
    const auto reply = test::run(
        _box->read(apiProvider)->get(QStringLiteral("/orgs/") + _box->read(orgIdProvider) + "/expenses/summary/"));
    ASSERT_TRUE(reply.ok());
    const QJsonObject summary = reply.value->toObject();
    const QString mine = summary.value("my_waiting").toString();
    ASSERT_NE(mine, summary.value("waiting").toString()) << "the demo must tell the two apart";
    const QString expected =
        format::isZero(mine) ? QStringLiteral("Nothing waiting") : format::money(mine) + " waiting";
    // The screen builds again as its values come: look the tile up each time.
    EXPECT_TRUE(test::waitUntil([&] {
        QWidget* tile = find("more.tile:My expenses");
        auto* sub = tile ? tile->findChild<VText*>("more.tileSub") : nullptr;
        return sub && sub->text() == expected;
    })) << expected.toStdString();
}

// ---- the step footer in the panel

TEST_F(WideDesktop, TheApprovePairStandsLeftToRightInTheStepPanel)
{
    // The 480 panel holds the pair on one line; the phone stacks it.
    for (QSize size : {QSize(1280, 720), QSize(420, 860)}) {
        SCOPED_TRACE(size.width());
        start(kOwner, size, "/step/st-kapoor-villa-3");
        QList<VeButton*> foot;
        ASSERT_TRUE(test::waitUntil([&] {
            // Gathered anew on each poll, since the footer may be built again. Exactly two visible
            // buttons are wanted, which also leaves out any hidden ones of the same name.
            foot.clear();
            for (auto* b : _window->findChildren<VeButton*>("step.foot"))
                if (b->isVisible())
                    foot << b;
            return foot.size() == 2;
        }));
        test::settle(30);
        ASSERT_EQ(foot.at(0)->label(), "Approve this step");
        ASSERT_EQ(foot.at(1)->label(), "Send back for changes");
        // Both buttons are mapped to the window, so their places can be compared whatever parents
        // they sit in.
        const QRect approve(foot.at(0)->mapTo(_window.get(), QPoint()), foot.at(0)->size());
        const QRect back(foot.at(1)->mapTo(_window.get(), QPoint()), foot.at(1)->size());
        // Any number between 420 and 1280 would part the two sizes of this test; it only picks
        // which layout to expect.
        if (size.width() >= 900) {
            EXPECT_EQ(approve.center().y(), back.center().y());
            EXPECT_LT(approve.right(), back.left());
            // Side by side, neither button may be squeezed below the width its label asks for.
            for (VeButton* b : foot)
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->label().toStdString();
        } else {
            EXPECT_EQ(approve.left(), back.left());
            EXPECT_LT(approve.bottom(), back.top());
        }
        _window.reset();
        _box.reset();
    }
}

// ---- the stage filter after a send

TEST_F(WideDesktop, SendingARequestAgainLeavesTheStageFilterWhereItWas)
{
    start(kMember, {1280, 720}, "/buying");
    ASSERT_TRUE(table("purchases.table", 1));
    auto* back = waitFor<QAbstractButton>("purchases.where:back");
    ASSERT_TRUE(back);
    back->click();
    auto* opener = waitFor<Opener>("purchases.opener");
    ASSERT_TRUE(opener);
    ASSERT_TRUE(test::waitUntil([&] { return opener->path() == "/purchase/pr-302"; }))
        << "the sent-back request is open";
    // Finds the pill on each call, because the list may build it again. No pill gives an empty
    // text, and the wait after the send rules that out so that a missing pill doesn't pass for a
    // changed label.
    auto backLabel = [&] {
        auto* pill = find<screens::buying::FilterPill>("purchases.where:back");
        return pill ? pill->label() : QString();
    };
    // Kept from before the send: a label that differs from it is the sign that the list has been
    // fetched again, and only then is it worth checking that the filter stayed.
    const QString before = backLabel();

    // Pushed and not gone to, so "/buying" stays underneath and is where the person lands when the
    // form closes.
    router()->push("/buy?edit=pr-302");
    // Once the form holds the request it changes.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The form exists before its request has arrived. A first item with a name shows that
            // the values are in, so that what is sent is the request and not an empty form.
            auto* form = _window->findChild<screens::buying::AskToBuyScreen*>();
            return form && !form->items().isEmpty() && !form->items().at(0).name->text().isEmpty();
        },
        8000));
    auto* send = waitFor<QAbstractButton>("ask.send", 8000);
    ASSERT_TRUE(send);
    ASSERT_TRUE(test::waitUntil([&] { return send->isEnabled(); }));
    send->click();
    ASSERT_TRUE(test::waitUntil([&] { return router()->location() == "/buying"; }, 8000))
        << "the form closes; at " << router()->location().toStdString() << ", toast: "
        << (ToastHost::of(_window.get())->current() ? ToastHost::of(_window.get())->current()->text().toStdString()
                                                    : "none");
    // The list fetched again (the request left "Sent back"); the filter stays where the person put
    // it, and the form opened nothing in the pane.
    ASSERT_TRUE(test::waitUntil([&] { return !backLabel().isEmpty() && backLabel() != before; }, 8000))
        << backLabel().toStdString();
    test::settle(30);
    EXPECT_EQ(_box->read(screens::buying::_where), "back");
    // Nothing is chosen for the pane, so the sent request isn't held open there after it has left
    // the filtered list.
    EXPECT_EQ(_box->read(screens::buying::_openPurchase), std::nullopt);
    auto* pill = find<screens::buying::FilterPill>("purchases.where:back");
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isSelected());
    EXPECT_NE(opener->path(), std::optional<QString>(QStringLiteral("/purchase/pr-302")));
}

// ---- toasts

TEST_F(WideDesktop, AToastStandsAboveTheFootersButtons)
{
    // The phone keeps the bar across the window; a wide window gets a toast as wide as its text
    // (at most 560), centred at the bottom of the screen in front: the page's content right of
    // the side bar, or the slide-over panel.
    const QString longText = QString(QStringLiteral("A long message that does not fit on one line. ")).repeated(4);
    const struct {
        QSize size;
        const char* path;
        const char* screen; // the area it is centred in; none: across the window
    } cases[] = {{{420, 860}, "/purchase/pr-301", nullptr},
                 {{1280, 720}, "/buying", "wideFrame.main"},
                 {{1280, 720}, "/purchase/pr-301", "slideOverPage.card"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        start(kOwner, c.size, QString::fromLatin1(c.path));
        // The screen and its footer, found again once late replies have built them.
        QWidget* in = nullptr;
        QWidget* footer = nullptr;
        // Sets both pointers anew on each call. It is called once more after settling, since the
        // footer found first may have been replaced meanwhile, and measuring needs the one on
        // show.
        auto found = [&] {
            in = c.screen ? find(QString::fromLatin1(c.screen)) : _window.get();
            footer = nullptr;
            if (in)
                for (QWidget* w : in->findChildren<QWidget*>("footBar"))
                    if (w->isVisible())
                        footer = w;
            return footer != nullptr;
        };
        ASSERT_TRUE(test::waitUntil(found, 8000));
        test::settle(30);
        ASSERT_TRUE(found());
        const QRect area = c.screen ? QRect(in->mapTo(_window.get(), QPoint()), in->size()) : _window->rect();
        for (const QString& text : {QStringLiteral("Saved"), longText}) {
            kit::toast(_window.get(), text);
            ToastHost* host = ToastHost::of(_window.get());
            ASSERT_TRUE(host && host->current());
            // bar() is given within the toast and is moved by the toast's own position, so that it
            // can be set against the footer and the area, which are in the window's coordinates.
            const QRect bar = host->current()->bar().translated(host->current()->pos());
            const QRect foot(footer->mapTo(_window.get(), QPoint()), footer->size());
            // Clear of the footer's buttons: beside them, or above them where it would cover them.
            EXPECT_FALSE(bar.intersects(foot)) << "toast " << rectText(bar) << ", footer " << rectText(foot);
            if (!c.screen) {
                // A margin of 15 on both sides. QRect::right() is left + width - 1, so in a window
                // 420 wide the bar runs from 15 to 404 and leaves the 15 pixels 405 to 419 free.
                EXPECT_EQ(bar.left(), 15);
                EXPECT_EQ(bar.right(), _window->width() - 16);
                continue;
            }
            const auto* label = host->current()->findChild<VText*>("toast.text");
            ASSERT_TRUE(label);
            // The smallest of three: the cap of 560, the text with 32 added, and the area less 15
            // on each side. A text 40.2 wide gives 41 + 32 = 73, while the long one in an area
            // 1000 wide stops at 560.
            EXPECT_EQ(bar.width(), std::min({560, int(std::ceil(label->naturalWidth())) + 32, area.width() - 30}))
                << text.size();
            // One pixel is allowed, because an odd amount of spare room can't be split evenly in
            // whole pixels.
            EXPECT_LE(std::abs(bar.center().x() - area.center().x()), 1)
                << "toast " << rectText(bar) << ", screen " << rectText(area);
            EXPECT_TRUE(area.contains(bar)) << "toast " << rectText(bar) << ", screen " << rectText(area);
        }
        _window.reset();
        _box.reset();
    }
}

// ---- thin scroll bars, light and dark

TEST_F(WideDesktop, EveryScrollBarIsTheKitsThinOneInBothThemes)
{
    for (const char* mode : {"light", "dark"}) {
        SCOPED_TRACE(mode);
        start(kOwner, {1280, 720}, "/buying", QString::fromLatin1(mode));
        ASSERT_TRUE(table("purchases.table"));
        // The form is put on top of the list so that the bars of both screens, as far as they are
        // visible, are looked at in one go.
        router()->push("/buy");
        ASSERT_TRUE(waitFor("ask.send"));
        test::settle(30);
        int seen = 0;
        for (QScrollBar* bar : _window->findChildren<QScrollBar*>()) {
            if (!bar->isVisible())
                continue;
            ++seen;
            EXPECT_TRUE(kit::isThin(bar)) << bar->parentWidget()->objectName().toStdString();
            // The hint's width is the thickness of an upright bar, and its height that of a level
            // one.
            const QSize hint = bar->sizeHint();
            EXPECT_LE(bar->orientation() == Qt::Vertical ? hint.width() : hint.height(), 10);
        }
        // Without this the test would pass on a window where no bar was visible and nothing had
        // been checked.
        EXPECT_GT(seen, 0);
        // Compares with the theme in use at this moment, so a sheet that kept the light colour
        // after the change to dark would fail in the second round.
        EXPECT_TRUE(kit::thinScrollBarSheet().contains(theme::current().c.strongLine.name(QColor::HexArgb)));
        _window.reset();
        _box.reset();
    }
}

// ---- chat rooms and file names

TEST_F(WideDesktop, ChatRoomsTakeOneLineEachOnAWideWindow)
{
    start(kOwner, {1280, 720}, "/chat");
    QWidget* rooms = waitFor("chat.rooms");
    ASSERT_TRUE(rooms);
    const auto rows = rooms->findChildren<VeRow*>();
    ASSERT_FALSE(rows.isEmpty());
    for (VeRow* row : rows) {
        // At most one and not exactly one, so a row without title lines passes too.
        EXPECT_LE(row->titleLines().size(), 1) << row->objectName().toStdString();
        if (row->showsSubtitle()) {
            EXPECT_LE(row->subtitleLines().size(), 1) << row->objectName().toStdString();
        }
    }
}

TEST(FileNames, ALongNameTakesTwoLinesCutInTheMiddleKeepingItsExtension)
{
    registerFonts();
    const QString longName = "Site visit photographs of the Kapoor villa kitchen, second floor, after the "
                             "carpenter's changes and the client's comments, final version 3 (revised).pdf";
    // A long name with spaces, a short one that must stay as it is, one with no space to break at,
    // and one without an extension to keep.
    const struct {
        QString name;
        bool cut;
    } cases[] = {{longName, true},
                 {"BOM.pdf", false},
                 {QString(200, QChar(u'x')) + ".dwg", true},
                 {"no extension at all " + QString(120, u'y'), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        VeRow row({.title = c.name, .subtitle = "Rahul · today · 2 MB"});
        kit::fileNameRow(&row);
        // The height depends on how the name wraps at this width, so it is asked for at 420 and
        // set together with it.
        row.resize(420, row.heightForWidth(420));
        row.show();
        QCoreApplication::processEvents();
        const QStringList lines = row.titleLines();
        EXPECT_LE(lines.size(), 2);
        EXPECT_FALSE(row.titleText().isTruncated(row.titleRect().width()))
            << "cut in the middle, never again at the end";
        const QString shown = lines.join(QString());
        if (c.cut) {
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
            // The last dot counts, so "(revised).pdf" keeps ".pdf". A name without a dot gives -1
            // and skips the check on its ending.
            const qsizetype dot = c.name.lastIndexOf('.');
            if (dot > 0) {
                EXPECT_TRUE(shown.endsWith(c.name.mid(dot))) << shown.toStdString();
            }
            EXPECT_TRUE(shown.startsWith(c.name.left(4)));
            // The tip gives the whole name only where the row couldn't; a name shown in full gets
            // none.
            EXPECT_EQ(row.toolTip(), c.name);
        } else {
            EXPECT_EQ(shown, c.name);
            EXPECT_TRUE(row.toolTip().isEmpty());
        }
        // Wider, more of the name comes back.
        row.resize(900, row.heightForWidth(900));
        QCoreApplication::processEvents();
        // Equal is allowed, since a short name was already whole at 420 and has nothing more to
        // show.
        EXPECT_GE(row.titleText().text().size(), shown.size());
    }
}

TEST(FileNames, AMiddleCutKeepsTheEndAndFitsTheLines)
{
    registerFonts();
    const QFont font = ts({.size = 16, .weight = 500}).font();
    // One unbroken word of 305 letters, far too long for even three lines of 200, so a cut is
    // needed in each round.
    const QString name = QString(300, u'a') + ".xlsx";
    for (int lines : {1, 2, 3}) {
        const QString cut = kit::middleCut(name, font, 200, lines);
        EXPECT_TRUE(cut.endsWith(".xlsx"));
        EXPECT_TRUE(cut.contains(QChar(0x2026)));
        // Lays the cut text out in the same style as the font it was measured with. In another
        // size the height would say nothing about whether the cut was right.
        VText probe(VTextFields{.text = cut, .style = ts({.size = 16, .weight = 500})});
        EXPECT_LE(probe.heightForWidth(200), lines * 23) << lines;
    }
    EXPECT_EQ(kit::middleCut("a.pdf", font, 200, 2), "a.pdf");
    // Qt shows a tip that looks like rich text as markup, so a file name with a tag in it would
    // lose those letters. They have to be escaped, while a plain name comes back unchanged.
    EXPECT_EQ(kit::plainTip("Q-101 <b>final</b>.pdf").contains("&lt;b&gt;"), true);
    EXPECT_EQ(kit::plainTip("plain.pdf"), "plain.pdf");
}

// ---- people

TEST_F(WideDesktop, PeopleShowsTheMembersAndTheCompanyCodeSideBySideFrom1280)
{
    for (QSize size : {QSize(1280, 720), QSize(1600, 900)}) {
        start(kOwner, size, "/people");
        QWidget* members = waitFor("people.table");
        QWidget* code = waitFor("people.code");
        ASSERT_TRUE(members && code);
        const QRect m(members->mapTo(_window.get(), QPoint()), members->size());
        const QRect k(code->mapTo(_window.get(), QPoint()), code->size());
        EXPECT_GT(k.left(), m.right()) << "the code stands beside the members, not under them";
        // Standing to the right isn't enough: the code's top must also be above the members'
        // bottom, or it could be to the right and still further down the page.
        EXPECT_LT(k.top(), m.bottom());
        auto* t = qobject_cast<VeTable*>(members);
        ASSERT_TRUE(t);
        // The table must fit with the code card beside it, so the card may not push it below its
        // least width.
        EXPECT_FALSE(t->scrolls());
        _window.reset();
        _box.reset();
    }
}

// Texts take the room their rows have before they are cut: the jobs in the People table wrap
// once in their 60-high row; the phone's jobs lines under each person wrap as far as they need.
TEST_F(WideDesktop, JobsTextsWrapBeforeTheyAreCut)
{
    const struct {
        QSize size;
        const char* path;
        const char* prefix;
        int lines; // at most; 0: as many as the text needs
    } cases[] = {{{1280, 720}, "/people", "people.jobs:", 2}, {{360, 740}, "/stats/people", "peopleStats.jobs", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        start(kOwner, c.size, QString::fromLatin1(c.path));
        QList<VText*> jobs;
        auto found = [&] {
            jobs.clear();
            for (VText* v : _window->findChildren<VText*>())
                if (v->isVisible() && v->objectName().startsWith(QLatin1String(c.prefix)))
                    jobs << v;
            return jobs.size() >= 3;
        };
        ASSERT_TRUE(test::waitUntil(found, 8000));
        test::settle(30);
        ASSERT_TRUE(found());
        int wrapped = 0;
        // Each text must be as high as its wrapped lines need. Beyond that, a limit of 0 allows no
        // cut at all, and a limit of 2 allows one only when both lines are used: a text cut after
        // its first line fails.
        for (VText* v : jobs) {
            const int lines = int(v->visibleLines().size());
            wrapped += lines > 1 ? 1 : 0;
            EXPECT_GE(v->height(), v->heightForWidth(v->width())) << v->text().toStdString();
            if (c.lines == 0)
                EXPECT_FALSE(v->isTruncated()) << v->text().toStdString();
            else if (v->isTruncated())
                EXPECT_EQ(lines, c.lines) << v->text().toStdString();
        }
        // If no text wrapped, the checks above would hold for one-line texts alone and say nothing
        // about wrapping.
        EXPECT_GT(wrapped, 0) << "some line needs more than one line here";
        _window.reset();
        _box.reset();
    }
}

// ---- the opener lookup

TEST(OpenerLookup, FindsTheOpenerFromInsideItAndFromTheScreenThatHoldsIt)
{
    // The screen holds a header, a wrapper with the opener in it, and a pane beside them. It is on
    // the stack and deletes its children when the test ends.
    QWidget screen;
    auto* header = new QWidget(&screen);
    auto* deep = new QWidget(header);
    auto* rows = new QWidget;
    auto* row = new QWidget(rows);
    auto* wrapper = new QWidget(&screen);
    // The rows are made without a parent and handed to the opener. The wrapper puts a widget
    // between screen and opener, so finding it from the screen takes a search deeper than the
    // direct children.
    auto* opener = new Opener([](const QString&) { return true; }, std::nullopt, rows, wrapper);
    auto* paneContent = new QWidget;
    auto* inPane = new QWidget(paneContent);
    auto* pane = new PaneScope(PaneKind::pane, paneContent, {}, &screen);
    Q_UNUSED(pane);
    const struct {
        const char* what;
        const QWidget* context;
        Opener* expected;
    } cases[] = {
        {"a row inside it", row, opener},
        {"the screen that holds it", &screen, opener},
        {"a widget of the screen beside it", deep, nullptr},
        {"the opener itself", opener, opener},
        {"a screen in the pane beside it", inPane, nullptr},
        {"nothing", nullptr, nullptr},
    };
    // The lookup works from inside the opener and from a widget that holds it, but not sideways:
    // the header's child and the pane's content share the screen with the opener and still get
    // null. Going up to the screen and down again would give them the wrong answer.
    for (const auto& c : cases)
        EXPECT_EQ(Opener::of(c.context), c.expected) << c.what;
}

} // namespace
