// Waiting for a company: the boxes of the requests, asking again, starting a company, looking
// again and signing out.
#include "fixture.h"

#include "kit/chips.h"

#include <ctime>

using namespace kit;
using namespace kit::foundation;

using namespace authtest;

namespace {

// `org` serves as both the request's id and the company's name, so two requests in one list need
// different names. The user is the same in all of them.
QJsonObject request(const QString& org, const QString& status, const QString& note, const QString& at)
{
    return {{"id", org},    {"org_name", org},  {"status", status},
            {"note", note}, {"created_at", at}, {"user", QJsonObject{{"id", "u1"}}}};
}

class Waiting : public Screens {
protected:
    // The replies are registered before `start`, so the first requests of the application already
    // find them. The empty company list, together with a stored sign-in, leads the start to
    // "/waiting"; a test that needs another reply at start must register it before calling this.
    // The ASSERT needs the method to return void.
    void begin(const QJsonArray& requests)
    {
        _server.on("GET", apiRoot + "/me/", Reply::json(me("Kiran")));
        _server.on("GET", apiRoot + "/orgs/", Reply::json(QJsonArray{}));
        _server.on("GET", apiRoot + "/orgs/my-join-requests/", Reply::json(requests));
        start(true);
        ASSERT_TRUE(reach("/waiting"));
    }

    // Gives the visible boxes in child order. The second text is joined with " | " when the box
    // has one, so a refusal without a note reads "Harbour said no" with nothing after it.
    QStringList boxes()
    {
        QStringList out;
        for (InfoBox* b : _window->findChildren<InfoBox*>("waiting.box"))
            if (b->isVisible())
                out << b->textView()->text() + (b->subView() ? " | " + b->subView()->text() : QString());
        return out;
    }
    QString subline() { return find<VText>("waiting.subline")->text(); }
};

// The pending request comes first although it is given second, the two refusals keep the order
// given, and the approved one gets no box.
TEST_F(Waiting, BoxesForPendingThenRefusedRequests)
{
    // Midday in UTC: the 5th of March in every zone from UTC-11 to UTC+11.
    begin({request("Northwind", "rejected", "Use your work e-mail.", "2024-02-01T12:00:00Z"),
           request("Acme", "pending", "", "2024-03-05T12:00:00Z"),
           request("Old Co", "approved", "", "2024-01-01T12:00:00Z"),
           request("Harbour", "rejected", "", "2024-02-02T12:00:00Z")});
    EXPECT_EQ(find<VText>("waiting.hello")->text(), "Hello Kiran");
    EXPECT_EQ(subline(), "You get in the moment the CEO lets you in.");
    EXPECT_EQ(boxes(),
              (QStringList{"Waiting for the CEO of Acme | Asked 5/3", "Northwind said no | Use your work e-mail.",
                           "Harbour said no"}));
}

// The day of the month and the month in local time: this instant is still the 4th in UTC.
TEST_F(Waiting, TheDayAskedIsTheLocalDay)
{
    // A null result means that TZ was not set, which differs from an empty value. The restore
    // below needs that difference to choose between removing the variable and putting the old
    // value back.
    const QByteArray zone = qgetenv("TZ");
    // The zone has to be in force before the page formats its texts, and `tzset` makes the C
    // library read it again. 20:00 in UTC is 01:30 of the next day at +5:30, so the day changes
    // from 4 to 5.
    qputenv("TZ", "Asia/Kolkata");
    tzset();
    begin({request("Acme", "pending", "", "2024-03-04T20:00:00Z")});
    const QStringList shown = boxes();
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    EXPECT_EQ(shown, QStringList{"Waiting for the CEO of Acme | Asked 5/3"});
}

TEST_F(Waiting, OnlyRefusalsOrNothingSayNotInACompany)
{
    begin({request("Northwind", "rejected", "", "2024-02-01T12:00:00Z")});
    EXPECT_EQ(subline(), "You are not in a company yet.");
    EXPECT_EQ(boxes(), QStringList{"Northwind said no"});

    // A later `on` for the same method and path takes the place of the earlier reply, so pressing
    // the check button finds an empty list and the refusal goes.
    _server.on("GET", apiRoot + "/orgs/my-join-requests/", Reply::json(QJsonArray{}));
    press("waiting.check");
    ASSERT_TRUE(test::waitUntil([&] { return boxes().isEmpty(); }));
    EXPECT_EQ(subline(), "You are not in a company yet.");
}

TEST_F(Waiting, AskToJoinSendsTheTrimmedCodeEmptiesTheFieldAndLooksAgain)
{
    begin({});
    _server.on(
        "POST", apiRoot + "/orgs/join/",
        Reply::error(400, "No company has this code.", {{"join_code", QJsonArray{"No company has this code."}}}));
    // The refusal names the `join_code` field, yet it is shown as a toast and the field carries no
    // message. The typed text stays as it was, spaces included, so that it can be corrected.
    type("waiting.code", "  nope ");
    press("waiting.join");
    EXPECT_TRUE(waitToast("No company has this code.")) << "every error is a toast here";
    EXPECT_EQ(field("waiting.code")->text(), "  nope ");
    EXPECT_EQ(errorOf("waiting.code"), "");

    _server.on("POST", apiRoot + "/orgs/join/", Reply::json(QJsonObject{}, 201));
    _server.on("GET", apiRoot + "/orgs/my-join-requests/",
               Reply::json(QJsonArray{request("Acme", "pending", "", "2024-03-05T12:00:00Z")}));
    type("waiting.code", "  ACME-7 ");
    press("waiting.join");
    // The box comes from the list asked for again after the join was accepted, so waiting for it
    // also means that the POST has been answered and its body can be read.
    ASSERT_TRUE(test::waitUntil([&] { return boxes() == QStringList{"Waiting for the CEO of Acme | Asked 5/3"}; }));
    EXPECT_EQ(lastBody("POST", "/orgs/join/"), (QJsonObject{{"join_code", "ACME-7"}}));
    EXPECT_EQ(field("waiting.code")->text(), "");
    EXPECT_EQ(subline(), "You get in the moment the CEO lets you in.");
}

TEST_F(Waiting, CreatingACompanyEndsTheWait)
{
    begin({});
    // The company list changes while the POST is being answered. Were the company there from the
    // beginning, the start would not end at "/waiting"; were it never added, the next look would
    // still find no company.
    _server.on("POST", apiRoot + "/orgs/", [this](const test::Request&) {
        _server.on("GET", apiRoot + "/orgs/", Reply::json(oneOrg()));
        return Reply::json(QJsonObject{{"id", "o1"}}, 201);
    });
    type("waiting.name", " Kiran Works ");
    press("waiting.create");
    ASSERT_TRUE(reach("/home"));
    EXPECT_EQ(lastBody("POST", "/orgs/"), (QJsonObject{{"name", "Kiran Works"}}));
}

TEST_F(Waiting, SignOutAsksNothing)
{
    _server.on("POST", apiRoot + "/auth/logout/", Reply::json(QJsonObject{}));
    begin({});
    // No question stands between the press and the sign-in page. The refresh token goes to the
    // server in the body, and the access token is gone from the store afterwards.
    press("waiting.signOut");
    ASSERT_TRUE(reach("/signin"));
    EXPECT_EQ(lastBody("POST", "/auth/logout/"), (QJsonObject{{"refresh", "r1"}}));
    EXPECT_FALSE(_store->access.has_value());
}

} // namespace
