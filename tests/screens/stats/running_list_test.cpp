// The Projects tab's running list on the phone: the loading and error of the "active" list.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "app.h"
#include "core/session.h"
#include "screens/projects.h"
#include "kit/buttons.h"
#include "support/screen_fixture.h"
#include "support/records.h"
#include "kit/status.h"
#include "pieces/project_card.h"
#include "kit/loaded.h"
#include "velmo_app.h"

using namespace core;
using namespace kit;
using namespace pieces;

namespace {

QJsonObject projectRecord(const QString& id, const QString& status)
{
    return test::projectJson(id, {{"status", status}});
}

using test::page;

using RunningList = test::ScreenFixture;

} // namespace

TEST_F(RunningList, ShowsTheLoadingAndTheErrorOfActiveAndTryAgainFetchesIt)
{
    auto when = [](const char* status) {
        return [status](const test::Request& r) { return r.query("status") == QString(status); };
    };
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
    EXPECT_EQ(loaded->view(), LoadedBase::View::loading);
    EXPECT_TRUE(_window->findChildren<ProjectCard*>().isEmpty());

    ASSERT_TRUE(test::waitUntil([&] { return loaded->view() == LoadedBase::View::error; }));
    EXPECT_EQ(loaded->errorMessage(), "The list is down.");
    EXPECT_TRUE(_window->findChildren<ProjectCard*>().isEmpty());
    ASSERT_TRUE(loaded->retryButton());

    loaded->retryButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return _window->findChildren<ProjectCard*>().size() == 2; }));
    EXPECT_EQ(loaded->view(), LoadedBase::View::content);
    EXPECT_EQ(_window->findChildren<ProjectCard*>().at(0)->fields().project.id, "a1");
}
