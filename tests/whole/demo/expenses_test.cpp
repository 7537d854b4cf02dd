// The demo server's expenses through the client's own Api and records.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include "api/models/money.h"
#include "demo_world.h"

using namespace core;
using namespace kit;

namespace {

// Signs an owner and a member in to one demo server and checks expenses through HTTP replies
// parsed into the client's records. The fixture's two Api objects share that server's world, so
// what one account changes the other can read back. The first test compares what each account gets
// listed; the second carries one expense from upload by the member to payment by the owner, then
// reads it again from both sides.
class DemoExpenses : public DemoWorld {
protected:
    void SetUp() override
    {
        DemoWorld::SetUp();
        // A fatal assertion in the base SetUp returns from that function only. Without this check,
        // signedIn would dereference a server that never started.
        if (HasFatalFailure())
            return;
        _owner = signedIn("u-anita");
        _member = signedIn("u-rahul");
    }
    // Every listed expense reads as the client's record.
    QList<api::models::Expense> list(Api& api, const QString& query)
    {
        // Only one page is read, so the size is set high. An empty query gives "?&page_size=100".
        auto out = test::run(api.get("/orgs/o-brightline/expenses/?" + query + "&page_size=100"));
        EXPECT_TRUE(out.ok()) << query.toStdString();
        QList<api::models::Expense> read;
        if (out.ok())
            for (const QJsonValue& v : out.get().toObject().value("results").toArray())
                read << api::models::Expense::fromJson(v.toObject());
        return read;
    }
    api::models::ExpenseSummary summary(Api& api)
    {
        auto out = test::run(api.get("/orgs/o-brightline/expenses/summary/"));
        EXPECT_TRUE(out.ok());
        // A failed request yields a record read from an empty object, so the caller carries on
        // with the failure already recorded.
        return api::models::ExpenseSummary::fromJson(out.ok() ? out.get().toObject() : QJsonObject{});
    }

    std::shared_ptr<Api> _owner;
    std::shared_ptr<Api> _member;
};

} // namespace

TEST_F(DemoExpenses, TheSeedReadsInEveryStateAndAMemberSeesOnlyTheirOwn)
{
    const QList<api::models::Expense> all = list(*_owner, "");
    QSet<QString> states, people;
    for (const api::models::Expense& e : all) {
        states << e.status;
        people << e.user.id;
    }
    // Set equality works both ways: each of the three states must occur, and no other may.
    EXPECT_EQ(states, (QSet<QString>{"submitted", "paid", "rejected"}));
    EXPECT_GE(people.size(), 4);
    for (const api::models::Expense& e : list(*_member, ""))
        EXPECT_EQ(e.user.id, "u-rahul");
    for (const api::models::Expense& e : list(*_owner, "status=submitted"))
        EXPECT_EQ(e.status, "submitted");
    const QList<api::models::Expense> mine = list(*_member, "user=u-rahul");
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(mine.isEmpty());
    for (const api::models::Expense& e : mine)
        if (e.status == "submitted") {
            EXPECT_EQ(e.allowedActions, (QStringList{"edit", "delete"}));
        }
}

TEST_F(DemoExpenses, AddedWithAReceiptThenPaidBack)
{
    QTemporaryDir dir;
    // The inner block closes the file, which flushes its three bytes to disk before the upload
    // reads the path.
    const QString path = dir.filePath("ticket.png");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PNG");
    }
    QJsonObject fields{
        {"spent_on", QDate::currentDate().toString(Qt::ISODate)}, {"amount", "75.50"}, {"description", "Bus"}};
    const auto refused =
        test::run(_member->post("/orgs/o-brightline/expenses/", QJsonObject{{"amount", ""}, {"description", ""}}));
    ASSERT_FALSE(refused.ok());
    const auto added =
        test::run(_member->upload("/orgs/o-brightline/expenses/", UploadFile{"ticket.png", path}, "receipt", fields));
    ASSERT_TRUE(added.ok());
    const api::models::Expense e = api::models::Expense::fromJson(added.get().toObject());
    ASSERT_EQ(e.receipts.size(), 1);
    EXPECT_EQ(e.receipts[0].file.name, "ticket.png");
    const auto file = test::run(_member->bytes(e.receipts[0].file.url));
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.get(), "PNG");

    // Taken before paying, because the seed already holds paid expenses; the test compares against
    // this text instead of a fixed total.
    const QString before = summary(*_owner).paid;
    const auto paid = test::run(
        _owner->post("/orgs/o-brightline/expenses/pay/", QJsonObject{{"ids", QJsonArray{e.id}}, {"paid_how", "Cash"}}));
    ASSERT_TRUE(paid.ok());
    const QList<api::models::Expense> after = list(*_member, "user=u-rahul");
    const auto it =
        std::find_if(after.begin(), after.end(), [&](const api::models::Expense& x) { return x.id == e.id; });
    // Must be fatal, since the lines below dereference the iterator.
    ASSERT_NE(it, after.end());
    EXPECT_EQ(it->status, "paid");
    EXPECT_EQ(it->paidHow, "Cash");
    EXPECT_NE(summary(*_owner).paid, before);
}
