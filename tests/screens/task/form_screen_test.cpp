// The task form against the scripted server: what each save sends, in which order, and what the
// form shows when the server or the form itself refuses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QVBoxLayout>

#include "velmo_app.h"
#include "core/api.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/org.h"
#include "data/reads/people.h"
#include "data/reads/project.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "screens/task.h"
#include "screens/task/form_screen.h"
#include "screens/task/form_rules.h"
#include "screens/task/parts.h"
#include "support/accessible.h"
#include "support/memory_token_store.h"
#include "support/qt_print.h"
#include "support/records.h"
#include "support/test_server.h"
#include "support/toasts.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/overlay.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "scaffold/screen.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "kit/sheets.h"

using namespace core;

namespace formscreentest {

using namespace kit;
using namespace data::reads;
using namespace kit::foundation;

using platform::router::Route;
using platform::router::RouteState;
using platform::router::Router;

namespace {

using test::brief;
// "me" is the signed-in person, since SetUp gives myIdProvider that id. The pickers and labels
// therefore say "Me" for Maya Rao, while the other two appear by name.
const QJsonObject me = brief("me", "Maya Rao");
const QJsonObject ravi = brief("ravi", "Ravi Shah");
const QJsonObject sara = brief("sara", "Sara Khan");

using test::member;

// The kind decides whether the form asks for a step: a task in a "project" needs one, a task in an
// "internal" one does not.
QJsonObject project(const QString& id, const QString& name, const QString& kind)
{
    return test::projectJson(id,
                             {{"kind", kind},
                              {"name", name},
                              {"client", ""},
                              {"manager", me},
                              {"created_at", "2026-01-01T00:00:00Z"},
                              {"updated_at", "2026-01-01T00:00:00Z"}});
}

QJsonObject step(const QString& id, const QString& name, const QString& state, const QString& kind = "work")
{
    return test::stepJson(id, {{"name", name}, {"kind", kind}, {"state", state}});
}

// A line has no owner unless one is given, as in a checklist that is common to everybody.
QJsonObject line(const QString& id, const QString& text, int position, const QJsonValue& owner = QJsonValue::Null)
{
    return test::checkLine(id, {{"text", text}, {"position", position}, {"owner", owner}});
}

// The task being edited: Ravi's, given by me, with three lines.
QJsonObject editedTask()
{
    return {{"id", "t1"},
            {"org", "o1"},
            {"project", QJsonObject{{"id", "p1"}, {"name", "Kothari residence"}, {"color", "#4F7CAC"}}},
            {"step", QJsonObject{{"id", "s1"}, {"name", "Carpentry"}}},
            {"title", "Fit the shutters"},
            {"description", ""},
            {"status", "todo"},
            {"priority", "none"},
            {"assignee", ravi},
            {"co_workers", QJsonArray{sara}},
            {"created_by", me},
            {"needs_approval", true},
            {"due_date", "2026-03-20"},
            {"due_time", "17:30"},
            {"take_part", "everyone"},
            {"checklist_mode", "common"},
            {"checker", QJsonValue::Null},
            {"checklist", QJsonArray{line("c1", "Unpack", 0), line("c2", "Fix", 1), line("c3", "Align", 2)}},
            {"allowed_actions", QJsonArray{"edit"}},
            {"created_at", "2026-03-01T08:00:00Z"},
            {"updated_at", "2026-03-01T08:00:00Z"}};
}

// Stands in for the screen below the form. The route's pattern becomes its object name.
QWidget* stub(const RouteState& s)
{
    auto* w = new QWidget;
    w->setObjectName(s.pattern);
    return w;
}

// Runs the real form in a real window against a scripted server. SetUp prepares the replies and
// the providers, open() builds the window and the router and pushes the form, and the helpers act
// on what is shown. A widget may be replaced while the form changes, so the helpers look it up at
// each call rather than keep it.
class TaskFormScreenTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { registerFonts(); }
    void SetUp() override
    {
        // With animations off, an overlay or a page change does not hold up the waits below.
        kit::foundation::setAnimationsEnabled(false);
        // Not shorter: the request timeouts follow this scale too.
        platform::time::setScale(0.2);
        // Plays the server's side of the socket's opening: an "auth" frame is answered with
        // "ready" on the connection it came from. Other frames are ignored.
        server.onFrame([](test::TestServer& s, int index, const QString& frame) {
            if (QJsonDocument::fromJson(frame.toUtf8()).object().value("type").toString() == "auth")
                s.send(QJsonObject{{"type", "ready"}}, index);
        });
        server.on("GET", "/api/v1/orgs/o1/members/",
                  test::Reply::json(QJsonArray{member(me), member(ravi), member(sara)}));
        // One project of each kind: p1 has three steps, one of them finished, and pi has none.
        server.on("GET", "/api/v1/orgs/o1/projects/",
                  test::Reply::json(QJsonObject{{"results",
                                                 QJsonArray{project("p1", "Kothari residence", "project"),
                                                            project("pi", "Workshop upkeep", "internal")}}}));
        server.on(
            "GET", "/api/v1/projects/p1/steps/",
            test::Reply::json(QJsonArray{step("s1", "Carpentry", "in_progress"), step("s2", "Painting", "not_started"),
                                         step("s3", "Survey", "finished")}));
        server.on("GET", "/api/v1/projects/pi/steps/", test::Reply::json(QJsonArray{}));
        // The task is read from the fixture at each request, so a test that changes `task` before
        // opening the form gets the changed one.
        server.on("GET", "/api/v1/tasks/t1/", [this](const test::Request&) { return test::Reply::json(task); });
        box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            serverProvider.overrideWithValue(server.base()),
            tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(store)),
            orgIdProvider.overrideWithValue(QString("o1")),
            myIdProvider.overrideWithValue(QString("me")),
        });
        // The scope refers to the container, so it is made after it and dropped before it.
        scope = std::make_unique<platform::state::ContainerScope>(*box);
        // The load has to end well before a test begins; if it fails, the assertion stops the test
        // here instead of at some later wait.
        ASSERT_TRUE(test::run(box->read(apiProvider)->load()).ok());
    }
    void TearDown() override
    {
        // Taken down from the outside in: the router and the window use the container, so they go
        // first, and the container goes after its scope. The time scale and the clock belong to
        // the whole program and would otherwise carry over to the next test.
        router.reset();
        window.reset();
        scope.reset();
        box.reset();
        platform::time::setScale(1.0);
        platform::time::setClock(nullptr);
    }

    // Opens `path` above "/home", so that closing the form goes back there.
    void open(const QString& path, QSize size = {420, 860}, bool waitForLists = true)
    {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // A new task takes its project, step and quotation from the query, so
        // "/task/new?project=p1&step=s1" opens with both chosen. The edit route takes the task id
        // from the path instead.
        auto build = [](const RouteState& s) {
            return new screens::task::NewTaskScreen(
                {.project = s.query("project"), .step = s.query("step"), .quotation = s.query("quotation")});
        };
        router = std::make_unique<Router>(platform::router::RouterConfig{
            .routes = {Route{.path = "/home", .builder = stub}, Route{.path = "/task/new", .builder = build},
                       Route{.path = "/task/:id/edit",
                             .builder =
                                 [](const RouteState& s) {
                                     return new screens::task::NewTaskScreen({.task = s.param("id")});
                                 }}},
            .initialLocation = "/home",
            .presenter = std::make_shared<WidePresenter>()});
        column->addWidget(router->root());
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The form is pushed rather than made the first location, so there is a page to go back
        // to. The wait follows because the form need not exist as soon as push returns.
        router->push(path);
        ASSERT_TRUE(test::waitUntil([&] { return form() != nullptr; }));
        // The edit form first has to load its task, so a test of it calls listsKnown() itself when
        // it needs the lists.
        if (!path.endsWith("/edit") && waitForLists)
            listsKnown();
    }
    // The pickers offer the members and projects known when they open. Both lists come over
    // the loopback server while the form builds, which takes far longer than 5 s when the
    // machine runs many test programs at once: the bound is generous, the wait ends when they land.
    void listsKnown() const
    {
        ASSERT_TRUE(test::waitUntil(
            [&] { return box->read(membersProvider).hasValue() && box->read(projectsProvider("active")).hasValue(); },
            30000));
        // The values are in the container now; the short settle gives the widgets time to take
        // them up.
        test::settle(10);
    }
    // Null before open() and after the form has gone, which is how closed() can tell. Check for
    // null inside a wait.
    screens::task::NewTaskScreen* form() const
    {
        return window ? window->findChild<screens::task::NewTaskScreen*>() : nullptr;
    }
    template<class T = QWidget>
    T* find(const QString& name) const
    {
        return window->findChild<T*>(name);
    }
    // The pill of that label inside `group`.
    QWidget* pill(const QString& group, const QString& label) const
    {
        // Several groups can hold pills, and a label is looked for within one shown group. Null if
        // the group or the pill is not shown.
        if (QWidget* g = shown(group))
            for (Pill* p : g->findChildren<Pill*>())
                if (p->label() == label && p->isVisible())
                    return p;
        return nullptr;
    }
    // The one of that name that is shown (made again, a deleted one may still wait to go).
    template<class T = QWidget>
    T* shown(const QString& name) const
    {
        for (T* w : window->findChildren<T*>(name))
            if (w->isVisibleTo(window.get()))
                return w;
        return nullptr;
    }
    // Waits for a button of that name that is shown, and taps the first.
    bool tap(const QString& name) const
    {
        // Searched afresh at each poll, because the form may make a button again while this waits.
        // True means that a shown button was found and clicked, not that the click had an effect:
        // click() does nothing on a disabled button.
        QAbstractButton* b = nullptr;
        const bool found = test::waitUntil([&] {
            b = nullptr;
            for (auto* x : window->findChildren<QAbstractButton*>(name))
                if (!b && x->isVisibleTo(window.get()))
                    b = x;
            return b != nullptr;
        });
        if (!found)
            return false;
        b->click();
        // Runs the events the click has posted, so that the caller sees their result.
        QApplication::processEvents();
        return true;
    }
    // The overlay in front, or null when none is up. The picker helpers look inside it and not in
    // the window, so a control of the form behind is not taken for one of the picker.
    Overlay* top() const { return OverlayHost::of(window.get())->top(); }
    // Taps the box until its choice sheet is up (a box ignores taps until its choices are known).
    bool openChoices(const QString& name) const
    {
        // Each poll taps again as long as no overlay is up. Once one is, tapping stops and the
        // answer depends on whether it is a choice list, so a different overlay makes this run out
        // and return false.
        return test::waitUntil([&] {
            if (top())
                return top()->findChild<QWidget*>("pickOne.list") != nullptr;
            for (auto* x : window->findChildren<QAbstractButton*>(name))
                if (x->isVisibleTo(window.get())) {
                    x->click();
                    break;
                }
            return false;
        });
    }
    // Ticks these people in the open people picker (by the names it shows) and closes it.
    bool pickPeople(const QStringList& names) const
    {
        // Each name is waited for on its own, so the people may still be loading when this is
        // called. Names are the row titles, "Me" for the signed-in person. A click switches a row,
        // so naming somebody who is already ticked would take them off.
        for (const QString& n : names) {
            VeRow* row = nullptr;
            if (!test::waitUntil([&] {
                    row = nullptr;
                    if (top())
                        for (auto* r : top()->findChildren<VeRow*>("peoplePicker.row"))
                            if (r->title() == n)
                                row = r;
                    return row != nullptr;
                }))
                return false;
            row->click();
            QApplication::processEvents();
        }
        // Closing needs the done button. The comma expression turns the click, which has no value,
        // into true, and a missing overlay or button gives false.
        return top() && top()->findChild<QAbstractButton*>("peoplePicker.done")
            && (top()->findChild<QAbstractButton*>("peoplePicker.done")->click(), true);
    }
    // One row is the whole answer here, so unlike pickPeople this presses no done button. It
    // returns false if the label does not turn up in time.
    bool pickRow(const QString& label) const
    {
        VeRow* row = nullptr;
        if (!test::waitUntil([&] {
                row = nullptr;
                if (top())
                    for (auto* r : top()->findChildren<VeRow*>("pickOne.row"))
                        if (r->title() == label)
                            row = r;
                return row != nullptr;
            }))
            return false;
        row->click();
        QApplication::processEvents();
        return true;
    }
    // The step box opens only once the project's steps are known.
    void stepsLoaded() const
    {
        // Bound to p1, so it suits tests that have chosen that project; with another one nothing
        // may ever ask for these steps.
        ASSERT_TRUE(test::waitUntil([&] { return box->read(stepsProvider("p1")).hasValue(); }));
        test::settle(10);
    }
    bool closed() const
    {
        // Needs both signs: the form is gone from the window and the router is back at the page it
        // was pushed over.
        return test::waitUntil([&] { return form() == nullptr && router->location() == "/home"; });
    }
    QString toast() const
    {
        // The toast showing at this moment, or an empty string. To check that one was shown at
        // some point, use the `toasts` log, which also keeps those that have gone.
        Toast* t = ToastHost::of(window.get())->current();
        return t ? t->text() : QString();
    }
    QStringList errors() const
    {
        // The messages under the boxes, in widget order, hidden ones left out. The title's own
        // message is read from its field instead.
        QStringList out;
        for (auto* v : window->findChildren<VText*>("taskForm.errorText"))
            if (v->isVisibleTo(window.get()))
                out << v->text();
        return out;
    }
    // Needs the save button to exist, so wait for the form's parts before the first call.
    QString saveLabel() const { return find<ActionButton>("taskForm.save")->label(); }
    void type(const QString& field, const QString& text) const
    {
        // Replaces the whole text at once. Use key clicks instead when the caret or the undo
        // history matters, since those come from real editing.
        find<VeField>(field)->setText(text);
        QApplication::processEvents();
    }
    void addLines(const QStringList& lines) const
    {
        // Goes through the same field and button for each line, with a pause in between so that
        // the form can take one line before the next is typed.
        for (const QString& l : lines) {
            type("taskForm.newItem", l);
            tap("checklist.add");
            test::settle(5);
        }
    }
    // The requests that change something, as "METHOD path".
    QStringList writes() const
    {
        // Keeps what is not a GET, in the order received. mid(7) cuts off the seven characters of
        // "/api/v1", so a PATCH to "/api/v1/tasks/t1/" is listed as "PATCH /tasks/t1/".
        QStringList out;
        for (const test::Request& r : server.requests())
            if (r.method != "GET")
                out << QString::fromLatin1(r.method) + " " + r.path.mid(7);
        return out;
    }

    // Declared first and so destroyed last: the objects that talk to the server are gone before it
    // is.
    test::TestServer server;
    test::ToastLog toasts; // every toast shown during the test
    std::shared_ptr<test::MemoryTokenStore> store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    std::unique_ptr<platform::state::Container> box;
    std::unique_ptr<platform::state::ContainerScope> scope;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<Router> router;
    // A fresh copy for each test, served by the handler that SetUp registers.
    QJsonObject task = editedTask();
};

} // namespace

// Runs the form once per kind of task and compares the path and the whole body. General work and a
// quotation's task go to the organisation's path, while work in a project goes to that project's
// path.
TEST_F(TaskFormScreenTest, NewTasksSendTheBodyOfTheirKind)
{
    // `fill` does what the person does after the form opens; the label, the path and the body are
    // what must come of it.
    struct Case {
        const char* name;
        QString route;
        std::function<void(TaskFormScreenTest&)> fill;
        QString label;
        QString path;
        QJsonObject body;
    };
    const QList<Case> cases = {
        {"me alone, general work",
         "/task/new",
         [](TaskFormScreenTest& t) {
             // The spaces at both ends are there to be trimmed; the expected body has none.
             t.type("taskForm.title", "  Order the hinges ");
             t.tap("taskForm.kind.general");
             t.tap("taskForm.people");
             t.pickPeople({"Me"});
         },
         "Add to my tasks",
         "/api/v1/orgs/o1/tasks/",
         {{"title", "Order the hinges"},
          {"assignee_id", "me"},
          {"co_worker_ids", QJsonArray{}},
          {"needs_approval", true},
          {"priority", "none"}}},
        {"three people, a per-person checklist with owners",
         "/task/new?project=p1&step=s1",
         [](TaskFormScreenTest& t) {
             t.type("taskForm.title", "Fit the shutters");
             t.tap("taskForm.people");
             t.pickPeople({"Me", "Ravi Shah", "Sara Khan"});
             // The choice of how people take part appears once there is more than one of them, so
             // its arrival shows that the form has taken the picker's answer.
             ASSERT_TRUE(test::waitUntil([&] { return t.find<QWidget>("taskForm.takePart.any") != nullptr; }));
             t.tap("foldCard.header");
             t.addLines({"Unpack", "Fix"});
             // An owner can be given once the list is per person. The first shown owner button
             // belongs to "Unpack", so "Fix" is sent without an owner_id.
             t.tap("taskForm.mode.per_person");
             ASSERT_TRUE(t.tap("checklist.owner"));
             ASSERT_TRUE(t.pickRow("Ravi Shah"));
         },
         "Give task to Me + 2",
         "/api/v1/projects/p1/tasks/",
         {{"title", "Fit the shutters"},
          {"assignee_id", "me"},
          {"co_worker_ids", QJsonArray{"ravi", "sara"}},
          {"needs_approval", true},
          {"priority", "none"},
          {"take_part", "everyone"},
          {"checklist_mode", "per_person"},
          {"checklist",
           QJsonArray{QJsonObject{{"text", "Unpack"}, {"owner_id", "ravi"}}, QJsonObject{{"text", "Fix"}}}},
          {"step_id", "s1"}}},
        {"project work with its step chosen",
         "/task/new",
         [](TaskFormScreenTest& t) {
             t.tap("taskForm.people");
             t.pickPeople({"Ravi Shah"});
             // The project comes first and its steps have to arrive before the step box will open.
             // s1 is not preselected here, so the s2 in the body can only come from this choice.
             ASSERT_TRUE(t.openChoices("taskForm.projectBox"));
             ASSERT_TRUE(t.pickRow("Kothari residence"));
             t.stepsLoaded();
             ASSERT_TRUE(t.openChoices("taskForm.stepBox"));
             ASSERT_TRUE(t.pickRow("Painting"));
         },
         "Give task to Ravi",
         "/api/v1/projects/p1/tasks/",
         {{"title", ""},
          {"assignee_id", "ravi"},
          {"co_worker_ids", QJsonArray{}},
          {"needs_approval", true},
          {"priority", "none"},
          {"step_id", "s2"}}},
        {"an internal project needs no step",
         "/task/new?project=pi",
         [](TaskFormScreenTest& t) {
             // Saving is accepted with no step chosen, because pi is internal.
             t.tap("taskForm.people");
             t.pickPeople({"Sara Khan"});
         },
         "Give task to Sara",
         "/api/v1/projects/pi/tasks/",
         {{"title", ""},
          {"assignee_id", "sara"},
          {"co_worker_ids", QJsonArray{}},
          {"needs_approval", true},
          {"priority", "none"}}},
        {"a quotation's task",
         "/task/new?quotation=q1&step=s1",
         [](TaskFormScreenTest& t) {
             // The route carries a step as well, but the expected body has the quotation alone.
             t.tap("taskForm.people");
             t.pickPeople({"Ravi Shah"});
         },
         "Give task to Ravi",
         "/api/v1/orgs/o1/tasks/",
         {{"title", ""},
          {"assignee_id", "ravi"},
          {"co_worker_ids", QJsonArray{}},
          {"needs_approval", true},
          {"priority", "none"},
          {"quotation_id", "q1"}}},
    };
    for (const Case& c : cases) {
        // The cases share one server, so the log is emptied to let the request counts below speak
        // of this case alone.
        server.clearLog();
        server.on("POST", c.path, test::Reply::json(QJsonObject{{"id", "new1"}}, 201));
        open(c.route);
        ASSERT_TRUE(test::waitUntil([&] { return find<QWidget>("taskForm.people") != nullptr; })) << c.name;
        // The plain label stands as long as nobody is chosen, even when the route already gives a
        // project.
        EXPECT_EQ(saveLabel(), "Give task") << c.name;
        c.fill(*this);
        // The label follows the chosen people, so waiting for it makes sure they have reached the
        // form before it is saved.
        ASSERT_TRUE(test::waitUntil([&] { return saveLabel() == c.label; }))
            << c.name << " " << saveLabel().toStdString();
        ASSERT_TRUE(tap("taskForm.save")) << c.name;
        ASSERT_TRUE(server.waitForRequests("POST", c.path, 1)) << c.name;
        // Whole objects are compared, so an unexpected extra field fails too; the printed JSON
        // shows which one.
        EXPECT_EQ(server.requests("POST", c.path).last().object(), c.body)
            << c.name << "\n"
            << QJsonDocument(server.requests("POST", c.path).last().object()).toJson().toStdString();
        EXPECT_TRUE(closed()) << c.name;
        EXPECT_TRUE(toasts.waitFor("Task given")) << c.name;
        // The checklist travels inside the new task's body, so one write is the right number even
        // for the case with lines.
        EXPECT_EQ(writes().size(), 1) << c.name;
        // open() replaces the window before the router, so without this the old window would be
        // destroyed while its router is still in use. The order is that of TearDown.
        router.reset();
        window.reset();
    }
}

// What the person presses is not made again under them: after a click on a kind card, a pill,
// the details disclosure or a box whose picker then closes, the control pressed is the same
// widget, with the focus; a chip taken off hands the focus to the next chip, which stays too. The
// title keeps its editor, text, caret and undo history through all of it.
TEST_F(TaskFormScreenTest, WhatThePersonPressesStaysTheSameWidgetWithTheFocus)
{
    // `pressed` finds the control, and may prepare the form for it. `then` answers whatever the
    // click opens.
    struct Case {
        const char* what;
        std::function<QWidget*(TaskFormScreenTest&)> pressed;
        std::function<bool(TaskFormScreenTest&)> then = {}; // the picker it opens, answered
        QString keeps = {};                                 // the control that keeps the focus when not the pressed one
    };
    const auto named = [](const QString& name) { return [name](TaskFormScreenTest& t) { return t.shown(name); }; };
    // The order matters, since all cases act on one form. The people chosen in the first give the
    // second a chip to remove, the chosen project is what the last two hide and bring back, and
    // the checks after the loop rely on what was picked on the way.
    const Case cases[] = {
        {"the people picker closing", named("taskForm.people"),
         [](TaskFormScreenTest& t) {
             return t.pickPeople({"Ravi Shah", "Sara Khan"});
         }},
        {"a chip taken off", named("personChip.remove:ravi"), {}, "personChip.remove:sara"},
        {"the project picker closing", named("taskForm.projectBox"),
         [](TaskFormScreenTest& t) { return t.pickRow("Kothari residence"); }},
        {"a pill", named("taskForm.when.tomorrow")},
        {"the time picker closing", named("taskForm.time"),
         [](TaskFormScreenTest& t) {
             VeButton* ok = nullptr;
             // The picker appears some time after the click, so its button is waited for; the time
             // it already shows is accepted.
             if (!test::waitUntil([&] { return t.top() && (ok = t.top()->findChild<VeButton*>("timePicker.ok")); }))
                 return false;
             ok->click();
             return true;
         }},
        {"a reminder chip", [](TaskFormScreenTest& t) { return t.pill("taskForm.remind", "1 hour"); }},
        {"a priority pill", [](TaskFormScreenTest& t) { return t.pill("taskForm.priority.pills", "High"); }},
        {"the details disclosure",
         [](TaskFormScreenTest& t) -> QWidget* {
             auto* card = t.shown<screens::task::FoldCard>("taskForm.detailsCard");
             return card ? card->header() : nullptr;
         }},
        {"the checklist disclosure",
         [](TaskFormScreenTest& t) -> QWidget* {
             auto* card = t.shown<screens::task::FoldCard>("taskForm.checklistCard");
             return card ? card->header() : nullptr;
         }},
        {"a line's rename closing",
         [](TaskFormScreenTest& t) {
             // The line has to exist before it can be pressed, so it is added here, before the
             // focus is compared.
             t.addLines({"Unpack"});
             return t.shown("checklist.text");
         },
         [](TaskFormScreenTest& t) {
             VeField* field = nullptr;
             if (!test::waitUntil([&] { return t.top() && (field = t.top()->findChild<VeField*>("askText.field")); }))
                 return false;
             field->setText("Unpack the mesh");
             t.top()->findChild<VeButton*>("question.main")->click();
             // The renamed line must carry the new text, and yet be the widget that was pressed.
             return test::waitUntil([&] { return t.shown("checklist.text")->accessibleName() == "Unpack the mesh"; });
         }},
        {"a kind card that hides the project", named("taskForm.kind.general")},
        {"the kind card that shows it again", named("taskForm.kind.project")},
    };
    open("/task/new", {1280, 800});
    // A window that is not active has no focus widget, and the focus checks below would fail
    // whatever the form did.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* title = find<VeField>("taskForm.title");
    // Kept as a raw pointer for comparison: if the title's editor were made again, the field would
    // return a different one.
    PlainEditor* editor = title->plainEdit();
    ASSERT_TRUE(editor);
    editor->setFocus(Qt::MouseFocusReason);
    // Typed key by key to give the editor an undo history. The 12 characters leave the caret at 12
    // and the left key moves it to 11, a place where a new or refilled editor would hardly put it.
    QTest::keyClicks(editor, "Fit the mesh");
    QTest::keyClick(editor, Qt::Key_Left);
    const int caret = editor->textCursor().position();
    // A QPointer turns null when its widget is destroyed, so this can tell a box that was hidden
    // and shown from one that was made again.
    const QPointer<QWidget> projectBox = shown("taskForm.projectBox");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The person goes back to the title, then presses the control.
        editor->setFocus(Qt::MouseFocusReason);
        const QPointer<QWidget> pressed = c.pressed(*this);
        ASSERT_TRUE(pressed);
        // Found before the click, because the pressed chip is about to go and its neighbour is to
        // be the same widget afterwards.
        const QPointer<QWidget> keeps = c.keeps.isEmpty() ? pressed.data() : shown(c.keeps);
        ASSERT_TRUE(keeps);
        // A real mouse click, since click() on a button would not move the focus to it.
        QTest::mouseClick(pressed, Qt::LeftButton, {}, pressed->rect().center());
        if (c.then)
            ASSERT_TRUE(c.then(*this));
        // The first settle lets an overlay open or start to close, the wait lasts until none is
        // left, and the second settle covers the focus going back and parts being made again.
        test::settle(10);
        ASSERT_TRUE(test::waitUntil([&] { return !top(); }));
        test::settle(10);
        // `keeps` is null if the widget was destroyed, so an identical replacement does not pass.
        EXPECT_TRUE(keeps && keeps->isVisible()) << "the same control, still shown";
        EXPECT_EQ(QApplication::focusWidget(), keeps.data())
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        EXPECT_EQ(find<VeField>("taskForm.title")->plainEdit(), editor);
        EXPECT_EQ(editor->toPlainText(), "Fit the mesh");
        EXPECT_EQ(editor->textCursor().position(), caret);
        // Setting the text again would bring back the words but lose the history, which the text
        // check alone would not notice.
        EXPECT_TRUE(editor->document()->isUndoAvailable());
    }
    // The project's box went with "General work" and came back as the same widget.
    EXPECT_TRUE(projectBox && projectBox->isVisible());
    EXPECT_TRUE(shown("taskForm.stepBox")) << "the chosen project's step box";

    // A theme change makes the parts again in its colours; the fields and the choices stay.
    editor->setFocus(Qt::MouseFocusReason);
    // The signal alone is enough: the form makes its parts again on it, even though no colour has
    // changed here.
    emit kit::theme::notifier()->changed();
    test::settle(10);
    EXPECT_EQ(find<VeField>("taskForm.title")->plainEdit(), editor);
    EXPECT_EQ(editor->toPlainText(), "Fit the mesh");
    EXPECT_EQ(QApplication::focusWidget(), editor);
    // The pill is looked up anew, as the one pressed earlier need not have survived. Its choice
    // has to come back from the form's state.
    auto* high = qobject_cast<Pressable*>(pill("taskForm.priority.pills", "High"));
    ASSERT_TRUE(high);
    EXPECT_TRUE(high->isChosen());
    EXPECT_TRUE(shown("personChip:sara"));
    auto* details = shown<screens::task::FoldCard>("taskForm.detailsCard");
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->isOpen());
    EXPECT_TRUE(find<VeField>("taskForm.details")->isVisibleTo(window.get()));
}

// A screen reader fills the form with the accessibility actions alone: each control reports
// what it draws, and the request is the one clicks would send.
TEST_F(TaskFormScreenTest, AScreenReadersActionsSendWhatClicksSend)
{
    // Needs no project reply, because the test chooses general work.
    server.on("POST", "/api/v1/orgs/o1/tasks/", test::Reply::json(QJsonObject{{"id", "new1"}}, 201));
    open("/task/new");
    ASSERT_TRUE(test::waitUntil([&] { return find<QWidget>("taskForm.people") != nullptr; }));
    type("taskForm.title", "Fit the shutters");
    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    // Looks in the overlay when one is up and in the window otherwise. Several buttons can share
    // an object name, so a label narrows the search by the spoken name; with more than one match
    // the last is taken. Null if none appears in time.
    auto shownButton = [&](const QString& name, const QString& label = {}) -> QAbstractButton* {
        QAbstractButton* found = nullptr;
        test::waitUntil([&] {
            QWidget* in = top() ? static_cast<QWidget*>(top()) : window.get();
            for (auto* b : in->findChildren<QAbstractButton*>(name))
                if (b->isVisibleTo(window.get()) && (label.isEmpty() || test::spokenName(b) == label))
                    found = b;
            return found != nullptr;
        });
        return found;
    };
    ASSERT_TRUE(test::act(shownButton("taskForm.people"), press));
    for (const QString& who : {QString("Ravi Shah"), QString("Sara Khan")}) {
        QAbstractButton* row = shownButton("peoplePicker.row", who);
        ASSERT_TRUE(row) << who.toStdString();
        EXPECT_EQ(test::accessibleOf(row)->role(), QAccessible::CheckBox);
        // Checked before the action as well, so that the tick seen afterwards must come from it.
        EXPECT_FALSE(test::accessibleOf(row)->state().checked);
        ASSERT_TRUE(test::act(row, toggle));
        // Fetched again, since a row may be replaced when its tick changes.
        row = shownButton("peoplePicker.row", who);
        EXPECT_TRUE(test::accessibleOf(row)->state().checked) << who.toStdString();
    }
    ASSERT_TRUE(test::act(shownButton("peoplePicker.done"), press));
    ASSERT_TRUE(test::waitUntil([&] { return top() == nullptr; }));

    struct Choice {
        const char* name;
        QString action;
        QAccessible::Role role;
        bool selected; // reported as selected (else as checked)
    };
    // The two kinds of control report a choice differently: the cards are buttons that are
    // selected, the priority pills are check boxes that are checked.
    const QList<Choice> choices = {
        {"taskForm.kind.general", press, QAccessible::Button, true},
        {"pill", toggle, QAccessible::CheckBox, false},
        {"taskForm.takePart.any", press, QAccessible::Button, true},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.name);
        // Comparing with a QString compares the text; two char pointers would be compared by
        // address. All priority pills are named "pill", so this one needs its label too.
        QAbstractButton* b = c.name == QString("pill") ? shownButton("pill", "High") : shownButton(c.name);
        ASSERT_TRUE(b);
        EXPECT_EQ(test::accessibleOf(b)->role(), c.role);
        ASSERT_TRUE(test::act(b, c.action));
        test::settle(5);
        b = c.name == QString("pill") ? shownButton("pill", "High") : shownButton(c.name);
        const QAccessible::State st = test::accessibleOf(b)->state();
        EXPECT_TRUE(c.selected ? st.selected : st.checked);
        // Each control uses one way of reporting and must not offer the other, or a reader would
        // announce two states for one choice.
        EXPECT_EQ(c.selected ? st.checkable : st.selectable, false);
        // What is spoken must agree with what is drawn.
        EXPECT_TRUE(static_cast<kit::foundation::Pressable*>(b)->isChosen()) << "drawn chosen";
    }
    // The other choices are no longer reported chosen.
    EXPECT_FALSE(test::accessibleOf(shownButton("pill", "Normal"))->state().checked);
    EXPECT_FALSE(test::accessibleOf(shownButton("taskForm.takePart.everyone"))->state().selected);

    // Ravi was ticked first, so he is named and becomes the assignee, and Sara is the one counted
    // in "+ 1".
    ASSERT_TRUE(test::waitUntil([&] { return saveLabel() == "Give task to Ravi + 1"; })) << saveLabel().toStdString();
    ASSERT_TRUE(test::act(shownButton("taskForm.save"), press));
    ASSERT_TRUE(server.waitForRequests("POST", "/api/v1/orgs/o1/tasks/", 1));
    const QJsonObject body = server.requests("POST", "/api/v1/orgs/o1/tasks/").last().object();
    EXPECT_EQ(body.value("priority"), "high");
    EXPECT_EQ(body.value("take_part"), "any");
    EXPECT_EQ(body.value("assignee_id"), "ravi");
    EXPECT_EQ(body.value("co_worker_ids"), QJsonArray{"sara"});
}

TEST_F(TaskFormScreenTest, RefusalsStandUnderTheirBoxesAndTheServersMessageIsAToast)
{
    open("/task/new");
    ASSERT_TRUE(test::waitUntil([&] { return find<QWidget>("taskForm.people") != nullptr; }));
    // The form's own refusals, one after the other, send nothing.
    tap("taskForm.save");
    // The form reports one thing at a time, so the list must hold exactly this message although
    // the project is missing too.
    ASSERT_TRUE(test::waitUntil([&] {
        return errors() == QStringList{"Choose at least one person. Choose Me if you will do it yourself."};
    })) << errors().join("|").toStdString();
    tap("taskForm.people");
    pickPeople({"Ravi Shah"});
    // Waits until the choice has reached the form; saving earlier could repeat the first refusal.
    ASSERT_TRUE(test::waitUntil([&] { return saveLabel() == "Give task to Ravi"; }));
    tap("taskForm.save");
    ASSERT_TRUE(test::waitUntil([&] { return errors() == QStringList{"Choose the project."}; }))
        << errors().join("|").toStdString();
    ASSERT_TRUE(openChoices("taskForm.projectBox"));
    ASSERT_TRUE(pickRow("Kothari residence"));
    // The step box comes with the chosen project. Saving now, before a step is chosen, brings the
    // third refusal.
    ASSERT_TRUE(test::waitUntil([&] { return find<QWidget>("taskForm.stepBox") != nullptr; }));
    tap("taskForm.save");
    ASSERT_TRUE(test::waitUntil([&] { return errors() == QStringList{"Choose the step this task belongs to."}; }))
        << errors().join("|").toStdString();
    // All three refusals were the form's own, so the server has seen no write.
    EXPECT_TRUE(writes().isEmpty());

    // The server's field messages stand beside their fields; with fields only there is no toast.
    stepsLoaded();
    ASSERT_TRUE(openChoices("taskForm.stepBox"));
    ASSERT_TRUE(pickRow("Carpentry"));
    // The refused save must find the step in the state, or the form would stop it again and send
    // nothing.
    ASSERT_TRUE(test::waitUntil([&] { return form()->state().step == "s1"; }));
    // The replies are used in turn: the first save gets messages for two fields, the second a
    // general message without fields.
    server.on("POST", "/api/v1/projects/p1/tasks/",
              QList<test::Reply>{test::Reply::error(400, "Check the form.",
                                                    QJsonObject{{"title", QJsonArray{"Say what needs doing."}},
                                                                {"assignee_id", QJsonArray{"Ravi is on leave."}}},
                                                    "invalid"),
                                 test::Reply::error(409, "The project was closed.")});
    test::settle(20);
    tap("taskForm.save");
    ASSERT_TRUE(server.waitForRequests("POST", "/api/v1/projects/p1/tasks/", 1));
    // The people's message appears under their box, and the title's in its own field. Each is read
    // from its place, so a message under the wrong box fails.
    ASSERT_TRUE(test::waitUntil([&] { return errors() == QStringList{"Ravi is on leave."}; }))
        << errors().join("|").toStdString();
    ASSERT_TRUE(find<VeField>("taskForm.title")->errorText());
    EXPECT_EQ(find<VeField>("taskForm.title")->errorText()->text(), "Say what needs doing.");
    // Gives a toast time to appear before its absence is checked.
    test::settle(30);
    EXPECT_EQ(toast(), "");
    EXPECT_TRUE(form());

    // A general message is a toast; the earlier field messages go.
    tap("taskForm.save");
    ASSERT_TRUE(server.waitForRequests("POST", "/api/v1/projects/p1/tasks/", 2));
    EXPECT_TRUE(toasts.waitFor("The project was closed.")) << toasts.last().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return errors().isEmpty(); })) << errors().join("|").toStdString();
    // A refusal leaves the form open, so what was entered can be corrected and sent again.
    EXPECT_TRUE(form());
}

// The same rule as in the tests of the form's rules, here followed from the pill through the state
// to the date in the request.
TEST_F(TaskFormScreenTest, TomorrowIsTheNextCalendarDayOnTheDayTheClocksGoBack)
{
    // Clocks go back on 25 October 2026 in much of Europe; whatever the zone, tomorrow is the 26th.
    platform::time::setClock([] { return QDateTime(QDate(2026, 10, 25), QTime(0, 30)); });
    server.on("POST", "/api/v1/orgs/o1/tasks/", test::Reply::json(QJsonObject{{"id", "new1"}}, 201));
    open("/task/new");
    // General work for me alone needs neither project nor step, so nothing but the day is in play.
    tap("taskForm.kind.general");
    tap("taskForm.people");
    pickPeople({"Me"});
    ASSERT_TRUE(tap("taskForm.when.tomorrow"));
    ASSERT_TRUE(test::waitUntil([&] { return form()->state().dueDay == QDate(2026, 10, 26); }));
    ASSERT_TRUE(tap("taskForm.when.week"));
    EXPECT_TRUE(test::waitUntil([&] { return form()->state().dueDay == QDate(2026, 10, 30); }));
    // Returns to "tomorrow" by way of "week". Tapping the same pill twice in a row would clear the
    // day instead.
    ASSERT_TRUE(tap("taskForm.when.tomorrow"));
    // Waits for the choice to settle before saving, so that the request cannot still carry the
    // 30th.
    ASSERT_TRUE(test::waitUntil([&] { return form()->state().dueChoice == "tomorrow"; }));
    tap("taskForm.save");
    ASSERT_TRUE(server.waitForRequests("POST", "/api/v1/orgs/o1/tasks/", 1));
    EXPECT_EQ(server.requests("POST", "/api/v1/orgs/o1/tasks/").at(0).object().value("due_date"), "2026-10-26");
}

// Changes the people, the lines and the reminders of one task and checks the exact sequence of
// requests. A reminder that is refused at the end does not undo the rest: the task counts as
// saved, the form closes and the toast says what was left out.
TEST_F(TaskFormScreenTest, TheEditFormFillsAndSendsItsChangesInOrder)
{
    server.on("POST", "/api/v1/tasks/t1/reassign/", test::Reply::json(QJsonObject{}));
    server.on("PATCH", "/api/v1/tasks/t1/", test::Reply::json(QJsonObject{}));
    server.on("DELETE", "/api/v1/tasks/t1/checklist/c1/", test::Reply::withStatus(204));
    server.on("POST", "/api/v1/tasks/t1/checklist/", test::Reply::json(QJsonObject{{"id", "c9"}}, 201));
    server.on("PATCH", "/api/v1/tasks/t1/checklist/c2/", test::Reply::json(QJsonObject{}));
    server.on("PATCH", "/api/v1/tasks/t1/checklist/c3/", test::Reply::json(QJsonObject{}));
    // The first reminder is accepted and the second refused with a field message, which has to
    // find its way into the toast.
    server.on("POST", "/api/v1/tasks/t1/reminders/",
              QList<test::Reply>{
                  test::Reply::json(QJsonObject{}, 201),
                  test::Reply::error(400, "Bad.",
                                     QJsonObject{{"before_minutes", QJsonArray{"Too close to the due time."}}})});
    open("/task/t1/edit");
    ASSERT_TRUE(test::waitUntil([&] { return find<QWidget>("taskForm.checklistCard") != nullptr; }));
    // open() does not wait for the lists on an edit route, and the people picker is used below.
    listsKnown();
    // A reference to the form's live state, to be used only while the form is open.
    const screens::task::State& s = form()->state();
    EXPECT_EQ(s.title, "Fit the shutters");
    EXPECT_EQ(find<VeField>("taskForm.title")->text(), "Fit the shutters");
    EXPECT_TRUE(find<VeField>("taskForm.title")->isVisibleTo(window.get()));
    // The assignee comes first and the co-workers follow, the order that the save turns back into
    // those two roles.
    EXPECT_EQ(s.people, (QStringList{"ravi", "sara"}));
    EXPECT_EQ(s.dueChoice, "pick");
    EXPECT_EQ(s.items.size(), 3);
    EXPECT_EQ(saveLabel(), "Save changes");
    EXPECT_EQ(find<VText>("taskForm.placeText")->text(), "Kothari residence · Carpentry");
    ASSERT_TRUE(test::waitUntil([&] { return find<QWidget>("taskForm.changeStep") != nullptr; }));

    // Sara first; remove "Unpack"; add "Check" first and swap the other two; remind 15 minutes and an
    // hour before.
    for (auto* chip : window->findChildren<screens::task::PersonChip*>())
        if (chip->isVisibleTo(window.get())) {
            // Ravi leads the list, so his chip is the first shown. Taking him off and choosing him
            // again puts him last, which makes Sara the assignee.
            chip->removeButton()->click(); // Ravi
            break;
        }
    test::settle(10);
    tap("taskForm.people");
    pickPeople({"Ravi Shah"});
    ASSERT_TRUE(test::waitUntil([&] { return form()->state().people == QStringList({"sara", "ravi"}); }));
    ASSERT_TRUE(tap("checklist.remove")); // the first line
    ASSERT_TRUE(test::waitUntil([&] { return form()->state().items.size() == 2; }));
    addLines({"Check"});
    // With "Unpack" gone the lines are Fix, Align, Check. Moving 2 to gap 0 gives Check, Fix,
    // Align, and then 2 to gap 1 gives Check, Align, Fix.
    form()->moveItem(2, 0);
    form()->moveItem(2, 1);
    ASSERT_TRUE(test::waitUntil([&] { return form()->state().items.value(1).text == "Align"; }));
    EXPECT_EQ(form()->state().items.value(0).text, "Check");
    // The pills are matched by label, so their order in the row does not matter.
    for (Pill* p : find<PillsBase>("remindChips.pills")->pills())
        if (p->label() == "15 min before" || p->label() == "1 hour")
            p->click();
    ASSERT_TRUE(test::waitUntil([&] { return form()->state().remindBefore == QList<int>({15, 60}); }));

    tap("taskForm.save");
    ASSERT_TRUE(closed());
    // The new assignee goes first, then the task's own fields, then the removed line, then the
    // remaining lines from top to bottom, and the reminders last. That is why c3, now above c2, is
    // sent before it.
    EXPECT_EQ(writes(),
              (QStringList{"POST /tasks/t1/reassign/", "PATCH /tasks/t1/", "DELETE /tasks/t1/checklist/c1/",
                           "POST /tasks/t1/checklist/", "PATCH /tasks/t1/checklist/c3/",
                           "PATCH /tasks/t1/checklist/c2/", "POST /tasks/t1/reminders/", "POST /tasks/t1/reminders/"}));
    EXPECT_EQ(server.requests("POST", "/api/v1/tasks/t1/reassign/").at(0).object(),
              (QJsonObject{{"assignee_id", "sara"}}));
    // The step and the approval are unchanged and therefore absent. Sara is the assignee by now,
    // so Ravi alone is listed as co-worker.
    EXPECT_EQ(server.requests("PATCH", "/api/v1/tasks/t1/").at(0).object(),
              (QJsonObject{{"title", "Fit the shutters"},
                           {"description", ""},
                           {"priority", "none"},
                           {"co_worker_ids", QJsonArray{"ravi"}},
                           {"due_date", "2026-03-20"},
                           {"due_time", "17:30"},
                           {"checker_id", QJsonValue::Null},
                           {"take_part", "everyone"},
                           {"checklist_mode", "common"}}));
    // Positions count from 0 in the new order: Check 0, Align 1, Fix 2. A line that merely moved
    // sends its position and not its text.
    EXPECT_EQ(server.requests("POST", "/api/v1/tasks/t1/checklist/").at(0).object(),
              (QJsonObject{{"text", "Check"}, {"position", 0}, {"owner_id", QJsonValue::Null}}));
    EXPECT_EQ(server.requests("PATCH", "/api/v1/tasks/t1/checklist/c3/").at(0).object(),
              (QJsonObject{{"position", 1}}));
    EXPECT_EQ(server.requests("PATCH", "/api/v1/tasks/t1/checklist/c2/").at(0).object(),
              (QJsonObject{{"position", 2}}));
    const auto reminders = server.requests("POST", "/api/v1/tasks/t1/reminders/");
    EXPECT_EQ(reminders.at(0).object(), (QJsonObject{{"before_minutes", 15}}));
    EXPECT_EQ(reminders.at(1).object(), (QJsonObject{{"before_minutes", 60}}));
    EXPECT_TRUE(toasts.waitFor("Task saved. Reminder not set: Too close to the due time."))
        << toasts.last().toStdString();
}

// After each request that succeeds the form takes the result as its new baseline, so a save that
// broke off halfway can be repeated without doing anything twice.
TEST_F(TaskFormScreenTest, ASecondSaveAfterAFailureSendsOnlyWhatStillDiffers)
{
    // Two lines added and one renamed; the second new line is refused once.
    int made = 0;
    server.on("PATCH", "/api/v1/tasks/t1/", test::Reply::json(QJsonObject{}));
    server.on("DELETE", "/api/v1/tasks/t1/checklist/c3/", test::Reply::withStatus(204));
    // The counter rises only for "Second", because the text is compared first. Its first try fails
    // and the next succeeds. The new ids are built from the text, so "First" becomes "n-First".
    server.on("POST", "/api/v1/tasks/t1/checklist/", [&](const test::Request& r) {
        if (r.object().value("text") == "Second" && made++ == 0)
            return test::Reply::error(500, "The server is busy.");
        return test::Reply::json(QJsonObject{{"id", "n-" + r.object().value("text").toString()}}, 201);
    });
    server.on("PATCH", "/api/v1/tasks/t1/checklist/c1/", test::Reply::json(QJsonObject{}));
    server.on("PATCH", "/api/v1/tasks/t1/checklist/c2/", test::Reply::json(QJsonObject{}));
    open("/task/t1/edit");
    ASSERT_TRUE(test::waitUntil([&] { return find<QWidget>("taskForm.checklistCard") != nullptr; }));
    // Remove "Align" (the third line).
    QList<QAbstractButton*> removes;
    // All three buttons must be there before one is taken by its index.
    ASSERT_TRUE(test::waitUntil(
        [&] { return (removes = window->findChildren<QAbstractButton*>("checklist.remove")).size() == 3; }));
    removes.at(2)->click();
    ASSERT_TRUE(test::waitUntil([&] { return form()->state().items.size() == 2; }));
    addLines({"First", "Second"});
    ASSERT_TRUE(test::waitUntil([&] { return form()->state().items.size() == 4; }));
    // The lines are Unpack, Fix, First, Second; gap 4 is the end, so the result is Fix, First,
    // Second, Unpack.
    form()->moveItem(0, 4); // "Unpack" last: c1 moves, c2 moves up
    ASSERT_TRUE(test::waitUntil([&] { return form()->state().items.value(3).text == "Unpack"; }));

    tap("taskForm.save");
    ASSERT_TRUE(toasts.waitFor("The server is busy."))
        << toasts.last().toStdString() << " " << writes().join(", ").toStdString();
    // The lines are saved from the top: Fix moves from 1 to 0, First is created, Second is
    // refused. The save stops there, so Unpack, which comes after it, has not been sent.
    EXPECT_EQ(writes(),
              (QStringList{"PATCH /tasks/t1/", "DELETE /tasks/t1/checklist/c3/", "PATCH /tasks/t1/checklist/c2/",
                           "POST /tasks/t1/checklist/", "POST /tasks/t1/checklist/"}));
    // The form is busy during a save; a second one has to wait until that is over.
    ASSERT_TRUE(test::waitUntil([&] { return !form()->state().busy; }));
    EXPECT_TRUE(form());
    EXPECT_EQ(form()->state().items.value(1).id, "n-First"); // the created line keeps its new id

    // Empties the log, so that the next comparison holds the second save alone.
    server.clearLog();
    test::settle(30); // the button takes taps again once the form is drawn after the failure
    tap("taskForm.save");
    ASSERT_TRUE(closed()) << toasts.last().toStdString() << " " << writes().join(", ").toStdString();
    // No second delete, no second "First", no second move of "Fix"; "Second" and "Unpack" still differ.
    EXPECT_EQ(writes(),
              (QStringList{"PATCH /tasks/t1/", "POST /tasks/t1/checklist/", "PATCH /tasks/t1/checklist/c1/"}));
    // Position 2 is where the line stands in the whole list, not its place among the lines still
    // to be sent.
    EXPECT_EQ(server.requests("POST", "/api/v1/tasks/t1/checklist/").at(0).object(),
              (QJsonObject{{"text", "Second"}, {"position", 2}, {"owner_id", QJsonValue::Null}}));
    EXPECT_EQ(server.requests("PATCH", "/api/v1/tasks/t1/checklist/c1/").at(0).object(),
              (QJsonObject{{"position", 3}}));
    EXPECT_TRUE(toasts.waitFor("Task saved"));
}

// The people come after the picker opened (a slow server, a busy machine): it turns meanwhile
// and then offers them, rather than saying nobody is there.
TEST_F(TaskFormScreenTest, APeoplePickerOpenedBeforeThePeopleCameOffersThemWhenTheyCome)
{
    // Takes the place of the quick reply from SetUp. The delay leaves time to open the picker and
    // check it before the people arrive.
    server.on("GET", "/api/v1/orgs/o1/members/",
              test::Reply::json(QJsonArray{member(me), member(ravi), member(sara)}).after(1500));
    // The last argument keeps open() from waiting for the lists, which would remove the very
    // situation under test.
    open("/task/new", {420, 860}, false);
    ASSERT_TRUE(tap("taskForm.people"));
    ASSERT_TRUE(test::waitUntil([&] { return top() && top()->findChild<QWidget*>("peoplePicker"); }));
    // Guards the test itself: had the people already come, the checks below would prove nothing
    // about the waiting picker.
    ASSERT_FALSE(box->read(membersProvider).hasValue()) << "the picker must open before the people come";
    EXPECT_TRUE(top()->findChild<QWidget*>("peoplePicker.loading"));
    EXPECT_FALSE(top()->findChild<QWidget*>("peoplePicker.nobody"));
    // pickPeople waits for each row, so this passes only if the picker already open fills itself
    // when the people come.
    ASSERT_TRUE(pickPeople({"Me", "Ravi Shah"}));
    EXPECT_TRUE(test::waitUntil([&] {
        return form()->state().people == QStringList{"me", "ravi"};
    })) << form()->state().people.join(",").toStdString();
}

TEST_F(TaskFormScreenTest, ATaskThatFailsToLoadShowsItsErrorWithTryAgainAndTheCloseButton)
{
    // The first load fails and the second brings the task, so the retry has something to succeed
    // with.
    server.on("GET", "/api/v1/tasks/t1/",
              QList<test::Reply>{test::Reply::error(500, "The server is resting."), test::Reply::json(editedTask())});
    open("/task/t1/edit");
    ASSERT_TRUE(test::waitUntil([&] { return find<QWidget>("taskForm.loadError") != nullptr; }));
    EXPECT_EQ(find<VText>("taskForm.loadError.text")->text(), "The server is resting.");
    // The close button leads the phone's bar.
    ASSERT_TRUE(test::waitUntil([&] { return find<QWidget>("appBar.leading") != nullptr; }));
    // Even without a task the form can be left, and the tooltip says that nothing is saved by
    // doing so.
    EXPECT_EQ(find<QWidget>("appBar.leading")->toolTip(), "Close without saving");
    ASSERT_TRUE(tap("taskForm.retry"));
    // The checklist card belongs to the loaded form, so its arrival shows that the error has given
    // way to the task.
    ASSERT_TRUE(test::waitUntil([&] { return find<QWidget>("taskForm.checklistCard") != nullptr; }));
    EXPECT_EQ(form()->state().title, "Fit the shutters");
    ASSERT_TRUE(tap("appBar.leading"));
    EXPECT_TRUE(closed());
    // Loading, trying again and closing are all without effect on the server's data.
    EXPECT_TRUE(writes().isEmpty());
}

} // namespace formscreentest
