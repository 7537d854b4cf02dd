// The project's money sheet and the money of all projects against the scripted server: the PO
// form's inverted switch, can_edit gating every change, the PO file added and moved, a payment
// entered and changed, the columns by the sheet's own width, and the overview's chips, texts
// and totals.
#include "fixture.h"

#include "kit/theme.h"
#include "screens/money/money_screen.h"
#include "screens/money/money_tab.h"
#include "kit/table.h"
#include "data/reads/money.h"
#include "kit/chips.h"
#include "kit/buttons.h"

using namespace core;
using namespace data::reads;
using namespace kit;
using namespace kit::foundation;
using namespace moneytest;

namespace {

// Keeps its trailing slash, because the sub-resources are built by appending to it: kFinance +
// "payments/pay2/" gives the path of one payment.
const QString kFinance = "/api/v1/projects/p1/finance/";

// Tests of one project's money: each sets the finance record the server returns, opens the sheet
// on it, then checks what shows and what was sent.
class MoneyTest : public Fixture {
protected:
    // The base signs in first. The project's own record is answered here because every test in
    // this class is about "p1", while the finance record differs and is left to the test.
    void SetUp() override
    {
        Fixture::SetUp();
        _server.on("GET", "/api/v1/projects/p1/", test::Reply::json(QJsonObject{{"id", "p1"}, {"name", "Villa"}}));
    }
    // The reply is registered before the screen opens, since opening starts the fetch. It can be
    // called again within a test: open() drops the old window first, so the new record is fetched.
    // The assertion at the end returns from this helper alone; the calling test carries on.
    void sheet(const QJsonObject& finance)
    {
        _server.on("GET", kFinance, test::Reply::json(finance));
        open({420, 860}, "/project/p1/money");
        ASSERT_TRUE(waitShown("money.po"));
    }
    // Body of the n-th request to that path, counted from 1, so n = 2 reads index 1. If it doesn't
    // come in time, the marker object makes the caller's comparison fail instead of indexing past
    // the end of the list.
    QJsonObject sent(const QByteArray& method, const QString& path, int n = 1)
    {
        if (!_server.waitForRequests(method, path, n))
            return {{"missing", true}};
        return _server.requests(method, path).at(n - 1).object();
    }
};

} // namespace

TEST_F(MoneyTest, ThePoFormSendsOnlyTheInverseWhenSwitchedOff)
{
    // The record has po_not_needed false, so the form opens with its "needed" switch on and the PO
    // fields visible.
    sheet(financeJson(true));
    _server.on("PATCH", kFinance, test::Reply::json(financeJson(true)));
    ASSERT_TRUE(press("money.changePo"));
    ASSERT_TRUE(waitShown("askForm.field.po_number"));
    EXPECT_EQ(shown<VeField>("askForm.field.po_value")->text(), "125000");
    // Turning the switch off hides the PO fields, and hidden fields must stay out of the body: the
    // PATCH then carries the inverted flag and nothing else.
    shown("askForm.field.po_needed")->findChild<SwitchRow*>("askForm.switch")->click();
    QApplication::processEvents();
    EXPECT_FALSE(shown("askForm.field.po_number"));
    ASSERT_TRUE(press("question.main"));
    EXPECT_EQ(sent("PATCH", kFinance), (QJsonObject{{"po_not_needed", true}}));

    // The first form has to be gone before the button is pressed again, or the lookups below could
    // find its fields. The scripted replies still say a PO is needed, so the second form starts
    // with the switch on again.
    test::waitUntil([&] { return shown("sheet") == nullptr; });
    ASSERT_TRUE(press("money.changePo"));
    ASSERT_TRUE(waitShown("askForm.field.po_number"));
    // One field of each kind: the number is padded to show trimming, the value is emptied, and the
    // date is left as the record had it.
    type("po_number", " PO-9 ");
    type("po_value", "");
    ASSERT_TRUE(press("question.main"));
    // The second PATCH, as the first is still recorded. " PO-9 " arrives as "PO-9", the untouched
    // date is sent along, and the emptied value has no key at all, neither null nor "".
    EXPECT_EQ(sent("PATCH", kFinance, 2),
              (QJsonObject{{"po_not_needed", false}, {"po_number", "PO-9"}, {"po_date", "2026-01-20"}}));
}

TEST_F(MoneyTest, WithoutCanEditNothingChangesButFilesStillShow)
{
    // Same record as for an editor apart from can_edit, so whatever differs on the sheet comes
    // from that flag alone.
    sheet(financeJson(false));
    for (const char* name : {"money.changePo", "money.poFileButton", "money.move", "money.addPayment"})
        EXPECT_FALSE(shown(name)) << name;
    // Reading is not gated: the PO file's name and the quotation stay visible to someone who can't
    // change them.
    EXPECT_TRUE(shown("money.poFileName"));
    EXPECT_TRUE(shown("money.quotation"));
    // The payments are still listed, but a tap must not open the form. The record holds two
    // payments, so the loop has rows to check.
    for (VeRow* row : shown("money.paymentList")->findChildren<VeRow*>())
        EXPECT_FALSE(row->isTappable()) << row->title().toStdString();
    // The record says "-12500.00": the minus goes before the rupee sign, the thousands are
    // grouped, and paise of zero are dropped.
    EXPECT_EQ(shown<Kv>("money.margin")->valueText()->text(), "-₹12,500");
    EXPECT_EQ(shown<Kv>("money.margin")->valueText()->style().colour, VeContext::c().danger);
}

TEST_F(MoneyTest, NoPoNeededShowsOnlyTheLineAndChange)
{
    // insert() replaces the existing keys, so f still carries the PO number, value and file. Their
    // absence on the sheet is therefore due to the flag, not to missing data.
    QJsonObject f = financeJson(true);
    f.insert("po_not_needed", true);
    f.insert("po_state", "not_needed");
    sheet(f);
    for (const char* name :
         {"money.poState", "money.poNumber", "money.poValue", "money.poFile", "money.move", "money.poFileButton"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_TRUE(shown("money.changePo"));

    // "not_needed" while a PO is still asked for: the grey chip, no figures, the file and buttons.
    f.insert("po_not_needed", false);
    // Opens the sheet afresh with one flag turned back. The state is still "not_needed", which
    // separates what follows po_state (the chip and the hidden figures) from what follows
    // po_not_needed (the file and its button).
    sheet(f);
    EXPECT_EQ(shown<VeChip>("money.poState")->text(), "Not needed");
    EXPECT_FALSE(shown("money.poNumber"));
    EXPECT_TRUE(shown("money.poFile"));
    EXPECT_TRUE(shown("money.poFileButton"));
}

TEST_F(MoneyTest, ThePoFileIsAddedAndMovedToTheQuotation)
{
    // The sample record already has the PO file "Villa PO.pdf", which is why the button speaks of
    // replacing.
    sheet(financeJson(true));
    _server.on("POST", kFinance + "po-file/", test::Reply::json(QJsonObject{}, 201));
    _server.on("POST", kFinance + "po-file/to-quotation/", test::Reply::json(QJsonObject{}));
    EXPECT_EQ(shown<VeButton>("money.poFileButton")->label(), "Replace the file");

    const QString file = make("PO scan.jpg");
    ASSERT_TRUE(press("money.poFileButton"));
    ASSERT_TRUE(choose(file));
    ASSERT_TRUE(_server.waitForRequests("POST", kFinance + "po-file/", 1));
    // The upload is multipart: the file must be in the part called "file", under its own local
    // name.
    EXPECT_EQ(_server.requests("POST", kFinance + "po-file/").at(0).part("file")->fileName, "PO scan.jpg");
    ASSERT_TRUE(waitForToast("File added"));

    ASSERT_TRUE(press("money.move"));
    ASSERT_TRUE(waitShown("question.title"));
    // The number in the question comes from quotation_number, 107, and the text below it opens
    // with the name of the PO file being moved.
    EXPECT_EQ(shown<VText>("question.title")->text(), "Move it to quotation Q-107?");
    EXPECT_TRUE(shown<VText>("question.about")->text().startsWith("“Villa PO.pdf” becomes the newest PDF"));
    ASSERT_TRUE(press("question.main"));
    // The move names no file in its body; the path says it all, so an empty object is expected.
    EXPECT_EQ(sent("POST", kFinance + "po-file/to-quotation/"), QJsonObject{});
    EXPECT_TRUE(waitForToast("Moved to the quotation"));

    // Once the record has no PO file the card offers to add one and no move.
    QJsonObject without = financeJson(true);
    without.insert("po_file", QJsonValue::Null);
    // The new reply must be in place before the invalidation, because that is what makes the
    // watching sheet fetch again. The other way round, it could still receive the old record.
    _server.on("GET", kFinance, test::Reply::json(without));
    _box->invalidate(financeProvider("p1"));
    // The sheet changes only when the refetch has landed. The button is looked up on each pass,
    // since a pointer taken earlier might belong to a card that has been replaced.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* b = shown<VeButton>("money.poFileButton");
        return b && b->label() == "Add the PO file";
    }));
    EXPECT_FALSE(shown("money.move"));
}

TEST_F(MoneyTest, APaymentIsEnteredAndChanged)
{
    sheet(financeJson(true));
    // Only the POST answers with "pay3". The finance GET keeps returning the two sample payments,
    // so the list still has two rows after saving.
    _server.on("POST", kFinance + "payments/", test::Reply::json(payment("pay3", "Second", "5000", false), 201));
    _server.on("PATCH", kFinance + "payments/pay2/", test::Reply::json(payment("pay2", "On delivery", "75000", false)));
    ASSERT_TRUE(press("money.addPayment"));
    ASSERT_TRUE(waitShown("askForm.field.label"));
    EXPECT_EQ(shown<VText>("question.title")->text(), "Payment from the client");
    type("label", " Second ");
    type("amount", "5000");
    ASSERT_TRUE(press("question.main"));
    // Every key is sent, filled in or not: dates without a value go as null, the empty reference
    // as "", and the label is trimmed from " Second " to "Second".
    EXPECT_EQ(sent("POST", kFinance + "payments/"),
              (QJsonObject{{"label", "Second"},
                           {"amount", "5000"},
                           {"received_on", QJsonValue::Null},
                           {"due_date", QJsonValue::Null},
                           {"reference", ""}}));

    test::waitUntil([&] { return shown("sheet") == nullptr; });
    // Rows are looked up after the form has closed, not before saving, so that the click below
    // lands on a row of the current list. Index 1 is "pay2", the payment not yet received.
    const QList<VeRow*> rows = shown("money.paymentList")->findChildren<VeRow*>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1)->subtitle(), "Not received yet");
    rows.at(1)->click();
    ASSERT_TRUE(waitShown("askForm.field.label"));
    EXPECT_EQ(shown<VText>("question.title")->text(), "Change the payment");
    ASSERT_TRUE(press("question.main"));
    // Nothing was typed this time, so this body shows that the form was filled from the tapped
    // payment and that a change sends the whole payment, not just differences.
    EXPECT_EQ(sent("PATCH", kFinance + "payments/pay2/"),
              (QJsonObject{{"label", "On delivery"},
                           {"amount", "75000"},
                           {"received_on", QJsonValue::Null},
                           {"due_date", QJsonValue::Null},
                           {"reference", ""}}));
}

TEST_F(MoneyTest, ARefusedPaymentKeepsTheFormWithTheServersMessage)
{
    sheet(financeJson(true));
    // The refusal has a general message and one keyed by field name, here "amount".
    _server.on("POST", kFinance + "payments/",
               test::Reply::error(400, "Enter the amount.", QJsonObject{{"amount", QJsonArray{"Enter the amount."}}}));
    ASSERT_TRUE(press("money.addPayment"));
    ASSERT_TRUE(waitShown("askForm.field.label"));
    // Submitted with nothing typed: the form doesn't hold back an empty amount itself, so the
    // request goes out and the server gets to refuse it.
    ASSERT_TRUE(press("question.main"));
    ASSERT_TRUE(_server.waitForRequests("POST", kFinance + "payments/", 1));
    // Gives the form time to close or the sheet time to refetch, if either were to happen. A check
    // made right after the request would pass too early.
    test::settle(100);
    EXPECT_TRUE(shown("askForm.field.amount"));
    // One GET is the fetch from opening the sheet; a refused payment must not trigger another.
    EXPECT_EQ(_server.count("GET", kFinance), 1);
}

TEST_F(MoneyTest, TheSheetTakesTwoColumnsByItsOwnWidth)
{
    _server.on("GET", kFinance, test::Reply::json(financeJson(true)));
    // Opens the app elsewhere and places a sheet by hand in its window, so the sheet's width can
    // be set freely while the window stays 1280 wide.
    show(app::makeRouter([] { return SessionStatus::ready; }, "/home"), {1280, 720});
    auto* tab = new screens::money::MoneyTab("p1", _window.get());
    // 900 is above the limit of 860, so two columns are due, with the payments as a table. The
    // window's width plays no part.
    tab->setGeometry(0, 0, 900, 700);
    tab->show();
    ASSERT_TRUE(test::waitUntil([&] { return tab->findChild<QWidget*>("money.twoColumns") != nullptr; }));
    EXPECT_TRUE(tab->inTwoColumns());
    EXPECT_TRUE(tab->findChild<VeTable*>("money.paymentTable"));
    // A table row of an editor ends in "Change".
    EXPECT_EQ(tab->findChild<VeTable*>("money.paymentTable")->columns().size(), 5);

    // One pixel below the limit: 859 falls back to one column, and the payments turn from a table
    // into a list.
    tab->resize(859, 700);
    ASSERT_TRUE(test::waitUntil([&] { return tab->findChild<QWidget*>("money.paymentList") != nullptr; }));
    EXPECT_FALSE(tab->inTwoColumns());
    EXPECT_FALSE(tab->findChild<QWidget*>("money.twoColumns"));

    // In the slide-over on a wide window the sheet is narrower than 860: one column.
    delete tab;
    // The hand-made sheet was deleted first, so the lookup by name below can find only the one the
    // route opens.
    _router->push("/project/p1/money");
    ASSERT_TRUE(waitShown("money.po"));
    EXPECT_FALSE(shown<screens::money::MoneyTab>("MoneyTab")->inTwoColumns());
}

namespace {

// One project in the overview's list. Received and outstanding are the same for each row, so the
// tests vary only the PO state, the PO value, the two kinds of cost and the project's status.
QJsonObject row(const QString& id, const QString& name, const QString& state, const QString& value,
                const QString& spent, const QString& expenses, const QString& status = "active")
{
    return {{"project", QJsonObject{{"id", id}, {"name", name}, {"color", "#4F7CAC"}, {"status", status}}},
            {"po_state", state},
            {"po_value", value},
            {"received", "100"},
            {"outstanding", "900"},
            {"spent", spent},
            {"expenses", expenses}};
}

// Serves the overview of all projects, where the list and the totals come from two separate
// requests and may arrive in either order.
class OverviewTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Each row covers a case: an unreceived PO with costs in both fields, a closed project
        // with empty amounts, and a project without need of a PO whose spent amount isn't a
        // number.
        _server.on("GET", "/api/v1/orgs/o1/finance/",
                   test::Reply::json(QJsonObject{{"results",
                                                  QJsonArray{row("p1", "Villa", "waiting", "0.00", "1200.50", "300"),
                                                             row("p2", "Cafe", "received", "640000", "", "", "closed"),
                                                             row("p3", "Shop", "not_needed", "0", "x", "10")}}}));
        // Delayed, so that the list is on screen before the totals and a test can look at the
        // state in between.
        _server.on("GET", "/api/v1/orgs/o1/finance/summary/",
                   test::Reply::json(QJsonObject{{"po_value", "640000"},
                                                 {"received", "200"},
                                                 {"outstanding", "1800"},
                                                 {"count", QJsonObject{}}})
                       .after(300));
    }
    // Flattens a row into one string per cell, joining several texts in a cell with '|', so a
    // whole row can be compared at once. A cell without text gives "".
    QStringList cells(VeTableRow* r) const
    {
        QStringList out;
        for (QWidget* cell : r->cells()) {
            QStringList texts;
            if (auto* chip = qobject_cast<VeChip*>(cell))
                texts << chip->text();
            for (VText* t : cell->findChildren<VText*>())
                texts << t->text();
            // findChildren() looks at descendants and leaves out the cell itself, so a cell that
            // is itself a text needs this check of its own.
            if (auto* t = qobject_cast<VText*>(cell))
                texts << t->text();
            out << texts.join('|');
        }
        return out;
    }
};

} // namespace

TEST_F(OverviewTest, TheWideTableAndTotalsOnceTheSummaryCame)
{
    open({1280, 720}, "/money");
    ASSERT_TRUE(waitShown("money.table"));
    auto* screen = _window->findChild<screens::money::MoneyScreen*>();
    EXPECT_EQ(screen->totals(), nullptr); // the summary is still on its way
    // These pointers are kept to be compared once the summary has come: equal lists mean the same
    // row widgets, not merely rows with the same text.
    const QList<VeTableRow*> rows = shown<VeTable>("money.table")->rows();
    ASSERT_EQ(rows.size(), 3);
    // The cost column adds spent and expenses: 1200.50 + 300 = 1500.50. With the PO still awaited,
    // the value "0.00" is shown in words, not as ₹0.
    EXPECT_EQ(cells(rows[0]), (QStringList{"Villa", "PO not received", "No PO yet", "₹100", "₹900", "₹1,500.50", ""}));
    // 640000 is grouped the Indian way as 6,40,000, and two empty cost amounts add up to ₹0.
    EXPECT_EQ(cells(rows[1]), (QStringList{"Cafe|Closed", "Received", "₹6,40,000", "₹100", "₹900", "₹0", ""}));
    // An amount that can't be read counts as zero: "x" + 10 gives ₹10.
    EXPECT_EQ(cells(rows[2]), (QStringList{"Shop", "Not needed", "No PO needed", "₹100", "₹900", "₹10", ""}));
    EXPECT_EQ(qobject_cast<VText*>(rows[0]->cells().at(2))->style().colour, VeContext::c().muted);

    ASSERT_TRUE(test::waitUntil([&] { return screen->totals() != nullptr; }));
    QStringList labels;
    for (VText* v : screen->totals()->findChild<Tiles*>("money.tiles")->values())
        labels << v->text();
    EXPECT_EQ(labels, (QStringList{"₹6,40,000", "₹200", "₹1,800"}));

    // The summary's arrival left the rows as they were.
    EXPECT_EQ(shown<VeTable>("money.table")->rows(), rows);
    // The click goes to the second row, so the address must carry p2 and open that project on its
    // money tab.
    rows[1]->click();
    EXPECT_TRUE(test::waitUntil([&] { return _router->location() == "/project/p2?tab=money"; }))
        << _router->location().toStdString();
}

TEST_F(OverviewTest, NarrowCardsChipOnlyAMissingPoAndTwoTotals)
{
    open({420, 860}, "/money");
    ASSERT_TRUE(waitShown("money.cards"));
    const QList<VeCard*> cards = shown("money.cards")->findChildren<VeCard*>("money.card");
    ASSERT_EQ(cards.size(), 3);
    // Collects every chip of a card, so the comparisons below also fail on a chip that shouldn't
    // be there.
    auto chips = [](VeCard* c) {
        QStringList out;
        for (VeChip* chip : c->findChildren<VeChip*>())
            out << chip->text();
        return out;
    };
    // Only a PO still awaited gets a chip. The received one in the second card shows just
    // "Closed", and the third, which needs no PO, shows none.
    EXPECT_EQ(chips(cards[0]), QStringList{"PO not received"});
    EXPECT_EQ(chips(cards[1]), QStringList{"Closed"});
    EXPECT_EQ(chips(cards[2]), QStringList{});
    EXPECT_EQ(cards[0]->findChild<Kv*>("money.spent")->valueText()->text(), "₹1,500.50");
    ASSERT_TRUE(
        test::waitUntil([&] { return _window->findChild<screens::money::MoneyScreen*>()->totals() != nullptr; }));
    EXPECT_EQ(_window->findChild<screens::money::MoneyScreen*>()->totals()->findChildren<VText*>().size() >= 2, true);
    // In the narrow layout totals() is the tiles widget itself, whereas the wide one holds it as a
    // child named "money.tiles". Two figures remain of the three.
    EXPECT_EQ(qobject_cast<Tiles*>(_window->findChild<screens::money::MoneyScreen*>()->totals())->values().size(), 2);
}

TEST_F(OverviewTest, AFailedSummaryHidesTheTotalsAndAFailedListOffersTryAgain)
{
    // Takes the place of the delayed reply from SetUp, so the summary fails on each request.
    _server.on("GET", "/api/v1/orgs/o1/finance/summary/", test::Reply::error(500, "Down."));
    // Replies are used in order: the first fetch fails, and the one started by the retry button
    // gets an empty list.
    _server.on(
        "GET", "/api/v1/orgs/o1/finance/",
        {test::Reply::error(500, "The list is down."), test::Reply::json(QJsonObject{{"results", QJsonArray{}}})});
    open({420, 860}, "/money");
    auto* screen = _window->findChild<screens::money::MoneyScreen*>();
    ASSERT_TRUE(test::waitUntil([&] { return screen->loaded()->view() == LoadedBase::View::error; }));
    EXPECT_EQ(screen->loaded()->errorMessage(), "The list is down.");
    screen->loaded()->retryButton()->click();
    ASSERT_TRUE(waitShown("money.empty"));
    EXPECT_EQ(shown<EmptyNote>("money.empty")->textView()->text(), "No project yet.");
    // The retry brought back the list, but the summary still fails, so the totals stay away
    // without turning the screen into an error.
    EXPECT_EQ(screen->totals(), nullptr);
}
