// The Projects tab's running list on the phone: the loading and error of the "active" list.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>

#include "app.h"
#include "core/api.h"
#include "core/session.h"
#include "data/data.h"
#include "screens/projects.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "ui/foundation/animation.h"
#include "ui/kit.h"
#include "ui/loaded.h"
#include "velmo_app.h"

namespace {

// Builds a project record in the server's JSON shape. The id also makes the name, so "a1" gives
// "Project a1", and the manager is u1, the user the test signs in as.
QJsonObject project(const QString& id, const QString& status)
{
    return {{"id", id}, {"kind", "client"}, {"name", "Project " + id}, {"client", "Client"}, {"color", "#336699"},
            {"status", status}, {"manager", QJsonObject{{"id", "u1"}, {"email", "a@b.c"}, {"full_name", "Asha Rao"}}},
            {"helpers", QJsonArray{}}, {"created_at", "2025-01-01T00:00:00Z"}, {"updated_at", "2025-01-01T00:00:00Z"}};
}

QJsonObject page(const QJsonArray& items) { return {{"results", items}}; }

} // namespace

TEST(RunningList, ShowsTheLoadingAndTheErrorOfActiveAndTryAgainFetchesIt)
{
    kit::setAnimationsEnabled(false);
    test::TestServer server;
    // The three lists share one path and differ only in the status query, so each route needs this
    // matcher to answer for its own list.
    auto when = [](const char* status) { return [status](const test::Request& r) { return r.query("status") == QString(status); }; };
    // The handler holds this by reference and counts the calls: the first gets the 500, each later
    // one gets the list with a1. The 150 ms delay keeps the loading view up long enough to be
    // checked before the error replaces it.
    int activeAsked = 0;
    server.on("GET", "/api/v1/orgs/o1/projects/", when("active"), [&activeAsked](const test::Request&) {
        return ++activeAsked == 1 ? test::Reply::error(500, "The list is down.").after(150)
                                  : test::Reply::json(page({project("a1", "active")}));
    });
    server.on("GET", "/api/v1/orgs/o1/projects/", when("on_hold"), test::Reply::json(page({project("h1", "on_hold")})));
    server.on("GET", "/api/v1/orgs/o1/projects/", when("closed"), test::Reply::json(page({})));
    // With no general project, the cards counted below can come only from the status lists.
    server.on("GET", "/api/v1/orgs/o1/general-project/", test::Reply::error(404, "None."));
    auto store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    // The ids must agree with the fake data: o1 is the org in the route paths, and u1 is the
    // manager in project().
    rx::Container box(std::vector<rx::Override>{
        serverProvider.overrideWithValue(server.base()),
        tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(store)),
        orgIdProvider.overrideWithValue(QString("o1")),
        myIdProvider.overrideWithValue(QString("u1")),
        isOwnerProvider.overrideWithValue(false),
        sessionStatusProvider.overrideWithValue(SessionStatus::ready),
    });
    app::ContainerScope scope(box);
    ASSERT_TRUE(test::run(box.read(apiProvider)->load()).ok());
    QWidget window;
    auto router = routes::makeRouter([] { return SessionStatus::ready; }, "/projects");
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(router->root());
    window.resize(420, 860);
    window.show();

    LoadedBase* loaded = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (loaded = window.findChild<LoadedBase*>("projects.loaded")) != nullptr; }));
    // The on-hold list has come, but the running list waits for "active".
    ASSERT_TRUE(server.waitForRequests("GET", "/api/v1/orgs/o1/projects/", 3));
    // The view must be checked before the delayed 500 arrives.
    EXPECT_EQ(loaded->view(), LoadedBase::View::loading);
    EXPECT_TRUE(window.findChildren<ProjectCard*>().isEmpty());

    ASSERT_TRUE(test::waitUntil([&] { return loaded->view() == LoadedBase::View::error; }));
    EXPECT_EQ(loaded->errorMessage(), "The list is down.");
    // The failed list holds back the whole running list, so not even h1 gets a card.
    EXPECT_TRUE(window.findChildren<ProjectCard*>().isEmpty());
    ASSERT_TRUE(loaded->retryButton());

    loaded->retryButton()->click();
    // Two cards are a1 from the second "active" reply and h1 from on hold; the closed list is
    // empty.
    ASSERT_TRUE(test::waitUntil([&] { return window.findChildren<ProjectCard*>().size() == 2; }));
    EXPECT_EQ(loaded->view(), LoadedBase::View::content);
    // The active project comes before the one on hold.
    EXPECT_EQ(window.findChildren<ProjectCard*>().at(0)->fields().project.id, "a1");
    // The router goes while the window, the container and the server still exist.
    router.reset();
}
