#pragma once
// The demo world loaded from the seed and served on a loopback port, for tests that talk to it
// through the client's own Api.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QJsonValue>

#include <memory>

#include "core/api.h"
#include "demo.h"
#include "support/memory_token_store.h"
#include "support/wait.h"

namespace test {

// Loads the seed into `world` and serves it on a free loopback port; a failure fails the test
// and leaves `server` empty.
inline void startDemo(std::unique_ptr<demo::World>& world, demo::ServerPtr& server, demo::Options options = {})
{
    options.seedDir = QStringLiteral(VELMO_DEMO_SEED);
    options.quiet = true;
    world = std::make_unique<demo::World>(options);
    QString why;
    if (!world->load(&why)) {
        ADD_FAILURE() << why.toStdString();
        return;
    }
    server = demo::startServer(*world, 0, &why);
    if (!server)
        ADD_FAILURE() << why.toStdString();
}

// An Api signed in as `user` of the seed.
inline std::shared_ptr<core::Api> signedInto(demo::World& world, demo::Server& server, const QString& user)
{
    const demo::World::Tokens t = world.issue(user);
    auto api = std::make_shared<core::Api>(QStringLiteral("http://127.0.0.1:%1").arg(demo::portOf(server)),
                                           std::make_shared<test::MemoryTokenStore>(t.access, t.refresh));
    EXPECT_TRUE(test::run(api->load()).ok());
    return api;
}

} // namespace test

class DemoWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::startDemo(_world, _server);
        ASSERT_TRUE(_server);
    }
    // An Api signed in as `user` of the seed.
    std::shared_ptr<core::Api> signedIn(const QString& user) { return test::signedInto(*_world, *_server, user); }
    static QJsonValue get(core::Api& api, const QString& path, const QJsonObject& query = {})
    {
        const auto out = test::run(api.get(path, query));
        EXPECT_TRUE(out.ok()) << path.toStdString();
        return out.ok() ? out.get() : QJsonValue();
    }

    std::unique_ptr<demo::World> _world;
    demo::ServerPtr _server;
};
