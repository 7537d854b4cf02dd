// The owner's other actions on the people page: a new company code, rejecting a request and
// removing a member.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>

#include "core/prefs.h"

#include "core/session.h"
#include "screens/people.h"
#include "support/brief.h"
#include "support/screen_fixture.h"
#include "support/sheet_rows.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/sheets.h"

using namespace core;
using namespace kit;

using platform::router::Route;
using platform::router::RouteState;

namespace {

using test::brief;

// Each test starts on the open people page, signed in as the owner u1, with one other member (Bob,
// m1) and one pending request (Nina, j1). The replies are fixed, so the tests look at requests and
// toasts, not at a changed list.
class PeopleActionsTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        const QString at = "2025-01-01T00:00:00Z";
        _server.on(
            "GET", "/api/v1/orgs/o1/members/",
            test::Reply::json(QJsonArray{
                QJsonObject{{"id", "m0"}, {"role", "owner"}, {"created_at", at}, {"user", brief("u1", "Zia Rao")}},
                QJsonObject{
                    {"id", "m1"}, {"role", "employee"}, {"created_at", at}, {"user", brief("u2", "Bob Sen")}}}));
        _server.on("GET", "/api/v1/orgs/o1/join-requests/",
                   test::Reply::json(QJsonObject{{"results",
                                                  QJsonArray{QJsonObject{{"id", "j1"},
                                                                         {"status", "pending"},
                                                                         {"org", "o1"},
                                                                         {"org_name", "Co"},
                                                                         {"note", ""},
                                                                         {"reviewed_by", QJsonValue()},
                                                                         {"reviewed_at", QJsonValue()},
                                                                         {"user", brief("u9", "Nina Das")},
                                                                         {"created_at", at}}}}}));
        // The id is the same u1 that myIdProvider is given and that the owner's member record m0
        // carries, so all three agree on who is signed in.
        _server.on("GET", "/api/v1/me/",
                   test::Reply::json(QJsonObject{{"id", "u1"},
                                                 {"email", "u1@x.in"},
                                                 {"first_name", "Zia"},
                                                 {"last_name", "Rao"},
                                                 {"full_name", "Zia Rao"},
                                                 {"phone", ""},
                                                 {"job_title", ""},
                                                 {"created_at", at}}));
        // Besides giving the session its company, this path is the one whose request count shows a
        // reload.
        _server.on(
            "GET", "/api/v1/orgs/",
            test::Reply::json(QJsonArray{QJsonObject{
                {"id", "o1"}, {"name", "Co"}, {"my_role", "owner"}, {"join_code", "CO-1234"}, {"created_at", at}}}));
        // The new code comes in this reply, while the company list above goes on answering with
        // CO-1234.
        _server.on("POST", "/api/v1/orgs/o1/join-code/rotate/",
                   test::Reply::json(QJsonObject{{"join_code", "CO-9876"}}));
        _server.on("POST", "/api/v1/orgs/o1/join-requests/j1/reject/", test::Reply::json(QJsonObject{}));
        // Status 204 has no body, so the removal has to count as done without a reply to read.
        _server.on("DELETE", "/api/v1/orgs/o1/members/m1/", test::Reply::withStatus(204));
        // The role is fixed by the override and does not wait for the session. The preferences go
        // to a file in the temporary directory, away from the user's own settings.
        signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(true),
                prefsProvider.overrideWithValue(Prefs::openFile(_dir.filePath("prefs.ini")))});
        open({420, 900},
             {Route{.path = "/people", .builder = [](const RouteState&) { return new screens::people::PeopleScreen; }}},
             "/people");
        // The page rebuilds once the session has read the user and the company.
        ASSERT_TRUE(test::waitUntil([&] { return _box->read(sessionProvider).status == SessionStatus::ready; }));
        // Tests take pointers to widgets of the page, so the rebuild has to be over before the
        // first one is looked up.
        test::settle();
    }
    // gtest builds a new fixture for each test, so each one gets its own directory and an empty
    // preferences file.
    QTemporaryDir _dir;
    // Used inside waitUntil, which repeats the call until it returns true, because a sheet may not
    // be there yet right after a click.
    bool pick(const QString& label) { return test::pickInSheet(_window.get(), label); }
    bool press(const QString& label) { return test::pressButton(_window.get(), label); }
};

} // namespace

TEST_F(PeopleActionsTest, MakesANewCodeAfterAskingAndReloadsTheSession)
{
    auto* renew = waitFor<LinkText>("people.newCode");
    ASSERT_TRUE(renew);
    // Starting the session has already fetched the company list, so the count is taken before the
    // click and compared afterwards.
    const int reloads = _server.count("GET", "/api/v1/orgs/");
    renew->click();
    ASSERT_TRUE(test::waitUntil([&] { return press("Make a new code"); }));
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/orgs/o1/join-code/rotate/", 1));
    ASSERT_TRUE(waitForToast("New code made"));
    // Checked without waiting, so the list has to be fetched again before the toast shows. More
    // than one new fetch is accepted.
    EXPECT_GT(_server.count("GET", "/api/v1/orgs/"), reloads);
}

TEST_F(PeopleActionsTest, RejectsARequestAndRemovesAMember)
{
    // The widget's name ends in the id of the request, the same j1 that appears in the path of the
    // POST.
    auto* reject = waitFor<VeButton>("people.reject:j1");
    ASSERT_TRUE(reject);
    reject->click();
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/orgs/o1/join-requests/j1/reject/", 1));
    ASSERT_TRUE(waitForToast("Rejected"));

    auto* bob = waitFor<VeRow>("people.member:m1");
    ASSERT_TRUE(bob);
    bob->click();
    ASSERT_TRUE(test::waitUntil([&] { return pick("Remove from the company"); }));
    // Cancelling sends nothing.
    ASSERT_TRUE(test::waitUntil([&] { return press("Cancel"); }));
    // Gives a DELETE sent by mistake the time to reach the server; without this pause a count of 0
    // would prove little.
    test::settle();
    EXPECT_EQ(_server.count("DELETE", "/api/v1/orgs/o1/members/m1/"), 0);

    // The row is looked up again because the page may have been rebuilt since `bob` was found.
    waitFor<VeRow>("people.member:m1")->click();
    ASSERT_TRUE(test::waitUntil([&] { return pick("Remove from the company"); }));
    ASSERT_TRUE(test::waitUntil([&] { return press("Remove"); }));
    ASSERT_TRUE(_server.waitForRequests("DELETE", "/api/v1/orgs/o1/members/m1/", 1));
    // The members reply still lists Bob after the DELETE, so the toast is the sign of success
    // here, not a missing row.
    ASSERT_TRUE(waitForToast("Removed"));
}
