// The task list against the scripted server: my two lists merged without repeats, a refused
// path, the first task in the detail pane at full width and the pane following the window.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QMap>
#include <QTest>

#include "core/session.h"
#include "screens/task.h"
#include "screens/task/screen.h"
#include "screens/task/list.h"
#include "screens/home/replies.h"
#include "support/records.h"
#include "support/screen_fixture.h"
#include "kit/foundation/overlay.h"
#include "kit/inputs.h"
#include "kit/buttons.h"
#include "pieces/task_rows.h"
#include "kit/loaded.h"
#include "kit/sheets.h"
#include "kit/foundation/icons.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;
using namespace scaffold;

using platform::router::Route;
using platform::router::RouteState;

namespace {

using home_test::card;
using test::brief;
using test::page;

// Signs in as "me" and opens the task list in a window of a chosen size. A test that registers a
// path again before openList replaces the answer set here.
class TaskListScreenTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The two lists of mine: what waits for my check, then my open tasks; one task in both.
        _server.on("GET", "/api/v1/me/tasks/", [](const test::Request& r) {
            // Both lists share one path and differ in the query alone, so the handler tells them
            // apart by "bucket". t2 is in both replies to give the merge a repeat.
            return r.query("bucket") ? test::Reply::json(page({card("t2", "submitted")}))
                                     : test::Reply::json(page({card("t1"), card("t2", "submitted"), card("t3")}));
        });
        _server.on("GET", "/api/v1/tasks/t2/", test::Reply::json(card("t2", "submitted")));
        // The id has to match the "me" in the cards, or the tasks would belong to somebody else.
        signIn({myIdProvider.overrideWithValue(QString("me"))});
    }
    // Title and path are read from the address, as in the app, so a test can hand the screen a
    // path of its choice. Tasks are looked at in the pane here, so /task/:id needs no real screen.
    void openList(QSize size, const QString& first = "/tasks")
    {
        open(size,
             {Route{.path = "/tasks",
                    .builder =
                        [](const RouteState& s) {
                            return new screens::task::TaskListScreen(
                                {.title = s.query("title"), .path = s.query("path")});
                        }},
              Route{.path = "/task/:id", .builder = stub}},
             first);
    }
    screens::task::TaskListView* view() const { return find<screens::task::TaskListView>("taskList"); }
    // Gives an empty list while there is no view, so it can be polled from the moment the window
    // opens.
    QStringList ids() const
    {
        QStringList out;
        if (view())
            for (const api::models::TaskCard& t : view()->tasks())
                out << t.id;
        return out;
    }
};

} // namespace

TEST_F(TaskListScreenTest, MyListsAreMergedWithoutRepeats)
{
    openList({420, 860});
    ASSERT_TRUE(test::waitUntil([&] { return ids().size() == 3; })) << ids().join(",").toStdString();
    // t2 comes first because the list of what waits for my check is merged first; its second copy,
    // between t1 and t3, is dropped.
    EXPECT_EQ(ids(), (QStringList{"t2", "t1", "t3"}));
    QStringList asked;
    for (const test::Request& r : _server.requests("GET", "/api/v1/me/tasks/"))
        asked << QString::fromLatin1(r.rawQuery).section('&', 0, 0);
    // A list may be read more than once, and its query goes on after the first part. Cutting at
    // the first "&" and removing repeats leaves which lists were asked for, in order.
    asked.removeDuplicates();
    EXPECT_EQ(asked, (QStringList{"bucket=to_approve", "state=open"}));
    // The phone shows no pane.
    EXPECT_FALSE(view()->shownTask());
}

TEST_F(TaskListScreenTest, APathFromOutsideTheAllowedListsIsRefusedAndSendsNothing)
{
    // One path that climbs out with dots, one of another organisation and one that is a full
    // address.
    for (const QString& path :
         {QString("/tasks/../auth/"), QString("/orgs/o2/tasks/"), QString("https://x.example/me/")}) {
        // Requests of the pass before must not count in this one.
        _server.clearLog();
        // Percent-encoding keeps the path one query value, so it reaches the screen's check
        // unchanged.
        openList({420, 860}, "/tasks?title=Odd&path=" + QString::fromLatin1(QUrl::toPercentEncoding(path)));
        ASSERT_TRUE(test::waitUntil([&] { return view() && view()->loaded()->view() == LoadedBase::View::error; }))
            << path.toStdString();
        EXPECT_EQ(view()->loaded()->errorMessage(), "This list cannot be shown here.");
        // A refused list offers no way to add a task to it.
        EXPECT_FALSE(find<QWidget>("taskList.new")) << path.toStdString();
        // Signing in and opening the window may send requests of their own, so only those for
        // tasks are ruled out.
        for (const test::Request& r : _server.requests())
            EXPECT_FALSE(r.path.contains("tasks")) << r.path.toStdString();
        // The next pass must start with a new screen, or the wait would end at once on the error
        // already showing.
        _router.reset();
        _window.reset();
    }
}

TEST_F(TaskListScreenTest, AtFullWidthTheFirstTaskStandsInThePane)
{
    openList({1280, 720});
    // Nothing is tapped: the first task of the merged list, t2, is picked by the screen.
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->shownTask() == QString("t2"); }));
    EXPECT_TRUE(waitFor<screens::task::TaskScreen>());
    EXPECT_TRUE(_server.waitForRequests("GET", "/api/v1/tasks/t2/", 1));
}

TEST_F(TaskListScreenTest, CrossingTheBreakpointsAddsAndDropsThePaneKeepingTheList)
{
    // 1000 is a width between the two breakpoints: already the wide form, but not enough room for
    // the pane.
    openList({1000, 700});
    ASSERT_TRUE(test::waitUntil([&] { return ids().size() == 3; }));
    ASSERT_TRUE(view()->screen());
    EXPECT_EQ(view()->screen()->form(), Screen::Form::wide);
    EXPECT_FALSE(view()->shownTask());
    // Made once, in the window's own form.
    EXPECT_EQ(view()->findChildren<Screen*>().size(), 1);

    struct Step {
        QSize size;
        bool pane;
    };
    // Full width comes twice, so the pane is also checked when it is built again after the phone
    // form took it away.
    for (const Step& step : {Step{{1280, 720}, true}, Step{{420, 860}, false}, Step{{1280, 720}, true}}) {
        _window->resize(step.size);
        // shownTask is empty without a pane, so its bool tells whether one is there.
        EXPECT_TRUE(test::waitUntil([&] { return bool(view()->shownTask()) == step.pane; })) << step.size.width();
        EXPECT_EQ(bool(view()->screen()->findChild<QWidget*>("taskList.split")), step.pane) << step.size.width();
        EXPECT_EQ(view()->screen()->form(), step.pane ? Screen::Form::wide : Screen::Form::phone) << step.size.width();
        // Crossing a breakpoint must keep the tasks in their order.
        EXPECT_EQ(ids(), (QStringList{"t2", "t1", "t3"})) << step.size.width();
    }
}

TEST_F(TaskListScreenTest, CheckAndCompleteInThePaneMovesToCompletedWithTheTaskStillOpen)
{
    QJsonObject toCheck = card("t2", "submitted");
    // The button in the pane needs both: approve among the allowed actions, and me as the checker.
    toCheck["allowed_actions"] = QJsonArray{"approve"};
    toCheck["checker"] = brief("me", "Maya Rao");
    QJsonObject done = card("t2", "done");
    done["allowed_actions"] = QJsonArray{"reopen"};
    // Completed after it, so the completed list would put it first.
    QJsonObject later = card("t9", "done");
    // A day after the time that card() writes, so t9 really is the newer of the two.
    later["updated_at"] = "2026-03-02T08:00:00Z";
    // Shared by the handlers below through references: the approve request sets it, and later
    // reads answer with the task done.
    bool approved = false;
    _server.on("GET", "/api/v1/tasks/t2/",
               [&](const test::Request&) { return test::Reply::json(approved ? done : toCheck); });
    _server.on("POST", "/api/v1/tasks/t2/approve/", [&](const test::Request&) {
        approved = true;
        return test::Reply::json(QJsonObject{{"status", "done"}});
    });
    // The completed list holds the task once it is done.
    _server.on("GET", "/api/v1/me/tasks/", [&](const test::Request& r) {
        // Three lists on one path: "status" asks for the completed ones, "bucket" for those to
        // check, and the rest is my open list. Approving moves t2 from the second to the first.
        if (r.query("status"))
            return test::Reply::json(page(approved ? QJsonArray{later, done} : QJsonArray{}));
        return test::Reply::json(r.query("bucket") ? page(approved ? QJsonArray{} : QJsonArray{toCheck})
                                                   : page({card("t1"), card("t3")}));
    });
    _server.on("GET", "/api/v1/orgs/o1/tasks/", test::Reply::json(page({})));
    openList({1280, 720});
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->shownTask() == QString("t2"); }));

    // The same label may stand in the pane and in a sheet over it, so a button is matched by
    // label, by being visible, and by whether it lies in a sheet.
    auto button = [&](const QString& label, bool inSheet) -> VeButton* {
        for (auto* b : _window->findChildren<VeButton*>())
            if (b->label() == label && b->isVisibleTo(_window.get()) && (inSheet == (sheets::Sheet::of(b) != nullptr)))
                return b;
        return nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return button("Check and complete", false) != nullptr; }));
    button("Check and complete", false)->click();
    Overlay* sheet = nullptr;
    // The question opens after the click, so this waits until its main button exists and keeps the
    // sheet for the next click.
    ASSERT_TRUE(test::waitUntil([&] {
        sheet = OverlayHost::of(_window.get())->top();
        return sheet && sheet->findChild<QAbstractButton*>("question.main");
    }));
    sheet->findChild<QAbstractButton*>("question.main")->click();
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/tasks/t2/approve/", 1));

    auto* state = find<SegBase>("taskList.state");
    ASSERT_TRUE(state);
    // Segment 0 is open and segment 1 is completed. The screen changes over by itself once the
    // approval is through.
    EXPECT_TRUE(test::waitUntil([&] { return state->segments()[1]->isChosen(); }));
    EXPECT_FALSE(state->segments()[0]->isChosen());
    // Not the completed list's first task: the one just approved stays in the pane.
    EXPECT_TRUE(test::waitUntil([&] { return ids() == QStringList{"t9", "t2"}; })) << ids().join(",").toStdString();
    EXPECT_EQ(view()->shownTask(), QString("t2"));

    // Each completed list asked for once: the tab opened on them after the change, so the
    // announcement that follows it brings them nothing new.
    QTest::qWait(300);
    // Counted by whole query, so two different completed lists don't add up to a false repeat.
    QMap<QByteArray, int> asked;
    bool posted = false;
    for (const test::Request& r : _server.requests()) {
        // Counting starts at the approve request; reads before it belong to opening the screen.
        posted = posted || r.method == "POST";
        if (posted && r.method == "GET" && r.path == "/api/v1/me/tasks/" && r.query("status"))
            ++asked[r.rawQuery];
    }
    // Without this, the loop below would pass with no request at all.
    EXPECT_FALSE(asked.isEmpty());
    for (auto it = asked.cbegin(); it != asked.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}

TEST_F(TaskListScreenTest, TheSwitchesChooseTheServerLists)
{
    // The organisation's list gives the same reply for any query; the test looks at what is asked,
    // not at what is shown.
    _server.on("GET", "/api/v1/orgs/o1/tasks/", test::Reply::json(page({card("e1")})));
    openList({420, 860});
    ASSERT_TRUE(test::waitUntil([&] { return ids().size() == 3; }));
    auto* whose = find<SwitcherBase>("taskList.view");
    auto* state = find<SegBase>("taskList.state");
    ASSERT_TRUE(whose && state);
    // Each tap, then the lists it reads, by path and query.
    struct Case {
        const char* name;
        std::function<void()> tap;
        QStringList asked;
    };
    // The cases run in order and build on each other. The second tap leaves the view on everyone,
    // so the last two read the organisation's list alone. Put in another order, they would ask for
    // other lists.
    const QList<Case> cases = {
        {"mine, completed",
         [&] { state->segments()[1]->click(); },
         {"/api/v1/me/tasks/?status=done&ordering=updated",
          "/api/v1/orgs/o1/tasks/?status=done&created_by=me&ordering=updated"}},
        {"everyone, completed",
         [&] { whose->segments()[1]->click(); },
         {"/api/v1/orgs/o1/tasks/?status=done&ordering=updated"}},
        {"everyone, cancelled",
         [&] { state->segments()[2]->click(); },
         {"/api/v1/orgs/o1/tasks/?status=cancelled&ordering=updated"}},
        {"everyone, open", [&] { state->segments()[0]->click(); }, {"/api/v1/orgs/o1/tasks/?state=open"}},
    };
    for (const Case& c : cases) {
        _server.clearLog();
        c.tap();
        auto asked = [&] {
            QStringList out;
            // The query is cut at "&page", so paging does not matter and a list counts once
            // however many pages are read.
            for (const test::Request& r : _server.requests())
                if (r.path.contains("tasks"))
                    out << r.path + "?" + QString::fromLatin1(r.rawQuery).section("&page", 0, 0);
            out.removeDuplicates();
            return out;
        };
        // The wait ends at the expected number of lists; the comparison after it then catches a
        // wrong, extra or misplaced one.
        EXPECT_TRUE(test::waitUntil([&] { return asked().size() >= c.asked.size(); })) << c.name;
        EXPECT_EQ(asked(), c.asked) << c.name << " " << asked().join(" ").toStdString();
    }
}
