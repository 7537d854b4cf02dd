#pragma once
// The demo world loaded from the seed and served on a loopback port, for tests that talk to it
// through the client's own Api.
#include <gtest/gtest.h>

#include <QJsonValue>

#include <memory>

#include "core/api.h"
#include "demo.h"
#include "support/memory_token_store.h"
#include "support/wait.h"

class DemoWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo::Options options;
        options.seedDir = QStringLiteral(VELMO_DEMO_SEED);
        options.quiet = true;
        world = std::make_unique<demo::World>(options);
        QString why;
        ASSERT_TRUE(world->load(&why)) << why.toStdString();
        server = demo::startServer(*world, 0, &why);
        ASSERT_TRUE(server) << why.toStdString();
    }
    // An Api signed in as `user` of the seed.
    std::unique_ptr<Api> signedIn(const QString& user)
    {
        const demo::World::Tokens t = world->issue(user);
        auto api = std::make_unique<Api>(QStringLiteral("http://127.0.0.1:%1").arg(demo::portOf(*server)),
                                         std::make_shared<test::MemoryTokenStore>(t.access, t.refresh));
        EXPECT_TRUE(test::run(api->load()).ok());
        return api;
    }
    static QJsonValue get(Api& api, const QString& path)
    {
        const auto out = test::run(api.get(path));
        EXPECT_TRUE(out.ok()) << path.toStdString();
        return out.ok() ? out.get() : QJsonValue();
    }

    std::unique_ptr<demo::World> world;
    demo::ServerPtr server;
};
