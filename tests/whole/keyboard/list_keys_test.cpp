// Up and Down through the global search's matches and the people picker's rows, Enter to open
// or pick; Enter in the search field opens a single match.
#include "pieces/sheets/harness.h"
#include "support/screen_fixture.h"
#include "support/wait.h"

#include "core/session.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/keys.h"
#include "kit/cards.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/icons.h"
#include "pieces/people_picker.h"
#include "scaffold/search.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;
using namespace scaffold;

namespace {

// Asks Qt afresh on each call, because every key in these tests may move the focus. The search
// tests compare the focus by a readable name after each arrow and end by looking at the router's
// location, while the picker test looks only at the ids that come back. Both send keys to the
// focused widget and not to a named one, so a focus that goes astray changes the result.
QWidget* focus() { return QApplication::focusWidget(); }
// Runs the pending events after the key, so that the next call to focus() sees where it led.
void key(Qt::Key k)
{
    QTest::keyClick(focus(), k);
    QApplication::processEvents();
}

// Rows are told apart by their title and other widgets by their object name, so one expected
// string serves for both a match and "search.field".
QString titleOf(QWidget* w)
{
    auto* row = dynamic_cast<VeRow*>(w);
    return row ? row->title() : (w ? w->objectName() : QStringLiteral("nothing"));
}

const QString searchPath = "/api/v1/orgs/o1/search/";

// Only the id and the title vary. The id decides which page a match opens, and the title is what
// titleOf() reports.
QJsonObject task(const QString& id, const QString& title)
{
    return {{"id", id},
            {"title", title},
            {"status", "todo"},
            {"project", QJsonObject{{"id", "p1"}, {"name", "Harbour Road"}, {"color", "#336699"}}},
            {"assignee", QJsonObject{{"id", "u2"}, {"email", "ravi@example.com"}, {"full_name", "Ravi Kumar"}}}};
}

// A signed-in window with two bare routes, home and a task by id, so opening a match shows up
// purely as a change of location.
class SearchKeys : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        platform::time::setScale(0.04);
        // Fixes the signed-in person as "u1", while the tasks in the replies are assigned to "u2".
        signIn({myIdProvider.overrideWithValue(QStringLiteral("u1"))});
        platform::router::RouterConfig config;
        for (const char* path : {"/home", "/task/:id"})
            config.routes.append(
                platform::router::Route{.path = path, .builder = [](const platform::router::RouteState& s) {
                                            auto* w = new QWidget;
                                            w->setObjectName("page" + s.param("id"));
                                            return w;
                                        }});
        config.initialLocation = "/home";
        show(std::make_shared<platform::router::Router>(config), QSize(1000, 700));
    }
    void TearDown() override
    {
        // The router and then the window go first, and the settle gives work still pending a turn
        // before the base fixture takes down the rest.
        _router.reset();
        _window.reset();
        test::settle(10);
        ScreenFixture::TearDown();
    }
    // Null while the search panel is not there, which is why searchFor() tests the pointer before
    // it asks for the focus.
    QLineEdit* field() const { return _window->findChild<QLineEdit*>("search.field"); }
    // Opens the panel, types the query and waits for `rows` matches.
    bool searchFor(const QString& q, int rows)
    {
        // Kept in a member so that the task of the open panel outlives this call and lasts while
        // the test sends its keys.
        _task = std::make_unique<QCoro::Task<>>(openSearch(_router->topPage()));
        if (!test::waitUntil([&] { return field() && field()->hasFocus(); }))
            return false;
        QTest::keyClicks(field(), q);
        // Waits for exactly `rows` rows, so one too many fails just as one too few does.
        const bool found = test::waitUntil(
            [&] { return kit::foundation::rowsOf(_window->findChild<QWidget*>("search.results")).size() == rows; });
        // On a mismatch, each row that is there gets a failure line of its own with its title and
        // class.
        if (!found)
            for (QWidget* r : kit::foundation::rowsOf(_window->findChild<QWidget*>("search.results")))
                ADD_FAILURE() << "row " << titleOf(r).toStdString() << " " << r->metaObject()->className();
        return found;
    }
    std::unique_ptr<QCoro::Task<>> _task;
};

TEST_F(SearchKeys, UpAndDownGoThroughTheMatchesAndEnterOpensOne)
{
    // The reply is the same whatever is typed. "ro" occurs only in "Fix the roof", yet three rows
    // are expected, so the panel has to show what the server sends without filtering it again.
    _server.on("GET", searchPath,
               test::Reply::json(QJsonObject{
                   {"tasks",
                    QJsonArray{task("t1", "Fix the roof"), task("t2", "Paint the door"), task("t3", "Order tiles")}}}));
    ASSERT_TRUE(searchFor("ro", 3));
    struct Step {
        Qt::Key key;
        QString focused;
    };
    // The list stops at its end and does not wrap: the fourth Down stays on "Order tiles". Up from
    // the first row leads back into the field, and Down from there enters the first row again. The
    // walk ends on "Paint the door", so Return must open t2.
    const Step steps[] = {
        {Qt::Key_Down, "Fix the roof"}, {Qt::Key_Down, "Paint the door"}, {Qt::Key_Down, "Order tiles"},
        {Qt::Key_Down, "Order tiles"},  {Qt::Key_Up, "Paint the door"},   {Qt::Key_Up, "Fix the roof"},
        {Qt::Key_Up, "search.field"},   {Qt::Key_Down, "Fix the roof"},   {Qt::Key_Down, "Paint the door"},
    };
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(titleOf(focus()), s.focused);
        // The search field is no Pressable, so the step that ends there skips the ring.
        if (auto* p = dynamic_cast<Pressable*>(focus())) {
            EXPECT_TRUE(p->showsFocusRing()) << "a row reached by the arrows shows the ring";
        }
    }
    key(Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return _router->location() == "/task/t2"; }))
        << _router->location().toStdString();
}

TEST_F(SearchKeys, EnterInTheFieldOpensASingleMatchOnly)
{
    struct Case {
        QJsonArray tasks;
        QString location;
    };
    // One match opens at once. With two, Enter cannot tell which is meant and the location stays
    // at home.
    const Case cases[] = {
        {QJsonArray{task("t1", "Fix the roof")}, "/task/t1"},
        {QJsonArray{task("t1", "Fix the roof"), task("t2", "Paint the door")}, "/home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tasks.size());
        // Set again for each case, so the second search gets two tasks where the first got one.
        _server.on("GET", searchPath, test::Reply::json(QJsonObject{{"tasks", c.tasks}}));
        ASSERT_TRUE(searchFor("ro", int(c.tasks.size())));
        QTest::keyClick(field(), Qt::Key_Return);
        // A fixed pause, since the second case expects nothing to happen and there is no condition
        // to wait for.
        test::settle(30);
        EXPECT_EQ(_router->location(), c.location);
        _router->go("/home");
        // The second case leaves the panel open, so the overlay has to be gone before the next
        // search or the end of the test.
        test::waitUntil([&] { return OverlayHost::of(_window.get())->top() == nullptr; }, 1000);
        _task.reset();
    }
}

// Three people besides "u1", who does the asking. Only "Kiran Rao" contains "kir", which gives the
// tests a search with a single row.
QList<api::models::Membership> members()
{
    QList<api::models::Membership> out;
    for (const auto& [id, name] :
         QList<std::pair<QString, QString>>{{"u2", "Asha Iyer"}, {"u3", "Kiran Rao"}, {"u4", "Meera Pillai"}}) {
        api::models::Membership m;
        m.user.id = id;
        m.user.fullName = name;
        m.user.email = id + "@x.org";
        out.append(m);
    }
    return out;
}

TEST(PickerKeys, DownFromTheSearchThroughTheRowsAndEnterPicks)
{
    kit::foundation::setAnimationsEnabled(false);
    struct Case {
        QString typed;
        QList<Qt::Key> keys;
        QStringList picked;
    };
    // From the search the first Down reaches the first row, so three Downs reach u4, and Down,
    // Down, Up ends on u2 again.
    const Case cases[] = {
        {"", {Qt::Key_Down, Qt::Key_Return}, {"u2"}},
        {"", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, {"u4"}},
        {"", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, {"u2"}},
        {"kir", {Qt::Key_Return}, {"u3"}}, // a single row: Enter in the search picks it
        {"kir", {Qt::Key_Down, Qt::Key_Return}, {"u3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " " + std::to_string(c.keys.size()));
        sheettest::Window w;
        // With `many` off, one Return on a row both picks and closes, so the test waits for the
        // answer without pressing a Done button.
        auto out = test::start(people_picker::pickPeople(w.screen, "u1", members(), {}, "Who?", {.many = false}));
        QApplication::processEvents();
        auto* search = w.find<QLineEdit>("peoplePicker.search");
        ASSERT_TRUE(search);
        ASSERT_TRUE(test::waitUntil([&] { return search->hasFocus(); }));
        QTest::keyClicks(search, c.typed);
        QApplication::processEvents();
        for (Qt::Key k : c.keys)
            key(k);
        ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
        // An empty optional is no answer at all. Checking it first keeps that apart from a wrong
        // pick and makes the dereference below valid.
        ASSERT_TRUE(out->get().has_value());
        EXPECT_EQ(*out->get(), c.picked);
    }
}

} // namespace
