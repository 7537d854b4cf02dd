/*
 * Checks the rules behind home, the quotation line and the task list by calling them directly with
 * models built in memory and comparing the text, order or count that comes back. No window or
 * server takes part. The current time is passed in as a fixed value, so a result doesn't depend on
 * the day of the run. Most tests walk a table of cases and print the case on failure, since one
 * loop covers them all.
 */
#include <gtest/gtest.h>

#include "core/money.h"
#include "screens/home/rules.h"
#include "screens/quotations/status_line.h"
#include "screens/task/list.h"

using namespace core;
using namespace kit;

namespace {

// The late flag and the due date are set apart, so a test can let them disagree: a task due next
// week may still be marked overdue.
api::models::TaskCard taskCard(QString id, QString status, std::optional<QDate> due = std::nullopt,
                               bool overdue = false, QString assignee = "Asha Rani")
{
    api::models::TaskCard t;
    t.id = std::move(id);
    t.status = std::move(status);
    t.dueDate = due;
    t.isOverdue = overdue;
    t.assignee.fullName = std::move(assignee);
    return t;
}

// The day the task rules measure from: "today" is 10 March 2026, and other dates are counted from
// it with addDays.
const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 0));

} // namespace

TEST(HomeRules, GreetingByTheHour)
{
    // Both sides of each change of greeting are here: 11 and 12, 16 and 17, and the ends of the
    // day, 0 and 23.
    const QList<std::pair<int, QString>> cases = {{0, "Good morning"},    {11, "Good morning"}, {12, "Good afternoon"},
                                                  {16, "Good afternoon"}, {17, "Good evening"}, {23, "Good evening"}};
    for (const auto& [hour, text] : cases)
        EXPECT_EQ(screens::home::greetingAt(hour), text) << hour;
}

TEST(HomeRules, TaskListAddressEncodesThePath)
{
    // The list's own path travels inside a query value, so its slashes, question mark and equals
    // sign are encoded. Left bare, they would read as part of the outer address.
    EXPECT_EQ(screens::home::taskListLocation("Waiting for your check", "/me/tasks/?bucket=to_approve"),
              "/tasks?title=Waiting+for+your+check&path=%2Fme%2Ftasks%2F%3Fbucket%3Dto_approve");
    // A space is written as a plus, so a real plus has to become %2B or it would come back as a
    // space.
    EXPECT_EQ(screens::home::queryComponent("a+b~c"), "a%2Bb~c");
}

TEST(HomeRules, RankOfATask)
{
    const QDate today = kNow.date();
    struct Case {
        api::models::TaskCard t;
        int rank;
    };
    // A lower rank is more pressing. The late flag gives 0 even with a due date a week off, work
    // in progress gives 1, due today or before gives 2, and the rest, with a later date or none,
    // give 3.
    const QList<Case> cases = {
        {taskCard("a", "todo", today.addDays(7), true), 0},
        {taskCard("b", "in_progress", today.addDays(7)), 1},
        {taskCard("c", "todo", today.addDays(7)), 3},
        {taskCard("d", "todo"), 3},
        {taskCard("e", "todo", today), 2},
        {taskCard("f", "todo", today.addDays(-1)), 2}, // due yesterday, not marked late
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::home::rank(c.t, kNow), c.rank) << c.t.id.toStdString();
}

TEST(HomeRules, RankedListNotStartedAndAllSent)
{
    api::models::MyWork w;
    // Three cards come with a count of 5: the server's count may be larger than the list it sends.
    w.todo.tasks = {taskCard("t1", "todo"), taskCard("t2", "todo", kNow.date()), taskCard("t3", "submitted")};
    w.todo.count = 5;
    w.inProgress.tasks = {taskCard("p1", "in_progress")};
    w.inProgress.count = 1;
    const auto list = screens::home::rankedList(w, kNow);
    QStringList ids;
    for (const auto& t : list)
        ids << t.id;
    // p1 is in progress (1), t2 is due today (2), t1 has no date (3). t3 is already submitted and
    // goes last.
    EXPECT_EQ(ids, (QStringList{"p1", "t2", "t1", "t3"}));
    // The counts say 5 + 1 = 6 open tasks while the list holds 4, so not all were sent. A length
    // of 6 would match.
    EXPECT_FALSE(screens::home::allOpenSent(w, list.size()));
    EXPECT_TRUE(screens::home::allOpenSent(w, 6));
    EXPECT_EQ(screens::home::notStartedCount(w), 5 - 3 + 2);
}

TEST(HomeRules, WaitingRowsAndTheirCount)
{
    api::models::MyWork w;
    w.toApprove.count = 1; // the server sent no task with its count
    w.declined.count = 3;
    w.declined.tasks = {taskCard("d1", "todo", std::nullopt, false, "Vikram Singh")};
    screens::home::WaitingInputs in;
    in.myId = "me";
    api::models::Project a, b, c;
    a.id = "a";
    a.name = "A";
    a.stepsWaiting = 2;
    a.waitingSteps = {"x", "y"};
    b.id = "b";
    b.name = "B";
    b.stepsWaiting = 1;
    b.waitingSteps = {"z"};
    c.id = "c";
    c.name = "C";
    c.stepsWaiting = 4;
    // Somebody else checks this project, so its 4 steps stay out of the row and the total.
    // Projects a and b name no checker and do count: 2 + 1 = 3.
    c.checker = api::models::UserBrief{.id = "other"};
    in.projects = QList<api::models::Project>{a, c, b};
    api::models::PurchaseCard p1, p2;
    p1.id = "p1";
    p1.estimatedCost = "100.25";
    p2.id = "p2";
    // A cost that is no number must not drop its request: the row still speaks of 2.
    p2.estimatedCost = "not a number";
    in.purchases = QList<api::models::PurchaseCard>{p1, p2};
    const auto rows = screens::home::waitingForYou(w, in);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].title, "3 steps to check");
    EXPECT_EQ(rows[0].subtitle, "A · x, y · B · z");
    EXPECT_EQ(rows[0].target.location, "/project/a?tab=plan");
    EXPECT_EQ(rows[1].title, "1 task finished, waiting for your check");
    EXPECT_EQ(rows[1].target.how, screens::home::Target::How::taskList); // no task to open: the list instead
    EXPECT_EQ(rows[1].target.listTitle, "Waiting for your check");
    EXPECT_EQ(rows[2].title, "2 purchase requests wait for you");
    EXPECT_EQ(rows[2].target.location, "/buying");
    EXPECT_EQ(rows[3].title, "Vikram cannot do this");
    // The total adds what waits, not the rows: 3 steps, 1 task to check, 2 purchases and the 3
    // declined tasks the server counted, though it sent one card for them.
    EXPECT_EQ(screens::home::waitingCount(w, in), 3 + 1 + 2 + 3);
}

TEST(HomeRules, TeamChipAndMoney)
{
    api::models::OverviewPerson p;
    p.overdue = 2;
    p.open = 5;
    // Late work wins over open work: with 2 late and 5 open the chip speaks of the 2. Open work
    // shows once nothing is late.
    EXPECT_EQ(screens::home::teamChip(p), (screens::home::TeamChip{"late", "2 late"}));
    p.overdue = 0;
    EXPECT_EQ(screens::home::teamChip(p), (screens::home::TeamChip{"working", "5 open"}));
    p.open = 0;
    EXPECT_EQ(screens::home::teamChip(p), (screens::home::TeamChip{"done", "All done"}));
    // Binary floating point would give 0.30000000000000004 here, so this holds only for exact
    // decimal sums.
    EXPECT_EQ((money::Amount::of("0.1") + money::Amount::of("0.2")).text(), "0.3");
    // A thousands comma is not accepted, and text that can't be read counts as zero.
    EXPECT_EQ(money::Amount::of("1,000").text(), "0");
}

TEST(HomeRules, AmountsOfAnySizeCountExactlyNeverWrapped)
{
    // Text in, text out. The first row times ten thousand is 9223372036854775807, the largest
    // signed 64-bit number; the third is one step above it and must not turn negative.
    const struct {
        const char* text;
        const char* amount;
    } cases[] = {
        {"922337203685477.5807", "922337203685477.5807"},
        {"-922337203685477.5807", "-922337203685477.5807"},
        {"922337203685477.5808", "922337203685477.5808"}, // past what ten-thousandths in 64 bits hold
        {"922337203685477.58", "922337203685477.58"},
        {"9223372036854775809", "9223372036854775809"},
        {"99999999999999999999999", "99999999999999999999999"},
        {"-0.0001", "-0.0001"},
        {"0000000000000000000000001", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(money::Amount::of(QString::fromLatin1(c.text)).text(), QString::fromLatin1(c.amount)) << c.text;
    // A total past 64 bits keeps its sign and every figure.
    const money::Amount big = money::Amount::of(QStringLiteral("9223372036854775807"));
    // Twice 2^63 - 1 is 2^64 - 2, beyond a signed 64-bit number.
    EXPECT_EQ((big + big).text(), "18446744073709551614");
    EXPECT_EQ((-big - big).text(), "-18446744073709551614");
}

TEST(QuotationLine, ByStatus)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    auto q = [](QString status, std::optional<QDate> by, std::optional<QDateTime> sent, bool late) {
        api::models::QuotationCard c;
        c.status = std::move(status);
        c.prepareBy = by;
        c.sentAt = sent;
        c.isLate = late;
        return c;
    };
    const QDateTime yesterday = now.addDays(-1);
    struct Case {
        api::models::QuotationCard q;
        QString line;
    };
    // The follow-up needs both the late flag and a sent time; late without a time is plain "sent".
    // A status with no wording of its own, here the empty one, ends as "rejected".
    const QList<Case> cases = {
        {q("preparing", std::nullopt, std::nullopt, false), "preparing"},
        {q("preparing", QDate(2025, 3, 5), std::nullopt, false), "prepare by Wed 5 Mar 2025"},
        {q("rework", std::nullopt, std::nullopt, false), "client wants changes"},
        {q("sent", std::nullopt, yesterday, true), "sent yesterday, follow up today"},
        {q("sent", std::nullopt, yesterday, false), "sent yesterday"},
        {q("sent", std::nullopt, std::nullopt, true), "sent"},
        {q("approved", std::nullopt, std::nullopt, false), "approved"},
        {q("", std::nullopt, std::nullopt, false), "rejected"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::quotations::quotationLine(c.q, now), c.line) << c.line.toStdString();
}

TEST(TaskListRules, PathsMergeAndRefusedPaths)
{
    // The order of paths matters, since the lists are merged in it: what waits for my check stands
    // before my open tasks.
    EXPECT_EQ(screens::task::listPaths(std::nullopt, "mine", "open", "o1"),
              (QStringList{"/me/tasks/?bucket=to_approve", "/me/tasks/?state=open"}));
    EXPECT_EQ(screens::task::listPaths(std::nullopt, "all", "done", "o1"),
              (QStringList{"/orgs/o1/tasks/?status=done&ordering=updated"}));
    EXPECT_EQ(screens::task::listPaths(std::nullopt, "mine", "cancelled", "o1"),
              (QStringList{"/me/tasks/?status=cancelled&ordering=updated",
                           "/orgs/o1/tasks/?status=cancelled&created_by=me&ordering=updated"}));
    // A path is accepted under /me/, under the organisation given (o1, not o2) and under a
    // project. Dot segments, a double slash, a full address and a missing first slash are refused.
    const QList<std::pair<QString, bool>> paths = {{"/me/tasks/?bucket=todo", true},
                                                   {"/orgs/o1/tasks/?state=open", true},
                                                   {"/projects/p1/tasks/", true},
                                                   {"/orgs/o2/tasks/", false},
                                                   {"/auth/logout/", false},
                                                   {"/me/../auth/", false},
                                                   {"//evil/me/", false},
                                                   {"https://evil/me/", false},
                                                   {"me/tasks/", false}};
    for (const auto& [path, ok] : paths) {
        EXPECT_EQ(screens::task::pathAllowed(path, "o1"), ok) << path.toStdString();
        // An accepted path is the one list read, in place of the usual ones. A refused path gives
        // no list at all and does not fall back to "mine" and "open".
        EXPECT_EQ(screens::task::listPaths(path, "mine", "open", "o1").size(), ok ? 1 : 0);
    }
    EXPECT_EQ(screens::task::normalShow(QString("done")), "done");
    EXPECT_EQ(screens::task::normalShow(QString("odd")), "open");

    using V = platform::state::Async<QList<api::models::TaskCard>>;
    auto a = taskCard("a", "done"), b = taskCard("b", "done"), c = taskCard("c", "done");
    a.updatedAt = kNow.addDays(-2);
    b.updatedAt = kNow;
    c.updatedAt = kNow.addDays(-1);
    // b is in both lists and must come out once. The true asks for sorting by last update, which
    // puts b (now) before c (a day ago) and a (two days ago).
    const V merged = screens::task::merge({V::data({a, b}), V::data({b, c})}, true);
    ASSERT_TRUE(merged.hasValue());
    QStringList ids;
    for (const auto& t : merged.value())
        ids << t.id;
    EXPECT_EQ(ids, (QStringList{"b", "c", "a"})); // once each, newest update first
    // One list holding every task: as it stands, still once each.
    const QList<std::pair<QList<api::models::TaskCard>, QStringList>> single = {{{a, b, c}, {"a", "b", "c"}},
                                                                                {{a, b, a, c, b}, {"a", "b", "c"}}};
    for (const auto& [only, want] : single) {
        // Without sorting, the order of first appearance stays: a, b, a, c, b becomes a, b, c.
        const V one = screens::task::merge({V::data({}), V::data(only)}, false);
        ASSERT_TRUE(one.hasValue());
        QStringList got;
        for (const auto& t : one.value())
            got << t.id;
        EXPECT_EQ(got, want);
    }
    // One list without a value yet holds back the merged result, so a half-filled list is not
    // shown as complete.
    EXPECT_FALSE(screens::task::merge({V::data({a}), V()}, false).hasValue());
    EXPECT_TRUE(
        screens::task::merge({V::data({a}), V::failure(std::make_exception_ptr(std::runtime_error("x")))}, false)
            .hasError());
}
