// The start-a-project form against the scripted server: the body of each kind of start, the
// route replaced by the new project, field errors in place, and the rules behind the form.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "velmo_app.h"
#include "core/api.h"
#include "core/session.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "screens/projects/start_rules.h"
#include "screens/projects.h"
#include "start_support.h"
#include "support/qt_print.h"
#include "support/screen_fixture.h"
#include "kit/foundation/animation.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/inputs.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "api/models/projects.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;

namespace {

using starttest::tpl;

// The flags end up deciding the default steps: t1, t3 and t5 carry true, and exactly these three
// are expected in the body of a form whose ticks nobody touched. The track of t5 is neither
// hardware, software nor common, so its place in that body shows that a step with an unfamiliar
// track is still sent.
const QJsonArray kTemplates{tpl("t1", "hardware", "work", true), tpl("t2", "software", "check", false),
                            tpl("t3", "common", "client", true), tpl("t4", "common", "close", false),
                            tpl("t5", "elsewhere", "work", true)};

// Scripts the replies that the form needs, then signs in as the owner u1. A test calls open with
// the form's location, fills the fields by object name and calls startNow; what was sent is read
// back from the server's log.
class StartTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        _server.on("GET", "/api/v1/orgs/o1/step-template/", test::Reply::json(kTemplates));
        _server.on("GET", "/api/v1/orgs/o1/members/", test::Reply::json(QJsonArray{}));
        // Title and client of this quotation are what the quotation case expects as name and
        // client in its body, though it types neither.
        _server.on("GET", "/api/v1/quotations/q1/",
                   test::Reply::json(QJsonObject{
                       {"id", "q1"},
                       {"org", "o1"},
                       {"number", 12},
                       {"title", "Lobby"},
                       {"client", "Acme"},
                       {"status", "approved"},
                       {"revision", 1},
                       {"prepare_by", QJsonValue::Null},
                       {"is_late", false},
                       {"sent_at", QJsonValue::Null},
                       {"decided_at", QJsonValue::Null},
                       {"created_by", QJsonObject{{"id", "u1"}, {"email", "a@b.c"}, {"full_name", "Asha Rao"}}},
                       {"file_count", 0},
                       {"open_tasks", 0},
                       {"allowed_actions", QJsonArray{}},
                       {"created_at", "2025-03-15T09:00:00Z"},
                       {"updated_at", "2025-03-15T09:00:00Z"},
                       {"requirement_notes", ""},
                       {"files", QJsonArray{}},
                       {"project", QJsonValue::Null}}));
        // Both ways to start answer with the same id, so the opened location can't tell them
        // apart. The tests do that by the path of the logged request.
        _server.on("POST", "/api/v1/orgs/o1/projects/", test::Reply::json(QJsonObject{{"id", "p9"}}));
        _server.on("POST", "/api/v1/quotations/q1/start-project/", test::Reply::json(QJsonObject{{"id", "p9"}}));
        signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(true)});
    }

    // The form is pushed on top of the router's first page instead of being that page, so that a
    // test can pop afterwards and see what lies beneath.
    void open(QSize size, const QString& form)
    {
        show(starttest::startRouter(stub), size);
        _router->push(form);
        // Either sign means the form has loaded. Client and quotation forms list their steps at
        // once, while an internal form starts with its steps switched off and has just the switch
        // to show.
        const bool shown = test::waitUntil(
            [&] { return _window->findChild<TickRow*>() != nullptr || find<SwitchRow>("startProject.stepsNeeded"); });
        // On a timeout the log of requests and the location tell whether a reply was missing or
        // the router went elsewhere.
        if (!shown)
            for (const auto& r : _server.requests())
                qWarning("%s %s -> loc %s", r.method.constData(), qPrintable(r.path), qPrintable(_router->location()));
        ASSERT_TRUE(shown);
    }

    void startNow()
    {
        // Looked up once, before the wait, so the button must already be visible. The wait is
        // needed because a click on a disabled button does nothing.
        auto* button = find<ActionButton>("startProject.start");
        ASSERT_TRUE(test::waitUntil([&] { return button->isEnabled(); }));
        button->click();
    }
};

} // namespace

TEST_F(StartTest, EachStartSendsItsBodyAndReplacesTheForm)
{
    // Steps are sent in the order the server listed the templates, each as an object with just the
    // template's id.
    const QJsonArray defaults{QJsonObject{{"template", "t1"}}, QJsonObject{{"template", "t3"}},
                              QJsonObject{{"template", "t5"}}};
    struct Case {
        const char* what;
        QString form;
        // Turns the steps on before the start. Just one of the two internal cases sets it, so the
        // pair covers both positions of the switch.
        bool switchSteps;
        QString path;
        // Compared as a whole, so a key too many fails as well as a missing one. Without steps,
        // for instance, the internal body must lack "steps" altogether, not carry an empty list.
        QJsonObject body;
        // A project that starts with steps opens on its plan tab; the one without steps opens
        // plainly.
        QString opened;
    } cases[] = {
        {"client",
         "/project/start",
         false,
         "/api/v1/orgs/o1/projects/",
         {{"name", "Villa"},
          {"client", "Kapoor"},
          {"manager_id", QJsonValue::Null},
          {"helper_ids", QJsonArray{}},
          {"po_not_needed", false},
          {"steps", defaults}},
         "/project/p9?tab=plan"},
        {"internal without steps",
         "/project/start?internal=1",
         false,
         "/api/v1/orgs/o1/projects/",
         {{"name", "Villa"}, {"kind", "internal"}, {"steps_needed", false}, {"helper_ids", QJsonArray{}}},
         "/project/p9"},
        {"internal with steps",
         "/project/start?internal=1",
         true,
         "/api/v1/orgs/o1/projects/",
         {{"name", "Villa"},
          {"kind", "internal"},
          {"steps_needed", true},
          {"helper_ids", QJsonArray{}},
          {"steps", defaults}},
         "/project/p9?tab=plan"},
        {"from a quotation",
         "/project/start?quotation=q1",
         false,
         "/api/v1/quotations/q1/start-project/",
         {{"name", "Lobby"},
          {"client", "Acme"},
          {"manager_id", QJsonValue::Null},
          {"helper_ids", QJsonArray{}},
          {"po_not_needed", false},
          {"steps", defaults}},
         "/project/p9?tab=plan"},
    };
    for (const Case& c : cases) {
        // Three of the four cases post to the same path. Without a fresh log the second would find
        // two posts where one is expected.
        _server.clearLog();
        open({420, 860}, c.form);
        if (c.form.contains("quotation")) {
            // The name comes from the quotation's own reply, so the test waits for the quotation
            // to appear before it reads the field.
            ASSERT_TRUE(test::waitUntil([&] { return find("startProject.quotation") != nullptr; })) << c.what;
            EXPECT_EQ(find<VeField>("startProject.name")->text(), "Lobby");
        } else {
            // The blanks around the name are deliberate: the expected bodies say "Villa", so the
            // form has to trim before it sends.
            find<VeField>("startProject.name")->setText("  Villa ");
            if (!c.form.contains("internal"))
                find<VeField>("startProject.client")->setText("Kapoor");
        }
        if (c.switchSteps) {
            find<SwitchRow>("startProject.stepsNeeded")->click();
            // The tick rows appear after the switch is turned. Starting before they are there
            // could send a body without the default steps.
            ASSERT_TRUE(waitFor<TickRow>("startProject.tick:t1"));
        }
        startNow();
        ASSERT_TRUE(test::waitUntil([&] { return _router->location() == c.opened; })) << c.what;
        const auto posts = _server.requests("POST", c.path);
        ASSERT_EQ(posts.size(), 1) << c.what;
        EXPECT_EQ(posts[0].object(), c.body)
            << c.what << " " << QJsonDocument(posts[0].object()).toJson(QJsonDocument::Compact).toStdString();
        // The form is gone from the stack: back leads home.
        _router->pop();
        ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/home"; })) << c.what;
        // Drops the router and then the window, so that the next case begins with a new pair and
        // finds no widgets left from this one.
        _router.reset();
        _window.reset();
    }
}

TEST_F(StartTest, FieldErrorsStandInPlaceAndNothingTypedIsLost)
{
    // Takes the place of the fixture's reply for the same method and path. The errors are keyed by
    // the names used in the body, and the form has to map manager_id to its manager picker and
    // steps to the text by the list.
    _server.on("POST", "/api/v1/orgs/o1/projects/",
               test::Reply::error(400, "Check the form.",
                                  QJsonObject{{"name", QJsonArray{"Give it a name."}},
                                              {"manager_id", QJsonArray{"Choose a manager."}},
                                              {"steps", QJsonArray{"Pick a step."}}}));
    open({420, 860}, "/project/start");
    // The name stays empty on purpose. The form sends all the same, and the complaint about the
    // name comes from the server.
    find<VeField>("startProject.client")->setText("Kapoor");
    auto* t1 = find<TickRow>("startProject.tick:t1");
    t1->click(); // unticked now
    startNow();
    // The field is looked up again on each try, and a missing or hidden error simply means to wait
    // on.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* name = find<VeField>("startProject.name");
        return name && !name->errorText()->isHidden() && name->errorText()->text() == "Give it a name.";
    }));
    ASSERT_TRUE(test::waitUntil([&] {
        auto* m = find<PickerField>("startProject.manager");
        return m && m->noteText() && m->noteText()->text() == "Choose a manager.";
    }));
    // The reply names no error for the helpers, so their picker must keep its usual note.
    EXPECT_EQ(find<PickerField>("startProject.helpers")->noteText()->text(),
              "At least one. They stand in for the manager.");
    ASSERT_TRUE(find<VText>("startProject.stepsError"));
    EXPECT_EQ(find<VText>("startProject.stepsError")->text(), "Pick a step.");
    EXPECT_EQ(find<VeField>("startProject.client")->text(), "Kapoor");
    EXPECT_FALSE(find<TickRow>("startProject.tick:t1")->isTicked());
    EXPECT_EQ(_router->location(), "/project/start");
    const auto posts = _server.requests("POST", "/api/v1/orgs/o1/projects/");
    ASSERT_EQ(posts.size(), 1);
    // t1 was unticked before the start, which leaves t3 and t5 of the three defaults.
    EXPECT_EQ(posts[0].object().value("steps").toArray(),
              (QJsonArray{QJsonObject{{"template", "t3"}}, QJsonObject{{"template", "t5"}}}));
}

// Calls the rules directly, without window or server. One State is carried through the whole
// second half, so each expectation there depends on the calls before it.
TEST(StartRules, TickLinesAndPeopleStayConsistent)
{
    using namespace screens::projects;
    struct Line {
        const char* track;
        const char* kind;
        bool on;
        bool showTrack;
        QString text;
    } lines[] = {
        {"hardware", "check", true, true, "Hardware · check"},
        {"software", "client", false, true, "Software · client signs · optional"},
        {"odd", "close", true, true, "Together · always"},
        {"common", "work", true, false, ""},
        {"common", "work", false, false, "optional"},
    };
    // The parts are joined with a dot and left out when empty. An unknown track reads "Together",
    // a "close" step says "always", and a step that is off by default adds "optional", which
    // stands alone when the track is hidden and the kind is plain work.
    for (const Line& l : lines) {
        api::models::StepTemplate t;
        t.track = l.track;
        t.kind = l.kind;
        t.defaultOn = l.on;
        EXPECT_EQ(tickSubtitle(t, l.showTrack), l.text);
    }

    State s;
    s.helpers = {"a", "b"};
    s.checker = "b";
    // Making a the manager takes a out of the helpers, {a, b} to {b}. The checker b stays, because
    // this call compares the checker with the new manager.
    chooseManager(s, {"a"});
    EXPECT_EQ(s.helpers, QStringList{"b"});
    EXPECT_EQ(s.checker, std::optional<QString>("b"));
    // Now b is named as a helper through the rule itself, and that clears b as checker.
    chooseHelpers(s, {"b", "c"});
    EXPECT_FALSE(s.checker);
    // Set directly, past the rules, so that c is helper and checker at once. Choosing c as manager
    // must then undo both, leaving {b} and no checker.
    s.checker = "c";
    chooseManager(s, {"c"});
    EXPECT_FALSE(s.checker);
    EXPECT_EQ(s.helpers, QStringList{"b"});
    // Hidden from the checker's picker are me, the manager c and the helper b. For an internal
    // project just me remains hidden, so manager and helpers may check there.
    EXPECT_EQ(checkerHidden(s, "me"), (QSet<QString>{"me", "c", "b"}));
    s.internal = true;
    EXPECT_EQ(checkerHidden(s, "me"), (QSet<QString>{"me"}));
    // A checker chosen while steps were needed is still sent once they are not.
    s.stepsNeeded = true;
    chooseChecker(s, {"d"});
    s.stepsNeeded = false;
    const QJsonObject body = startBody(s, {});
    EXPECT_EQ(body.value("checker_id").toString(), "d");
    // "steps" is missing because they are no longer needed, "client" because the project is
    // internal.
    EXPECT_FALSE(body.contains("steps"));
    EXPECT_FALSE(body.contains("client"));
}
