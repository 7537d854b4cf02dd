// The Projects tab's running list on the phone: the loading and error of the "active" list,
// and the tab it starts on when the person comes back to it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>

#include "app.h"
#include "core/session.h"
#include "screens/projects.h"
#include "support/screen_fixture.h"
#include "support/records.h"
#include "kit/kit.h"
#include "pieces/project_card.h"
#include "pieces/task_rows.h"
#include "kit/loaded.h"
#include "velmo_app.h"

using namespace core;
using namespace kit;
using namespace pieces;

namespace {

// Builds a project record in which these tests set just the id and the status; test::projectJson
// supplies the rest.
QJsonObject projectRecord(const QString& id, const QString& status)
{
    return test::projectJson(id, {{"status", status}});
}

using test::page;

using RunningList = test::ScreenFixture;

} // namespace

// The first request for the active projects fails after a delay and the next one succeeds, so one
// run passes through loading, error and content. The other two statuses answer at once, which
// shows that the list waits for "active" before it draws a card.
TEST_F(RunningList, ShowsTheLoadingAndTheErrorOfActiveAndTryAgainFetchesIt)
{
    // The three lists share one path and differ in the status query, so each reply is registered
    // with a predicate built here. A request without a status matches none of them.
    auto when = [](const char* status) {
        return [status](const test::Request& r) { return r.query("status") == QString(status); };
    };
    // Counts requests for the active list: number 1 gets the error, number 2 and later get the
    // record, so the click on retry is what brings the content.
    int activeAsked = 0;
    _server.on("GET", "/api/v1/orgs/o1/projects/", when("active"), [&activeAsked](const test::Request&) {
        return ++activeAsked == 1 ? test::Reply::error(500, "The list is down.").after(150)
                                  : test::Reply::json(page({projectRecord("a1", "active")}));
    });
    _server.on("GET", "/api/v1/orgs/o1/projects/", when("on_hold"),
               test::Reply::json(page({projectRecord("h1", "on_hold")})));
    _server.on("GET", "/api/v1/orgs/o1/projects/", when("closed"), test::Reply::json(page({})));
    _server.on("GET", "/api/v1/orgs/o1/general-project/", test::Reply::error(404, "None."));
    signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(false),
            app::sessionStatusProvider.overrideWithValue(SessionStatus::ready)});
    show(app::makeRouter([] { return SessionStatus::ready; }, "/projects"), {420, 860});

    LoadedBase* loaded = nullptr;
    ASSERT_TRUE(
        test::waitUntil([&] { return (loaded = _window->findChild<LoadedBase*>("projects.loaded")) != nullptr; }));
    // The on-hold list has come, but the running list waits for "active".
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/orgs/o1/projects/", 3));
    // The delayed reply to "active" keeps the view in loading here. Without the delay the error
    // could arrive before this check.
    EXPECT_EQ(loaded->view(), LoadedBase::View::loading);
    EXPECT_TRUE(_window->findChildren<ProjectCard*>().isEmpty());

    ASSERT_TRUE(test::waitUntil([&] { return loaded->view() == LoadedBase::View::error; }));
    EXPECT_EQ(loaded->errorMessage(), "The list is down.");
    EXPECT_TRUE(_window->findChildren<ProjectCard*>().isEmpty());
    ASSERT_TRUE(loaded->retryButton());

    loaded->retryButton()->click();
    // Two cards are expected, a1 and h1: on-hold projects belong to the running list as well, and
    // the active one comes first.
    ASSERT_TRUE(test::waitUntil([&] { return _window->findChildren<ProjectCard*>().size() == 2; }));
    EXPECT_EQ(loaded->view(), LoadedBase::View::content);
    EXPECT_EQ(_window->findChildren<ProjectCard*>().at(0)->fields().project.id, "a1");
}

// Choosing "Closed" must not outlive a visit to another tab, while a tap on the tab already open
// must leave the choice alone.
TEST_F(RunningList, ComingBackToTheTabStartsOnRunning)
{
    auto when = [](const char* status) {
        return [status](const test::Request& r) { return r.query("status") == QString(status); };
    };
    _server.on("GET", "/api/v1/orgs/o1/projects/", when("active"),
               test::Reply::json(page({projectRecord("a1", "active")})));
    _server.on("GET", "/api/v1/orgs/o1/projects/", when("on_hold"), test::Reply::json(page({})));
    _server.on("GET", "/api/v1/orgs/o1/projects/", when("closed"),
               test::Reply::json(page({projectRecord("c1", "closed"), projectRecord("c2", "closed")})));
    _server.on("GET", "/api/v1/orgs/o1/general-project/", test::Reply::error(404, "None."));
    signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(false),
            app::sessionStatusProvider.overrideWithValue(SessionStatus::ready)});
    show(app::makeRouter([] { return SessionStatus::ready; }, "/projects"), {420, 860});

    // Collects the ids of the cards that are shown. Cards that are in the widget tree but hidden
    // are skipped, so a list left behind by a switch does not count.
    auto shownIds = [&] {
        QStringList ids;
        for (ProjectCard* card : _window->findChildren<ProjectCard*>())
            if (card->isVisibleTo(_window.get()))
                ids << card->fields().project.id;
        return ids;
    };
    // Finds the shown button of a tab, or null if there is none. The cast gives both returns the
    // same type, which a lambda with a deduced return type needs.
    auto tab = [&](const QString& name) {
        for (auto* t : _window->findChildren<QAbstractButton*>("tab." + name))
            if (t->isVisibleTo(_window.get()))
                return t;
        return static_cast<QAbstractButton*>(nullptr);
    };
    ASSERT_TRUE(test::waitUntil([&] { return shownIds() == QStringList{"a1"}; }));
    auto* switcher = _window->findChild<SwitcherBase*>("projects.switch");
    ASSERT_TRUE(switcher);
    switcher->segments().at(1)->click(); // "Closed · 2"
    ASSERT_TRUE(test::waitUntil([&] { return shownIds() == QStringList{"c1", "c2"}; }));

    // Another tab and back: the running projects again.
    for (const char* other : {"Buying", "Home"}) {
        SCOPED_TRACE(other);
        ASSERT_TRUE(tab(other));
        tab(other)->click();
        ASSERT_TRUE(tab("Projects"));
        tab("Projects")->click();
        ASSERT_TRUE(test::waitUntil([&] { return shownIds() == QStringList{"a1"}; }));
        // Looked up again after coming back, because the screen may have been made anew and the
        // earlier pointer would then be stale.
        switcher = _window->findChild<SwitcherBase*>("projects.switch");
        EXPECT_EQ(switcher->selectedIndex(), 0);
        // Chooses the closed list again, so that the next round, and the last check below, also
        // start from a choice other than the default.
        switcher->segments().at(1)->click();
        ASSERT_TRUE(test::waitUntil([&] { return shownIds() == QStringList{"c1", "c2"}; }));
    }
    // Tapping the list's own tab again keeps the choice.
    tab("Projects")->click();
    // The expected ids are already on screen, so waiting for them would pass at once. Running the
    // pending events first lets a wrong reset show itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownIds(), (QStringList{"c1", "c2"}));
}
