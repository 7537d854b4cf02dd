/*
 * Checks the rules behind the expense screens as plain functions, with no window and no server.
 * Tests build Expense values or a summary by hand, pass them in, and compare the text, list or set
 * that comes back. The fixture pins the clock, so results cannot depend on the day of the run. The
 * tick rules form a chain: an optional set of ids and the waiting list go through chosenOf(), and
 * its result feeds the button label, the note and the pane line. In that chain nullopt and an
 * empty set mean different things, and the tests keep them apart.
 */
#include <gtest/gtest.h>

#include "core/format.h"
#include "platform/time/timing.h"
#include "screens/expenses/rules.h"

using namespace core;
using namespace kit;

using api::models::Expense;

namespace {

// Project, receipts, payment details, decision note and allowed actions stay at their defaults; a
// test that needs one sets it afterwards. The description follows from the id, so id "1" gives
// "Spent 1".
Expense expense(const QString& id, const QString& user, const QString& name, QDate day, const QString& amount,
                const QString& status = QStringLiteral("submitted"))
{
    Expense e;
    e.id = id;
    e.user = {.id = user, .email = {}, .fullName = name, .avatarUrl = std::nullopt};
    e.spentOn = day;
    e.amount = amount;
    e.description = "Spent " + id;
    e.status = status;
    return e;
}

// The receipt and its file get different ids, "r1" and "fr1". That lets the sheet test prove that
// a choice value such as "file:r1" carries the receipt's id and not the file's.
api::models::ExpenseReceipt receipt(const QString& id, const QString& name)
{
    api::models::ExpenseReceipt r;
    r.id = id;
    r.file.id = "f" + id;
    r.file.name = name;
    return r;
}

class ExpenseRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Now is 20 March 2025, 10:00, for every test of the fixture.
        platform::time::setClock([] { return QDateTime(QDate(2025, 3, 20), QTime(10, 0)); });
    }
    // The clock is set through a free function and is not owned by the fixture, so the lambda has
    // to be taken out here or it would reach into the next test.
    void TearDown() override { platform::time::setClock(nullptr); }
};

} // namespace

TEST_F(ExpenseRules, MonthKeysChipsAndQueries)
{
    struct MonthCase {
        QDate day;
        const char* key;
    };
    // The key holds month and year, and the days sit at the edges: 1 March belongs to March, and
    // 31 December 2024 stays in the old year.
    for (const MonthCase& c :
         {MonthCase{{2025, 3, 1}, "March 2025"}, {{2024, 12, 31}, "December 2024"}, {{2025, 1, 9}, "January 2025"}})
        EXPECT_EQ(screens::expenses::monthOf(expense("1", "u", "A", c.day, "1")), c.key);

    struct ChipCase {
        const char* status;
        const char* text;
        const char* tone;
    };
    // The last case is a status with no chip of its own: it is shown as it came, in grey, rather
    // than dropped.
    for (const ChipCase& c : {ChipCase{"submitted", "Waiting", "amber"},
                              {"paid", "Paid", "green"},
                              {"rejected", "Rejected", "red"},
                              {"archived", "archived", "grey"}}) {
        EXPECT_EQ(screens::expenses::chipOf(c.status).text, c.text) << c.status;
        EXPECT_EQ(screens::expenses::chipOf(c.status).tone, c.tone) << c.status;
    }

    EXPECT_EQ(screens::expenses::listQuery("mine", "u-7"), "user=u-7");
    // The id is percent-encoded, so "&" becomes %26 and "=" becomes %3D. Unencoded, this id would
    // add a second parameter, status=paid, to the query.
    EXPECT_EQ(screens::expenses::listQuery("mine", "a&status=paid"), "user=a%26status%3Dpaid");
    // For "all" the id is ignored and the query is empty, which asks for everyone's expenses.
    EXPECT_EQ(screens::expenses::listQuery("all", "u-7"), "");
}

TEST_F(ExpenseRules, TheLineOfEachState)
{
    Expense paid = expense("1", "u1", "Asha Rao", {2025, 3, 4}, "10", "paid");
    paid.paidHow = "UPI";
    paid.paidOn = QDate(2025, 3, 4);
    paid.project = api::models::ProjectRef{.id = "p", .name = "Sharma villa", .color = {}};
    // Paid, but with neither a way nor a day set: the line then ends in a bare "paid".
    Expense paidPlain = expense("2", "u1", "Asha Rao", {2025, 3, 4}, "10", "paid");
    Expense rejected = expense("3", "u1", "Asha Rao", {2025, 3, 4}, "10", "rejected");
    // Copied before the note is set, so the two rejected cases differ in that one field. The
    // receipt cases below copy the waiting expense in the same way.
    Expense rejectedWhy = rejected;
    rejectedWhy.decisionNote = "No bill";
    Expense waiting = expense("4", "u1", "Asha Rao", {2025, 3, 4}, "10");
    Expense threeReceipts = waiting;
    threeReceipts.receipts = {receipt("a", "a.jpg"), receipt("b", "b.jpg"), receipt("c", "c.jpg")};
    Expense oneReceipt = waiting;
    oneReceipt.receipts = {receipt("a", "a.jpg")};

    struct Case {
        Expense e;
        // Whether the line leads with the person's first name.
        bool who;
        QString line;
    };
    // Parts are joined by " · " and a missing one leaves no gap: without a project the state
    // follows the date directly. The ending depends on the state. A waiting expense counts its
    // receipts (0 gives "no receipt", 1 "1 receipt", 3 "3 receipts"), while a rejected one without
    // receipts says nothing about them.
    const QList<Case> cases = {
        {paid, false, "Tue 4 Mar · Sharma villa · paid by UPI on Tue 4 Mar"},
        {paid, true, "Asha · Tue 4 Mar · Sharma villa · paid by UPI on Tue 4 Mar"},
        {paidPlain, false, "Tue 4 Mar · paid"},
        {rejected, false, "Tue 4 Mar · rejected"},
        {rejectedWhy, false, "Tue 4 Mar · rejected: \u201CNo bill\u201D"},
        {waiting, false, "Tue 4 Mar · no receipt"},
        {oneReceipt, false, "Tue 4 Mar · 1 receipt"},
        {threeReceipts, true, "Asha · Tue 4 Mar · 3 receipts"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::expenses::line(c.e, c.who), c.line);
}

TEST_F(ExpenseRules, TilesFollowWhoseAndTheFirstIsToneless)
{
    api::models::ExpenseSummary s;
    s.myWaiting = "0";
    s.myPaid = "120.5";
    s.waiting = "1500";
    s.paid = "";
    // "mine" reads myWaiting and myPaid, "all" reads waiting. The amounts differ, so a tile that
    // took the wrong field would show the wrong value.
    const QList<Tile> mine = screens::expenses::tilesOf(s, "mine");
    EXPECT_EQ(mine[0].label, "Waiting to be paid");
    EXPECT_EQ(mine[0].tone, "");
    EXPECT_EQ(mine[1].label, "Paid back this month");
    EXPECT_EQ(mine[1].value, format::money("120.5"));
    EXPECT_EQ(mine[1].tone, "green");
    const QList<Tile> all = screens::expenses::tilesOf(s, "all");
    EXPECT_EQ(all[0].label, "Waiting, everyone");
    EXPECT_EQ(all[0].value, format::money("1500"));
    EXPECT_EQ(all[0].tone, "amber");
    // Text that cannot be read as a number loses the amber tone that "1500" had just before, so a
    // bad amount does not call for attention.
    s.waiting = "not a number";
    EXPECT_EQ(screens::expenses::tilesOf(s, "all")[0].tone, "");
}

TEST_F(ExpenseRules, GroupsPeopleMonthsAndTheNarrowedTable)
{
    // The fourth expense is from March again, after two from February, so grouping by neighbouring
    // rows alone would give three groups. The spaces around Asha's name check that it is trimmed
    // before the first word is taken.
    const QList<Expense> list = {
        expense("1", "u1", " Asha Rao ", {2025, 3, 10}, "1"),
        expense("2", "u2", "Bina Shah", {2025, 2, 2}, "1"),
        expense("3", "u1", " Asha Rao ", {2025, 2, 1}, "1"),
        expense("4", "u3", "Chetan", {2025, 3, 1}, "1"),
    };
    const auto groups = screens::expenses::byMonth(list);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].first, "March 2025");
    EXPECT_EQ(groups[0].second.size(), 2);
    // Within a month the order of the list is kept: March holds 1, then 4.
    EXPECT_EQ(groups[0].second[1].id, "4");
    EXPECT_EQ(groups[1].first, "February 2025");

    // One entry for each user id, in order of first appearance. Asha has two expenses but is
    // listed once.
    const auto people = screens::expenses::peopleOf(list);
    ASSERT_EQ(people.size(), 3);
    EXPECT_EQ(people[0], qMakePair(QString("u1"), QString("Asha")));
    EXPECT_EQ(people[2], qMakePair(QString("u3"), QString("Chetan")));
    EXPECT_EQ(screens::expenses::monthsOf(list), (QStringList{"March 2025", "February 2025"}));

    struct Case {
        std::optional<QString> person;
        std::optional<QString> month;
        QStringList ids;
    };
    // A missing filter lets everything through, and two filters must both match. Chetan's only
    // expense is from March, so u3 with February gives an empty list, as does an id that nobody in
    // the list has.
    const QList<Case> cases = {
        {std::nullopt, std::nullopt, {"1", "2", "3", "4"}},
        {"u1", std::nullopt, {"1", "3"}},
        {std::nullopt, "February 2025", {"2", "3"}},
        {"u1", "March 2025", {"1"}},
        {"u3", "February 2025", {}},
        {"gone", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        QStringList ids;
        for (const Expense& e : screens::expenses::narrowed(list, c.person, c.month))
            ids << e.id;
        EXPECT_EQ(ids, c.ids) << c.person.value_or("-").toStdString() << " " << c.month.value_or("-").toStdString();
    }
    EXPECT_EQ(screens::expenses::personPill(list, std::nullopt), "Everyone");
    EXPECT_EQ(screens::expenses::personPill(list, QString("u2")), "Bina");
    // The pill can only name someone who is in the list, so an id without an expense reads
    // "Everyone".
    EXPECT_EQ(screens::expenses::personPill(list, QString("gone")), "Everyone");
}

TEST_F(ExpenseRules, TicksStartFullAndToggleFromACopy)
{
    const QList<Expense> waiting = {expense("a", "u1", "Asha Rao", {2025, 3, 1}, "100.10"),
                                    expense("b", "u2", "Bina Shah", {2025, 3, 1}, "0.20"),
                                    expense("c", "u1", "Asha Rao", {2025, 3, 1}, "oops")};
    // nullopt stands for "not touched yet" and ticks everything that waits. It is not the same as
    // an empty set, which ticks nothing.
    EXPECT_EQ(screens::expenses::tickedOf(std::nullopt, waiting), (QSet<QString>{"a", "b", "c"}));
    // The first toggle has to turn nullopt into real ids before it can take one out: {a, b, c}
    // without b leaves {a, c}.
    QSet<QString> ticked = screens::expenses::toggled(std::nullopt, waiting, "b");
    EXPECT_EQ(ticked, (QSet<QString>{"a", "c"}));
    ticked = screens::expenses::toggled(ticked, waiting, "b");
    EXPECT_EQ(ticked, (QSet<QString>{"a", "b", "c"}));

    // A new waiting expense is not ticked once the set holds explicit ids; a settled one drops out.
    const QSet<QString> explicitSet{"a", "gone"};
    const QList<Expense> later = {waiting[0], expense("d", "u3", "Chetan Iyer", {2025, 3, 2}, "5")};
    const screens::expenses::Chosen some = screens::expenses::chosenOf(later, explicitSet);
    EXPECT_EQ(some.ids(), QStringList{"a"});

    const screens::expenses::Chosen all = screens::expenses::chosenOf(waiting, std::nullopt);
    // The ids come in the order of the waiting list, not in that of the set, which has none.
    EXPECT_EQ(all.ids(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(all.total.text(), "100.3"); // an unreadable amount counts as 0, the rest exactly
    EXPECT_EQ(all.names(), "Asha and Bina");
    ASSERT_EQ(all.people.size(), 2);
    // Asha's unreadable "oops" adds nothing to the total but still counts as an expense, so she
    // has 2.
    EXPECT_EQ(all.people[0].count, 2);
    EXPECT_EQ(screens::expenses::paneKey(all.people[0]), "Asha · 2 expenses");
    EXPECT_EQ(screens::expenses::paneKey(all.people[1]), "Bina · 1 expense");
}

TEST_F(ExpenseRules, PayTexts)
{
    const Expense a = expense("a", "u1", "Asha Rao", {2025, 3, 1}, "1250");
    const Expense b = expense("b", "u2", "Bina Shah", {2025, 3, 1}, "640.75");
    const Expense c = expense("c", "u1", "Asha Rao", {2025, 3, 1}, "99");
    const QList<Expense> three = {a, b, c};
    struct Case {
        QList<Expense> waiting;
        std::optional<QSet<QString>> ticked;
        QString label, note, pane;
    };
    // The totals are 1250 + 640.75 + 99 = 1989.75 for all three and 1890.75 without c. Expenses
    // and people are counted separately, each with its own singular. The last two cases share
    // label and note, but the pane line tells "nothing ticked" from "nothing to pay".
    const QList<Case> cases = {
        {three, std::nullopt, "Mark 3 as paid · " + format::money("1989.75"), "Asha and Bina will be told.",
         "3 expenses from 2 people are ticked."},
        {three, QSet<QString>{"a", "b"}, "Mark 2 as paid · " + format::money("1890.75"), "Asha and Bina will be told.",
         "2 expenses from 2 people are ticked."},
        {three, QSet<QString>{"c"}, "Mark 1 as paid · " + format::money("99"), "Asha will be told.",
         "1 expense from 1 person is ticked."},
        {three, QSet<QString>{}, "Mark 0 as paid · ₹0", "Tick the expenses you paid", "Tick the expenses you paid."},
        {{},
         std::nullopt,
         "Mark 0 as paid · ₹0",
         "Tick the expenses you paid",
         "Nothing to pay. Every expense is settled."},
    };
    for (const Case& k : cases) {
        const screens::expenses::Chosen chosen = screens::expenses::chosenOf(k.waiting, k.ticked);
        EXPECT_EQ(screens::expenses::payLabel(chosen), k.label);
        EXPECT_EQ(screens::expenses::payNote(chosen), k.note);
        // paneLine() also takes the waiting list, because an empty choice alone cannot show
        // whether there was anything to tick.
        EXPECT_EQ(screens::expenses::paneLine(k.waiting, chosen), k.pane);
    }
    EXPECT_EQ(screens::expenses::waitingLine(three), "3 expenses from 2 people are waiting.");
    EXPECT_EQ(screens::expenses::waitingLine({a}), "1 expense from 1 person is waiting.");
    const auto sums = screens::expenses::waitingByPerson(three);
    // Asha's expenses are added up although Bina's lies between them: 1250 + 99 = 1349.
    EXPECT_EQ(sums[0].total.text(), "1349");
    // The order counts: the screen tests see "UPI", the first, sent when no other way was picked.
    EXPECT_EQ(screens::expenses::ways(), (QStringList{"UPI", "Cash", "Bank transfer"}));
}

TEST_F(ExpenseRules, SheetChoicesFollowTheAllowedActions)
{
    Expense e = expense("e1", "u1", "Asha Rao", {2025, 3, 1}, "480");
    e.description = "Auto";
    e.receipts = {receipt("r1", "bill.pdf"), receipt("r2", "photo.jpg")};
    struct Case {
        QStringList allowed;
        QStringList values;
    };
    // Opening receipts needs no permission. "edit" brings two choices, adding a receipt and
    // correcting. The third case lists the actions in another order, and the choices still come in
    // the sheet's own order.
    const QList<Case> cases = {
        {{}, {"file:r1", "file:r2"}},
        {{"edit"}, {"file:r1", "file:r2", "receipt", "edit"}},
        {{"delete", "reject", "edit"}, {"file:r1", "file:r2", "receipt", "edit", "reject", "delete"}},
        {{"reject"}, {"file:r1", "file:r2", "reject"}},
    };
    for (const Case& c : cases) {
        e.allowedActions = c.allowed;
        QStringList values;
        for (const screens::expenses::SheetChoice& ch : screens::expenses::sheetChoices(e))
            values << ch.value;
        EXPECT_EQ(values, c.values) << c.allowed.join(',').toStdString();
    }
    e.allowedActions = {"edit", "reject", "delete"};
    // Two receipts take places 0 and 1, so the actions begin at 2: add, correct, reject, remove.
    const auto all = screens::expenses::sheetChoices(e);
    EXPECT_EQ(all[0].label, "Open bill.pdf");
    EXPECT_EQ(all[2].label, "Add a receipt");
    EXPECT_EQ(all[3].label, "Correct it");
    EXPECT_EQ(all[4].label, "Reject with a reason");
    EXPECT_EQ(all[4].tone, "red");
    EXPECT_EQ(all[5].label, "Remove it");
    EXPECT_EQ(screens::expenses::sheetTitle(e), "Auto · " + format::money("480"));
    // With no receipt to open and no action allowed there is no choice at all.
    e.receipts.clear();
    e.allowedActions.clear();
    EXPECT_TRUE(screens::expenses::sheetChoices(e).isEmpty());
}

TEST_F(ExpenseRules, AtMostTheFirstHundredAreShown)
{
    QList<Expense> many;
    for (int i = 0; i < 150; ++i)
        many << expense(QString::number(i), "u", "A", {2025, 3, 1}, "1");
    // Of the 150 ids, 0 to 99 remain: the cut keeps the front of the list in its order.
    const auto capped = screens::expenses::firstHundred(platform::state::Async<QList<Expense>>::data(many));
    ASSERT_EQ(capped.value().size(), 100);
    EXPECT_EQ(capped.value().first().id, "0");
    EXPECT_EQ(capped.value().last().id, "99");
    EXPECT_FALSE(capped.isLoading());
    // Cutting the list must carry the loading state along, or a reload would look finished.
    EXPECT_TRUE(
        screens::expenses::firstHundred(platform::state::Async<QList<Expense>>::data(many).reloading()).isLoading());
    EXPECT_EQ(
        screens::expenses::firstHundred(platform::state::Async<QList<Expense>>::data(many.mid(0, 3))).value().size(),
        3);
}
