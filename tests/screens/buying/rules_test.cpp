/*
 * Checks the rules behind the buying screens and the project's purchase tab as plain function
 * calls, without a window or a server. Records are built in memory with just the fields a rule
 * reads, passed in, and the returned texts, groups or JSON compared with what is wanted. Where one
 * rule has many inputs they stand in a table, and a failing row prints its input. The tests share
 * no state and can run in any order. Several cases hold unknown statuses or unreadable numbers, to
 * fix what the rules do with data they do not know.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "pieces/project_purchase_tab.h"
#include "screens/buying/rules.h"

using namespace core;
using namespace kit;

using namespace Qt::StringLiterals;

namespace {
// Sets the three fields that the grouping and the totals are tested with; the others keep their
// defaults. The cost is text, as in the records, so a test can also pass one that is not a number.
api::models::PurchaseCard card(const QString& id, const QString& status, const QString& cost = u"0"_s)
{
    api::models::PurchaseCard p;
    p.id = id;
    p.status = status;
    p.cost = cost;
    return p;
}
} // namespace

// A comma is read as the decimal sign here: "2,5 m" gives 2.5, and therefore "1,000 bags" gives
// 1.000 and not a thousand. Text that does not begin with a digit counts as one of something and
// becomes the unit whole, as "-2 kg" shows. No space is needed before the unit.
TEST(BuyingRules, QuantityAndUnitReadsTheHowManyText)
{
    const std::pair<QString, screens::buying::QuantityUnit> cases[] = {
        {u"10 kg"_s, {u"10"_s, u"kg"_s}},     {u"2,5 m"_s, {u"2.5"_s, u"m"_s}},
        {u"12pcs"_s, {u"12"_s, u"pcs"_s}},    {u"1.5"_s, {u"1.5"_s, u""_s}},
        {u"bags"_s, {u"1"_s, u"bags"_s}},     {u""_s, {u"1"_s, u""_s}},
        {u"-2 kg"_s, {u"1"_s, u"-2 kg"_s}},   {u"1,000 bags"_s, {u"1.000"_s, u"bags"_s}},
        {u"  7  box "_s, {u"7"_s, u"box"_s}},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(screens::buying::quantityAndUnit(text), want) << text.toStdString();
}

// In an amount the comma separates groups, unlike in a quantity: "1,500.5" is 1500.50. Empty or
// unreadable text counts as zero. 2.005 rounds up to 2.01 because the decimals are exact; the
// nearest double lies just below 2.005 and would round to 2.00.
TEST(BuyingRules, EstimatedCostHasTwoExactDecimals)
{
    const std::pair<QString, QString> cases[] = {
        {u"\u20B9 1,500.5"_s, u"1500.50"_s}, {u""_s, u"0.00"_s},    {u"abc"_s, u"0.00"_s},
        {u"1500"_s, u"1500.00"_s},           {u"0.1"_s, u"0.10"_s}, {u"2.005"_s, u"2.01"_s},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(screens::buying::twoDecimals(screens::buying::typedAmount(text)), want) << text.toStdString();
    // Sums stay exact where doubles would drift.
    money::Amount sum;
    // Ten additions of 0.1 as doubles end at 0.9999999999999999. The plain `text` also drops
    // trailing zeros, so the sum reads "1" where `twoDecimals` would give "1.00".
    for (int i = 0; i < 10; ++i)
        sum += screens::buying::typedAmount(u"0.1"_s);
    EXPECT_EQ(sum.text(), u"1"_s);
    EXPECT_EQ(screens::buying::minus(money::Amount::of(u"0"_s), money::Amount::of(u"4200"_s)).text(), u"-4200"_s);
}

// The result lies zero to six days ahead: a Friday gives itself, and the Saturday after it already
// gives the Friday of the next week.
TEST(BuyingRules, ComingFriday)
{
    // 2025-01-27 is a Monday.
    const std::pair<QDate, QDate> cases[] = {
        {QDate(2025, 1, 27), QDate(2025, 1, 31)},
        {QDate(2025, 1, 31), QDate(2025, 1, 31)},
        {QDate(2025, 2, 1), QDate(2025, 2, 7)},
        {QDate(2025, 2, 2), QDate(2025, 2, 7)},
    };
    for (const auto& [today, friday] : cases)
        EXPECT_EQ(screens::buying::comingFriday(today), friday) << today.toString(Qt::ISODate).toStdString();
}

TEST(BuyingRules, NewRequestDropsEmptiesAChangeKeepsThem)
{
    // Three items for three outcomes: a full one, one with a blank name and no list line, which is
    // dropped, and one with an empty name that is kept because it points to a list line. Two lines
    // remain.
    screens::buying::RequestInput in{.kind = u"general"_s,
                                     .items = {{.name = u"Cable"_s, .howMany = u"10 m"_s, .amount = u"1,500"_s},
                                               {.name = u"  "_s},
                                               {.name = u""_s, .lineId = u"L1"_s}}};
    const QJsonObject fresh = screens::buying::requestBody(in, true);
    EXPECT_FALSE(fresh.contains(u"vendor"_s));
    EXPECT_FALSE(fresh.contains(u"description"_s));
    EXPECT_FALSE(fresh.contains(u"needed_by"_s));
    EXPECT_FALSE(fresh.contains(u"project_id"_s));
    EXPECT_FALSE(fresh.contains(u"link"_s));
    const QJsonArray lines = fresh.value(u"lines"_s).toArray();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toObject(),
              (QJsonObject{{u"item"_s, u"Cable"_s},
                           {u"quantity"_s, u"10"_s},
                           {u"unit"_s, u"m"_s},
                           {u"estimated_cost"_s, u"1500.00"_s}}));
    EXPECT_EQ(lines[1].toObject().value(u"material_line_id"_s).toString(), u"L1"_s);
    // An empty "how many" is sent as a quantity of 1.
    EXPECT_EQ(lines[1].toObject().value(u"quantity"_s).toString(), u"1"_s);

    // A change must be able to clear what was there, so empty texts are sent as "" and a missing
    // day as null. `isNull` is false for a key that is absent, so the check on `needed_by` also
    // proves that the key is in the body. The link is left out in both forms while it is not set.
    const QJsonObject change = screens::buying::requestBody(in, false);
    EXPECT_EQ(change.value(u"vendor"_s), QJsonValue(u""_s));
    EXPECT_EQ(change.value(u"description"_s), QJsonValue(u""_s));
    EXPECT_TRUE(change.value(u"needed_by"_s).isNull());
    EXPECT_FALSE(change.contains(u"link"_s));

    in.kind = u"project"_s;
    in.project = u"P9"_s;
    in.neededBy = QDate(2025, 1, 31);
    const QJsonObject withProject = screens::buying::requestBody(in, true);
    EXPECT_EQ(withProject.value(u"project_id"_s).toString(), u"P9"_s);
    EXPECT_EQ(withProject.value(u"needed_by"_s).toString(), u"2025-01-31"_s);
}

TEST(BuyingRules, LocalChecksItemsFirst)
{
    // Both the items and the project are wanting here, and the items are reported. The result is a
    // pair of message and field name, or nothing when the input may be sent. A purchase for the
    // company needs no project.
    screens::buying::RequestInput in{.kind = u"project"_s, .items = {{}}};
    EXPECT_EQ(screens::buying::localCheck(in)->second, u"lines"_s);
    in.items = {{.name = u"Drill"_s}};
    EXPECT_EQ(screens::buying::localCheck(in)->first, u"Choose the project."_s);
    in.kind = u"company"_s;
    EXPECT_FALSE(screens::buying::localCheck(in));
}

TEST(BuyingRules, GroupsStagesAndOpenId)
{
    const QList<api::models::PurchaseCard> list = {card(u"1"_s, u"requested"_s), card(u"2"_s, u"cancelled"_s),
                                                   card(u"3"_s, u"rejected"_s), card(u"4"_s, u"odd"_s),
                                                   card(u"5"_s, u"requested"_s)};
    // Groups without purchases are left out, and a status that no group knows is in none of them:
    // of five purchases, four are listed in three groups. The last argument says whether the
    // reader is the one who approves, and changes just the title of the waiting group.
    const auto member = screens::buying::purchaseGroups(list, u"Asha"_s, false);
    ASSERT_EQ(member.size(), 3);
    EXPECT_EQ(member[0].first, u"Waiting for Asha"_s);
    EXPECT_EQ(member[0].second.size(), 2);
    EXPECT_EQ(member[1].first, u"Rejected"_s);
    EXPECT_EQ(member[2].first, u"Cancelled"_s);
    EXPECT_EQ(screens::buying::purchaseGroups(list, u"Asha"_s, true)[0].first, u"Waiting for you"_s);

    // The "rejected" stage also takes cancelled purchases, which is why cancelling leads to it
    // below. "all" accepts even an unknown status. Deleting gives no stage, as there is no
    // purchase left to follow.
    EXPECT_TRUE(screens::buying::inStage(u"rejected"_s, u"cancelled"_s));
    EXPECT_FALSE(screens::buying::inStage(u"wait"_s, u"returned"_s));
    EXPECT_TRUE(screens::buying::inStage(u"all"_s, u"odd"_s));
    EXPECT_EQ(screens::buying::stageAfter(u"approve"_s), u"order"_s);
    EXPECT_EQ(screens::buying::stageAfter(u"cancel"_s), u"rejected"_s);
    EXPECT_FALSE(screens::buying::stageAfter(u"delete"_s));

    // An id that is no longer in the list falls back to the first purchase, and an empty list
    // gives none.
    EXPECT_EQ(screens::buying::openIdOf(list, u"5"_s), u"5"_s);
    EXPECT_EQ(screens::buying::openIdOf(list, u"gone"_s), u"1"_s);
    EXPECT_FALSE(screens::buying::openIdOf({}, u"5"_s));
}

TEST(BuyingRules, FooterTakesTheFirstMatchingRule)
{
    struct Case {
        QStringList allowed;
        bool requester;
        QString rule;
    };
    // The order of the rules decides, not the order of the allowed actions: "approve" wins
    // although "cancel" is named first, and "order" goes before "receive". "cancel" makes a footer
    // for the requester alone, and "edit" makes none for anybody.
    const Case cases[] = {
        {{u"cancel"_s, u"approve"_s}, true, u"approve"_s},
        {{u"cancel"_s, u"resend"_s}, true, u"resend"_s},
        {{u"receive"_s, u"order"_s}, false, u"order"_s},
        {{u"receive"_s}, false, u"receive"_s},
        {{u"cancel"_s}, false, u""_s},
        {{u"cancel"_s}, true, u"cancel"_s},
        {{u"edit"_s}, true, u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screens::buying::footerRule(c.allowed, c.requester), c.rule) << c.allowed.join(u',').toStdString();
    // The choices depend on the status as well as on the allowed actions: "edit" is offered on a
    // returned purchase and not on an approved one.
    EXPECT_EQ(screens::buying::menuChoices({u"edit"_s, u"cancel"_s, u"delete"_s}, u"returned"_s),
              (QStringList{u"edit"_s, u"cancel"_s, u"delete"_s}));
    EXPECT_TRUE(screens::buying::menuChoices({u"edit"_s}, u"approved"_s).isEmpty());
}

TEST(BuyingRules, StatusTextsAndStops)
{
    api::models::PurchaseDetail p;
    p.requestedBy.id = u"me"_s;
    p.requestedBy.fullName = u"Ravi Kumar"_s;
    p.status = u"requested"_s;
    // "Your turn" follows from being allowed to approve, not from the status. With the same status
    // and no allowed action, the headline's place is taken by who is being waited for.
    p.allowedActions = QStringList{u"approve"_s};
    EXPECT_EQ(screens::buying::statusText(p, u"Asha"_s, u"boss"_s).headline, u"Your turn"_s);
    EXPECT_EQ(screens::buying::stopCaption(1, p, u"Asha"_s), u"Your turn"_s);
    p.allowedActions = QStringList{};
    EXPECT_EQ(screens::buying::statusText(p, u"Asha"_s, u"me"_s).lamp.label, u"Waiting for the CEO"_s);
    EXPECT_EQ(screens::buying::stopCaption(1, p, u"Asha"_s), u"Asha checks"_s);
    p.status = u"returned"_s;
    // A returned purchase shows the reason in quotation marks when there is one, and a general
    // hint when it is empty.
    EXPECT_EQ(screens::buying::statusText(p, u"Asha"_s, u"me"_s).next, u"Change it and send it again."_s);
    p.returnReason = u"Fewer pieces"_s;
    EXPECT_EQ(screens::buying::statusText(p, u"Asha"_s, u"me"_s).next, u"\u201CFewer pieces\u201D"_s);
    p.status = u"approved"_s;
    EXPECT_EQ(screens::buying::statusText(p, u"Asha"_s, u"other"_s).next, u"Ravi or Asha orders it."_s);

    // Each row holds the status, how many stops are reached, and the stop it stands at. A returned
    // purchase is back at the first stop like a requested one. Received and cancelled have no
    // current stop, because nothing more is expected to happen.
    const std::tuple<QString, int, std::optional<int>> stops[] = {
        {u"requested"_s, 1, 1},
        {u"returned"_s, 1, 1},
        {u"approved"_s, 2, 2},
        {u"ordered"_s, 3, 3},
        {u"received"_s, 4, std::nullopt},
        {u"cancelled"_s, 1, std::nullopt},
    };
    for (const auto& [status, reached, current] : stops) {
        EXPECT_EQ(screens::buying::reachedStops(status), reached) << status.toStdString();
        EXPECT_EQ(screens::buying::currentStop(status), current) << status.toStdString();
    }

    api::models::PurchaseEvent e;
    e.type = u"returned"_s;
    // The subject is "Someone" without an actor, "You" when the actor is the reader, and otherwise
    // the first name. An unknown event type is printed as it came.
    EXPECT_EQ(screens::buying::eventLine(e, u"me"_s), u"Someone sent it back for changes"_s);
    e.actor = p.requestedBy;
    EXPECT_EQ(screens::buying::eventLine(e, u"me"_s), u"You sent it back for changes"_s);
    e.type = u"weird"_s;
    EXPECT_EQ(screens::buying::eventLine(e, u"x"_s), u"Ravi weird"_s);
}

TEST(BuyingRules, MoneyIsShownOnlyToThoseAllowed)
{
    api::models::Project project;
    project.kind = u"client"_s;
    // The flag stands for the owner. Ownership opens the money of a client project but not of an
    // internal one, and for others the job decides: a helper sees it, a checker does not.
    EXPECT_TRUE(screens::buying::seesMoney(project, true));
    EXPECT_FALSE(screens::buying::seesMoney(project, false));
    project.myJob = u"helper"_s;
    EXPECT_TRUE(screens::buying::seesMoney(project, false));
    project.myJob = u"checker"_s;
    EXPECT_FALSE(screens::buying::seesMoney(project, false));
    project.kind = u"internal"_s;
    EXPECT_FALSE(screens::buying::seesMoney(project, true));

    api::models::PurchaseDetail p;
    p.kind = u"project"_s;
    // The flag alone is not enough: after the kind becomes "general" the answer is no, although
    // the project is still set.
    p.project = api::models::ProjectRef{};
    EXPECT_TRUE(screens::buying::asksFinance(p, true));
    EXPECT_FALSE(screens::buying::asksFinance(p, false));
    p.kind = u"general"_s;
    EXPECT_FALSE(screens::buying::asksFinance(p, true));
}

TEST(BuyingRules, PurchaseTabGroupsTotalsAndLeft)
{
    const QList<api::models::PurchaseCard> list = {card(u"1"_s, u"returned"_s, u"100.10"_s),
                                                   card(u"2"_s, u"approved"_s, u"bad"_s),
                                                   card(u"3"_s, u"rejected"_s, u"5"_s), card(u"4"_s, u"odd"_s)};
    // The returned purchase is grouped under "Asked" and the unknown status makes no group of its
    // own. The cost "bad" adds nothing, so the total stays 100.1 instead of failing.
    const auto groups = pieces::tabGroups(list);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].label, u"Asked"_s);
    EXPECT_EQ(pieces::totalCost(groups[0].purchases).text(), u"100.1"_s);
    EXPECT_EQ(groups[1].word, u"cancelled"_s);

    api::models::FinanceDetail f;
    // Nothing has come in while 4000 is spent and 200 committed, so the fourth figure is 0 - 4200.
    // It is shown below zero and not cut off at it. The test leaves open where the currency sign
    // stands.
    f.poState = u"not_needed"_s;
    f.poValue = u"0"_s;
    f.spent = u"4000"_s;
    f.committed = u"200"_s;
    f.received = u"0"_s;
    const auto figs = pieces::figures(f);
    EXPECT_EQ(figs[0].second, u"No PO"_s);
    EXPECT_TRUE(figs[3].second.startsWith(u'-')) << figs[3].second.toStdString();
    EXPECT_TRUE(figs[3].second.contains(u"4,200"_s)) << figs[3].second.toStdString();
}

TEST(BuyingRules, ListLinesChipsAndSummary)
{
    auto line = [](const QString& state) {
        api::models::MaterialLine l;
        l.state = state;
        return l;
    };
    // The summary has its own order, not that of the lines, and leaves out the unknown state: five
    // lines give a count of 2 + 1 + 1. The chip still shows an unknown state, with its own word in
    // grey.
    const QList<api::models::MaterialLine> lines = {line(u"in_stock"_s), line(u"not_requested"_s), line(u"odd"_s),
                                                    line(u"not_requested"_s), line(u"requested"_s)};
    EXPECT_EQ(screens::buying::listSummary(lines), u"2 not requested \u00B7 1 asked \u00B7 1 in stock"_s);
    EXPECT_EQ(screens::buying::listSummary({}), u""_s);
    EXPECT_EQ(screens::buying::lineChip(u"odd"_s).label, u"odd"_s);
    EXPECT_EQ(screens::buying::lineChip(u"odd"_s).tone, u"grey"_s);
    EXPECT_EQ(screens::buying::lineChip(u"approved"_s).tone, u"blue"_s);
    EXPECT_EQ(screens::buying::heldByLabel(u"approved"_s), u"To order"_s);

    api::models::MaterialLine l;
    // Trailing zeros go, so 2.50 reads "2.5" and 3.00 reads "3", and an empty unit leaves no space
    // behind.
    l.quantity = u"2.50"_s;
    l.unit = u"kg"_s;
    EXPECT_EQ(screens::buying::lineQuantity(l), u"2.5 kg"_s);
    l.quantity = u"3.00"_s;
    l.unit = u""_s;
    EXPECT_EQ(screens::buying::lineQuantity(l), u"3"_s);
    // The number comes as a JSON number and is turned into text.
    l.purchase = QJsonObject{{u"id"_s, u"p1"_s}, {u"number"_s, 14}, {u"status"_s, u"approved"_s}};
    EXPECT_EQ(screens::buying::heldBy(l)->number, u"14"_s);
}
