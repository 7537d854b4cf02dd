/*
 * Checks the project screen at two depths. The first tests hand small models to its rules and
 * compare what comes back: tabs, offers, menu entries, who sees money, history sentences and the
 * people rules. The others open the screen in a router against a scripted server, act on widgets
 * found by object name, and judge by the location, the visible texts and the log of requests. The
 * fixture's _project and _steps are the server's memory: handlers read them at each request, and
 * some write to _project, so a later fetch shows what an action changed. A test that needs another
 * starting state must change them before it calls open.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "velmo_app.h"
#include "core/api.h"
#include "core/session.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "screens/plan/history.h"
#include "screens/projects.h"
#include "pieces/sees_money.h"
#include "screens/projects/rules.h"
#include "screens/projects/tabs.h"
#include "support/brief.h"
#include "support/qt_print.h"
#include "support/records.h"
#include "support/screen_fixture.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/overlay.h"
#include "pieces/history.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/inputs.h"
#include "kit/loaded.h"
#include "kit/status.h"
#include "api/models/projects.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "scaffold/wide_frame.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;
using namespace scaffold;

using platform::router::Route;
using platform::router::RouteState;
using platform::router::Router;

namespace {

// Fills just the fields that the rules under test depend on. The id is fixed because the expected
// paths contain it; four steps and no job of one's own are the defaults, so a case names them only
// where they matter.
api::models::Project projectOf(QString kind, QString status, qint64 steps = 4,
                               std::optional<QString> job = std::nullopt)
{
    api::models::Project p;
    p.id = "p1";
    p.name = "Villa";
    p.kind = std::move(kind);
    p.status = std::move(status);
    p.stepsTotal = steps;
    p.myJob = std::move(job);
    return p;
}

// Reduces a menu to its labels in order, so that one comparison catches a missing, an extra and a
// misplaced entry.
QStringList labels(const QList<screens::projects::MenuEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.label;
    return out;
}

} // namespace

TEST(ProjectRules, TheFirstTabOfALocation)
{
    // Three names lead to the last tab, index 3. Names are matched with their case, so "Plan" is
    // as unknown as "settings", and unknown or empty names fall back to the overview.
    const QList<std::pair<QString, int>> cases = {
        {"", 0},      {"overview", 0}, {"plan", 1}, {"tasks", 2},    {"purchase", 3},
        {"money", 3}, {"lists", 3},    {"Plan", 0}, {"settings", 0},
    };
    for (const auto& [tab, index] : cases)
        EXPECT_EQ(screens::projects::initialTab(tab), index) << tab.toStdString();
}

TEST(ProjectRules, WhatEachTabOffers)
{
    using screens::projects::Offer;
    // Both projects need names of their own, because the cases below store pointers to them.
    const auto open = projectOf("project", "active");
    const auto closed = projectOf("project", "closed");
    const Offer task{"New task", "/task/new?project=p1"};
    const Offer buy{"New purchase", "/buy?project=p1"};
    const Offer ask{"Ask to buy", "/buy?project=p1"};
    struct Case {
        int tab;
        // A pointer, so that the last case can pass null for a project that isn't there yet. Then
        // nothing is offered, not even the chat.
        const api::models::Project* project;
        bool owner;
        screens::projects::TabOffers offers;
    };
    // On an open project the overview offers its new task in the wide layout but leaves the foot
    // bar empty, and the plan offers the chat instead of a button. On the purchase tab the role
    // changes the label while the path stays the same. Once the project is closed the chat is all
    // that remains.
    const QList<Case> cases = {
        {0, &open, true, {.foot = {}, .wideNew = task, .openChat = false}},
        {1, &open, true, {.foot = {}, .wideNew = {}, .openChat = true}},
        {2, &open, false, {.foot = task, .wideNew = task, .openChat = false}},
        {3, &open, true, {.foot = buy, .wideNew = buy, .openChat = false}},
        {3, &open, false, {.foot = ask, .wideNew = ask, .openChat = false}},
        {0, &closed, true, {.openChat = true}},
        {2, &closed, true, {.openChat = true}},
        {3, &closed, false, {.openChat = true}},
        {2, nullptr, true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::projects::offersFor(c.tab, c.project, c.owner), c.offers) << c.tab;

    // Identifiers stay one path segment or query value.
    EXPECT_EQ(screens::projects::newTaskPath("a/b?c"), "/task/new?project=a%2Fb%3Fc");
    // Left as they are, the slash would split the room into two segments, "&" would begin another
    // parameter and "#" would cut off the rest as a fragment.
    EXPECT_EQ(screens::projects::chatPath("x/1", "R&D #2"), "/chat/x%2F1?title=R%26D%20%232");
}

TEST(ProjectRules, TheMenusEntries)
{
    // These three come first in every case, for members as for owners and on closed projects too.
    // What an owner may do is appended after them.
    const QStringList ways = {"Meeting notes", "Material and component lists", "History of the plan"};
    struct Case {
        const char* name;
        api::models::Project project;
        bool owner;
        QStringList entries;
    };
    // The step count decides about "Close the project": an internal project with one step has the
    // entry, with two it is gone. A project on hold swaps the hold entry for "Continue the
    // project", and a closed one offers an owner nothing but opening it again.
    const QList<Case> cases = {
        {"not the owner", projectOf("project", "active"), false, ways},
        {"client project with steps", projectOf("project", "active"), true,
         ways
             + QStringList{"Change manager, helpers, checker", "Change name or client", "Make it an internal project",
                           "Put the project on hold"}},
        {"internal, tasks only", projectOf("internal", "active", 1), true,
         ways
             + QStringList{"Change manager, helpers, checker", "Change the name", "Make it a client project",
                           "Close the project", "Put the project on hold"}},
        {"internal with a plan", projectOf("internal", "active", 2), true,
         ways
             + QStringList{"Change manager, helpers, checker", "Change the name", "Make it a client project",
                           "Put the project on hold"}},
        {"on hold", projectOf("project", "on_hold"), true,
         ways
             + QStringList{"Change manager, helpers, checker", "Change name or client", "Make it an internal project",
                           "Continue the project"}},
        {"closed", projectOf("internal", "closed", 0), true, ways + QStringList{"Open the project again"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labels(screens::projects::menuEntries(c.project, c.owner)), c.entries) << c.name;
    // Index 5 follows from the order above: three common entries at 0 to 2, then people at 3, name
    // at 4 and kind at 5. An entry added before it moves this index.
    const auto kind = screens::projects::menuEntries(projectOf("project", "active"), true)[5];
    EXPECT_EQ(kind.value, "kind");
    EXPECT_EQ(kind.sub, "No client, PO or money");
}

TEST(ProjectRules, WhoSeesMoney)
{
    struct Case {
        QString kind;
        bool owner;
        std::optional<QString> job;
        bool sees;
    };
    // The kind outweighs everything else: an owner who is also the manager sees no money on an
    // internal project. On a client project the owner needs no job, and of the others the manager
    // and the helpers see it, while the checker and people without a job don't.
    const QList<Case> cases = {
        {"internal", true, "manager", false}, {"project", true, std::nullopt, true},
        {"project", false, "manager", true},  {"project", false, "helper", true},
        {"project", false, "checker", false}, {"project", false, std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieces::seesMoney(projectOf(c.kind, "active", 4, c.job), c.owner), c.sees)
            << c.kind.toStdString() << c.owner << c.job.value_or("-").toStdString();
}

TEST(ProjectRules, PlanHistorySentences)
{
    // Without a name the event keeps an empty actor, which stands for something the system did by
    // itself.
    auto event = [](QString type, QString step, std::optional<QString> actor) {
        api::models::PlanEvent e;
        e.type = std::move(type);
        e.stepName = std::move(step);
        if (actor)
            e.actor = api::models::UserBrief{.id = "u2", .fullName = *actor};
        return e;
    };
    // People appear by their first name, so "Asha Rao" becomes "Asha". An opened step is told
    // without its actor, whether there is one or not, and events about the whole project leave out
    // the step. Other events without an actor are credited to the system.
    const QList<std::pair<api::models::PlanEvent, QString>> cases = {
        {event("approved", "Wiring", "Asha Rao"), "Asha approved Wiring"},
        {event("closed", "", "Asha Rao"), "Asha closed the project"},
        {event("finished", "Handover", std::nullopt), "The system finished Handover"},
        {event("opened", "Wiring", "Asha Rao"), "Wiring opened"},
        {event("opened", "Wiring", std::nullopt), "Wiring opened"},
        {event("paused", "Wiring", "Asha Rao"), "Asha paused Wiring"},
        {event("reopened", "", "Asha Rao"), "Asha opened the project again"},
        {event("sent_back", "Doors", "Ravi"), "Ravi sent back Doors"},
        {event("people", "", "Ravi"), "Ravi changed who does what"},
    };
    for (const auto& [e, line] : cases)
        EXPECT_EQ(screens::plan::planEventLine(e), line);
}

TEST(ProjectRules, WorkingNowListsAndPeople)
{
    auto step = [](QString id, QString kind, QString state, bool started) {
        api::models::PlanStep s;
        s.id = std::move(id);
        s.kind = std::move(kind);
        s.state = std::move(state);
        s.workStarted = started;
        return s;
    };
    // Each step that must be left out breaks one condition: b is a check that isn't waiting, d
    // hasn't been started and f is finished.
    const QList<api::models::PlanStep> steps = {
        step("a", "work", "in_progress", true),    step("b", "check", "in_progress", true),
        step("c", "work", "waiting_check", true),  step("d", "work", "in_progress", false),
        step("e", "check", "waiting_check", true), step("f", "work", "finished", true),
    };
    QStringList ids;
    for (const auto& s : screens::projects::workingNow(steps))
        ids << s.id;
    // Steps that wait for a check come first, in their given order, whatever their kind; so c and
    // e stand before a, though a is first in the plan.
    EXPECT_EQ(ids, (QStringList{"c", "e", "a"}));

    // The line adds up both lists. One material line gives "1 line", in the singular; with four
    // component lines it is 1 + 4 = 5, and one unrequested line in each list makes 2.
    api::models::BothLists lists;
    lists.material.lines = 1;
    EXPECT_EQ(screens::projects::listsLine(lists), "1 line · 0 not asked to buy");
    lists.component.lines = 4;
    lists.material.notRequested = 1;
    lists.component.notRequested = 1;
    EXPECT_EQ(screens::projects::listsLine(lists), "5 lines · 2 not asked to buy");
    EXPECT_EQ(screens::projects::trackLabel("common"), "Together");
    EXPECT_EQ(screens::projects::trackLabel("hardware"), "Hardware");

    QString manager = "m";
    // x stands in the helpers twice to pin down what is removed: the first x goes, the second
    // stays, and {h1, x, h2, x} becomes {h1, h2, x}. The former manager m isn't turned into a
    // helper.
    QStringList helpers{"h1", "x", "h2", "x"};
    screens::projects::chooseManager("x", manager, helpers);
    EXPECT_EQ(manager, "x");
    EXPECT_EQ(helpers, (QStringList{"h1", "h2", "x"}));
    // The first argument says whether the project is internal. If it is, manager and helpers may
    // be chosen as checker and just the user stays hidden.
    EXPECT_EQ(screens::projects::checkerHidden(false, "me", "m", {"h1"}), (QSet<QString>{"me", "m", "h1"}));
    EXPECT_EQ(screens::projects::checkerHidden(true, "me", "m", {"h1"}), (QSet<QString>{"me"}));
    const QList<api::models::Membership> members{{.user = {.id = "u2", .fullName = "Ravi Kumar"}}};
    EXPECT_EQ(screens::projects::nameOf("u2", "me", members), "Ravi Kumar");
    // The user's own id gives "Me" even though the member list doesn't hold it. An id that is
    // neither the user's nor a member's gives an empty text.
    EXPECT_EQ(screens::projects::nameOf("me", "me", members), "Me");
    EXPECT_EQ(screens::projects::nameOf("gone", "me", members), "");
}

namespace {

using test::brief;

// Puts the fields that these tests vary on top of the shared step record. The task counts default
// to zero, so steps without tasks can leave them out.
QJsonObject stepJson(const QString& id, const QString& name, const QString& kind, const QString& state, bool started,
                     int tasks = 0, int done = 0)
{
    return test::stepJson(id,
                          {{"name", name},
                           {"kind", kind},
                           {"state", state},
                           {"work_started", started},
                           {"task_total", tasks},
                           {"task_done", done}});
}

// A task of the Villa, Ravi's, set by Asha.
QJsonObject stepTask(const QString& id, const QString& title, const QString& status)
{
    return test::taskJson({{"id", id},
                           {"project", QJsonObject{{"id", "p1"}, {"name", "Villa"}, {"color", ""}}},
                           {"title", title},
                           {"status", status},
                           {"assignee", brief("u2", "Ravi Kumar")},
                           {"created_by", brief("u1", "Asha Rao")},
                           {"created_at", "2025-03-15T09:00:00Z"},
                           {"updated_at", "2025-03-15T09:00:00Z"}});
}

// Holds the scripted server of one client project and the helpers that reach into the screen.
// SetUp registers the replies, open signs in and brings the screen up, and the small getters
// return null or an empty text for what isn't visible, so that they can be used inside waits.
// GoogleTest builds a new fixture for each test, so changes to _project and _steps don't carry
// over.
class ProjectTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        _project = QJsonObject{{"id", "p1"},
                               {"kind", "project"},
                               {"name", "Villa"},
                               {"client", "Rao family"},
                               {"status", "active"},
                               {"manager", brief("u2", "Ravi Kumar")},
                               {"helpers", QJsonArray{brief("u3", "Meena Shah")}},
                               {"checker", QJsonValue::Null},
                               {"steps_total", 4},
                               {"steps_done", 1},
                               {"steps_working", 1},
                               {"steps_waiting", 1},
                               {"warnings", QJsonArray{}},
                               {"created_at", "2025-03-01T09:00:00Z"},
                               {"updated_at", "2025-03-01T09:00:00Z"}};
        // Answered by a function so that the project is read anew at each request. The two lists
        // add up to 3 + 2 = 5 lines and 1 + 1 = 2 not requested, which is the text the overview's
        // card must show.
        _server.on("GET", "/api/v1/projects/p1/overview/", [this](const test::Request&) {
            return test::Reply::json(
                QJsonObject{{"project", _project},
                            {"lists",
                             QJsonObject{{"material", QJsonObject{{"lines", 3}, {"not_requested", 1}}},
                                         {"component", QJsonObject{{"lines", 2}, {"not_requested", 1}}}}},
                            {"tasks", QJsonObject{}},
                            {"purchases", QJsonObject{}},
                            {"last_meeting", QJsonValue::Null}});
        });
        _server.on("GET", "/api/v1/projects/p1/steps/",
                   [this](const test::Request&) { return test::Reply::json(_steps); });
        // Only status=done brings the finished task. Any other query, such as the state=open of
        // the first load, gets the open one.
        _server.on("GET", "/api/v1/projects/p1/tasks/", [](const test::Request& r) {
            const bool done = r.query("status") == "done";
            return test::Reply::json(QJsonObject{
                {"results",
                 done ? QJsonArray{stepTask("t2", "Paint", "done")} : QJsonArray{stepTask("t1", "Wire", "todo")}}});
        });
        _server.on("PATCH", "/api/v1/projects/p1/", [this](const test::Request& r) {
            const QJsonObject body = r.object();
            // Just these two keys are remembered. A PATCH with others, such as the people, is
            // answered with the project unchanged, so a later fetch won't show them.
            for (const QString& key : {QString("status"), QString("name")})
                if (body.contains(key))
                    _project.insert(key, body.value(key));
            return test::Reply::json(_project);
        });
        // The reason is not looked at here; the test reads it from the log.
        _server.on("POST", "/api/v1/projects/p1/reopen/", [this](const test::Request&) {
            _project.insert("status", "active");
            return test::Reply::json(_project);
        });
        // Finishing the step leaves _project as it was. The project is therefore still active
        // after the fetch that follows, and the closing test can choose to close it a second time.
        _server.on("POST", "/api/v1/steps/s-close/finish/", test::Reply::json(QJsonObject{}));
        // The user u1, the manager u2 and the helper u3 all have a part in the project. u4 has
        // none and is the one member left to offer as checker.
        _server.on("GET", "/api/v1/orgs/o1/members/",
                   test::Reply::json(QJsonArray{
                       QJsonObject{{"id", "m1"},
                                   {"user", brief("u1", "Asha Rao")},
                                   {"role", "owner"},
                                   {"created_at", "2025-03-01T09:00:00Z"}},
                       QJsonObject{{"id", "m2"},
                                   {"user", brief("u2", "Ravi Kumar")},
                                   {"role", "member"},
                                   {"created_at", "2025-03-01T09:00:00Z"}},
                       QJsonObject{{"id", "m3"},
                                   {"user", brief("u3", "Meena Shah")},
                                   {"role", "member"},
                                   {"created_at", "2025-03-01T09:00:00Z"}},
                       QJsonObject{{"id", "m4"},
                                   {"user", brief("u4", "Kiran Das")},
                                   {"role", "member"},
                                   {"created_at", "2025-03-01T09:00:00Z"}},
                   }));
        // One event with an actor and a note, one with neither, so the history shows both kinds of
        // line.
        _server.on("GET", "/api/v1/projects/p1/plan-events/",
                   test::Reply::json(QJsonObject{{"results",
                                                  QJsonArray{
                                                      QJsonObject{{"type", "approved"},
                                                                  {"step_name", "Wiring"},
                                                                  {"actor", brief("u1", "Asha Rao")},
                                                                  {"note", "Looks right"},
                                                                  {"created_at", "2025-03-15T09:00:00Z"}},
                                                      QJsonObject{{"type", "opened"},
                                                                  {"step_name", "Doors"},
                                                                  {"actor", QJsonValue::Null},
                                                                  {"note", ""},
                                                                  {"created_at", "2025-03-14T09:00:00Z"}},
                                                  }}}));
    }
    // Signs in first, because the role has to be set before the screen is built. The project is
    // then pushed on top of /home, and the call returns once the menu button exists, which is
    // taken as the sign that the project has loaded.
    void open(QSize size, const QString& first, bool owner = true)
    {
        signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(owner)});
        // The base class must be named, since this open hides the one it inherits. Destinations
        // the tests merely travel to are stubs; for them the location is all that gets checked.
        ScreenFixture::open(
            size,
            {Route{.path = "/home", .builder = stub},
             Route{.path = "/project/:id",
                   .builder =
                       [](const RouteState& s) {
                           // A location without a tab opens the overview.
                           return new screens::projects::ProjectScreen(s.param("id"),
                                                                       s.query("tab").value_or("overview"));
                       }},
             Route{.path = "/project/:id/history",
                   .builder = [](const RouteState& s) { return new screens::plan::PlanHistoryScreen(s.param("id")); }},
             Route{.path = "/project/:id/lists", .builder = stub},
             Route{.path = "/project/:id/meetings", .builder = stub}, Route{.path = "/task/new", .builder = stub},
             Route{.path = "/buy", .builder = stub}, Route{.path = "/chat/:room", .builder = stub},
             Route{.path = "/step/:id", .builder = stub}},
            "/home");
        _router->push(first);
        const bool loaded = test::waitUntil([&] { return screen() && screen()->findChild<QWidget*>("project.more"); });
        // Tells the usual causes apart: a request that was never sent, another page on top, or a
        // load that ended in an error.
        if (!loaded) {
            for (const auto& r : _server.requests())
                qWarning("request %s", qPrintable(r.path));
            qWarning("screen %p top %s", (void*)screen(),
                     _router->topPage() ? qPrintable(_router->topPage()->child()->objectName()) : "-");
            if (auto* l = _window->findChild<LoadedBase*>("project.loaded"))
                qWarning("loaded %d %s", int(l->view()), qPrintable(l->errorMessage()));
        }
        ASSERT_TRUE(loaded);
    }

    // Null while no page is open or another kind of page is on top. Callers that use the result
    // directly need a project screen on top; with two of them stacked, it is the upper one.
    screens::projects::ProjectScreen* screen() const
    {
        auto* page = _router->topPage();
        return page ? qobject_cast<screens::projects::ProjectScreen*>(page->child()) : nullptr;
    }
    template<class T = QWidget>
    T* find(const QString& name) const
    {
        // The search covers the whole window, including kept tabs and pages further down the stack
        // that carry the same names. Skipping what isn't visible is what picks the right one.
        for (T* w : _window->findChildren<T*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    void click(const QString& name) const
    {
        auto* b = find<QAbstractButton>(name);
        ASSERT_TRUE(b) << name.toStdString();
        b->click();
    }
    // The content of the topmost overlay only. While a picker lies over a sheet this is the
    // picker, so a test has to wait for the sheet to return before it looks for the sheet's
    // widgets.
    QWidget* layer() const
    {
        Overlay* top = OverlayHost::of(_window.get())->top();
        return top ? top->content() : nullptr;
    }
    // Picks the row of the open choice sheet with this label.
    bool pick(const QString& label) const
    {
        // Rows are awaited first, since the sheet opens some time after the click on the menu.
        // False means that it never came or has no such row.
        if (!test::waitUntil([&] { return layer() && !layer()->findChildren<VeRow*>("pickOne.row").isEmpty(); }))
            return false;
        for (VeRow* r : layer()->findChildren<VeRow*>("pickOne.row"))
            if (r->title() == label) {
                // Returns right after the click, because a choice may close the sheet and take the
                // remaining rows with it.
                r->click();
                return true;
            }
        return false;
    }
    // Empty while no overlay is open, so it can be polled until the menu appears.
    QStringList menuLabels() const
    {
        QStringList out;
        if (layer())
            for (VeRow* r : layer()->findChildren<VeRow*>("pickOne.row"))
                out << r->title();
        return out;
    }
    void pressMain() const
    {
        // Waits for the question itself: after a menu choice the topmost layer may for a moment
        // still be the menu, which has no such button.
        ASSERT_TRUE(test::waitUntil([&] { return layer() && layer()->findChild<QAbstractButton*>("question.main"); }));
        layer()->findChild<QAbstractButton*>("question.main")->click();
    }
    // The tests' measure of whether the project was fetched again. The count runs from the start
    // of the test, so compare it with an earlier value.
    int overviewReads() const { return _server.requests("GET", "/api/v1/projects/p1/overview/").size(); }
    // An empty text stands for no visible button, which lets a test expect "" where nothing is
    // offered. footButton works the same way.
    QString topButton() const
    {
        auto* b = find<TopButton>("topButton");
        return b ? b->label() : QString();
    }
    QString footButton() const
    {
        auto* b = find<VeButton>("project.footButton");
        return b ? b->label() : QString();
    }

    QJsonObject _project;
    // Of these, "working now" must show s3 and then s1: the step waiting for its check goes first,
    // and s2 is left out as a check still in progress.
    QJsonArray _steps{stepJson("s1", "Wiring", "work", "in_progress", true, 5, 2),
                      stepJson("s2", "Check", "check", "in_progress", true),
                      stepJson("s3", "Doors", "work", "waiting_check", true, 3, 1)};
};

} // namespace

TEST_F(ProjectTest, PhoneTabsFootBarsAndSwipes)
{
    // "money" is one of the other names for the purchase tab, so the screen must open on index 3.
    open({420, 860}, "/project/p1?tab=money");
    EXPECT_EQ(screen()->currentTab(), 3);
    EXPECT_EQ(footButton(), "New purchase");
    EXPECT_TRUE(find("project.chat"));
    EXPECT_EQ(find<VText>("screen.subtitle")->text(), "Rao family");

    click("project.tab.overview");
    ASSERT_TRUE(test::waitUntil([&] { return screen()->currentTab() == 0; }));
    // The overview has no foot button on the phone, even though the wide layout offers a new task
    // there.
    EXPECT_EQ(footButton(), "");
    click("project.tab.plan");
    ASSERT_TRUE(test::waitUntil([&] { return screen()->currentTab() == 1; }));
    EXPECT_EQ(footButton(), "");
    EXPECT_TRUE(find("PlanTab"));

    // A swipe to the left moves on to the next tab.
    QWidget* pages = find("project.pages");
    ASSERT_TRUE(pages);
    // Starts in the middle of the pages, which leaves room for a drag of 240 pixels within a
    // phone's width of 420, at least until the pointer passes the left edge by 30.
    const QPoint mid(pages->width() / 2, 200);
    QTest::mousePress(pages, Qt::LeftButton, {}, mid);
    for (int dx = 20; dx <= 240; dx += 20) {
        // Built by hand to carry what Qt sends during a drag: no button as the cause of the event,
        // but the left one still held. Twelve of them go out, 20 pixels apart, so the page sees a
        // movement and not a single jump.
        QMouseEvent move(QEvent::MouseMove, QPointF(mid - QPoint(dx, 0)),
                         pages->mapToGlobal(QPointF(mid - QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(pages, &move);
    }
    // Let go where the last move ended, 240 pixels to the left, so the release adds no movement of
    // its own.
    QTest::mouseRelease(pages, Qt::LeftButton, {}, mid - QPoint(240, 0));
    ASSERT_TRUE(test::waitUntil([&] { return screen()->currentTab() == 2; }));
    EXPECT_EQ(footButton(), "New task");
    click("project.footButton");
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/task/new?project=p1"; }));
}

// A tab switch shows the page that was kept: the same frame, the same tab contents, the page
// scrolled where it was left; nothing is fetched again.
TEST_F(ProjectTest, ATabSwitchShowsTheKeptPage)
{
    for (const QSize size : {QSize(1280, 720), QSize(420, 860)}) {
        SCOPED_TRACE(size.width());
        open(size, "/project/p1");
        // Serves only to choose the object names; 900 lies between the two widths tested.
        const bool wide = size.width() > 900;
        QWidget* form = find(wide ? "project.wide" : "project.phone");
        ASSERT_TRUE(form);
        // The pointer is kept to compare identity later. A tab built anew would have the same name
        // and look, but another address.
        QWidget* overview = find("project.overviewTab");
        ASSERT_TRUE(overview);
        QScrollArea* scroll = nullptr;
        // Climbs from the tab to the nearest scroll area around it, so the test doesn't depend on
        // how many widgets lie between.
        for (QWidget* up = overview->parentWidget(); up && !scroll; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea*>(up);
        ASSERT_TRUE(scroll);
        _window->resize(size.width(), 480); // room to scroll, in the same size class
        // The range must exceed 40 before the position is set. Qt clamps a scroll bar's value to
        // its maximum, so too early a call would leave it short of 40.
        ASSERT_TRUE(test::waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 40; }));
        test::settle(50);
        scroll->verticalScrollBar()->setValue(40);
        // Taken after loading and resizing, so that the comparison at the end covers the tab
        // switches alone.
        const int reads = overviewReads();

        click("project.tab.plan");
        ASSERT_TRUE(test::waitUntil([&] { return screen()->currentTab() == 1 && find("PlanTab"); }));
        // The plan is remembered from its first showing and compared when the tab is opened the
        // second time.
        QWidget* plan = find("PlanTab");
        click("project.tab.overview");
        ASSERT_TRUE(test::waitUntil([&] { return screen()->currentTab() == 0; }));
        EXPECT_EQ(find("project.overviewTab"), overview);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 40);
        click("project.tab.plan");
        ASSERT_TRUE(test::waitUntil([&] { return screen()->currentTab() == 1; }));
        EXPECT_EQ(find("PlanTab"), plan);
        EXPECT_EQ(find(wide ? "project.wide" : "project.phone"), form) << "the frame stays";
        EXPECT_EQ(overviewReads(), reads);
        // Everything is torn down before the other size, so its widgets are newly built and the
        // pointers above aren't used again.
        _router.reset();
        _window.reset();
    }
}

TEST_F(ProjectTest, WideNewButtonAndOpenChatByTabAndRole)
{
    open({1280, 720}, "/project/p1", false);
    // A missing subtitle becomes an empty text, which fails the comparison instead of crashing on
    // a null pointer. The wide layout adds the manager's first name to the client.
    EXPECT_EQ(find<VText>("topBar.subtitle") ? find<VText>("topBar.subtitle")->text() : QString(),
              "Rao family · Ravi is the manager");
    struct Step {
        QString tab;
        QString top;
        bool chat;
    };
    // The screen is opened as a member, not an owner, hence "Ask to buy". The plan is the one tab
    // with the chat button and without a button at the top.
    for (const Step& s : QList<Step>{{"overview", "New task", false},
                                     {"plan", "", true},
                                     {"tasks", "New task", false},
                                     {"purchase", "Ask to buy", false}}) {
        click("project.tab." + s.tab);
        // The tab's name serves twice, as the end of the button's object name and as the entry in
        // tabNames at the current index.
        ASSERT_TRUE(test::waitUntil([&] { return screens::projects::tabNames()[screen()->currentTab()] == s.tab; }));
        EXPECT_EQ(topButton(), s.top) << s.tab.toStdString();
        EXPECT_EQ(find("project.openChat") != nullptr, s.chat) << s.tab.toStdString();
    }
    // The loop ended on the purchase tab, where there is no chat button, so the test goes back to
    // the plan first.
    click("project.tab.plan");
    ASSERT_TRUE(test::waitUntil([&] { return find("project.openChat"); }));
    click("project.openChat");
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/chat/p1?title=Villa"; }));
}

TEST_F(ProjectTest, AClosedProjectOffersOnlyTheChat)
{
    // Set before open, because the screen's first fetch already has to report the project as
    // closed.
    _project.insert("status", "closed");
    _project.insert("warnings", QJsonArray{"Invoice unpaid", "Snags open"});
    open({1280, 720}, "/project/p1?tab=tasks");
    EXPECT_EQ(topButton(), "");
    EXPECT_TRUE(find("project.openChat"));
    // The overview: the closed box, then each warning in order; no "Change" on a closed project.
    click("project.tab.overview");
    ASSERT_TRUE(test::waitUntil([&] { return find("project.overviewTab"); }));
    QStringList boxes;
    for (InfoBox* b : find("project.overviewTab")->findChildren<InfoBox*>("project.statusBox"))
        boxes << b->textView()->text();
    // The order counts here as well: the box about the state comes before the warnings, and these
    // keep the order of the server.
    EXPECT_EQ(boxes, (QStringList{"This project is closed", "Invoice unpaid", "Snags open"}));
    EXPECT_FALSE(find("project.changePeople"));
}

TEST_F(ProjectTest, TheOverviewsCards)
{
    // The checker is the signed-in owner, who is listed by full name, with the CEO's title in the
    // line below.
    _project.insert("checker", brief("u1", "Asha Rao"));
    open({420, 860}, "/project/p1");
    ASSERT_TRUE(test::waitUntil([&] { return find("project.workingNow"); }));
    // An active project without warnings has no box at all.
    EXPECT_TRUE(find<InfoBox>("project.statusBox") == nullptr);
    QStringList rows;
    for (VeRow* r : find("project.workingNow")->findChildren<VeRow*>())
        rows << r->objectName();
    EXPECT_EQ(rows, (QStringList{"step:s3", "step:s1"}));
    QStringList people;
    for (VeRow* r : find("project.people")->findChildren<VeRow*>())
        people << r->title() + ": " + r->subtitle();
    EXPECT_EQ(people,
              (QStringList{"Ravi Kumar: Manager", "Meena Shah: Helper", "Asha Rao: CEO, checks the check steps"}));
    // Follows from last_meeting being null in the overview's reply.
    EXPECT_EQ(find<VeRow>("project.meetings")->subtitle(), "None yet");
    EXPECT_EQ(find<VeRow>("project.lists")->subtitle(), "5 lines · 2 not asked to buy");

    // This link switches the tab within the same screen, whereas the step's row further down leads
    // to a new location.
    click("project.openPlan");
    ASSERT_TRUE(test::waitUntil([&] { return screen()->currentTab() == 1; }));
    click("project.tab.overview");
    ASSERT_TRUE(test::waitUntil([&] { return find<VeRow>("step:s1"); }));
    find<VeRow>("step:s1")->click();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/step/s1"; }));
}

TEST_F(ProjectTest, TheMenuChangesTheProjectAndFetchesItAgain)
{
    open({1280, 720}, "/project/p1");
    click("project.more");
    ASSERT_TRUE(pick("Put the project on hold"));
    ASSERT_TRUE(test::waitUntil([&] { return _server.requests("PATCH", "/api/v1/projects/p1/").size() == 1; }));
    // Just the changed key is sent, not the whole project.
    EXPECT_EQ(_server.requests("PATCH", "/api/v1/projects/p1/").at(0).object(), (QJsonObject{{"status", "on_hold"}}));
    // Counted once the PATCH is in the log, so that the increase waited for below belongs to the
    // fetch after the save.
    const int before = overviewReads();
    ASSERT_TRUE(waitForToast("The project is on hold"));
    ASSERT_TRUE(test::waitUntil([&] { return overviewReads() > before; }));
    // The box can appear because the PATCH handler stored "on_hold" and the new fetch returned it.
    ASSERT_TRUE(test::waitUntil([&] { return find<InfoBox>("project.statusBox"); }));

    click("project.more");
    ASSERT_TRUE(test::waitUntil([&] { return menuLabels().contains("Continue the project"); }));
    EXPECT_FALSE(menuLabels().contains("Put the project on hold"));
    ASSERT_TRUE(pick("Continue the project"));
    ASSERT_TRUE(test::waitUntil([&] { return _server.requests("PATCH", "/api/v1/projects/p1/").size() == 2; }));
    EXPECT_EQ(_server.requests("PATCH", "/api/v1/projects/p1/").at(1).object(), (QJsonObject{{"status", "active"}}));
}

TEST_F(ProjectTest, ClosingATasksOnlyProjectFinishesItsClosingStep)
{
    _project.insert("kind", "internal");
    // The menu goes by this count, which must be at most one for "Close the project" to appear.
    // Closing itself searches the list of steps, so _steps may hold the closing step besides the
    // work.
    _project.insert("steps_total", 1);
    _steps = QJsonArray{stepJson("s-work", "Work", "work", "finished", true),
                        stepJson("s-close", "Close", "close", "not_started", false)};
    open({1280, 720}, "/project/p1");
    click("project.more");
    ASSERT_TRUE(pick("Close the project"));
    pressMain();
    // Closing is done by finishing the step whose kind is "close". There is no PATCH of the
    // project's status, and the body is empty.
    ASSERT_TRUE(test::waitUntil([&] { return _server.requests("POST", "/api/v1/steps/s-close/finish/").size() == 1; }));
    EXPECT_EQ(_server.requests("POST", "/api/v1/steps/s-close/finish/").at(0).object(), QJsonObject{});
    ASSERT_TRUE(waitForToast("The project is closed"));

    // Without a closing step nothing is sent and the toast says why. First the page's fetch
    // after the close lands (the opening's and that one).
    ASSERT_TRUE(test::waitUntil([&] { return overviewReads() == 2; }));
    // The screen can learn that the closing step is gone only by asking for the steps again when
    // it closes.
    _steps = QJsonArray{stepJson("s-work", "Work", "work", "finished", true)};
    const int reads = overviewReads();
    click("project.more");
    ASSERT_TRUE(pick("Close the project"));
    pressMain();
    ASSERT_TRUE(waitForToast("This project has no closing step."));
    // Still the one request from the first close.
    EXPECT_EQ(_server.requests("POST", "/api/v1/steps/s-close/finish/").size(), 1);
    // That something doesn't happen can't be waited for, so a short pause gives an unwanted fetch
    // time to show up in the log.
    test::settle(60);
    EXPECT_EQ(overviewReads(), reads);
}

TEST_F(ProjectTest, OpeningAClosedProjectAgainNeedsAReason)
{
    _project.insert("status", "closed");
    open({420, 860}, "/project/p1");
    click("project.more");
    ASSERT_TRUE(pick("Open the project again"));
    ASSERT_TRUE(test::waitUntil([&] { return layer() && layer()->findChild<VeField*>("askText.field"); }));
    auto* main = layer()->findChild<VeButton*>("question.main");
    // Blanks alone don't count as a reason. The button looks disabled until some other character
    // is there.
    layer()->findChild<VeField*>("askText.field")->setText("   ");
    EXPECT_TRUE(main->looksDisabled());
    layer()->findChild<VeField*>("askText.field")->setText("  Client asked for more ");
    EXPECT_FALSE(main->looksDisabled());
    main->click();
    ASSERT_TRUE(test::waitUntil([&] { return _server.requests("POST", "/api/v1/projects/p1/reopen/").size() == 1; }));
    // Sent without the blanks around it, although the field still holds them.
    EXPECT_EQ(_server.requests("POST", "/api/v1/projects/p1/reopen/").at(0).object(),
              (QJsonObject{{"reason", "Client asked for more"}}));
    ASSERT_TRUE(waitForToast("The project is open again"));
    // Back to an active project: the box about the closed state is gone, and the overview has no
    // foot button on the phone.
    ASSERT_TRUE(test::waitUntil(
        [&] { return find("project.footButton") == nullptr && find<InfoBox>("project.statusBox") == nullptr; }));
}

// Off until the heap fault after a save through this sheet is found (see the closing note).
TEST_F(ProjectTest, ThePeopleSheetKeepsItsRulesAndSavesAllThreeKeys)
{
    // The replies are given out in turn, the refusal for the first save and success for the
    // second. They replace the fixture's handler, so saving here doesn't change _project.
    _server.on(
        "PATCH", "/api/v1/projects/p1/",
        QList<test::Reply>{test::Reply::error(400, "Choose at least one helper."), test::Reply::json(QJsonObject{})});
    open({1280, 720}, "/project/p1");
    ASSERT_TRUE(test::waitUntil([&] { return find("project.changePeople"); }));
    click("project.changePeople");
    const bool shown = test::waitUntil([&] { return layer() && layer()->findChild<QWidget*>("peopleSheet"); });
    if (!shown)
        qWarning("toast %s requests %d", qPrintable(_toasts.last()),
                 int(_server.requests("GET", "/api/v1/orgs/o1/members/").size()));
    ASSERT_TRUE(shown);
    // Goes through the topmost layer at each call, so it may be used only while the people sheet
    // is on top.
    auto field = [&](const QString& name) { return layer()->findChild<PickerField*>(name)->valueText()->text(); };
    EXPECT_EQ(field("people.manager"), "Ravi Kumar");
    // Helpers are shown by first name, the manager by full name. The project has no checker set,
    // and the sheet then names the user.
    EXPECT_EQ(field("people.helpers"), "Meena");
    EXPECT_EQ(field("people.checker"), "Me (CEO)");

    // The checker picker of a client project offers neither the manager, a helper nor me.
    layer()->findChild<PickerField*>("people.checker")->box()->click();
    ASSERT_TRUE(
        test::waitUntil([&] { return layer() && !layer()->findChildren<VeRow*>("peoplePicker.row").isEmpty(); }));
    QStringList offered;
    for (VeRow* r : layer()->findChildren<VeRow*>("peoplePicker.row"))
        offered << r->title();
    EXPECT_EQ(offered, (QStringList{"Kiran Das"}));
    // The choice of nobody is a widget of its own and not a row, which is why the list above holds
    // one name.
    EXPECT_TRUE(layer()->findChild<QWidget*>("peoplePicker.none"));
    ASSERT_EQ(offered.size(), 1);
    layer()->findChildren<VeRow*>("peoplePicker.row").at(0)->click();
    // Choosing a person closes the picker. The sheet must be on top again before its field can be
    // read.
    ASSERT_TRUE(test::waitUntil([&] { return layer() && layer()->findChild<QWidget*>("peopleSheet"); }));
    ASSERT_TRUE(test::waitUntil([&] { return field("people.checker") == "Kiran Das"; }));

    // Refused: the message in the sheet, the choices kept; then saved.
    layer()->findChild<QAbstractButton*>("question.main")->click();
    // The refused save leaves the sheet open with the server's message in it, and the new checker
    // is still chosen for the next try.
    ASSERT_TRUE(test::waitUntil(
        [&] { return layer()->findChild<VText*>("people.error")->text() == "Choose at least one helper."; }));
    EXPECT_EQ(field("people.checker"), "Kiran Das");
    const int reads = overviewReads();
    layer()->findChild<QAbstractButton*>("question.main")->click();
    ASSERT_TRUE(test::waitUntil([&] { return _server.requests("PATCH", "/api/v1/projects/p1/").size() == 2; }));
    // All three keys are sent although only the checker was changed: manager u2 and helper u3 go
    // along as they were.
    EXPECT_EQ(_server.requests("PATCH", "/api/v1/projects/p1/").at(1).object(),
              (QJsonObject{{"manager_id", "u2"}, {"checker_id", "u4"}, {"helper_ids", QJsonArray{"u3"}}}));
    // A successful save closes the sheet and fetches the project again.
    ASSERT_TRUE(test::waitUntil([&] { return !layer() && overviewReads() > reads; }));
}

TEST_F(ProjectTest, TheTasksFilterIsSharedAcrossProjectScreens)
{
    open({1280, 720}, "/project/p1?tab=tasks");
    ASSERT_TRUE(
        test::waitUntil([&] { return find<TaskRow>("") != nullptr || !_window->findChildren<TaskRow*>().isEmpty(); }));
    const auto first = _server.requests("GET", "/api/v1/projects/p1/tasks/").at(0);
    // The filter starts on the open tasks and asks by state. The second segment asks by status
    // instead, which the scripted reply tells apart.
    EXPECT_EQ(first.query("state"), "open");
    EXPECT_EQ(first.query("page_size"), "100");
    auto* filter = find<SwitcherBase>("project.taskFilter");
    filter->segments().at(1)->click();
    ASSERT_TRUE(test::waitUntil(
        [&] { return _server.requests("GET", "/api/v1/projects/p1/tasks/").last().query("status") == "done"; }));

    // Another project's screen on top shows "Done" as well.
    _server.on("GET", "/api/v1/projects/p2/overview/", [this](const test::Request&) {
        // A copy of the current project under another id, so the second screen loads with the same
        // data while its requests are logged under paths of their own.
        QJsonObject other = _project;
        other.insert("id", "p2");
        return test::Reply::json(
            QJsonObject{{"project", other},
                        {"lists", QJsonObject{{"material", QJsonObject{}}, {"component", QJsonObject{}}}},
                        {"tasks", QJsonObject{}},
                        {"purchases", QJsonObject{}}});
    });
    _server.on("GET", "/api/v1/projects/p2/tasks/", test::Reply::json(QJsonArray{}));
    _router->push("/project/p2?tab=tasks");
    ASSERT_TRUE(test::waitUntil([&] { return !_server.requests("GET", "/api/v1/projects/p2/tasks/").isEmpty(); }));
    // The very first request of the second project must already ask for finished tasks. A filter
    // applied after loading would have sent the open query before it.
    EXPECT_EQ(_server.requests("GET", "/api/v1/projects/p2/tasks/").at(0).query("status"), "done");
    ASSERT_TRUE(test::waitUntil([&] {
        // Searched below the topmost screen, because the first project's screen is still in the
        // window with a filter of the same name.
        auto* f = screen()->findChild<SwitcherBase*>("project.taskFilter");
        return f && f->selectedIndex() == 1;
    }));
}

TEST_F(ProjectTest, ThePlanHistoryTellsWhoDidWhat)
{
    open({1280, 720}, "/project/p1");
    _router->push("/project/p1/history");
    ASSERT_TRUE(test::waitUntil([&] { return _window->findChild<HistoryList*>(); }));
    QStringList lines;
    // Folds each item into one line: the text, then the note if there is one, then a mark for
    // events without an actor. The empty note of the second event must therefore leave no trace.
    for (const HistoryItem& item : _window->findChild<HistoryList*>()->fields().items)
        lines << item.text + (item.quote.isEmpty() ? "" : " / " + item.quote) + (item.automatic() ? " (auto)" : "");
    EXPECT_EQ(lines, (QStringList{"Asha approved Wiring / Looks right", "Doors opened (auto)"}));
}
