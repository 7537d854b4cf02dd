// The start form's waiting parts: the button while the standard steps load or fail, the wide
// count and groups of ticked steps, the one fill from a quotation, the topics a start announces,
// and the question before a typed name is left behind.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTest>
#include <QLineEdit>

#include "core/session.h"
#include "core/sync.h"
#include "platform/router/router.h"
#include "screens/projects.h"
#include "start_support.h"
#include "support/qt_print.h"
#include "support/screen_fixture.h"
#include "kit/foundation/overlay.h"
#include "kit/foundation/text.h"
#include "kit/buttons.h"
#include "kit/inputs.h"
#include "kit/loaded.h"
#include "kit/foundation/text.h"
#include "kit/foundation/icons.h"
#include "velmo_app.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;

namespace {

using starttest::tpl;

// One step for each case the form treats differently: t1 and t4 are on by default, t2 is off, and
// t3 is off by default but of the close kind, which the form shows ticked anyway. An untouched
// form therefore counts t1, t3 and t4, and only ticking t2 can raise that. The site track of t4
// belongs to none of the form's named groups.
const QJsonArray kFormTemplates{tpl("t1", "hardware", "work", true), tpl("t2", "software", "check", false),
                                tpl("t3", "common", "close", false), tpl("t4", "site", "work", true)};

// An approved quotation that has no project yet. The form takes its name from the title (Lobby)
// and its client from the client (Acme); these two are the fields the test below reads back.
QJsonObject quotation()
{
    const QJsonObject asha{{"id", "u1"}, {"email", "a@b.c"}, {"full_name", "Asha Rao"}};
    return {{"id", "q1"},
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
            {"created_by", asha},
            {"file_count", 0},
            {"open_tasks", 0},
            {"allowed_actions", QJsonArray{}},
            {"created_at", "2025-03-15T09:00:00Z"},
            {"updated_at", "2025-03-15T09:00:00Z"},
            {"requirement_notes", ""},
            {"files", QJsonArray{}},
            {"project", QJsonValue::Null}};
}

class StartFormTest : public test::ScreenFixture {
protected:
    // The step template has no reply here because each test chooses its own, and must register it
    // before open(), which brings up the form. The p9 in the start reply is the id that later
    // shows up in the address.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        _server.on("GET", "/api/v1/orgs/o1/members/", test::Reply::json(QJsonArray{}));
        _server.on("POST", "/api/v1/quotations/q1/start-project/", test::Reply::json(QJsonObject{{"id", "p9"}}));
        signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(true)});
    }
    // Pushes the form on top of home instead of starting on it, so that leaving has a page to go
    // back to. It returns once the start button exists, which says nothing about the steps or a
    // quotation having loaded: the tests wait for those themselves.
    void open(QSize size, const QString& form)
    {
        show(starttest::startRouter(stub), size);
        _router->push(form);
        ASSERT_TRUE(test::waitUntil([&] { return find("startProject.start") != nullptr; }));
    }
};

} // namespace

TEST_F(StartFormTest, TheButtonWaitsForAListOfStandardStepsAndTryAgainFetchesIt)
{
    // Replies are given in turn: the first request fails, and the second one, made by the retry
    // button, gets the list.
    _server.on("GET", "/api/v1/orgs/o1/step-template/",
               QList<test::Reply>{test::Reply::error(500, "Steps are down."), test::Reply::json(kFormTemplates)});
    open({420, 860}, "/project/start");
    auto* button = find<ActionButton>("startProject.start");
    EXPECT_FALSE(button->isEnabled());
    // Finding the widget is not enough, as that alone would not show that the load has failed; the
    // wait also asks for its error view.
    LoadedBase* steps = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (steps = find<LoadedBase>("startProject.steps")) && steps->view() == LoadedBase::View::error; }));
    EXPECT_EQ(steps->errorMessage(), "Steps are down.");
    EXPECT_FALSE(find<ActionButton>("startProject.start")->isEnabled());
    steps->retryButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return find<TickRow>("startProject.tick:t1") != nullptr; }));
    // Waited for apart from the tick row, so the test does not depend on which of the two changes
    // first. No name has been typed, so it is the arrival of the steps that enables the button.
    EXPECT_TRUE(test::waitUntil([&] { return find<ActionButton>("startProject.start")->isEnabled(); }));
}

TEST_F(StartFormTest, TheWideCountTakesEveryTemplateAndATapEndsTheDefaults)
{
    _server.on("GET", "/api/v1/orgs/o1/step-template/", test::Reply::json(kFormTemplates));
    open({1280, 720}, "/project/start");
    VText* count = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (count = find<VText>("startProject.count")) != nullptr; }));
    // On by default t1 and t4, the close step shown ticked: 3 of 4.
    EXPECT_EQ(count->text(), "3 of 4 standard steps ticked");
    // The template on a track none of the groups names stands under "Together", after the
    // common ones: every row counted and sent is seen.
    auto* odd = find<TickRow>("startProject.tick:t4");
    ASSERT_TRUE(odd && odd->isVisible());
    // Climbs from the common step t3 to the card that holds it. The loop ends on null when no
    // ancestor is a ListCard, which the next assertion catches.
    QWidget* together = find<TickRow>("startProject.tick:t3")->parentWidget();
    while (together && !qobject_cast<ListCard*>(together))
        together = together->parentWidget();
    ASSERT_TRUE(together);
    EXPECT_TRUE(together->isAncestorOf(odd));
    // Titles are gathered from everything under the card's parent, so the exact match also proves
    // that this group has a single heading and that t4 did not get one of its own.
    QStringList titles;
    for (auto* t : together->parentWidget()->findChildren<SectionTitle*>())
        titles << t->titleText()->text();
    EXPECT_EQ(titles, QStringList{"Together"});
    find<TickRow>("startProject.tick:t2")->click();
    // The label is looked up again at each poll instead of through the earlier pointer, as a
    // rebuild may have replaced it. Ticking t2 takes the count from 3 to 4.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* c = find<VText>("startProject.count");
        return c && c->text() == "4 of 4 standard steps ticked";
    }));
    // The close step has no tap: it stays ticked.
    find<TickRow>("startProject.tick:t3")->click();
    // A wait for the text would pass at once, since it already reads 4 of 4. The pause gives a
    // wrong change time to appear before the count is read.
    test::settle(20);
    EXPECT_EQ(find<VText>("startProject.count")->text(), "4 of 4 standard steps ticked");
    EXPECT_TRUE(find<TickRow>("startProject.tick:t3")->isTicked());
}

TEST_F(StartFormTest, AQuotationFillsTheFormOnceAndTheStartAnnouncesItsTopics)
{
    _server.on("GET", "/api/v1/orgs/o1/step-template/", test::Reply::json(kFormTemplates));
    // The reply is held back so that the form is up and has a typed name before the quotation
    // arrives.
    _server.on("GET", "/api/v1/quotations/q1/", test::Reply::json(quotation()).after(150));
    open({420, 860}, "/project/start?quotation=q1");
    auto* name = find<VeField>("startProject.name");
    // The single fill replaces even this text: once the quotation is in, the name reads Lobby.
    name->setText("Typed first");
    ASSERT_TRUE(test::waitUntil([&] { return find("startProject.quotation") != nullptr; }));
    EXPECT_EQ(name->text(), "Lobby");
    EXPECT_EQ(find<VeField>("startProject.client")->text(), "Acme");
    // Later rebuilds keep what the user types.
    name->setText("Lobby, phase 2");
    // Flipping the switch changes the form's state after the fill. If the quotation were applied
    // again on that change, the name would fall back to Lobby. The switch starts on, and turning
    // it off is what sends po_not_needed as true further down.
    find<SwitchRow>("startProject.po")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !find<SwitchRow>("startProject.po")->value(); }));
    EXPECT_EQ(find<VeField>("startProject.name")->text(), "Lobby, phase 2");

    // Declared before the subscriptions, so it outlives the callbacks that write to it. Listening
    // starts only after the fill and before the click, so what is heard belongs to the start.
    QStringList heard;
    std::vector<platform::state::Subscription> subs;
    // Each callback copies its topic, because the loop variable is gone by the time the callback
    // runs.
    for (const QString topic : {"projects", "quotations", "quotation:q1"})
        subs.push_back(_box->listen(tickProvider(topic), [&heard, topic](int) { heard << topic; }));
    auto* button = find<ActionButton>("startProject.start");
    ASSERT_TRUE(test::waitUntil([&] { return button->isEnabled(); }));
    button->click();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/project/p9?tab=plan"; }));
    EXPECT_TRUE(test::waitUntil([&] { return heard.size() == 3; })) << heard.join(", ").toStdString();
    // The start must go to the quotation's own address, and only once. The name sent is the edited
    // one, not the quotation's title.
    const auto posts = _server.requests("POST", "/api/v1/quotations/q1/start-project/");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].object().value("name").toString(), "Lobby, phase 2");
    EXPECT_TRUE(posts[0].object().value("po_not_needed").toBool());
}

TEST_F(StartFormTest, AStartThatEndsAfterTheFormClosedIsStillAnnounced)
{
    _server.on("GET", "/api/v1/orgs/o1/step-template/", test::Reply::json(kFormTemplates));
    // The delay leaves room to close the form while the start is still under way.
    _server.on("POST", "/api/v1/orgs/o1/projects/", test::Reply::json(QJsonObject{{"id", "p9"}}).after(150));
    open({420, 860}, "/project/start");
    int heard = 0;
    auto sub = _box->listen(tickProvider("projects"), [&heard](int) { ++heard; });
    auto* button = find<ActionButton>("startProject.start");
    ASSERT_TRUE(test::waitUntil([&] { return button->isEnabled(); }));
    button->click();
    // Popping before the request has reached the server would not test a start in flight, so the
    // order of these two steps matters.
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/orgs/o1/projects/", 1));
    _router->pop();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/home"; }));
    EXPECT_TRUE(test::waitUntil([&] { return heard > 0; }));
    // The late answer refreshes the project lists but must not pull the user from home to the new
    // project.
    EXPECT_EQ(_router->location(), "/home");
}

TEST_F(StartFormTest, LeavingWithATypedNameAsksFirst)
{
    _server.on("GET", "/api/v1/orgs/o1/step-template/", test::Reply::json(kFormTemplates));
    // Several buttons may share a name, so only one that can be seen and pressed counts. Null
    // means there is none yet, which the waits below poll for.
    auto shown = [&](const QString& name) -> QAbstractButton* {
        for (auto* b : _window->findChildren<QAbstractButton*>(name))
            if (b->isVisible() && b->isEnabled())
                return b;
        return nullptr;
    };
    // Looks at the topmost overlay only, and checks the wording so that another dialog is not
    // taken for this question.
    auto asking = [&] {
        Overlay* top = OverlayHost::of(_window.get())->top();
        auto* title = top ? top->findChild<VText*>("question.title") : nullptr;
        return title && title->text() == "Discard what you typed?";
    };
    const struct {
        QSize size;
        const char* way; // the back or close button of the page
    } cases[] = {{{1280, 720}, "topBar.back"}, {{420, 860}, "appBar.leading"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        open(c.size, "/project/start");
        // Nothing typed or chosen: it leaves at once.
        ASSERT_TRUE(test::waitUntil([&] { return shown(c.way) != nullptr; }));
        shown(c.way)->click();
        ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/home"; }));
        EXPECT_FALSE(asking());

        _router->push("/project/start");
        ASSERT_TRUE(test::waitUntil([&] { return shown(c.way) != nullptr; }));
        // The page is pushed a second time, so the visible name field is the one wanted; its inner
        // line edit takes the keys.
        QLineEdit* edit = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            for (auto* field : _window->findChildren<QWidget*>("startProject.name"))
                if (field->isVisible())
                    edit = field->findChild<QLineEdit*>();
            return edit != nullptr;
        }));
        edit->setFocus();
        // Sends real key presses, so the name arrives the way a user would type it.
        QTest::keyClicks(edit, "Shop fit-out");
        shown(c.way)->click();
        ASSERT_TRUE(test::waitUntil(asking));
        EXPECT_EQ(_router->location(), "/project/start");
        // "Keep editing" keeps the form and the name; "Discard" then leaves.
        shown("question.cancel")->click();
        ASSERT_TRUE(test::waitUntil([&] { return !OverlayHost::of(_window.get())->top(); }));
        // Leaves time for a delayed departure to show itself before the address is checked.
        test::settle(30);
        EXPECT_EQ(_router->location(), "/project/start");
        EXPECT_EQ(edit->text(), "Shop fit-out");
        shown(c.way)->click();
        ASSERT_TRUE(test::waitUntil(asking));
        shown("question.main")->click();
        EXPECT_TRUE(test::waitUntil([&] { return _router->location() == "/home"; }));
        EXPECT_EQ(_server.count("POST", "/api/v1/orgs/o1/projects/"), 0);
        // The window goes before the router it was showing, and both are dropped so that the next
        // size starts from a fresh home page.
        _window.reset();
        _router.reset();
    }
}
