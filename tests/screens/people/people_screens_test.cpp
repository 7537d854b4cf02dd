// The More tab and the people page: their rules as tables, and the screens against the
// loopback server.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include "core/prefs.h"

#include "velmo_app.h"
#include "core/api.h"
#include "core/session.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "screens/more.h"
#include "screens/people.h"
#include "support/qt_print.h"
#include "support/screen_fixture.h"
#include "kit/foundation/animation.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/status.h"
#include "api/models/projects.h"
#include "kit/sheets.h"
#include "scaffold/wide_frame.h"
#include "kit/table.h"
#include "pieces/task_rows.h"
#include "kit/theme.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "core/realtime.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;

using platform::router::Route;
using platform::router::RouteState;
using platform::router::Router;

namespace {

// Fills just the fields the sorting and jobs tables need. The role is "employee" unless a case
// names another.
api::models::Membership member(QString id, QString user, QString name, QString role = "employee")
{
    api::models::Membership m;
    m.id = std::move(id);
    m.user.id = std::move(user);
    m.user.fullName = std::move(name);
    m.role = std::move(role);
    return m;
}

// A person with nothing but an id. The project people made from it have no names, so the jobs
// table can only come out right if people are matched by id.
api::models::UserBrief brief(const QString& id)
{
    api::models::UserBrief u;
    u.id = id;
    return u;
}

// Projects are active unless a case says otherwise, which lets the on-hold one stand out in the
// table.
api::models::Project project(QString name, QString manager, QStringList helpers, std::optional<QString> checker,
                             QString status = "active")
{
    api::models::Project p;
    p.name = std::move(name);
    p.status = std::move(status);
    p.manager = brief(manager);
    for (const QString& h : helpers)
        p.helpers.append(brief(h));
    // Without a checker the field stays as the model's constructor leaves it, so no id is put in
    // its place.
    if (checker)
        p.checker = brief(*checker);
    return p;
}

} // namespace

TEST(MoreRules, RoleAndExpensesLine)
{
    // Being the owner outranks the job title. For others a title made only of spaces counts as
    // empty and falls back to "Employee".
    EXPECT_EQ(screens::more::roleOf(true, "Technician"), "CEO");
    EXPECT_EQ(screens::more::roleOf(false, "Technician"), "Technician");
    EXPECT_EQ(screens::more::roleOf(false, "  "), "Employee");
    EXPECT_EQ(screens::more::roleOf(false, ""), "Employee");
    // The flag and the count must both allow it: false with a count of 3 gives "Nothing waiting",
    // and so does true with a count of 0, though 500.00 is passed.
    EXPECT_EQ(screens::more::expensesSubtitle(false, 3, "100.00"), "Nothing waiting");
    EXPECT_EQ(screens::more::expensesSubtitle(true, 0, "500.00"), "Nothing waiting");
    // Only the ending and the grouped digits are pinned down; the rest of the wording may change
    // without breaking this.
    EXPECT_TRUE(screens::more::expensesSubtitle(true, 2, "1200.00").endsWith(" waiting"));
    EXPECT_TRUE(screens::more::expensesSubtitle(true, 2, "1200.00").contains("1,200"));
}

TEST(PeopleRules, OwnerFirstThenCodeUnitOrder)
{
    // Only the owner is moved to the front; Carl the manager gets no such place and stands after
    // Bob by name. The comparison is case-sensitive: "anna" comes last because a lowercase "a"
    // (97) is greater than "C" (67).
    const auto out = screens::people::sorted({member("1", "u1", "anna"), member("2", "u2", "Bob"),
                                              member("3", "u3", "Zed", "owner"), member("4", "u4", "Carl", "manager")});
    QStringList names;
    for (const auto& m : out)
        names << m.user.fullName;
    EXPECT_EQ(names, (QStringList{"Zed", "Bob", "Carl", "anna"}));
}

TEST(PeopleRules, JobsText)
{
    // "Held" is on hold and must not count. If it did, u2 would also be a manager and a checker,
    // and u3 would be a helper.
    const QList<api::models::Project> projects = {
        project("A", "u1", {"u2"}, "u3"),
        project("B", "u1", {"u1", "u4"}, std::nullopt),
        project("C", "u5", {"u4", "u2"}, "u1"),
        project("Held", "u2", {"u3"}, "u2", "on_hold"),
    };
    struct Case {
        api::models::Membership m;
        QString text;
    };
    // Managed projects are named, the others only counted. For u1 that gives A and B as manager, B
    // once more as helper, and C as checker. u2 helps on A and C, so 2. Only the first part starts
    // with a capital. The owner's line starts with "Owner", which also replaces "No job on a
    // project" when there is nothing else to say.
    const QList<Case> cases = {
        {member("m1", "u1", "One"), "Manager of A and B · helper on 1 project · checker of 1 project"},
        {member("m2", "u2", "Two", "owner"), "Owner · helper on 2 projects"},
        {member("m3", "u3", "Three"), "Checker of 1 project"},
        {member("m4", "u4", "Four"), "Helper on 2 projects"},
        {member("m6", "u6", "Six"), "No job on a project"},
        {member("m7", "u7", "Seven", "owner"), "Owner"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::people::jobs(c.m, projects), c.text) << c.m.user.fullName.toStdString();
}

TEST(PeopleRules, MemberSheetActions)
{
    // The first argument says whether the viewer is the owner, the second whether the person shown
    // is the viewer. Only an owner looking at someone else gets the three actions, and then the
    // e-mail is not among them; the other three combinations get the e-mail alone.
    EXPECT_EQ(screens::people::actionsFor(true, false), (QStringList{"numbers", "owner", "remove"}));
    EXPECT_EQ(screens::people::actionsFor(true, true), (QStringList{"mail"}));
    EXPECT_EQ(screens::people::actionsFor(false, false), (QStringList{"mail"}));
    EXPECT_EQ(screens::people::actionsFor(false, true), (QStringList{"mail"}));
}

namespace {

// One shape for people in members, requests and projects. The reply for the signed-in user starts
// from it too and adds a creation date.
QJsonObject userJson(const QString& id, const QString& name, const QString& email)
{
    return {{"id", id}, {"full_name", name}, {"email", email}};
}

// SetUp only registers replies. A test first signs in, through make() or its own signIn call, and
// then opens a page, so that the page is built with the role already in place.
class ScreensTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The members come as anna, Bob, owner, which is not the order the page shows, so the
        // order seen in the tests must come from the page's own sorting.
        _server.on("GET", "/api/v1/orgs/o1/members/",
                   test::Reply::json(QJsonArray{
                       QJsonObject{{"id", "m1"},
                                   {"role", "employee"},
                                   {"created_at", "2025-01-01T00:00:00Z"},
                                   {"user", userJson("u2", "anna Kay", "anna@x.in")}},
                       QJsonObject{{"id", "m2"},
                                   {"role", "employee"},
                                   {"created_at", "2025-01-01T00:00:00Z"},
                                   {"user", userJson("u3", "Bob Rao", "bob@x.in")}},
                       QJsonObject{{"id", "m0"},
                                   {"role", "owner"},
                                   {"created_at", "2025-01-01T00:00:00Z"},
                                   {"user", userJson("u1", "Zia Owner", "zia@x.in")}},
                   }));
        // The server gives this pending request whatever the role is. When a member sees no
        // requests, it is therefore the page that leaves them out, not an empty reply.
        _server.on(
            "GET", "/api/v1/orgs/o1/join-requests/",
            test::Reply::json(QJsonObject{{"results",
                                           QJsonArray{QJsonObject{{"id", "j1"},
                                                                  {"status", "pending"},
                                                                  {"org", "o1"},
                                                                  {"org_name", "Co"},
                                                                  {"note", ""},
                                                                  {"reviewed_by", QJsonValue()},
                                                                  {"reviewed_at", QJsonValue()},
                                                                  {"user", userJson("u9", "Nina Sen", "nina@x.in")},
                                                                  {"created_at", "2025-03-15T09:00:00Z"}}}}}));
        // These counts feed the dots on the More tab. join_requests is 0 although a request is
        // pending above, so a dot on "People" would have to come from somewhere other than this
        // reply.
        _server.on("GET", "/api/v1/me/badges/",
                   test::Reply::json(QJsonObject{{"expenses_to_pay", 2}, {"join_requests", 0}}));
        _server.on("GET", "/api/v1/orgs/o1/expenses/summary/",
                   test::Reply::json(QJsonObject{{"waiting", "500.00"}, {"waiting_count", 0}}));
        // The reply is empty, so the "Nina" in the toast has to come from the request the page
        // already holds. The same goes for "Bob" and the transfer reply below.
        _server.on("POST", "/api/v1/orgs/o1/join-requests/j1/approve/", test::Reply::json(QJsonObject{}));
        _server.on("POST", "/api/v1/orgs/o1/transfer/", test::Reply::json(QJsonObject{}));
    }
    // Fixes the role for the whole test. That suits pages whose role stays the same; a test in
    // which the role changes must not use it, because the override would hold the old value.
    void make(bool owner)
    {
        signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(owner),
                prefsProvider.overrideWithValue(Prefs::openFile(_dir.filePath("prefs.ini")))});
    }
    // The default size is a phone's. The stub routes give links from these pages somewhere to lead
    // without building the real screens.
    void open(const QString& first, QSize size = {420, 900})
    {
        // The qualified name is required: this class's open() hides the base's, so a plain call
        // would look only at the overload with two parameters.
        ScreenFixture::open(
            size,
            {Route{.path = "/more", .builder = [](const RouteState&) { return new screens::more::MoreScreen; }},
             Route{.path = "/people", .builder = [](const RouteState&) { return new screens::people::PeopleScreen; }},
             Route{.path = "/home", .builder = stub}, Route{.path = "/profile", .builder = stub},
             Route{.path = "/stats/person/:id", .builder = stub}},
            first);
    }
    // Hidden rows are left out. Titles come in the order findChildren returns the rows, which the
    // tests compare with the order of the list.
    QStringList items() const
    {
        QStringList out;
        for (auto* r : _window->findChildren<VeRow*>())
            if (r->objectName().startsWith("more.item:") && r->isVisible())
                out << r->title();
        return out;
    }
    // Picks the row of the open sheet whose label is `label`.
    bool pick(const QString& label)
    {
        // The sheet check keeps a row with the same title on the page behind from being clicked.
        // False means there is no such row yet, so waitUntil can call again.
        for (auto* r : _window->findChildren<VeRow*>())
            if (r->title() == label && sheets::Sheet::of(r)) {
                // Leaves the loop straight after the click, since a click can close the sheet and
                // delete rows that are still in the found list.
                r->click();
                return true;
            }
        return false;
    }
    // The rows of the open sheet, by title.
    QStringList sheetTitles() const
    {
        // Empty as long as no sheet with visible rows is open, which makes it usable as a wait
        // condition too.
        QStringList out;
        for (auto* r : _window->findChildren<VeRow*>())
            if (sheets::Sheet::of(r) && r->isVisible())
                out << r->title();
        return out;
    }
    bool press(const QString& label)
    {
        // Works like pick(), but for the buttons of a sheet, such as the one that confirms a
        // hand-over.
        for (auto* b : _window->findChildren<VeButton*>())
            if (b->label() == label && sheets::Sheet::of(b)) {
                b->click();
                return true;
            }
        return false;
    }

    // Holds the preferences file and is deleted together with the fixture, so no setting passes
    // from one test to the next.
    QTemporaryDir _dir;
};

} // namespace

TEST_F(ScreensTest, MoreShowsTheOwnersCompanyListAfterSignOut)
{
    make(true);
    open("/more");
    // "Quotations" is listed for the owner and not for a member, so waiting for it shows that the
    // owner's list is in place.
    ASSERT_TRUE(test::waitUntil([&] { return items().contains("Quotations"); }));
    EXPECT_EQ(items(),
              (QStringList{"Notifications", "Quotations", "Expenses to pay back", "People", "Everyone’s numbers",
                           "Money, all projects", "Standard steps"}));
    auto* signOut = _window->findChild<QWidget*>("more.signOut");
    auto* company = _window->findChild<QWidget*>("more.company");
    ASSERT_TRUE(signOut && company);
    // The two widgets may have different parents, so both positions are mapped to the window
    // before they are compared.
    EXPECT_GT(company->mapTo(_window.get(), QPoint()).y(), signOut->mapTo(_window.get(), QPoint()).y());
    EXPECT_EQ(_window->findChild<VeRow*>("more.profile")->subtitle(), "CEO · profile");
    // A waiting count of 0 reads "Nothing waiting" whatever the amount.
    ASSERT_TRUE(test::waitUntil(
        [&] { return _window->findChild<VeRow*>("more.item:Expenses to pay back")->findChild<CountDot*>(); }));
    EXPECT_EQ(_window->findChild<VeRow*>("more.item:Expenses to pay back")->findChild<CountDot*>()->text(), "2");
    // The count for "People" is 0, and a zero count has no dot at all, not a dot that reads "0".
    EXPECT_FALSE(_window->findChild<VeRow*>("more.item:People")->findChild<CountDot*>());
    auto* expenses = _window->findChild<QWidget*>("more.tile:My expenses");
    EXPECT_EQ(expenses->findChild<VText*>("more.tileSub")->text(), "Nothing waiting");
    auto sections = _window->findChildren<SectionTitle*>();
    EXPECT_TRUE(
        std::any_of(sections.begin(), sections.end(), [](auto* t) { return t->titleText()->text() == "This PC"; }));
}

TEST_F(ScreensTest, MoreForAMemberEndsWithSignOutAndListsPeopleWithoutACount)
{
    make(false);
    open("/more");
    ASSERT_TRUE(test::waitUntil([&] { return items().contains("People"); }));
    // A member's list is not just a shorter owner's list: "People" comes before "Notifications"
    // here, and after it for the owner.
    EXPECT_EQ(items(), (QStringList{"People", "Notifications"}));
    EXPECT_FALSE(_window->findChild<QWidget*>("more.company"));
    EXPECT_EQ(_window->findChild<VeRow*>("more.profile")->subtitle(), "Employee · profile");
}

TEST_F(ScreensTest, MoreFillsTheScreensColumnAndAWideWindowKeepsTheFullSideBar)
{
    make(false);
    struct Case {
        QSize size;
        int side;  // the list's margin at each side
        int width; // the column's widest
        int bar;   // the side bar's width; 0: none
    };
    // Below the bar's limit there is no side bar; at 1000 it is 64 wide and at 1280 it is 232.
    for (const Case c :
         {Case{{420, 900}, 16, 640, 0}, Case{{1280, 720}, 32, 720, 232}, Case{{1000, 720}, 32, 720, 64}}) {
        // Adds the window's width to failure messages, since the same checks run for three sizes.
        SCOPED_TRACE(c.size.width());
        open("/more", c.size);
        ASSERT_TRUE(test::waitUntil([&] { return items().contains("People"); }));
        // Lets pending layout events run, so that the positions measured below are the final ones.
        QCoreApplication::processEvents();
        auto* list = _window->findChild<QScrollArea*>("screen.list");
        ASSERT_TRUE(list);
        // Measuring inside the viewport leaves the side bar and any scroll bar out of the numbers.
        QWidget* view = list->viewport();
        // The column takes the whole viewport up to its widest and is centred beyond that. A
        // viewport of 420 gives left 16 and a card width of 420 - 32 = 388. One of 1048 (1280 less
        // the bar's 232) is capped at 720, which gives left (1048 - 720) / 2 + 32 = 196 and a card
        // width of 720 - 64 = 656.
        const int room = std::min(view->width(), c.width);
        const int left = (view->width() - room) / 2 + c.side;
        for (const char* name : {"more.profile", "more.signOut", "more.item:Notifications"}) {
            QWidget* w = _window->findChild<QWidget*>(name);
            // A row stands in its card: the card is the list's child that holds it.
            while (w->parentWidget() && w->parentWidget()->objectName() != "screen.list.column")
                w = w->parentWidget();
            // Position and size are put together in the viewport's coordinates, because the card's
            // own geometry is relative to its parent.
            const QRect at(w->mapTo(view, QPoint(0, 0)), w->size());
            EXPECT_EQ(at.left(), left) << name;
            EXPECT_EQ(at.width(), room - 2 * c.side) << name;
        }
        auto* bar = _window->findChild<QWidget*>("sideBar");
        // A missing bar and a hidden one both count as width 0, so one comparison serves the phone
        // as well.
        EXPECT_EQ(bar && bar->isVisible() ? bar->width() : 0, c.bar);
    }
}

TEST_F(ScreensTest, PeopleForTheOwnerSortsApprovesAndHandsOver)
{
    make(true);
    open("/people");
    ASSERT_TRUE(waitFor<VeRow>("people.member:m2"));
    QStringList order;
    for (auto* r : _window->findChildren<VeRow*>())
        if (r->objectName().startsWith("people.member:"))
            order << r->title();
    // The whole order is compared: the owner first, then "Bob" before "anna" by code unit, as in
    // the rule's own table.
    EXPECT_EQ(order, (QStringList{"Zia Owner", "Bob Rao", "anna Kay"}));

    ASSERT_TRUE(waitFor<QWidget>("people.approve:j1"));
    static_cast<VeButton*>(_window->findChild<QWidget*>("people.approve:j1"))->click();
    // Approving asks nothing first: the POST follows the click on the page directly, with no sheet
    // in between.
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/orgs/o1/join-requests/j1/approve/", 1));
    ASSERT_TRUE(waitForToast("Nina is in"));

    // The owner looking at themself is offered only the e-mail.
    _window->findChild<VeRow*>("people.member:m0")->click();
    // In this sheet the title of the row is the address itself, so picking by address also checks
    // that it is the owner's own.
    ASSERT_TRUE(test::waitUntil([&] { return pick("zia@x.in"); }));
    ASSERT_TRUE(waitForToast("Email copied"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "zia@x.in");

    _window->findChild<VeRow*>("people.member:m2")->click();
    // Picking the row does not hand over yet. It leads to a question with its own button, and the
    // request is awaited only after that button is pressed.
    ASSERT_TRUE(test::waitUntil([&] { return pick("Make them the owner"); }));
    ASSERT_TRUE(test::waitUntil([&] { return press("Hand over the company"); }));
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/orgs/o1/transfer/", 1));
    // The body names the membership, m2, and not Bob's user id, u3.
    EXPECT_EQ(_server.requests("POST", "/api/v1/orgs/o1/transfer/").at(0).object(),
              (QJsonObject{{"membership_id", "m2"}}));
    ASSERT_TRUE(waitForToast("Bob is the CEO now"));
}

TEST_F(ScreensTest, HandingOverOnAWideWindowTakesTheOwnersPartsAwayAtOnce)
{
    // The real session: the role comes from the server, and changes with the hand-over.
    auto handedOver = std::make_shared<bool>(false);
    QJsonObject me = userJson("u1", "Zia Owner", "zia@x.in");
    // userJson() has no creation date, so it is added for the reply that describes the signed-in
    // user.
    me["created_at"] = "2025-01-01T00:00:00Z";
    _server.on("GET", "/api/v1/me/", test::Reply::json(me));
    // The role is worked out at each request, so the same path says "owner" before the hand-over
    // and "employee" after it. The flag is held by a shared pointer copied into both handlers,
    // because the server belongs to the fixture and keeps them after the test's local variables
    // are gone.
    _server.on("GET", "/api/v1/orgs/", [handedOver](const test::Request&) {
        return test::Reply::json(QJsonArray{QJsonObject{{"id", "o1"},
                                                        {"name", "Co"},
                                                        {"join_code", "K7Q2ZP"},
                                                        {"my_role", *handedOver ? "employee" : "owner"},
                                                        {"created_at", "2025-01-01T00:00:00Z"}}});
    });
    // The flag changes before the reply goes out, so a reload started by that reply already reads
    // the new role.
    _server.on("POST", "/api/v1/orgs/o1/transfer/", [handedOver](const test::Request&) {
        *handedOver = true;
        return test::Reply::json(QJsonObject{});
    });
    // One active project with Bob as manager and anna as helper; the job texts in the table below
    // are derived from it.
    _server.on("GET", "/api/v1/orgs/o1/projects/",
               test::Reply::json(QJsonObject{
                   {"results",
                    QJsonArray{QJsonObject{{"id", "p1"},
                                           {"kind", "client"},
                                           {"name", "Roof works"},
                                           {"status", "active"},
                                           {"created_at", "2025-01-01T00:00:00Z"},
                                           {"updated_at", "2025-01-01T00:00:00Z"},
                                           {"manager", userJson("u3", "Bob Rao", "bob@x.in")},
                                           {"helpers", QJsonArray{userJson("u2", "anna Kay", "anna@x.in")}}}}}}));
    // isOwnerProvider is left alone here, unlike in make(): an override would keep the role at
    // owner after the hand-over.
    signIn({myIdProvider.overrideWithValue(QString("u1")),
            prefsProvider.overrideWithValue(Prefs::openFile(_dir.filePath("prefs.ini")))});
    // The reload is finished before the page opens, so the first build already knows the owner's
    // role.
    ASSERT_TRUE(test::run(_box->read(sessionProvider.notifier)->reload()).ok());
    ASSERT_TRUE(_box->read(isOwnerProvider));
    open("/people", {1280, 800});

    // The wide table says each person's jobs in the projects.
    ASSERT_TRUE(waitFor<QWidget>("people.jobs:m2"));
    // The label can exist before the projects have arrived, so the wait is for its text. It is
    // looked up anew on each try because a rebuild can replace it.
    ASSERT_TRUE(test::waitUntil([&] {
        return find<VText>("people.jobs:m2") && find<VText>("people.jobs:m2")->text() == "Manager of Roof works";
    }));
    // Bob's text shows that the projects are in, so the other two labels are read without a wait
    // of their own.
    EXPECT_EQ(find<VText>("people.jobs:m1")->text(), "Helper on 1 project");
    EXPECT_EQ(find<VText>("people.jobs:m0")->text(), "Owner");
    ASSERT_TRUE(waitFor<QWidget>("people.codeCard"));
    ASSERT_TRUE(waitFor<QWidget>("people.requests"));

    // A table row opens the person's sheet, as the phone's row does.
    auto rowOf = [&](const QString& member) {
        // The name is on the label inside the row, so the search climbs the parents to the table
        // row. If the label is missing or has no such parent the result is null, which the wait
        // for m1's row further down relies on.
        QWidget* w = find<VText>("people.jobs:" + member);
        while (w && !qobject_cast<VeTableRow*>(w))
            w = w->parentWidget();
        return static_cast<VeTableRow*>(w);
    };
    rowOf("m2")->click();
    ASSERT_TRUE(test::waitUntil([&] { return pick("Make them the owner"); }));
    ASSERT_TRUE(test::waitUntil([&] { return press("Hand over the company"); }));
    ASSERT_TRUE(waitForToast("Bob is the CEO now"));
    // No longer the owner: the code and the requests go without a reload by hand, and a member's
    // sheet offers only the e-mail.
    ASSERT_TRUE(test::waitUntil([&] { return !_box->read(isOwnerProvider); }));
    // Both parts were seen on this same page before the hand-over, so their absence now comes from
    // the change of role.
    ASSERT_TRUE(test::waitUntil([&] { return !find("people.codeCard") && !find("people.requests"); }));
    // The table may be in the middle of a rebuild after the role changed, so the row has to be
    // there before it is clicked.
    ASSERT_TRUE(test::waitUntil([&] { return rowOf("m1") != nullptr; }));
    rowOf("m1")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !sheetTitles().isEmpty(); }));
    // Comparing the full list, not just looking for the address, shows that none of the owner's
    // actions is left.
    EXPECT_EQ(sheetTitles(), (QStringList{"anna@x.in"}));
}

TEST_F(ScreensTest, PeopleForAMemberOffersOnlyTheEmail)
{
    make(false);
    open("/people");
    // Waits for a loaded row first; on a page that is still empty the two absence checks below
    // would pass without proving anything.
    ASSERT_TRUE(waitFor<VeRow>("people.member:m1"));
    EXPECT_FALSE(_window->findChild<QWidget*>("people.requests"));
    EXPECT_FALSE(_window->findChild<QWidget*>("people.codeCard"));
    _window->findChild<VeRow*>("people.member:m1")->click();
    // The address is the title of a row in the sheet, and pick() only finds rows inside a sheet,
    // so this also shows that a member can open one.
    ASSERT_TRUE(test::waitUntil([&] { return pick("anna@x.in"); }));
    EXPECT_EQ(_server.count("POST", "/api/v1/orgs/o1/transfer/"), 0);
}
