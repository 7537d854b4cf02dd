// The demo's figures agree with its records: each badge counts what its list shows, before and
// after a change; a project's banners follow its money; the numbers count the tasks.
#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>

#include <memory>

#include "api/models/projects.h"
#include "api/models/replies.h"
#include "api/models/search.h"
#include "api/models/tasks.h"
#include "core/api.h"
#include "whole/demo/demo_world.h"
#include "support/wait.h"

using namespace core;

namespace {

// A fixture that signs demo people in and compares figures the server works out in different
// replies, so a number kept in two places cannot drift apart unseen. Tests take an Api for a
// person from as(), read JSON through get() or listed(), make a change with test::run, and then
// fetch the same figures afresh. The fetch after a change matters: a reply in hand is a snapshot,
// and comparing two old ones would prove nothing.
class Agreement : public DemoWorld {
protected:
    std::shared_ptr<Api> as(const QString& user) { return signedIn(user); }

    static int listed(Api& api, const QString& path, const QJsonObject& query = {})
    {
        // Some routes answer with a bare array and others with an object holding "results". The
        // size is that of this one reply, with no further page fetched; a reply with neither shape
        // counts as 0.
        const QJsonValue v = get(api, path, query);
        return int((v.isArray() ? v.toArray() : v.toObject().value("results").toArray()).size());
    }
};

const QString org = QStringLiteral("/orgs/o-brightline");

TEST_F(Agreement, EachBadgeCountsWhatItsListShowsBeforeAndAfterAChange)
{
    // Ties a counter's key in the badges reply to the list whose length it must equal.
    struct Badge {
        const char* key;
        QString path;
        QJsonObject query;
    };
    // The first three lists belong to the organisation, while the last is the signed-in user's own
    // and is sent no organisation. The two sides agree as long as the owner's tasks to approve lie
    // in this organisation.
    const std::vector<Badge> badges = {
        {"purchases_to_approve", org + "/purchases/", {{"to_approve", "true"}}},
        {"expenses_to_pay", org + "/expenses/", {{"status", "submitted"}}},
        {"join_requests", org + "/join-requests/", {{"status", "pending"}}},
        {"to_approve", "/me/tasks/", {{"bucket", "to_approve"}}},
    };
    const std::shared_ptr<Api> owner = as("u-anita");
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const QJsonObject b = get(*owner, "/me/badges/", {{"org", "o-brightline"}}).toObject();
        for (const Badge& badge : badges)
            EXPECT_EQ(b.value(badge.key).toInt(), listed(*owner, badge.path, badge.query)) << badge.key;
        // Two counters are compared here, not a list's length.
        EXPECT_EQ(b.value("notifications").toInt(),
                  get(*owner, "/me/notifications/").toObject().value("unread").toInt());
        // The badge is one number for the organisation, so the unread counts of its rooms are
        // added up: rooms with 2, 0 and 1 must give 3.
        int unread = 0;
        for (const QJsonValue& r : get(*owner, "/me/chat/rooms/", {{"org", "o-brightline"}}).toArray())
            unread += r.toObject().value("unread").toInt();
        EXPECT_EQ(b.value("chat").toInt(), unread);
    };
    check("as seeded");
    // toInt() gives 0 for a missing key, so an absent badge would match an empty list. One counter
    // above 0 rules that out for the first pair.
    EXPECT_GT(get(*owner, "/me/badges/", {{"org", "o-brightline"}}).toObject().value("purchases_to_approve").toInt(),
              0);

    // These four writes touch purchases, expenses, join requests and notifications in turn. A
    // failed one ends the test, since the second check would otherwise compare an unchanged world
    // and pass.
    ASSERT_TRUE(test::run(owner->post("/purchases/pr-301/approve/")).ok());
    ASSERT_TRUE(
        test::run(owner->post(org + "/expenses/pay/", {{"ids", QJsonArray{"e-311"}}, {"paid_how", "UPI"}})).ok());
    ASSERT_TRUE(test::run(owner->post(org + "/join-requests/jr-kiran/reject/")).ok());
    ASSERT_TRUE(test::run(owner->post("/me/notifications/read/", {{"ids", QJsonArray{"n-1"}}})).ok());
    check("after changes");

    // A member sees none of the owner's counters.
    const QJsonObject member = get(*as("u-rahul"), "/me/badges/", {{"org", "o-brightline"}}).toObject();
    // A key left out and a key sent as 0 both pass.
    for (const char* key : {"purchases_to_approve", "expenses_to_pay", "join_requests"})
        EXPECT_EQ(member.value(key).toInt(), 0) << key;
}

TEST_F(Agreement, AProjectsBannersFollowItsMoney)
{
    const std::shared_ptr<Api> owner = as("u-anita");
    auto poMissing = [&](const QString& project) {
        const QStringList w =
            api::models::one<api::models::Project>(get(*owner, "/projects/" + project + "/")).warnings;
        // The match is on the capital letters "PO" in the banner's wording, so another warning
        // containing them would count too.
        return std::any_of(w.begin(), w.end(), [](const QString& x) { return x.contains("PO"); });
    };
    // The villa's sheet holds its PO; the clinic's has none yet.
    EXPECT_NE(get(*owner, "/projects/proj-kapoor-villa/finance/").toObject().value("po_state").toString(), "waiting");
    EXPECT_FALSE(poMissing("proj-kapoor-villa"));
    EXPECT_EQ(get(*owner, "/projects/pl-clinic/finance/").toObject().value("po_state").toString(), "waiting");
    EXPECT_TRUE(poMissing("pl-clinic"));

    ASSERT_TRUE(test::run(owner->patch("/projects/pl-clinic/finance/",
                                       {{"po_not_needed", false},
                                        {"po_number", "CL-PO-9"},
                                        {"po_value", "480000.00"},
                                        {"po_date", QDate::currentDate().toString(Qt::ISODate)}}))
                    .ok());
    // poMissing fetches the project again, so this sees what the server derives after the write.
    EXPECT_FALSE(poMissing("pl-clinic"));
}

TEST_F(Agreement, APersonsNumbersCountTheirTasks)
{
    const std::shared_ptr<Api> owner = as("u-anita");
    const QDate today = QDate::currentDate();
    // The period has to reach today, because the task approved below is finished today and must
    // raise the count.
    const QJsonObject period{{"from", today.addDays(-30).toString(Qt::ISODate)}, {"to", today.toString(Qt::ISODate)}};
    const auto before = api::models::one<api::models::PersonStats>(get(*owner, org + "/stats/people/u-rahul/", period));
    const int open = listed(*owner, org + "/tasks/", {{"state", "open"}}); // the organisation's, a bound
    EXPECT_LE(before.openNow, open);

    // The same request twice gives the same numbers, and a finished task counts at once.
    const auto again = api::models::one<api::models::PersonStats>(get(*owner, org + "/stats/people/u-rahul/", period));
    EXPECT_EQ(again.tasksFinished, before.tasksFinished);
    const std::shared_ptr<Api> rahul = as("u-rahul");
    const QJsonArray mine =
        get(*rahul, "/me/tasks/", {{"status", "in_progress"}}).toObject().value("results").toArray();
    // An empty list would leave the id empty and the request would go to "/tasks//approve/".
    ASSERT_FALSE(mine.isEmpty());
    const QString id = mine.first().toObject().value("id").toString();
    ASSERT_TRUE(test::run(owner->post("/tasks/" + id + "/approve/", {{"now", true}})).ok()) << id.toStdString();
    const auto after = api::models::one<api::models::PersonStats>(get(*owner, org + "/stats/people/u-rahul/", period));
    EXPECT_EQ(after.tasksFinished, before.tasksFinished + 1);
    // One task moves from open to finished: 2 finished and 5 open become 3 and 4.
    EXPECT_EQ(after.openNow, before.openNow - 1);
}

} // namespace

namespace {

// A task card's checklist figures are those of the task it opens.
TEST_F(Agreement, ACardsChecklistFiguresAreItsTasks)
{
    const std::shared_ptr<Api> owner = as("u-anita");
    const QJsonArray cards =
        get(*owner, org + "/tasks/", {{"state", "open"}, {"page_size", "100"}}).toObject().value("results").toArray();
    ASSERT_FALSE(cards.isEmpty());
    int withLines = 0;
    for (const QJsonValue& v : cards) {
        const QJsonObject card = v.toObject();
        const QString id = card.value("id").toString();
        const QJsonObject detail = get(*owner, "/tasks/" + id + "/").toObject();
        // Counted from the lines themselves: three lines with one ticked must show as total 3 and
        // done 1 on the card.
        int done = 0;
        for (const QJsonValue& c : detail.value("checklist").toArray())
            done += c.toObject().value("is_done").toBool() ? 1 : 0;
        EXPECT_EQ(card.value("checklist_total").toInt(), detail.value("checklist").toArray().size())
            << id.toStdString();
        EXPECT_EQ(card.value("checklist_done").toInt(), done) << id.toStdString();
        withLines += detail.value("checklist").toArray().isEmpty() ? 0 : 1;
    }
    // Without one task that has lines, the loop could pass by comparing 0 with 0 throughout.
    EXPECT_GT(withLines, 0);
}

} // namespace
