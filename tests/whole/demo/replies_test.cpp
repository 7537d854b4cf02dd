// The demo server's answers to bad input, through the client's own Api: the error envelope with
// messages under fields, 401 for a token it does not know, nothing said about unknown addresses.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/api.h"
#include "demo.h"
#include "support/memory_token_store.h"
#include "support/wait.h"

using namespace core;
using namespace kit;

namespace {

// Runs a table of posts against a demo server started in the test's own process and checks how the
// client's Api reports each refusal. Every row gets a new Api with its own token store, empty or
// holding issued tokens, and the row's status, field and message decide which checks apply. All
// rows share one world and one server, so what an earlier row leaves behind is still there for the
// later ones. After the table the test looks into the world directly, then sends a request with
// tokens that were not issued.
struct Case {
    const char* what;
    bool signedIn;
    QString path;
    QJsonObject body;
    int status;    // 0: accepted
    QString field; // the field with a message; empty: a message for the whole form
    QString message = {};
};

TEST(DemoReplies, BadInputGetsTheErrorEnvelope)
{
    demo::Options options;
    options.seedDir = QStringLiteral(VELMO_DEMO_SEED);
    options.quiet = true;
    // Declared before the server that is started on it, so it is destroyed after the server.
    demo::World world(options);
    QString why;
    ASSERT_TRUE(world.load(&why)) << why.toStdString();
    // Port 0 lets the system pick a free one; portOf reads it back for the base address.
    auto server = demo::startServer(world, 0, &why);
    ASSERT_TRUE(server);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(demo::portOf(*server));
    const demo::World::Tokens divya = world.issue("u-divya");

    const Case cases[] = {
        {"wrong password",
         false,
         "/auth/login/",
         {{"email", "anita@brightline.example"}, {"password", "nope"}},
         400,
         "",
         "The email or password is not right."},
        {"nothing typed", false, "/auth/login/", {{"email", " "}, {"password", ""}}, 400, "email"},
        {"a taken address",
         false,
         "/auth/otp/send/",
         {{"email", "rahul@brightline.example"}, {"purpose", "register"}},
         400,
         "email"},
        {"not an address", false, "/auth/otp/send/", {{"email", "rahul"}, {"purpose", "reset"}}, 400, "email"},
        {"an unknown address for a reset",
         false,
         "/auth/otp/send/",
         {{"email", "nobody@mail.example"}, {"purpose", "reset"}},
         0,
         ""},
        {"a wrong code",
         false,
         "/auth/otp/verify/",
         {{"email", "sam@mail.example"}, {"purpose", "register"}, {"code", "1"}},
         400,
         "code"},
        {"registration without a checked code",
         false,
         "/auth/register/",
         {{"email", "sam@mail.example"}, {"password", "long enough"}, {"first_name", "Sam"}},
         400,
         "code"},
        {"a reset with a wrong code",
         false,
         "/auth/password/reset/",
         {{"email", "rahul@brightline.example"}, {"code", "1"}, {"new_password", "long enough"}},
         400,
         "code"},
        {"an unknown company code",
         true,
         "/orgs/join/",
         {{"join_code", "NOPE"}},
         400,
         "join_code",
         "No company has this code."},
        {"a company without a name", true, "/orgs/", {{"name", "  "}}, 400, "name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each row keeps a signed-in row's tokens out of the next row's requests.
        auto store = c.signedIn ? std::make_shared<test::MemoryTokenStore>(divya.access, divya.refresh)
                                : std::make_shared<test::MemoryTokenStore>();
        Api api(base, store);
        ASSERT_TRUE(test::run(api.load()).ok());
        const auto out = test::run(api.post(c.path, c.body));
        ASSERT_TRUE(out.done);
        // Only the reset for an unknown address expects success; the check after the loop shows
        // that no code was made for it.
        if (c.status == 0) {
            EXPECT_TRUE(out.ok());
            continue;
        }
        const auto error = out.errorAs<ApiError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status, c.status);
        // Both directions are checked: "wrong password" names no field, so onlyFields() must be
        // false, while "nothing typed" names "email", so it must be true.
        EXPECT_EQ(error->onlyFields(), !c.field.isEmpty());
        if (!c.field.isEmpty()) {
            EXPECT_TRUE(error->field(c.field).has_value()) << c.field.toStdString();
        }
        if (!c.message.isEmpty()) {
            EXPECT_EQ(error->message, c.message);
        }
    }
    EXPECT_FALSE(world.codeFor("nobody@mail.example", "reset")) << "no code for an address without an account";

    // A token the server does not know: 401, and the renewal with an unknown refresh fails too.
    Api stranger(base, std::make_shared<test::MemoryTokenStore>("made-up", "made-up"));
    ASSERT_TRUE(test::run(stranger.load()).ok());
    const auto me = test::run(stranger.get("/me/"));
    ASSERT_TRUE(me.errorAs<ApiError>());
    EXPECT_EQ(me.errorAs<ApiError>()->status, 401);
}

} // namespace
