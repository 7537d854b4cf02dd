/*
 * Drives the plan tab and the step screen in a real window against a scripted server, and checks
 * both what the widgets show and which requests they send. The fixture holds the project, the list
 * of steps and one single step as JSON, and its handlers read them at request time, so a test
 * shapes a screen by changing that JSON before opening it or before asking for a new fetch. The
 * helpers then find visible widgets by object name, press them, and work in the sheet on top.
 * Requests, toasts and page changes arrive through the event loop, so tests wait for them before
 * they look at bodies or labels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QTest>

#include "core/format.h"
#include "core/session.h"
#include "core/sync.h"
#include "pieces/project_widgets.h"
#include "platform/time/timing.h"
#include "screens/plan.h"
#include "screens/projects.h"
#include "support/brief.h"
#include "support/file_dialog.h"
#include "support/qt_print.h"
#include "support/records.h"
#include "support/screen_fixture.h"
#include "kit/foundation/overlay.h"
#include "kit/inputs.h"
#include "kit/kit.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;

using platform::router::Route;
using platform::router::RouteState;

namespace {

using test::brief;

// The work_started field is derived from the state: true for "in_progress" and false for the
// others, "waiting_check" and "finished" included. Leaving out the last argument gives a step with
// no allowed actions, which is how a row without buttons is made.
QJsonObject stepJson(const QString& id, const QString& name, const QString& track, const QString& kind,
                     const QString& state, int position, QJsonArray allowed = {})
{
    return test::stepJson(id,
                          {{"position", position},
                           {"name", name},
                           {"track", track},
                           {"kind", kind},
                           {"state", state},
                           {"work_started", state == "in_progress"},
                           {"allowed_actions", allowed}});
}

// A task of the Villa, Ravi's, set by Asha.
QJsonObject stepTask(const QString& id, const QString& title, const QString& status)
{
    // Project, people and times are fixed, so tasks differ in id, title and status alone. The
    // status matters most: the tree test relies on "cancelled" keeping a task out of the opened
    // step.
    return test::taskJson({{"id", id},
                           {"project", QJsonObject{{"id", "p1"}, {"name", "Villa"}, {"color", ""}}},
                           {"title", title},
                           {"status", status},
                           {"assignee", brief("u2", "Ravi Kumar")},
                           {"created_by", brief("u1", "Asha Rao")},
                           {"created_at", "2026-03-15T09:00:00Z"},
                           {"updated_at", "2026-03-15T09:00:00Z"}});
}

// Catches what would be handed to the desktop's application.
class Opened : public QObject {
    Q_OBJECT
public:
    // Filled in the order the urls arrive; the test waits until it is no longer empty and reads
    // the first one.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls its handler by the slot's name, given as the string "open", so this
    // must stay a slot with that name in a Q_OBJECT class. Because the class is declared in a .cpp
    // file, its moc output is included at the end.
    void open(const QUrl& url) { urls.append(url); }
};

// A test shapes _project, _steps or _step, calls openPlan or openStep, and then uses the lookup
// helpers. Those helpers read _window and _server, so they make sense only once a screen is open.
class PlanScreens : public test::ScreenFixture {
protected:
    // Scripts the reads both screens make and signs in as u1, the owner. Tests add the writes they
    // expect, and may replace a read by registering the same method and path again.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The manager is u2 while the signed-in user is u1, so the project is run by someone else.
        // steps_total is 5, yet the tree test expects "1 of 6": the line shown there is counted
        // from the steps and not from this number.
        _project = QJsonObject{{"id", "p1"},
                               {"kind", "project"},
                               {"name", "Villa"},
                               {"status", "active"},
                               {"manager", brief("u2", "Ravi Kumar")},
                               {"helpers", QJsonArray{}},
                               {"checker", QJsonValue::Null},
                               {"can_change_plan", true},
                               {"steps_total", 5},
                               {"created_at", "2026-03-01T09:00:00Z"},
                               {"updated_at", "2026-03-01T09:00:00Z"}};
        // Shared by A and B, the two hardware steps, so both get the full set of editor buttons
        // and differ only in where they stand.
        const QJsonArray moves{"move", "rename", "leave_out", "remove"};
        // One plan that holds the cases the tree must tell apart: working, finished, a check,
        // waiting for check, left out and closing, plus the track "mechanical". Tests reach into
        // it by index, A at 0 and B at 2, so a new step belongs after those or the indexes must
        // change too.
        _steps = QJsonArray{stepJson("A", "Wiring", "hardware", "work", "in_progress", 1, moves),
                            stepJson("X", "App", "software", "work", "finished", 2, QJsonArray{"reopen", "move"}),
                            stepJson("B", "Doors", "hardware", "work", "in_progress", 3, moves),
                            stepJson("K", "Quality check", "common", "check", "in_progress", 4),
                            stepJson("M", "Paint", "mechanical", "work", "waiting_check", 5),
                            stepJson("L", "Lights", "software", "work", "left_out", 6, QJsonArray{"bring_back"}),
                            stepJson("C", "Handover", "common", "close", "not_started", 7, QJsonArray{"finish"})};
        // toObject() gives a copy, so the changed object has to be put back into the array. The
        // counts 1 and 2 become "1 of 2 tasks" in the row and "1 of 2 done" in the side panel.
        QJsonObject a = _steps[0].toObject();
        a.insert("task_total", 2);
        a.insert("task_done", 1);
        _steps[0] = a;
        // This handler and the ones for the project, the steps and the single step capture this
        // and read the members at each request. A fetch made after a test changes a member
        // therefore returns the new state.
        _server.on("GET", "/api/v1/projects/p1/overview/", [this](const test::Request&) {
            return test::Reply::json(
                QJsonObject{{"project", _project},
                            {"tasks", QJsonObject{}},
                            {"purchases", QJsonObject{}},
                            {"lists",
                             QJsonObject{{"material", QJsonObject{{"lines", 0}, {"not_requested", 0}}},
                                         {"component", QJsonObject{{"lines", 0}, {"not_requested", 0}}}}},
                            {"last_meeting", QJsonValue::Null}});
        });
        _server.on("GET", "/api/v1/projects/p1/", [this](const test::Request&) { return test::Reply::json(_project); });
        _server.on("GET", "/api/v1/projects/p1/steps/",
                   [this](const test::Request&) { return test::Reply::json(_steps); });
        // Only step A has tasks, one running and one cancelled; another step, or a request without
        // the "step" query, gets an empty list.
        _server.on("GET", "/api/v1/projects/p1/tasks/", [](const test::Request& r) {
            const QJsonArray tasks = r.query("step") == "A"
                ? QJsonArray{stepTask("t1", "Run cables", "in_progress"), stepTask("t2", "Old plan", "cancelled")}
                : QJsonArray{};
            return test::Reply::json(QJsonObject{{"results", tasks}});
        });
        _server.on("GET", "/api/v1/projects/p1/materials/", test::Reply::json(QJsonArray{}));
        // Answers with whatever openStep stored last. The id in the path stays "S" for each step a
        // test opens this way, so the same route and handler serve them all.
        _server.on("GET", "/api/v1/steps/S/", [this](const test::Request&) { return test::Reply::json(_step); });
        signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(true)});
    }

    // Starts at "/home" and pushes the wanted page on top, so there is a page to go back to; the
    // removal test ends there. Routes built with stub exist so that going to them works, and
    // nothing on them is looked at.
    void open(QSize size, const QString& first)
    {
        ScreenFixture::open(
            size,
            {Route{.path = "/home", .builder = stub},
             Route{.path = "/project/:id",
                   .builder =
                       [](const RouteState& s) {
                           // The tab comes from the query, so "?tab=plan" lands straight on the
                           // plan; without it the project opens on "overview".
                           return new screens::projects::ProjectScreen(s.param("id"),
                                                                       s.query("tab").value_or("overview"));
                       }},
             Route{.path = "/project/:id/lists", .builder = stub}, Route{.path = "/task/new", .builder = stub},
             Route{.path = "/task/:id", .builder = stub},
             Route{.path = "/step/:id",
                   .builder = [](const RouteState& s) { return new screens::plan::StepScreen(s.param("id")); }}},
            "/home");
        _router->push(first);
    }
    // Waits for the tree, which appears after the project and its steps have loaded. If it does
    // not come, the requests made and the state of both loaders are printed first, to tell a
    // missing reply from a failed load.
    void openPlan(QSize size)
    {
        open(size, "/project/p1?tab=plan");
        const bool ok = waitFor("plan.tree") != nullptr;
        if (!ok) {
            for (const auto& r : _server.requests())
                qWarning("request %s %s", r.method.constData(), qPrintable(r.path));
            if (auto* l = _window->findChild<LoadedBase*>("plan.loaded"))
                qWarning("plan %d %s", int(l->view()), qPrintable(l->errorMessage()));
            if (auto* l = _window->findChild<LoadedBase*>("project.loaded"))
                qWarning("project %d %s", int(l->view()), qPrintable(l->errorMessage()));
        }
        ASSERT_TRUE(ok);
    }
    // _step must be set before the page opens, because the handler reads it when the screen asks.
    // The wait ends when the name is visible; parts filled by other requests, such as "step.of",
    // can still be on their way and need their own wait.
    void openStep(QJsonObject s, QSize size = {420, 860})
    {
        _step = std::move(s);
        open(size, "/step/S");
        ASSERT_TRUE(test::waitUntil([&] { return shown<VText>("step.name") != nullptr; }));
    }

    // Several widgets may carry the same name, some of them hidden, so a plain findChild could
    // return the wrong one. isVisibleTo asks whether the widget would show inside the window,
    // whether or not the window itself is on screen. Returns null when none matches, which the
    // tests use to check that something is absent.
    template<class T = QWidget>
    T* shown(const QString& name) const
    {
        for (T* w : _window->findChildren<T*>(name))
            if (w->isVisibleTo(_window.get()))
                return w;
        return nullptr;
    }
    // The order is that of findChildren, and tests depend on it: the first "step.foot" is taken as
    // the approval and the last as sending back.
    template<class T = QWidget>
    QList<T*> allShown(const QString& name) const
    {
        QList<T*> out;
        for (T* w : _window->findChildren<T*>(name))
            if (w->isVisibleTo(_window.get()))
                out << w;
        return out;
    }
    QStringList texts(const QString& name) const
    {
        QStringList out;
        for (auto* v : allShown<VText>(name))
            out << v->text();
        return out;
    }
    // Waits for the button, then returns false if it is disabled, since click() on a disabled
    // button does nothing and the test would go on as if it had been pressed. Events are processed
    // after the click so that work posted by it can run.
    bool press(const QString& name) const
    {
        if (!test::waitUntil([&] { return shown<QAbstractButton>(name) != nullptr; }))
            return false;
        QAbstractButton* b = shown<QAbstractButton>(name);
        if (!b->isEnabled())
            return false;
        b->click();
        QApplication::processEvents();
        return true;
    }
    // Searches only the topmost overlay, so a page widget with the same name is not found by
    // mistake. Null means either that no overlay is open or that the top one lacks the name, so it
    // works as a condition to wait on.
    template<class T = QWidget>
    T* inSheet(const QString& name) const
    {
        Overlay* top = OverlayHost::of(_window.get())->top();
        return top ? top->findChild<T*>(name) : nullptr;
    }
    // Unlike press, this does not look at whether the button is enabled. True means the click was
    // made, so callers confirm the result by a request, a toast or the sheet closing.
    bool pressInSheet(const QString& name) const
    {
        if (!test::waitUntil([&] { return inSheet<QAbstractButton>(name) != nullptr; }))
            return false;
        inSheet<QAbstractButton>(name)->click();
        QApplication::processEvents();
        return true;
    }
    // Chooses a row of an open list by its exact title. False means that the list never came or
    // that no row has that title.
    bool pick(const QString& label) const
    {
        if (!test::waitUntil([&] { return inSheet<QWidget>("pickOne.list") != nullptr; }))
            return false;
        for (auto* row : OverlayHost::of(_window.get())->top()->findChildren<VeRow*>("pickOne.row"))
            if (row->title() == label) {
                row->click();
                return true;
            }
        return false;
    }
    // Puts the enabled state into the text, so one comparison covers which buttons there are,
    // their order and whether they can be pressed: a disabled "Mark step as done" reads "Mark step
    // as done (off)".
    QStringList footLabels() const
    {
        QStringList out;
        for (auto* b : allShown<VeButton>("step.foot"))
            out << b->label() + (b->isEnabled() ? "" : " (off)");
        return out;
    }
    // The row's group in the tree ("hardware", "software", "common").
    QString groupOf(const QString& stepId) const
    {
        // Climbs from the row through its parents to the card that holds it. The prefix
        // "plan.group:" is 11 characters long, so mid(11) turns "plan.group:hardware" into
        // "hardware". A row that is not shown, or has no such parent, gives an empty string.
        QWidget* row = shown<QWidget>("plan.row:" + stepId);
        for (QWidget* up = row; up; up = up->parentWidget())
            if (up->objectName().startsWith("plan.group:"))
                return up->objectName().mid(11);
        return {};
    }
    // Returns an empty object when no such request was made, which looks the same as a request
    // that sent "{}". Callers therefore wait for the request first, and compare the raw body where
    // "{}" itself is the point.
    QJsonObject lastBody(const QByteArray& method, const QString& path) const
    {
        const auto all = _server.requests(method, path);
        return all.isEmpty() ? QJsonObject{} : all.last().object();
    }

    // The server's side of the project. Change it before opening a page, as the handlers send it
    // as it stands at that moment.
    QJsonObject _project;
    // The server's side of the plan. A change made while a page is open shows only after the next
    // fetch, which a test can cause through the sync hub.
    QJsonArray _steps;
    // Empty until openStep fills it.
    QJsonObject _step;
};

} // namespace

// Uses the plan from SetUp unchanged: first the grouping and the counts, then what a tap does for
// each sort of row.
TEST_F(PlanScreens, TheTreeByTrackWithCountsLampsAndItsTaps)
{
    openPlan({420, 860});
    // An unknown track stands with the common steps instead of vanishing.
    EXPECT_EQ(groupOf("A"), "hardware");
    EXPECT_EQ(groupOf("L"), "software");
    EXPECT_EQ(groupOf("M"), "common");
    EXPECT_EQ(groupOf("C"), "common");
    // Left out: listed, counted nowhere; a check step is never working.
    EXPECT_EQ(texts("plan.groupCount"), (QStringList{"0 of 2 done · 2 working", "1 of 1 done", "0 of 3 done"}));
    // Worked out from the seven steps: L is left out, so 6 remain; X is finished, A and B are
    // working, M waits for its check. K is "in_progress" too but is a check, so it adds to the 6
    // and not to the 2 working.
    EXPECT_EQ(shown<StepsLine>("plan.stepsLine")->text(), "1 of 6 steps done · 2 working · 1 waiting for check");
    EXPECT_TRUE(shown<QWidget>("plan.row:L")->findChild<QWidget*>("plan.rowDashed"));
    EXPECT_EQ(shown<QWidget>("plan.row:K")->findChild<VText*>("plan.rowLine")->text(), "The CEO checks");
    EXPECT_EQ(shown<QWidget>("plan.row:A")->findChild<VText*>("plan.rowLine")->text(), "1 of 2 tasks");
    EXPECT_TRUE(shown<QWidget>("plan.row:A")->findChild<QWidget*>("plan.progress"));
    EXPECT_FALSE(shown<QWidget>("plan.row:K")->findChild<QWidget*>("plan.arrowRight")); // a check row in place
    EXPECT_TRUE(shown<QWidget>("plan.change"));
    EXPECT_FALSE(shown<QWidget>("plan.justTasks"));

    // A work step opens in place with its tasks (cancelled ones left out); another closes it.
    ASSERT_TRUE(press("plan.row:A"));
    // The step's tasks are fetched when it opens, so the row has to be waited for. t1 and t2 come
    // in the same reply, so once t1 stands there the absence of t2 means it was filtered out and
    // is not merely late.
    ASSERT_TRUE(waitFor("plan.task:t1"));
    EXPECT_FALSE(find("plan.task:t2"));
    EXPECT_TRUE(shown<QWidget>("plan.row:A")->findChild<QWidget*>("plan.arrowDown"));
    EXPECT_TRUE(shown<QWidget>("plan.newTask"));
    EXPECT_FALSE(shown<QWidget>("plan.openStepLink")); // the step may not be finished
    ASSERT_TRUE(press("plan.row:B"));
    ASSERT_TRUE(test::waitUntil([&] { return !shown<QWidget>("plan.task:t1"); }));
    EXPECT_TRUE(shown<QWidget>("plan.row:B")->findChild<QWidget*>("plan.arrowDown"));
    // A second tap on the open row folds it, which leaves no step open at all.
    ASSERT_TRUE(press("plan.row:B"));
    ASSERT_TRUE(test::waitUntil([&] { return !shown<QWidget>("plan.stepTasks"); }));

    // A left-out row does nothing; a check row opens the step screen.
    ASSERT_TRUE(press("plan.row:L"));
    EXPECT_EQ(_router->location(), "/project/p1?tab=plan");
    ASSERT_TRUE(press("plan.row:K"));
    EXPECT_TRUE(test::waitUntil([&] { return _router->location() == "/step/K"; }));
}

// Repeats one measurement at a phone width and two wider ones, since the layout changes with the
// width and the bar's place in its row must not.
TEST_F(PlanScreens, TheProgressBarEndsFortyBeforeTheRowsRightEdge)
{
    for (const QSize size : {QSize(420, 860), QSize(1000, 720), QSize(1280, 720)}) {
        SCOPED_TRACE(size.width());
        openPlan(size);
        QWidget* row = shown<QWidget>("plan.row:A");
        ASSERT_TRUE(row);
        QWidget* bar = row->findChild<QWidget*>("plan.progress");
        ASSERT_TRUE(bar);
        QApplication::processEvents();
        const QRect onRow(bar->mapTo(row, QPoint(0, 0)), bar->size());
        // QRect::right() is the last pixel inside the rectangle, one less than left plus width,
        // hence the + 1. In a row 400 wide, a bar whose last pixel is 359 ends at 360 and leaves
        // the 40.
        EXPECT_EQ(row->width() - (onRow.right() + 1), 40);
        // Under the texts, starting where the name starts.
        EXPECT_EQ(onRow.left(), row->findChild<QWidget*>("plan.rowName")->mapTo(row, QPoint(0, 0)).x());
    }
}

// Checks both sides of the limit: no panel at 1199, and one at 1200 after resizing the same
// window, so the page must react while open and not just when it is built.
TEST_F(PlanScreens, TheSidePanelFromTwelveHundredWide)
{
    openPlan({1199, 800});
    EXPECT_FALSE(shown<QWidget>("plan.stepPanel"));
    _window->resize(1200, 800);
    // Nothing tapped: the first live work step being worked on.
    ASSERT_TRUE(test::waitUntil([&] { return shown<QWidget>("plan.stepPanel") != nullptr; }));
    EXPECT_EQ(shown<VText>("plan.panelName")->text(), "Wiring");
    // These are A's task_done and task_total. The task list could not give them, as it holds one
    // running and one cancelled task.
    EXPECT_EQ(shown<VText>("plan.panelTaskCount")->text(), "1 of 2 done");
    EXPECT_EQ(shown<VText>("plan.panelRuns")->text(), "Ravi runs it");
    EXPECT_TRUE(shown<QWidget>("plan.panelFoot"));
    // A tap chooses another work step for the panel; it stays chosen after a fetch.
    ASSERT_TRUE(press("plan.row:X"));
    ASSERT_TRUE(test::waitUntil([&] { return shown<VText>("plan.panelName")->text() == "App"; }));
    EXPECT_TRUE(shown<QWidget>("plan.panelReopen"));
    // The count is taken before the change is announced, so the wait below ends on a new read and
    // not on the one made at opening.
    const int reads = _server.count("GET", "/api/v1/projects/p1/steps/");
    _box->read(syncHubProvider)->changed({"project:p1"});
    ASSERT_TRUE(test::waitUntil([&] { return _server.count("GET", "/api/v1/projects/p1/steps/") > reads; }));
    // The request being counted does not mean its reply has been shown. The pause lets the panel
    // take in the new plan; checked sooner, "App" could simply be the old text.
    QTest::qWait(50);
    EXPECT_EQ(shown<VText>("plan.panelName")->text(), "App");
    EXPECT_EQ(shown<VText>("plan.panelTrack")->text(), "Step · Software");
}

TEST_F(PlanScreens, ChangingThePlanNeedsThePermissionAndATasksOnlyProjectSaysSo)
{
    // All changes come before openPlan, so the first load already brings them. The plan is cut
    // down to its closing step, which is what makes the tree say it is just tasks.
    _project.insert("can_change_plan", false);
    _project.insert("kind", "internal");
    _project.insert("steps_total", 1);
    _steps = QJsonArray{stepJson("C", "Close", "common", "close", "not_started", 1)};
    openPlan({420, 860});
    EXPECT_FALSE(shown<QWidget>("plan.change"));
    EXPECT_TRUE(shown<QWidget>("plan.justTasks"));
}

// Follows one editor through moves down and up, a changed plan, an added step and a refusal. The
// order matters: each part starts from the plan the part before it left on the server.
TEST_F(PlanScreens, EachEditorChangeSendsItsRequestAndTheEditorFollows)
{
    _server.on("PATCH", "/api/v1/steps/B/", [this](const test::Request&) {
        // The server puts B first; the plan fetched after it shows that.
        QJsonObject b = _steps[2].toObject();
        b.insert("position", 0);
        _steps[2] = b;
        return test::Reply::json(b);
    });
    // The move is accepted but _steps stays as it was, so a plan fetched after it still has A
    // above B. That keeps B's "move up" available for the next part.
    _server.on("PATCH", "/api/v1/steps/A/", test::Reply::json(QJsonObject{}));
    _server.on("POST", "/api/v1/projects/p1/steps/", test::Reply::json(QJsonObject{}, 201));
    _server.on("POST", "/api/v1/steps/A/leave-out/", test::Reply::error(400, "Not while tasks are open."));
    _server.on("POST", "/api/v1/steps/L/bring-back/", test::Reply::json(QJsonObject{}));
    _server.on("DELETE", "/api/v1/steps/B/", test::Reply::withStatus(204));
    openPlan({1000, 860});
    ASSERT_TRUE(press("plan.change"));
    ASSERT_TRUE(waitFor("plan.editor"));
    EXPECT_EQ(shown<VeButton>("plan.change")->label(), "Done changing");
    // Both helpers look the widgets up again at each call, because a fetched plan may replace the
    // rows and a kept pointer could then be stale. button() needs its row to be there, so rowOf is
    // tested first where it might not be.
    auto rowOf = [&](const QString& id) { return shown<QWidget>("plan.editRow:" + id); };
    auto button = [&](const QString& id, const QString& name) { return rowOf(id)->findChild<QAbstractButton*>(name); };
    // Up and down are judged within the track: A is the first hardware step and B the last,
    // although X stands between them in the whole plan.
    EXPECT_FALSE(button("A", "plan.moveUp")->isEnabled());
    EXPECT_TRUE(button("A", "plan.moveDown")->isEnabled());
    EXPECT_FALSE(button("B", "plan.moveDown")->isEnabled());
    EXPECT_FALSE(button("C", "plan.moveUp")); // the closing step offers no move
    // The closing step ends the common card; the unknown track stands in it.
    QWidget* common = shown<QWidget>("plan.editGroup:common");
    EXPECT_TRUE(common->findChild<QWidget*>("plan.editRow:M"));
    EXPECT_TRUE(common->findChild<QWidget*>("plan.editRow:C"));
    EXPECT_EQ(rowOf("L")->findChild<VText*>("plan.editLine")->text(), "Left out");

    // Down: after the neighbour below in the track.
    button("A", "plan.moveDown")->click();
    ASSERT_TRUE(_server.waitForRequests("PATCH", "/api/v1/steps/A/", 1));
    // "after" names B at position 3 and not X at position 2, since X belongs to software and is
    // skipped.
    EXPECT_EQ(lastBody("PATCH", "/api/v1/steps/A/"), (QJsonObject{{"after", "B"}}));
    // Up: B's neighbour A is the first step of the plan, so "after" is null.
    button("B", "plan.moveUp")->click();
    ASSERT_TRUE(_server.waitForRequests("PATCH", "/api/v1/steps/B/", 1));
    const QJsonObject up = lastBody("PATCH", "/api/v1/steps/B/");
    ASSERT_TRUE(up.contains("after"));
    EXPECT_TRUE(up.value("after").isNull());
    // The editor follows the plan fetched after it.
    ASSERT_TRUE(test::waitUntil([&] { return rowOf("A") && !button("A", "plan.moveDown")->isEnabled(); }));
    EXPECT_TRUE(button("A", "plan.moveUp")->isEnabled());

    // A track with no steps but the closing one: no "after".
    _steps = QJsonArray{stepJson("A", "Wiring", "hardware", "work", "in_progress", 1, QJsonArray{"leave_out"}),
                        stepJson("C", "Handover", "common", "close", "not_started", 2)};
    _box->read(syncHubProvider)->changed({"project:p1"});
    // Waiting for X's row to go proves that the new plan has arrived; the add link for software
    // must remain even though that track is now empty.
    ASSERT_TRUE(test::waitUntil([&] { return shown<QWidget>("plan.addLink:software") != nullptr && !rowOf("X"); }));
    ASSERT_TRUE(press("plan.addTo:common"));
    ASSERT_TRUE(test::waitUntil([&] { return inSheet<VeField>("askForm.field.name") != nullptr; }));
    EXPECT_EQ(inSheet<VText>("question.title")->text(), "Add a step to Together");
    inSheet<VeField>("askForm.field.name")->setText("  Snag list ");
    ASSERT_TRUE(pressInSheet("question.main"));
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/projects/p1/steps/", 1));
    // The name is sent without the spaces around it, and needs_check goes as false though it was
    // not touched. Comparing the whole object also proves that no "after" was sent.
    EXPECT_EQ(lastBody("POST", "/api/v1/projects/p1/steps/"),
              (QJsonObject{{"name", "Snag list"}, {"needs_check", false}, {"track", "common"}}));
    // An accepted step closes the sheet by itself, unlike a refused one, which stays open with
    // what was typed.
    ASSERT_TRUE(test::waitUntil([&] { return !OverlayHost::of(_window.get())->top(); }));

    // A refused change toasts the server's message.
    ASSERT_TRUE(press("plan.small:Leave out"));
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/steps/A/leave-out/", 1));
    EXPECT_EQ(_server.requests("POST", "/api/v1/steps/A/leave-out/").first().body, "{}");
    EXPECT_TRUE(waitForToast("Not while tasks are open."));
}

// Builds the tightest case, a long name and five actions on one row at 420 wide, and then measures
// the widgets themselves.
TEST_F(PlanScreens, ThePhoneEditorFitsItsWindow)
{
    QJsonObject a = _steps[0].toObject();
    a.insert("name", "Electrical layout and conduit routing for the upper floor");
    a.insert("allowed_actions", QJsonArray{"move", "rename", "reopen", "leave_out", "remove"});
    _steps[0] = a;
    openPlan({420, 860});
    ASSERT_TRUE(press("plan.change"));
    ASSERT_TRUE(waitFor("plan.editor"));
    // Lets pending layout work finish, as the widths below would otherwise be those from before
    // the editor was laid out.
    QApplication::processEvents();
    auto* page = shown<QScrollArea>("project.page.plan");
    ASSERT_TRUE(page);
    // The viewport and not the scroll area is the measure, since it is the part in which the page
    // can be seen.
    const int right = page->viewport()->width();
    EXPECT_LE(page->widget()->width(), right) << "nothing stands beyond the window's edge";
    // Every button of every row, and the header's, whole and inside the window.
    QList<QAbstractButton*> buttons = page->widget()->findChildren<QAbstractButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    for (QAbstractButton* b : buttons) {
        // findChildren also returns hidden buttons, whose geometry says nothing about what the
        // user sees.
        if (!b->isVisibleTo(_window.get()))
            continue;
        SCOPED_TRACE(b->objectName().toStdString() + " " + b->accessibleName().toStdString());
        // The point at x = width() is one past the button's last pixel, so a button that ends
        // exactly at the edge gives a value equal to the limit and passes.
        EXPECT_LE(b->mapTo(page->viewport(), QPoint(b->width(), 0)).x(), right);
        // The rename button may be narrower than its minimum hint, but it must still end inside
        // the window like the others.
        if (b->objectName() != "plan.rename")
            EXPECT_GE(b->width(), b->minimumSizeHint().width());
    }
    auto* done = shown<VeButton>("plan.change");
    EXPECT_EQ(done->label(), "Done changing");
    // Uses the full size hint where the other buttons need only their minimum, because this label
    // has to be readable whole.
    EXPECT_GE(done->width(), done->sizeHint().width()) << "its label is not cut";
    for (const char* id : {"A", "B", "X", "L"}) {
        QWidget* row = shown<QWidget>(QString("plan.editRow:") + id);
        ASSERT_TRUE(row) << id;
        EXPECT_GE(row->findChild<VText*>("plan.editName")->width(), 100) << id << ": the name keeps room";
    }
    EXPECT_TRUE(shown<QWidget>("plan.editRow:A")->findChild<QWidget*>("plan.remove")->isVisibleTo(_window.get()));
}

// Three changes on one page: L is turned on from the tree, then B is renamed and removed in the
// editor. Both sheets are also cancelled once, to show that leaving them is harmless.
TEST_F(PlanScreens, RenameKeepsARefusedNameRemoveAsksFirstTurnOnBringsBack)
{
    _server.on("DELETE", "/api/v1/steps/B/", test::Reply::withStatus(204));
    _server.on("POST", "/api/v1/steps/L/bring-back/", test::Reply::json(QJsonObject{}));
    openPlan({420, 860});
    // "Turn on" in the tree row.
    ASSERT_TRUE(press("plan.turnOn"));
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/steps/L/bring-back/", 1));
    EXPECT_TRUE(waitForToast("Back in the plan"));

    ASSERT_TRUE(press("plan.change"));
    ASSERT_TRUE(waitFor("plan.editor"));
    // A refused name keeps the renaming sheet open.
    _server.on("PATCH", "/api/v1/steps/B/", test::Reply::error(400, "Too long.", QJsonObject{{"name", "Too long."}}));
    shown<QWidget>("plan.editRow:B")->findChild<QAbstractButton*>("plan.rename")->click();
    ASSERT_TRUE(test::waitUntil([&] { return inSheet<VeField>("askForm.field.name") != nullptr; }));
    EXPECT_EQ(inSheet<VeField>("askForm.field.name")->text(), "Doors");
    inSheet<VeField>("askForm.field.name")->setText("Doors and all the windows");
    ASSERT_TRUE(pressInSheet("question.main"));
    ASSERT_TRUE(_server.waitForRequests("PATCH", "/api/v1/steps/B/", 1));
    EXPECT_EQ(lastBody("PATCH", "/api/v1/steps/B/"), (QJsonObject{{"name", "Doors and all the windows"}}));
    // That a sheet stays open cannot be waited for, so the test gives it time to close and then
    // checks that it is still there.
    QTest::qWait(50);
    ASSERT_TRUE(inSheet<VeField>("askForm.field.name"));
    ASSERT_TRUE(pressInSheet("question.cancel"));
    ASSERT_TRUE(test::waitUntil([&] { return !OverlayHost::of(_window.get())->top(); }));

    shown<QWidget>("plan.editRow:B")->findChild<QAbstractButton*>("plan.remove")->click();
    ASSERT_TRUE(test::waitUntil([&] { return inSheet<VText>("question.title") != nullptr; }));
    EXPECT_EQ(inSheet<VText>("question.title")->text(), "Remove “Doors”?");
    ASSERT_TRUE(pressInSheet("question.cancel"));
    // Gives a wrongly sent DELETE time to arrive before the count is checked for 0.
    QTest::qWait(30);
    EXPECT_EQ(_server.count("DELETE", "/api/v1/steps/B/"), 0);
    shown<QWidget>("plan.editRow:B")->findChild<QAbstractButton*>("plan.remove")->click();
    ASSERT_TRUE(pressInSheet("question.main"));
    ASSERT_TRUE(_server.waitForRequests("DELETE", "/api/v1/steps/B/", 1));
    EXPECT_TRUE(waitForToast("Step removed"));
}

// Opens a step that waits for its check, with a note and a file, and goes through its blocks, its
// footer, its menu, a refused approval and the opening of the file.
TEST_F(PlanScreens, TheStepScreensBlocksByKindAndState)
{
    QJsonObject s = stepJson("S", "Wiring", "hardware", "work", "waiting_check", 1, QJsonArray{"approve", "reopen"});
    s.insert("handed_in_by", brief("u2", "Ravi Kumar"));
    s.insert("handed_in_at", "2026-03-15T09:00:00Z");
    s.insert("note", "See the photos");
    s.insert("attachments",
             QJsonArray{QJsonObject{{"id", "a1"},
                                    {"created_at", "2026-03-15T09:00:00Z"},
                                    {"file",
                                     QJsonObject{{"id", "f1"},
                                                 {"name", "board.pdf"},
                                                 {"size", 2048},
                                                 {"is_image", false},
                                                 {"url", "/api/media/step-files/f1"},
                                                 {"uploaded_by", brief("u2", "Ravi Kumar")},
                                                 {"created_at", "2026-03-15T09:00:00Z"}}}}});
    // The step's place is worked out from this list: Q is left out and not counted, so S is the
    // first of S and T, "Step 1 of 2". Counting Q would make it 2 of 3.
    _steps = QJsonArray{stepJson("Q", "Off", "hardware", "work", "left_out", 0),
                        stepJson("S", "Wiring", "hardware", "work", "in_progress", 1),
                        stepJson("T", "Doors", "hardware", "work", "in_progress", 2)};
    _server.on("POST", "/api/v1/steps/S/approve/", test::Reply::error(400, "Hand in the photos first."));
    _server.on("GET", "/api/media/step-files/f1", test::Reply::raw("%PDF-1.4", "application/pdf"));
    Opened opened;
    // Sends urls with the "file" scheme to the object above, so no program is started. The handler
    // holds for the whole application, so it is taken away again at the end.
    QDesktopServices::setUrlHandler("file", &opened, "open");
    openStep(s);
    // The list of steps comes by a request of its own, and openStep waited only for the name.
    ASSERT_TRUE(test::waitUntil([&] { return shown<VText>("step.of") != nullptr; }));
    EXPECT_EQ(shown<VText>("step.title")->text(), "Villa");
    EXPECT_EQ(shown<VText>("step.of")->text(), "Step 1 of 2");
    EXPECT_EQ(shown<StatusChip>("step.chip")->fields().lamp.label, "Waiting for your check");
    EXPECT_EQ(shown<VText>("step.kind")->text(), "Step · Hardware");
    ASSERT_TRUE(shown<QWidget>("step.handedIn"));
    EXPECT_EQ(shown<VText>("step.note")->text(), "See the photos");
    EXPECT_FALSE(shown<QWidget>("step.approved"));
    EXPECT_TRUE(shown<QWidget>("step.addFile"));
    EXPECT_TRUE(shown<QWidget>("step.tasks"));
    // Approve and send back in the footer, "Open this step again" only in the menu.
    EXPECT_EQ(footLabels(), (QStringList{"Approve this step", "Send back for changes"}));
    ASSERT_TRUE(shown<QWidget>("step.menu"));
    ASSERT_TRUE(press("step.menu"));
    ASSERT_TRUE(test::waitUntil([&] { return inSheet<QWidget>("pickOne.list") != nullptr; }));
    QStringList menu;
    for (auto* row : OverlayHost::of(_window.get())->top()->findChildren<VeRow*>("pickOne.row"))
        menu << row->title();
    EXPECT_EQ(menu, QStringList{"Open this step again"});
    // Escape goes to the widget that has the focus, as a real key press would, or to the window if
    // nothing has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : _window.get(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !OverlayHost::of(_window.get())->top(); }));

    // A refused approval: the server's words, the step as it was.
    allShown<VeButton>("step.foot").first()->click();
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/steps/S/approve/", 1));
    EXPECT_EQ(_server.requests("POST", "/api/v1/steps/S/approve/").first().body, "{}");
    EXPECT_TRUE(waitForToast("Hand in the photos first."));

    // The file opens through its own copy.
    ASSERT_TRUE(press("step.file"));
    // The address given to the desktop is that of a local file, written from the reply of the
    // media path and ending in the name from the JSON, "board.pdf", instead of the "f1" in the
    // url.
    ASSERT_TRUE(test::waitUntil([&] { return !opened.urls.isEmpty(); }));
    EXPECT_TRUE(opened.urls.first().toLocalFile().endsWith("board.pdf"));
    QDesktopServices::unsetUrlHandler("file");
}

// A table of steps, each opened in its own window and compared by its boxes, its footer and
// whether it has a files block.
TEST_F(PlanScreens, SentBackBlockedApprovedAndTheClientsDay)
{
    struct Case {
        const char* name;
        QJsonObject step;
        // One entry per visible box, "text | second line", or the text alone when the second line
        // is empty.
        QStringList boxes;
        // In the form of footLabels, with " (off)" for a disabled button.
        QStringList foot;
        // Whether the files block is shown, with or without files in it; none of these steps is
        // given an attachment.
        bool files;
    };
    // Allows both "hand_in" and "finish", yet the footer must offer only handing in. The blocker
    // does not disable that button, while in the next case a blocker does disable "Mark step as
    // done".
    QJsonObject back = stepJson("S", "Wiring", "hardware", "work", "in_progress", 1, QJsonArray{"hand_in", "finish"});
    back.insert("return_reason", "Too short");
    back.insert("blockers", QJsonArray{"Ask to buy first."});
    back.insert("handed_in_by", brief("u2", "Ravi Kumar"));
    QJsonObject blocked = stepJson("S", "Lists", "hardware", "work", "in_progress", 1, QJsonArray{"finish"});
    // Two blockers end up in one box, joined by a space.
    blocked.insert("blockers", QJsonArray{"Ask to buy first.", "Then wait."});
    QJsonObject approved = stepJson("S", "Check", "common", "check", "finished", 1);
    approved.insert("handed_in_by", brief("u2", "Ravi Kumar"));
    approved.insert("checked_by", brief("u1", "Asha Rao"));
    approved.insert("checked_at", "2026-03-16T09:00:00Z");
    QJsonObject client = stepJson("S", "Sign-off", "common", "client", "finished", 1, QJsonArray{"reopen"});
    client.insert("client_approved_on", "2026-03-10");
    // Allows "bring_back", but the expected footer is empty, so that action must not become a
    // footer button here.
    QJsonObject off = stepJson("S", "Later", "software", "check", "left_out", 1, QJsonArray{"bring_back"});
    const QList<Case> cases = {
        {"sent back, handed in before",
         back,
         {"Sent back for changes | “Too short”", "Before it can be done | Ask to buy first."},
         {"Hand in for checking"},
         true},
        {"blocked",
         blocked,
         {"Before it can be done | Ask to buy first. Then wait."},
         {"Mark step as done (off)"},
         true},
        {"approved check step",
         approved,
         {"Approved by Asha | " + format::day(QDateTime::fromString("2026-03-16T09:00:00Z", Qt::ISODate))},
         {},
         false},
        {"client approved without a note",
         client,
         {"The client approved on " + format::day(QDate(2026, 3, 10))},
         {"Open this step again"},
         false},
        {"left out", off, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openStep(c.step);
        QStringList boxes;
        // Collects the boxes of this screen by their "step." prefix, in the order findChildren
        // gives them, so their order is compared along with their words.
        for (auto* b : _window->findChildren<InfoBox*>())
            if (b->isVisibleTo(_window.get()) && b->objectName().startsWith("step."))
                boxes << b->textView()->text()
                        + (b->subView() && !b->subView()->text().isEmpty() ? " | " + b->subView()->text() : QString());
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(footLabels(), c.foot);
        EXPECT_EQ(shown<QWidget>("step.files") != nullptr, c.files);
        // Among these cases only the steps in progress may offer adding a file, not the finished
        // or left-out ones. It is not the rule for every state: the test above expects the button
        // on a step waiting for its check.
        EXPECT_FALSE(shown<QWidget>("step.addFile") && c.step.value("state") != "in_progress");
        if (c.step.value("state") == "left_out") {
            EXPECT_FALSE(shown<VText>("step.of"));
        }
        // Only the left-out check step gets here, as the finished one shows no files. On a check
        // the files are there to be looked at, hence the other title.
        if (c.step.value("kind") == "check" && c.files) {
            EXPECT_EQ(shown<QWidget>("step.files")->findChild<GroupTitle*>()->titleText()->text(), "Look at these");
        }
        // Takes the page down, router before window, so the next case starts with a new window and
        // finds no widgets of this one. Tests that open a second step do the same in between.
        _router.reset();
        _window.reset();
    }
}

// Covers the two footer actions that open a form before anything is sent: handing in with a note,
// and the client's approval with a day.
TEST_F(PlanScreens, HandInAndTheClientsApprovalAskFirst)
{
    _server.on("POST", "/api/v1/steps/S/hand-in/", test::Reply::json(QJsonObject{}));
    _server.on("POST", "/api/v1/steps/S/finish/", test::Reply::json(QJsonObject{}));
    openStep(stepJson("S", "Wiring", "hardware", "work", "in_progress", 1, QJsonArray{"hand_in"}));
    ASSERT_TRUE(press("step.foot"));
    ASSERT_TRUE(test::waitUntil([&] { return inSheet<VeField>("askForm.field.note") != nullptr; }));
    EXPECT_EQ(inSheet<VText>("question.title")->text(), "Hand in for checking");
    inSheet<VeField>("askForm.field.note")->setText("Photos attached");
    ASSERT_TRUE(pressInSheet("question.main"));
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/steps/S/hand-in/", 1));
    EXPECT_EQ(lastBody("POST", "/api/v1/steps/S/hand-in/"), (QJsonObject{{"note", "Photos attached"}}));
    _router.reset();
    _window.reset();

    openStep(stepJson("S", "Sign-off", "common", "client", "in_progress", 1, QJsonArray{"finish"}));
    EXPECT_EQ(footLabels(), QStringList{"The client approved"});
    ASSERT_TRUE(press("step.foot"));
    ASSERT_TRUE(test::waitUntil([&] { return inSheet<QWidget>("askForm.field.client_approved_on") != nullptr; }));
    EXPECT_EQ(inSheet<VText>("question.title")->text(), "Client validation");
    ASSERT_TRUE(pressInSheet("question.main"));
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/steps/S/finish/", 1));
    // Nothing was filled in, so this is what the form starts with: today's date in ISO form and an
    // empty note, which is sent as "" and not dropped.
    EXPECT_EQ(lastBody("POST", "/api/v1/steps/S/finish/"),
              (QJsonObject{{"client_approved_on", platform::time::today().toString(Qt::ISODate)}, {"note", ""}}));
}

// Two actions that ask for a plain yes: closing, from the footer, and removing, from the menu.
// Only the second is expected to leave the page.
TEST_F(PlanScreens, ClosingTheProjectAndRemovingTheStepLeaveOrSendAfterTheQuestion)
{
    _server.on("POST", "/api/v1/steps/S/finish/", test::Reply::json(QJsonObject{}));
    openStep(stepJson("S", "Handover", "common", "close", "in_progress", 1, QJsonArray{"finish"}));
    EXPECT_EQ(footLabels(), QStringList{"Close the project"});
    ASSERT_TRUE(press("step.foot"));
    ASSERT_TRUE(test::waitUntil([&] { return inSheet<VText>("question.title") != nullptr; }));
    EXPECT_EQ(inSheet<VText>("question.title")->text(), "Close the project?");
    ASSERT_TRUE(pressInSheet("question.main"));
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/steps/S/finish/", 1));
    EXPECT_EQ(_server.requests("POST", "/api/v1/steps/S/finish/").first().body, "{}");
    EXPECT_TRUE(waitForToast("The project is closed"));
    _router.reset();
    _window.reset();

    _server.on("DELETE", "/api/v1/steps/S/", test::Reply::withStatus(204));
    openStep(stepJson("S", "Doors", "hardware", "work", "in_progress", 1, QJsonArray{"remove"}));
    // "remove" alone gives no footer button; the action is found in the menu only.
    EXPECT_TRUE(footLabels().isEmpty());
    ASSERT_TRUE(press("step.menu"));
    ASSERT_TRUE(pick("Remove the step"));
    ASSERT_TRUE(test::waitUntil([&] { return inSheet<VText>("question.title") != nullptr; }));
    EXPECT_EQ(inSheet<VText>("question.title")->text(), "Remove this step?");
    ASSERT_TRUE(pressInSheet("question.main"));
    ASSERT_TRUE(_server.waitForRequests("DELETE", "/api/v1/steps/S/", 1));
    // The removed step's page must not stay open, so the router returns to the page beneath it,
    // "/home", where open() started.
    EXPECT_TRUE(test::waitUntil([&] { return _router->location() == "/home"; }));
}

TEST_F(PlanScreens, AStepThatCannotBeLoadedSaysSoAndTriesAgain)
{
    // Replaces the read from SetUp with two replies used in turn: the first load fails and the
    // retry succeeds.
    _server.on("GET", "/api/v1/steps/S/",
               QList<test::Reply>{test::Reply::error(500, "The server is down."),
                                  test::Reply::json(stepJson("S", "Wiring", "hardware", "work", "in_progress", 1))});
    // openStep cannot be used here, since it waits for the step's name and that does not appear
    // while the load has failed.
    open({420, 860}, "/step/S");
    ASSERT_TRUE(test::waitUntil([&] {
        auto* s = _window->findChild<screens::plan::StepScreen*>();
        // The screen may not have been built when the wait begins, so the pointer is tested before
        // its loader is asked.
        return s && s->loaded()->view() == LoadedBase::View::error;
    }));
    auto* s = _window->findChild<screens::plan::StepScreen*>();
    EXPECT_EQ(s->loaded()->errorMessage(), "The server is down.");
    // With no step loaded the title falls back to the plain word, and neither the menu nor the
    // footer may offer an action.
    EXPECT_EQ(shown<VText>("step.title")->text(), "Step");
    EXPECT_FALSE(shown<QWidget>("step.menu"));
    EXPECT_TRUE(footLabels().isEmpty());
    s->loaded()->retryButton()->click();
    EXPECT_TRUE(test::waitUntil([&] { return shown<VText>("step.name") != nullptr; }));
}

TEST_F(PlanScreens, SendingBackAndOpeningAgainAskWhyFirst)
{
    _server.on("POST", "/api/v1/steps/S/return/", test::Reply::json(QJsonObject{}));
    _server.on("POST", "/api/v1/steps/S/reopen/", test::Reply::error(400, "The project is closed."));
    // Waits for the question's field and fills it in. The events are processed so that the sheet
    // can take in the text before its main button is pressed.
    auto type = [&](const QString& text) {
        ASSERT_TRUE(test::waitUntil([&] { return inSheet<VeField>("askText.field") != nullptr; }));
        inSheet<VeField>("askText.field")->setText(text);
        QApplication::processEvents();
    };
    // Never handed in: sent back to the team.
    openStep(stepJson("S", "Wiring", "hardware", "work", "waiting_check", 1, QJsonArray{"approve"}));
    // "approve" alone still gives two footer buttons, and the last one is sending back.
    allShown<VeButton>("step.foot").last()->click();
    type("Label the wires");
    EXPECT_EQ(inSheet<VText>("question.title")->text(), "Send back to the team");
    ASSERT_TRUE(pressInSheet("question.main"));
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/steps/S/return/", 1));
    EXPECT_EQ(lastBody("POST", "/api/v1/steps/S/return/"), (QJsonObject{{"reason", "Label the wires"}}));
    EXPECT_TRUE(waitForToast("Sent back"));
    _router.reset();
    _window.reset();

    openStep(stepJson("S", "Wiring", "hardware", "work", "finished", 1, QJsonArray{"reopen"}));
    ASSERT_TRUE(press("step.foot"));
    type("x");
    EXPECT_EQ(inSheet<VText>("question.title")->text(), "Open “Wiring” again?");
    // Cancelling after a reason was typed must send nothing; the short wait gives a wrong request
    // time to show up in the count.
    ASSERT_TRUE(pressInSheet("question.cancel"));
    QTest::qWait(30);
    EXPECT_EQ(_server.count("POST", "/api/v1/steps/S/reopen/"), 0);
    ASSERT_TRUE(press("step.foot"));
    type("  The client changed the size ");
    ASSERT_TRUE(pressInSheet("question.main"));
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/steps/S/reopen/", 1));
    // The spaces around the typed reason are removed, those between its words stay.
    EXPECT_EQ(lastBody("POST", "/api/v1/steps/S/reopen/"), (QJsonObject{{"reason", "The client changed the size"}}));
    EXPECT_TRUE(waitForToast("The project is closed."));
}

// Follows a real file from the chooser to the multipart body, and then checks that the step is
// read again.
TEST_F(PlanScreens, AFileIsAddedToTheStep)
{
    _server.on("POST", "/api/v1/steps/S/attachments/", test::Reply::json(QJsonObject{}, 201));
    QTemporaryDir dir;
    const QString local = dir.filePath("board photo.png");
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PNGDATA");
    }
    openStep(stepJson("S", "Wiring", "hardware", "work", "in_progress", 1));
    // Taken after the first load, so only a read that follows the upload can raise the count.
    const int reads = _server.count("GET", "/api/v1/steps/S/");
    ASSERT_TRUE(press("step.addFile"));
    ASSERT_TRUE(test::chooseFile(local));
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/steps/S/attachments/", 1)) << _toasts.last().toStdString();
    const auto part = _server.requests("POST", "/api/v1/steps/S/attachments/").first().part("file");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->fileName, "board photo.png");
    EXPECT_EQ(part->body, "PNGDATA");
    EXPECT_TRUE(waitForToast("File added"));
    // "project:p1" fetches the step again.
    EXPECT_TRUE(test::waitUntil([&] { return _server.count("GET", "/api/v1/steps/S/") > reads; }));
}

#include "screen_test.moc"
