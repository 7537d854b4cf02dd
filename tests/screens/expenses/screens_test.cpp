/*
 * Drives the expense screens inside the whole app against a scripted server. A test sets what the
 * server holds, starts the app as owner or member, finds widgets by object name and acts on them,
 * then checks what is shown and which requests arrived. The handlers from SetUp() read the
 * fixture's members at the time of each request, so changing a member in mid-test changes the next
 * answer. Requests and redraws finish later, so tests wait for a condition before they look, and
 * look a widget up again after a redraw. Loops that need a fresh app for each case call TearDown()
 * and SetUp() themselves.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app.h"
#include "core/format.h"
#include "core/session.h"
#include "data/reads/money.h"
#include "platform/time/timing.h"
#include "screens/expenses.h"
#include "screens/expenses/parts.h"
#include "screens/expenses/rules.h"
#include "support/accessible.h"
#include "support/brief.h"
#include "support/file_dialog.h"
#include "support/screen_fixture.h"
#include "support/records.h"
#include "kit/foundation/overlay.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/inputs.h"
#include "kit/loaded.h"
#include "kit/status.h"
#include "scaffold/screen.h"
#include "kit/table.h"
#include "kit/wide_layout.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"

using namespace core;
using namespace data::reads;
using namespace kit;
using namespace kit::foundation;
using namespace scaffold;

namespace {

using test::brief;

// One expense as the API sends it. Only the fields that matter here are given; test::expenseJson
// supplies the rest, including the description, which the tests below see as "Spent " and the id.
QJsonObject expense(const QString& id, const QString& user, const QString& name, const QString& day,
                    const QString& amount, const QString& status = "submitted", const QStringList& allowed = {})
{
    return test::expenseJson(id,
                             {{"user", brief(user, name)},
                              {"spent_on", day},
                              {"amount", amount},
                              {"status", status},
                              {"allowed_actions", QJsonArray::fromStringList(allowed)},
                              {"created_at", day + "T09:00:00Z"},
                              {"updated_at", day + "T09:00:00Z"}});
}

class ExpenseScreens : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, before handlers are added to its server.
        ScreenFixture::SetUp();
        platform::time::setClock([] { return QDateTime(QDate(2025, 3, 20), QTime(10, 0)); });
        // The list as the server would narrow it by the query.
        _server.on("GET", "/api/v1/orgs/o1/expenses/", [this](const test::Request& r) {
            // Looked up at each request, so a test can make the server fail or recover while the
            // app runs.
            if (_failing)
                return test::Reply::error(500, "The server is resting.");
            QJsonArray out;
            for (const QJsonValue& v : _all) {
                const QJsonObject e = v.toObject();
                // A parameter that is absent narrows nothing; user and status together must both
                // match. An owner's empty query therefore gets all of _all.
                if (const auto user = r.query("user"); user && e["user"].toObject()["id"].toString() != *user)
                    continue;
                if (const auto status = r.query("status"); status && e["status"].toString() != *status)
                    continue;
                out.append(e);
            }
            return test::Reply::json(QJsonObject{{"results", out}});
        });
        _server.on("GET", "/api/v1/orgs/o1/expenses/summary/", [this](const test::Request&) {
            if (_failing)
                return test::Reply::error(500, "No.");
            // Only "waiting" can be changed by a test. The member's own figures stay "0", which
            // tells the two views of the tiles apart. Nothing here is computed from _all.
            return test::Reply::json(QJsonObject{{"date_from", "2025-03-01"},
                                                 {"date_to", "2025-03-20"},
                                                 {"my_waiting", "0"},
                                                 {"my_paid", "0"},
                                                 {"waiting", _waiting},
                                                 {"waiting_count", 3},
                                                 {"paid", "0"},
                                                 {"people", QJsonArray{}}});
        });
        // p1 is the only project the server knows, so any other id in a route stands for an
        // unknown project.
        _server.on("GET", "/api/v1/orgs/o1/projects/",
                   test::Reply::json(QJsonObject{{"results",
                                                  QJsonArray{QJsonObject{{"id", "p1"},
                                                                         {"name", "Sharma villa"},
                                                                         {"client", "Sharma family"},
                                                                         {"color", "#ff0000"},
                                                                         {"kind", "client"},
                                                                         {"status", "active"},
                                                                         {"manager", brief("u2", "Bina Shah")},
                                                                         {"created_at", "2025-01-01T09:00:00Z"},
                                                                         {"updated_at", "2025-01-01T09:00:00Z"}}}}}));
    }
    void TearDown() override
    {
        // The reverse of SetUp(): the app goes while the clock is still pinned, and the clock is
        // released last.
        ScreenFixture::TearDown();
        platform::time::setClock(nullptr);
    }
    // Signs in as "me", the user of e1 and e3 below, with the role given by owner. The size picks
    // the layout: the tests use 420 wide for the phone, 1000 and 1280 for the wide ones.
    void start(bool owner, QSize size, const QString& first = "/expenses")
    {
        signIn({myIdProvider.overrideWithValue(QString("me")), isOwnerProvider.overrideWithValue(owner)});
        show(app::makeRouter([] { return SessionStatus::ready; }, "/expenses"), size);
        // Pushed on top of the list instead of being the start, so that a screen which closes
        // itself has "/expenses" to go back to.
        if (first != "/expenses")
            _router->push(first);
    }
    // Looks once, without waiting. Hidden widgets are passed over, since findChildren() also
    // returns those that are in the tree but not on screen. Null when none is visible, so this is
    // the one to use for checking that something is absent.
    template<class T = QWidget>
    T* shown(const QString& name) const
    {
        for (T* w : _window->findChildren<T*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // The widget once it shows; null after a bound.
    template<class T = QWidget>
    T* seen(const QString& name) const
    {
        T* found = nullptr;
        // The predicate stores each lookup, so after 2000 ms without a match the result is null.
        // Checking for absence with this would cost the full wait.
        test::waitUntil([&] { return (found = shown<T>(name)) != nullptr; }, 2000);
        return found;
    }
    // Empty when the button is not on screen, so it can be polled while a redraw replaces the
    // button.
    QString labelOf(const QString& name) const
    {
        auto* b = shown<VeButton>(name);
        return b ? b->label() : QString();
    }
    QString pickerValue() const
    {
        auto* p = shown<PickerField>("addExpense.project");
        return p ? p->valueText()->text() : QString();
    }
    // The content of the topmost overlay, or null when none is open. Tests use the null to tell
    // that a sheet has closed.
    QWidget* layer() const
    {
        Overlay* top = OverlayHost::of(_window.get())->top();
        return top ? top->content() : nullptr;
    }
    // Empty both when no sheet is open and when the open one has no rows. A test that expects an
    // empty sheet has to check layer() first.
    QStringList sheetRows() const
    {
        QStringList out;
        if (layer())
            for (VeRow* r : layer()->findChildren<VeRow*>("pickOne.row"))
                out << r->title();
        return out;
    }
    // Waits for the sheet to have rows, then clicks the one with this title. False when the rows
    // never come or none matches. It does not wait for the sheet to close or for what the click
    // sets off.
    bool pick(const QString& label) const
    {
        if (!test::waitUntil([&] { return layer() && !layer()->findChildren<VeRow*>("pickOne.row").isEmpty(); }))
            return false;
        for (VeRow* r : layer()->findChildren<VeRow*>("pickOne.row"))
            if (r->title() == label) {
                r->click();
                return true;
            }
        return false;
    }
    // Section titles of the wide table from top to bottom. An absent table gives an empty list,
    // but only after the wait in seen().
    QStringList sections() const
    {
        QStringList out;
        if (auto* t = seen<VeTable>("expenses.table"))
            for (VeTableRow* r : t->rows())
                if (r->isSection())
                    out << r->sectionText()->text();
        return out;
    }
    // Section rows are left out: four expenses in two months make six table rows, of which this
    // counts four.
    int dataRows() const
    {
        int n = 0;
        if (auto* t = seen<VeTable>("expenses.table"))
            for (VeTableRow* r : t->rows())
                n += r->isSection() ? 0 : 1;
        return n;
    }
    // Empty while there is no row of tiles, so callers wait for the expected number before they
    // index into it.
    QStringList tileValues() const
    {
        QStringList out;
        if (auto* t = seen<Tiles>("expenses.tileRow"))
            for (VText* v : t->values())
                out << v->text();
        return out;
    }
    static bool chooseInDialog(const QString& path) { return test::chooseFile(path); }
    static QString pathQuery(const test::Request& r) { return QString::fromUtf8(r.rawQuery); }
    // Selecting everything first makes the typed text replace what the field held. The assertion
    // ends only this helper, not the test that called it.
    void type(QWidget* field, const QString& text)
    {
        auto* edit = field->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Two people, two months and all three states. Each month has one expense of each person, so
    // either filter alone leaves two rows and both together leave one.
    QJsonArray _all{expense("e1", "me", "Mira Kapoor", "2025-03-12", "1250"),
                    expense("e2", "u2", "Bina Shah", "2025-03-04", "640.75"),
                    expense("e3", "me", "Mira Kapoor", "2025-02-20", "99.25", "rejected"),
                    expense("e4", "u2", "Bina Shah", "2025-02-02", "300", "paid")};
    // The two submitted amounts, 1250 + 640.75. It is kept by hand: a test that changes _all and
    // looks at the tiles has to set this as well.
    QString _waiting = "1890.75";
    bool _failing = false;
};

} // namespace

TEST_F(ExpenseScreens, WhoseStartsByRoleAndDecidesTheQuery)
{
    struct Case {
        bool owner;
        int chosen;     // the segment selected at first
        bool userQuery; // the first list request names the user
    };
    // An owner starts on everyone, segment 1, without a user in the query. A member starts on
    // their own, segment 0, and the query names them.
    for (const Case& c : {Case{true, 1, false}, Case{false, 0, true}}) {
        start(c.owner, {420, 860});
        ASSERT_TRUE(waitFor("expenses.list")) << c.owner;
        auto* seg = seen<SegBase>("expenses.whose");
        ASSERT_TRUE(seg);
        EXPECT_TRUE(seg->segments().at(c.chosen)->isChosen());
        const auto lists = _server.requests("GET", "/api/v1/orgs/o1/expenses/");
        ASSERT_FALSE(lists.isEmpty());
        EXPECT_EQ(lists.first().query("user").has_value(), c.userQuery);
        if (c.userQuery) {
            EXPECT_EQ(*lists.first().query("user"), "me");
        }
        // The page size matches the hundred expenses that the rules let through to the screen.
        EXPECT_EQ(lists.first().query("page_size").value_or(""), "100");
        ASSERT_TRUE(test::waitUntil([&] { return tileValues().size() == 2; }));
        // The owner's tile shows "waiting", the member's "my_waiting".
        EXPECT_EQ(tileValues().at(0), format::money(c.owner ? "1890.75" : "0"));
        // A fresh app for the next case. The log is cleared in between so that first() finds that
        // case's request and not one of this case. After the last round the fixture is set up
        // again, which the code below the loop and the final TearDown() both need.
        TearDown();
        _server.clearLog();
        SetUp();
    }

    // A member who switches to everyone asks with an empty query and gets the names first.
    start(false, {420, 860});
    ASSERT_TRUE(waitFor("expenses.list"));
    // Drops the requests of the first load, so the next one logged is the one the switch caused.
    _server.clearLog();
    seen<SegBase>("expenses.whose")->segments().at(1)->click();
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/orgs/o1/expenses/", 1));
    EXPECT_FALSE(_server.requests("GET", "/api/v1/orgs/o1/expenses/").first().query("user"));
    VeRow* row = nullptr;
    // e2 belongs to u2 and cannot be in the member's own list, so its row shows that the new
    // answer has been drawn.
    ASSERT_TRUE(test::waitUntil([&] { return (row = shown<VeRow>("expenses.row:e2")) != nullptr; }));
    EXPECT_TRUE(row->subtitle().startsWith("Bina · Tue 4 Mar"));
}

TEST_F(ExpenseScreens, ThePhoneGroupsByMonthAndIgnoresTheFilters)
{
    start(true, {420, 860});
    // Sets the person filter through its provider. The phone list must still show e1, which
    // belongs to "me" and would be gone if the filter applied.
    _box->read(screens::expenses::_person.notifier)->setState(QString("u2"));
    ASSERT_TRUE(waitFor("expenses.list"));
    QStringList titles;
    for (SectionTitle* t : seen<QWidget>("expenses.list")->findChildren<SectionTitle*>())
        titles << t->findChild<VText*>()->text();
    EXPECT_EQ(titles, (QStringList{"March 2025", "February 2025"}));
    EXPECT_TRUE(seen<VeRow>("expenses.row:e1"));
    EXPECT_TRUE(seen<VeRow>("expenses.row:e4"));
    // The line leads with the first name because an owner sees everyone's expenses.
    EXPECT_EQ(seen<VeRow>("expenses.row:e3")->subtitle(), "Mira · Thu 20 Feb · rejected");
}

TEST_F(ExpenseScreens, WideFiltersNarrowTheTableAndStayWhileHidden)
{
    start(false, {1000, 700});
    // Called for its wait alone; the result is not needed.
    seen<SegBase>("expenses.whose");
    ASSERT_TRUE(waitFor<VeTable>("expenses.table"));
    // Mine: one person, two months.
    EXPECT_FALSE(shown<DropFilter>("expenses.person"));
    ASSERT_TRUE(seen<DropFilter>("expenses.month"));
    EXPECT_FALSE(shown("expenses.pane"));
    EXPECT_EQ(seen<VeTable>("expenses.table")->columns().size(), 4); // no tick column for a member

    // Goes straight to the state behind the switch, so this test depends on the filters and not on
    // the segment control.
    _box->read(screens::expenses::_whose.notifier)->setState("all");
    // Both conditions in one wait: the person filter can show only once the expenses of both
    // people have arrived, two of "me" and two of u2.
    ASSERT_TRUE(test::waitUntil([&] { return shown<DropFilter>("expenses.person") && dataRows() == 4; }));
    EXPECT_EQ(seen<DropFilter>("expenses.person")->value(), "Everyone");
    EXPECT_EQ(sections(), (QStringList{"MARCH 2025", "FEBRUARY 2025"}));

    seen<DropFilter>("expenses.person")->click();
    ASSERT_TRUE(pick("Bina"));
    // No waiting here: the rows must be gone as soon as the choice is made.
    EXPECT_EQ(sheetRows(), QStringList{});
    // e2 and e4 are Bina's.
    ASSERT_TRUE(test::waitUntil([&] { return dataRows() == 2; }));
    EXPECT_EQ(seen<DropFilter>("expenses.person")->value(), "Bina");

    seen<DropFilter>("expenses.month")->click();
    // The months on offer follow the list, newest first, with "All" in front to take the filter
    // off again.
    ASSERT_TRUE(test::waitUntil([&] { return sheetRows() == QStringList({"All", "March 2025", "February 2025"}); }));
    ASSERT_TRUE(pick("February 2025"));
    // Both filters now apply, which leaves e4 alone.
    ASSERT_TRUE(test::waitUntil([&] { return dataRows() == 1; }));
    EXPECT_EQ(seen<DropFilter>("expenses.month")->value(), "February 2025");

    // Back to mine: the person pill goes, its choice stays in force.
    _box->read(screens::expenses::_whose.notifier)->setState("mine");
    // The list holds only expenses of "me" while the person filter still says u2, so no row
    // matches and the empty state appears.
    ASSERT_TRUE(test::waitUntil([&] { return shown("expenses.nothing") != nullptr; }));
    EXPECT_FALSE(shown<DropFilter>("expenses.person"));
}

TEST_F(ExpenseScreens, AFailedListShowsTryAgainAndTheSwitchStays)
{
    // Set before the start so that the very first list and summary requests fail.
    _failing = true;
    start(false, {420, 860});
    auto* loaded = waitFor<LoadedBase>("expenses.loaded");
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(test::waitUntil([&] { return loaded->view() == LoadedBase::View::error; }));
    // The server's own message reaches the screen, not a general one.
    EXPECT_EQ(loaded->errorMessage(), "The server is resting.");
    EXPECT_TRUE(seen("expenses.whose"));
    // The summary failed too, and then no tiles are drawn at all instead of tiles with zeros.
    EXPECT_TRUE(tileValues().isEmpty());
    // Counted before the click, so that waiting for one more proves the retry sent a new request.
    const int before = _server.count("GET", "/api/v1/orgs/o1/expenses/");
    loaded->retryButton()->click();
    EXPECT_TRUE(_server.waitForRequests("GET", "/api/v1/orgs/o1/expenses/", before + 1));
}

TEST_F(ExpenseScreens, AddingSendsTheFormAndReturns)
{
    start(false, {420, 860}, "/expenses/add?project=p1");
    auto* screen = waitFor<screens::expenses::AddExpenseScreen>();
    ASSERT_TRUE(screen);
    // The route carries only the id p1; the name appears once the list of projects has arrived.
    // Sending earlier would not test the resolved picker.
    ASSERT_TRUE(test::waitUntil([&] { return pickerValue() == "Sharma villa"; }));
    _server.on("POST", "/api/v1/orgs/o1/expenses/", test::Reply::json(QJsonObject{}, 201));
    // The blanks around both texts must not reach the server. The amount goes as text, so "480.50"
    // keeps its last zero.
    type(seen("addExpense.amount"), " 480.50 ");
    type(seen("addExpense.description"), "Bus to the site ");
    seen<QAbstractButton>("addExpense.send")->click();
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/orgs/o1/expenses/", 1));
    const QJsonObject body = _server.requests("POST", "/api/v1/orgs/o1/expenses/").first().object();
    // The whole body is compared, so an extra field would fail the test as well. The day was not
    // touched and is the pinned today.
    EXPECT_EQ(body,
              (QJsonObject{{"spent_on", "2025-03-20"},
                           {"amount", "480.50"},
                           {"description", "Bus to the site"},
                           {"project_id", "p1"}}));
    ASSERT_TRUE(waitForToast("Sent to the CEO"));
    EXPECT_TRUE(test::waitUntil([&] { return _router->location() == "/expenses"; }));
}

TEST_F(ExpenseScreens, AnUnknownProjectIsStillSentAndNotForAProjectDropsIt)
{
    start(false, {420, 860}, "/expenses/add?project=gone");
    ASSERT_TRUE(waitFor<screens::expenses::AddExpenseScreen>());
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/orgs/o1/projects/", 1));
    // The request has arrived at the server, but its answer may not have been drawn yet. This
    // gives the answer time, so the check below is not made against a picker that is still
    // loading.
    QTest::qWait(20);
    EXPECT_EQ(seen<PickerField>("addExpense.project")->valueText()->text(), "Not for a project");
    // An error keeps the form open, which the second send below needs.
    _server.on("POST", "/api/v1/orgs/o1/expenses/",
               test::Reply::error(400, "Check the form.", {{"description", "Say what it was for."}}));
    seen<QAbstractButton>("addExpense.send")->click();
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/orgs/o1/expenses/", 1));
    // The picker cannot name the project, but the id from the route is sent all the same, so the
    // choice is not lost silently.
    EXPECT_EQ(_server.requests("POST", "/api/v1/orgs/o1/expenses/").first().object().value("project_id"), "gone");
    // An empty amount is sent as an empty text, not left out, and it is for the server to answer.
    EXPECT_EQ(_server.requests("POST", "/api/v1/orgs/o1/expenses/").first().object().value("amount"), "");
    // A tap while the first send is still busy does nothing: wait for its answer.
    ASSERT_TRUE(test::waitUntil([&] { return !seen<kit::ActionButton>("addExpense.send")->isBusy(); }));

    seen<PickerField>("addExpense.project")->box()->click();
    ASSERT_TRUE(test::waitUntil([&] { return sheetRows() == QStringList({"Not for a project", "Sharma villa"}); }));
    ASSERT_TRUE(pick("Sharma villa"));
    // Also waits for the sheet to close, since the next click has to reach the form and not the
    // layer above it.
    ASSERT_TRUE(test::waitUntil([&] { return pickerValue() == "Sharma villa" && !layer(); }));
    seen<PickerField>("addExpense.project")->box()->click();
    ASSERT_TRUE(pick("Not for a project"));
    ASSERT_TRUE(test::waitUntil([&] { return pickerValue() == "Not for a project" && !layer(); }));
    seen<QAbstractButton>("addExpense.send")->click();
    // The log was not cleared, so the count is 2 in total and at(1) is the second send.
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/orgs/o1/expenses/", 2));
    // Choosing "Not for a project" removes the key altogether; it does not send an empty or null
    // id.
    EXPECT_FALSE(_server.requests("POST", "/api/v1/orgs/o1/expenses/").at(1).object().contains("project_id"));
}

TEST_F(ExpenseScreens, FieldMessagesDecideTheToast)
{
    struct Case {
        QJsonObject fields;
        const char* underField; // the field that shows the message
        bool toast;
    };
    // Messages for amount and description appear under their fields and need no toast. One for the
    // day appears as a note and the toast comes too, and an error without fields has only the
    // toast. The messages come as a plain text and as an array, and both forms must be understood.
    const QList<Case> cases = {
        {{{"amount", "Enter how much you spent."}}, "addExpense.amount", false},
        {{{"description", QJsonArray{"Say what it was for."}}}, "addExpense.description", false},
        {{{"spent_on", "Not in the future."}}, "addExpense.when", true},
        {{}, nullptr, true},
    };
    for (const Case& c : cases) {
        start(false, {420, 860}, "/expenses/add");
        ASSERT_TRUE(waitFor<screens::expenses::AddExpenseScreen>());
        _server.on("POST", "/api/v1/orgs/o1/expenses/", test::Reply::error(400, "Please check the form.", c.fields));
        seen<QAbstractButton>("addExpense.send")->click();
        ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/orgs/o1/expenses/", 1));
        if (c.underField) {
            // The field is either a text field with an error line or a picker with a note, so both
            // kinds are tried. Only the picker's text is compared in full.
            ASSERT_TRUE(test::waitUntil([&] {
                QWidget* f = seen(c.underField);
                if (auto* v = qobject_cast<VeField*>(f))
                    return v->errorText() && v->errorText()->isVisible() && !v->errorText()->text().isEmpty();
                auto* p = qobject_cast<PickerField*>(f);
                return p && p->noteText() && p->noteText()->text() == "Not in the future.";
            })) << c.underField;
        }
        if (c.toast)
            EXPECT_TRUE(waitForToast("Please check the form."));
        else {
            // That nothing happens cannot be waited for, so a toast gets 30 ms to appear before
            // its absence is checked.
            QTest::qWait(30);
            EXPECT_EQ(toast(), "");
        }
        EXPECT_EQ(_router->location(), "/expenses/add");
        TearDown();
        _server.clearLog();
        // Takes out this case's POST answer; SetUp() then adds the usual ones again.
        _server.clearScript();
        SetUp();
    }
}

TEST_F(ExpenseScreens, AReceiptGoesAsMultipartUnderReceipt)
{
    QTemporaryDir dir;
    const QString local = dir.filePath("bus ticket.png");
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PNGDATA");
    }
    start(false, {420, 860}, "/expenses/add");
    ASSERT_TRUE(waitFor<screens::expenses::AddExpenseScreen>());
    // Used twice, to show that a file can be chosen again after it was removed. The assertions
    // inside end only the lambda.
    auto choose = [&] {
        seen<QAbstractButton>("addExpense.chooseFile")->click();
        ASSERT_TRUE(chooseInDialog(local));
        ASSERT_TRUE(test::waitUntil([&] { return shown<VeRow>("addExpense.receiptRow") != nullptr; }));
    };
    choose();
    EXPECT_EQ(seen<VeRow>("addExpense.receiptRow")->title(), "bus ticket.png");
    seen<QAbstractButton>("addExpense.removeReceipt")->click();
    ASSERT_TRUE(test::waitUntil([&] { return shown<VeRow>("addExpense.receiptRow") == nullptr; }));
    choose();

    _server.on("POST", "/api/v1/orgs/o1/expenses/", test::Reply::json(QJsonObject{}, 201));
    type(seen("addExpense.amount"), "75");
    seen<QAbstractButton>("addExpense.send")->click();
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/orgs/o1/expenses/", 1));
    // With a receipt the form goes out as multipart, and each field becomes a part of its own.
    const test::Request sent = _server.requests("POST", "/api/v1/orgs/o1/expenses/").first();
    // A new expense carries its file under "receipt". Adding one to an existing expense uses
    // "file", as the last test checks.
    ASSERT_TRUE(sent.part("receipt"));
    EXPECT_FALSE(sent.part("file"));
    EXPECT_EQ(sent.part("receipt")->fileName, "bus ticket.png");
    EXPECT_EQ(sent.part("receipt")->body, "PNGDATA");
    EXPECT_EQ(sent.part("amount")->body, "75");
    EXPECT_EQ(sent.part("spent_on")->body, "2025-03-20");
    // The empty description is still sent as a part, while a project that was never chosen has
    // none.
    EXPECT_TRUE(sent.part("description"));
    EXPECT_FALSE(sent.part("project_id"));
}

TEST_F(ExpenseScreens, PayingBackTwoOfThree)
{
    // Asha's two expenses are apart in the list, so her group has to gather them: 1250 + 99.25 =
    // 1349.25.
    _all = QJsonArray{expense("w1", "u1", "Asha Rao", "2025-03-12", "1250"),
                      expense("w2", "u2", "Bina Shah", "2025-03-10", "640.75"),
                      expense("w3", "u1", "Asha Rao", "2025-03-02", "99.25")};
    start(true, {420, 860}, "/expenses/pay");
    ASSERT_TRUE(waitFor("pay.list"));
    EXPECT_EQ(seen<Muted>("pay.line")->findChild<VText*>()->text(), "3 expenses from 2 people are waiting.");
    QStringList heads;
    for (SectionTitle* t : seen("pay.list")->findChildren<SectionTitle*>("pay.person"))
        heads << t->findChild<VText*>()->text();
    EXPECT_EQ(heads, (QStringList{"Asha · " + format::money("1349.25"), "Bina · " + format::money("640.75")}));
    // Everything starts ticked: 1349.25 + 640.75 = 1990.
    EXPECT_EQ(seen<VeButton>("pay.button")->label(), "Mark 3 as paid · " + format::money("1990"));

    seen<QAbstractButton>("expenses.tick:w3")->click();
    // Without w3 the sum is 1990 - 99.25 = 1890.75.
    ASSERT_TRUE(
        test::waitUntil([&] { return labelOf("pay.button") == "Mark 2 as paid · " + format::money("1890.75"); }));
    // Asha is still named, because w1 remains ticked for her.
    EXPECT_EQ(seen<FootBar>("pay.bar")->noteText()->text(), "Asha and Bina will be told.");
    EXPECT_FALSE(seen<screens::expenses::PayTick>("expenses.tick:w3")->isTicked());
    EXPECT_EQ(seen<screens::expenses::PayTick>("expenses.tick:w1")->accessibleName(), "Pay Spent w1");
    for (Pill* p : seen<PillsBase>("pay.ways")->pills())
        if (p->label() == "Cash")
            p->click();
    // The pills are looked up again on each try, as the choice may redraw them.
    ASSERT_TRUE(test::waitUntil([&] {
        for (Pill* p : seen<PillsBase>("pay.ways")->pills())
            if (p->label() == "Cash")
                return p->isChosen();
        return false;
    }));

    // Leaves only w3, as if the other two had been settled. The list read after the payment then
    // brings one expense.
    _server.on("POST", "/api/v1/orgs/o1/expenses/pay/", [this](const test::Request&) {
        _all = QJsonArray{_all.at(2)};
        return test::Reply::json(QJsonObject{});
    });
    const int reads = _server.count("GET", "/api/v1/orgs/o1/expenses/");
    seen<QAbstractButton>("pay.button")->click();
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/orgs/o1/expenses/pay/", 1));
    // Only the ticked ids are sent, in the order of the list, with the way that was picked.
    EXPECT_EQ(_server.requests("POST", "/api/v1/orgs/o1/expenses/pay/").first().object(),
              (QJsonObject{{"ids", QJsonArray{"w1", "w2"}}, {"paid_how", "Cash"}}));
    ASSERT_TRUE(waitForToast("Marked as paid"));
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/orgs/o1/expenses/", reads + 1));
    // Still open; what is left is ticked again.
    ASSERT_TRUE(test::waitUntil([&] { return labelOf("pay.button") == "Mark 1 as paid · " + format::money("99.25"); }));
    EXPECT_EQ(_router->location(), "/expenses/pay");

    // Unticking the last disables the button.
    seen<QAbstractButton>("expenses.tick:w3")->click();
    ASSERT_TRUE(test::waitUntil([&] { return labelOf("pay.button") == "Mark 0 as paid · ₹0"; }));
    // With nothing ticked the note turns from who will be told into what to do.
    EXPECT_TRUE(seen<VeButton>("pay.button")->looksDisabled());
    EXPECT_EQ(seen<FootBar>("pay.bar")->noteText()->text(), "Tick the expenses you paid");
}

// A screen reader's toggle or press unticks an expense exactly as a click or Space does: the
// box reports, draws and pays the same.
TEST_F(ExpenseScreens, EveryWayOfUntickingPaysWhatStaysTicked)
{
    _all = QJsonArray{expense("w1", "u1", "Asha Rao", "2025-03-12", "1250"),
                      expense("w2", "u2", "Bina Shah", "2025-03-10", "640.75"),
                      expense("w3", "u1", "Asha Rao", "2025-03-02", "99.25")};
    // The server keeps them waiting: after each payment all three are ticked again.
    _server.on("POST", "/api/v1/orgs/o1/expenses/pay/", test::Reply::json(QJsonObject{}));
    start(true, {420, 860}, "/expenses/pay");
    ASSERT_TRUE(waitFor("pay.list"));
    enum class Way { click, space, toggle, press };
    // Payments expected so far. The log is not cleared between rounds, so the count waited for
    // grows by one each time.
    int paid = 0;
    for (Way way : {Way::click, Way::space, Way::toggle, Way::press}) {
        SCOPED_TRACE(int(way));
        // A round may start only after the reload from the payment before it has ticked all three
        // again: 1250 + 640.75 + 99.25 = 1990.
        ASSERT_TRUE(
            test::waitUntil([&] { return labelOf("pay.button") == "Mark 3 as paid · " + format::money("1990"); }));
        auto* tick = seen<screens::expenses::PayTick>("expenses.tick:w2");
        ASSERT_TRUE(tick);
        EXPECT_EQ(test::accessibleOf(tick)->role(), QAccessible::CheckBox);
        EXPECT_TRUE(test::accessibleOf(tick)->state().checked);
        switch (way) {
        case Way::click: tick->click(); break;
        case Way::space:
            // Space reaches the box through the keyboard, so it gets the focus first, the way Tab
            // would give it.
            tick->setFocus(Qt::TabFocusReason);
            QTest::keyClick(tick, Qt::Key_Space);
            break;
        case Way::toggle: ASSERT_TRUE(test::act(tick, QAccessibleActionInterface::toggleAction())); break;
        case Way::press: ASSERT_TRUE(test::act(tick, QAccessibleActionInterface::pressAction())); break;
        }
        // 1990 - 640.75 = 1349.25. The new label shows that the tick reached the shared choice and
        // not just the box.
        ASSERT_TRUE(
            test::waitUntil([&] { return labelOf("pay.button") == "Mark 2 as paid · " + format::money("1349.25"); }));
        // Looked up again, since the redraw after the change may have replaced the box.
        tick = seen<screens::expenses::PayTick>("expenses.tick:w2");
        EXPECT_FALSE(tick->isTicked());
        EXPECT_FALSE(test::accessibleOf(tick)->state().checked);
        EXPECT_EQ(test::spokenName(tick), "Pay Spent w2");
        // The button is pressed through the accessible interface as well, so a round can be done
        // without a mouse.
        ASSERT_TRUE(test::act(seen<QAbstractButton>("pay.button"), QAccessibleActionInterface::pressAction()));
        ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/orgs/o1/expenses/pay/", ++paid));
        // last() is this round's payment; the earlier ones are still in the log.
        EXPECT_EQ(_server.requests("POST", "/api/v1/orgs/o1/expenses/pay/").last().object().value("ids"),
                  (QJsonArray{"w1", "w3"}));
    }
}

TEST_F(ExpenseScreens, AFailedPaymentKeepsTheTicksAndAnEmptyListHasNoFooter)
{
    _all = QJsonArray{expense("w1", "u1", "Asha Rao", "2025-03-12", "1250"),
                      expense("w2", "u2", "Bina Shah", "2025-03-10", "640.75")};
    _server.on("POST", "/api/v1/orgs/o1/expenses/pay/", test::Reply::error(409, "Already paid."));
    start(true, {420, 860}, "/expenses/pay");
    ASSERT_TRUE(waitFor("pay.list"));
    // Makes the choice differ from the starting state, so that a reset after the failure would
    // show as "Mark 2".
    seen<QAbstractButton>("expenses.tick:w2")->click();
    ASSERT_TRUE(test::waitUntil([&] { return labelOf("pay.button").startsWith("Mark 1 "); }));
    const int reads = _server.count("GET", "/api/v1/orgs/o1/expenses/");
    seen<QAbstractButton>("pay.button")->click();
    ASSERT_TRUE(waitForToast("Already paid."));
    // Leaves time for a reload that must not come: after a failed payment the list is not read
    // again and the ticks stay.
    QTest::qWait(30);
    EXPECT_EQ(_server.count("GET", "/api/v1/orgs/o1/expenses/"), reads);
    EXPECT_TRUE(seen<VeButton>("pay.button")->label().startsWith("Mark 1 "));

    // Settled elsewhere: an empty list has no footer.
    _all = QJsonArray{};
    // This key has to equal the query the pay screen reads with, or the screen would not ask
    // again.
    _box->invalidate(expensesProvider(QString("status=submitted")));
    ASSERT_TRUE(test::waitUntil([&] { return shown("pay.empty") != nullptr; }));
    EXPECT_FALSE(shown("pay.bar"));
}

TEST_F(ExpenseScreens, TheOwnersPaneTicksAndPaysAndTheTilesFollow)
{
    _all = QJsonArray{expense("w1", "u1", "Asha Rao", "2025-03-12", "1250"),
                      expense("w2", "u2", "Bina Shah", "2025-03-10", "640.75"),
                      expense("w3", "u1", "Asha Rao", "2025-03-02", "99.25"),
                      expense("p1", "u1", "Asha Rao", "2025-03-01", "10", "paid")};
    // The three waiting ones only; the paid p1 is no part of it.
    _waiting = "1990";
    start(true, {1280, 720});
    ASSERT_TRUE(waitFor("expenses.pane"));
    ASSERT_TRUE(waitFor<SplitView>());
    // The line is missing until the list has loaded, so its presence is checked before its text.
    ASSERT_TRUE(test::waitUntil([&] {
        return shown<Muted>("expenses.paneLine")
            && shown<Muted>("expenses.paneLine")->findChild<VText*>()->text() == "3 expenses from 2 people are ticked.";
    }));
    // One more column than a member has, for the ticks.
    EXPECT_EQ(seen<VeTable>("expenses.table")->columns().size(), 5);
    // A paid expense has nothing to tick, even though its row is in the same table.
    EXPECT_FALSE(shown("expenses.tick:p1"));
    EXPECT_EQ(tileValues().at(0), format::money("1990"));

    seen<QAbstractButton>("expenses.tick:w2")->click();
    ASSERT_TRUE(
        test::waitUntil([&] { return labelOf("expenses.pay") == "Mark 2 as paid · " + format::money("1349.25"); }));
    // Two expenses but one person: each count has its own singular or plural.
    EXPECT_EQ(seen<Muted>("expenses.paneLine")->findChild<VText*>()->text(), "2 expenses from 1 person are ticked.");
    QStringList keys;
    for (Kv* kv : seen("expenses.pane")->findChildren<Kv*>("expenses.paneKv"))
        keys << kv->labelText()->text() + "=" + kv->valueText()->text();
    // Bina had only w2, so her line leaves the pane with it.
    EXPECT_EQ(keys, QStringList{"Asha · 2 expenses=" + format::money("1349.25")});
    EXPECT_EQ(seen<VText>("expenses.told")->text(), "Asha will be told.");

    _server.on("POST", "/api/v1/orgs/o1/expenses/pay/", [this](const test::Request&) {
        // Keeps w2 alone and lowers the tile's figure to match. The two come from different
        // requests, so the tile changes only if the summary is read again as well.
        _all = QJsonArray{_all.at(1)};
        _waiting = "640.75";
        return test::Reply::json(QJsonObject{});
    });
    seen<QAbstractButton>("expenses.pay")->click();
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/orgs/o1/expenses/pay/", 1));
    // No way was picked here, so the first one, UPI, is sent.
    EXPECT_EQ(_server.requests("POST", "/api/v1/orgs/o1/expenses/pay/").first().object(),
              (QJsonObject{{"ids", QJsonArray{"w1", "w3"}}, {"paid_how", "UPI"}}));
    // value(0) gives an empty text while the tiles are being redrawn, where at(0) would fail on an
    // empty list.
    ASSERT_TRUE(test::waitUntil([&] { return tileValues().value(0) == format::money("640.75"); }));
    // The ticks start afresh: the one still waiting is ticked.
    ASSERT_TRUE(test::waitUntil([&] {
        return shown<screens::expenses::PayTick>("expenses.tick:w2")
            && shown<screens::expenses::PayTick>("expenses.tick:w2")->isTicked();
    }));
}

TEST_F(ExpenseScreens, TheSheetRejectsCorrectsAndRemoves)
{
    // Each expense allows something different: e1 rejecting, e2 correcting and removing, e3
    // nothing. The answers below leave _all as it is, so the rows stay and can be opened again.
    _all = QJsonArray{expense("e1", "u2", "Bina Shah", "2025-03-12", "1250", "submitted", {"reject"}),
                      expense("e2", "me", "Mira Kapoor", "2025-03-10", "640.75", "rejected", {"edit", "delete"}),
                      expense("e3", "me", "Mira Kapoor", "2025-03-09", "5")};
    _server.on("POST", "/api/v1/expenses/e1/reject/", test::Reply::json(QJsonObject{}));
    _server.on("PATCH", "/api/v1/expenses/e2/", test::Reply::json(QJsonObject{}));
    _server.on("DELETE", "/api/v1/expenses/e2/", test::Reply::withStatus(204));
    start(true, {420, 860});
    ASSERT_TRUE(waitFor("expenses.row:e1"));

    // Nothing allowed and no receipts: only the title.
    seen<QAbstractButton>("expenses.row:e3")->click();
    // Needed before the next check, because sheetRows() is also empty when no sheet is open.
    ASSERT_TRUE(test::waitUntil([&] { return layer() != nullptr; }));
    EXPECT_EQ(sheetRows(), QStringList{});
    QTest::keyClick(layer(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !layer(); }));

    // Reject with a reason: blanks cannot be sent.
    seen<QAbstractButton>("expenses.row:e1")->click();
    ASSERT_TRUE(test::waitUntil([&] { return sheetRows() == QStringList{"Reject with a reason"}; }));
    ASSERT_TRUE(pick("Reject with a reason"));
    // The question replaces the list of choices in the layer, so its field is the sign that it is
    // ready.
    ASSERT_TRUE(test::waitUntil([&] { return layer() && layer()->findChild<VeField*>("askText.field"); }));
    EXPECT_EQ(layer()->findChild<VText*>("question.about")->text(), "Bina sees your reason and can correct it.");
    auto* main = layer()->findChild<VeButton*>("question.main");
    auto* why = layer()->findChild<VeField*>("askText.field");
    QTest::keyClicks(why->editor(), "   ");
    EXPECT_TRUE(main->looksDisabled());
    // The field now holds three blanks, "No bill" and one more blank; the request must carry only
    // "No bill".
    QTest::keyClicks(why->editor(), "No bill ");
    ASSERT_FALSE(main->looksDisabled());
    main->click();
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/expenses/e1/reject/", 1));
    EXPECT_EQ(_server.requests("POST", "/api/v1/expenses/e1/reject/").first().object(),
              (QJsonObject{{"reason", "No bill"}}));
    ASSERT_TRUE(waitForToast("Rejected"));

    // Correct a rejected one: the about line, and an emptied amount left out.
    const int reads = _server.count("GET", "/api/v1/orgs/o1/expenses/");
    seen<QAbstractButton>("expenses.row:e2")->click();
    // Allowing "edit" also brings "Add a receipt", so two allowed actions make three rows.
    ASSERT_TRUE(test::waitUntil([&] {
        return sheetRows() == QStringList({"Add a receipt", "Correct it", "Remove it"});
    }));
    ASSERT_TRUE(pick("Correct it"));
    ASSERT_TRUE(test::waitUntil([&] { return layer() && layer()->findChild<QWidget*>("askForm.field.amount"); }));
    // Shown because e2 was rejected: correcting it puts it back into waiting, and the text says so
    // before saving.
    EXPECT_EQ(layer()->findChild<VText*>("question.about")->text(), "After saving it is sent to the CEO again.");
    auto* amount = layer()->findChild<QWidget*>("askForm.field.amount")->findChild<QLineEdit*>();
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->text(), "640.75");
    amount->selectAll();
    QTest::keyClick(amount, Qt::Key_Delete);
    layer()->findChild<QAbstractButton*>("question.main")->click();
    ASSERT_TRUE(_server.waitForRequests("PATCH", "/api/v1/expenses/e2/", 1));
    // The emptied amount is left out of the change, unlike in the form for a new expense, which
    // sends an empty one. The other two fields go along although they were not touched.
    EXPECT_EQ(_server.requests("PATCH", "/api/v1/expenses/e2/").first().object(),
              (QJsonObject{{"spent_on", "2025-03-10"}, {"description", "Spent e2"}}));
    // A saved correction must read the list again.
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/orgs/o1/expenses/", reads + 1));

    // Remove: at once, without a question.
    ASSERT_TRUE(test::waitUntil([&] { return !layer(); }));
    seen<QAbstractButton>("expenses.row:e2")->click();
    ASSERT_TRUE(pick("Remove it"));
    ASSERT_TRUE(_server.waitForRequests("DELETE", "/api/v1/expenses/e2/", 1));
    ASSERT_TRUE(waitForToast("Removed"));
}

TEST_F(ExpenseScreens, AReceiptIsAddedUnderFile)
{
    QTemporaryDir dir;
    const QString local = dir.filePath("bill.png");
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF");
    }
    // "edit" is what puts "Add a receipt" on the sheet.
    _all = QJsonArray{expense("e2", "me", "Mira Kapoor", "2025-03-10", "640.75", "submitted", {"edit"})};
    _server.on("POST", "/api/v1/expenses/e2/receipts/", test::Reply::json(QJsonObject{}, 201));
    start(false, {420, 860});
    ASSERT_TRUE(waitFor("expenses.row:e2"));
    seen<QAbstractButton>("expenses.row:e2")->click();
    ASSERT_TRUE(pick("Add a receipt"));
    ASSERT_TRUE(chooseInDialog(local));
    // If the upload never comes, the last toast is printed as a likely reason. It is read only
    // when the assertion fails, so an empty list of toasts does no harm on success.
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/expenses/e2/receipts/", 1)) << _toasts.last().toStdString();
    const test::Request sent = _server.requests("POST", "/api/v1/expenses/e2/receipts/").first();
    ASSERT_TRUE(sent.part("file"));
    EXPECT_EQ(sent.part("file")->fileName, "bill.png");
    // The file travels alone, with no other field of the expense.
    EXPECT_EQ(sent.parts().size(), 1);
    ASSERT_TRUE(waitForToast("Receipt added"));
}
