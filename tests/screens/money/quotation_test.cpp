// The quotation screen and list against the scripted server: the footer the server's actions
// give, each step's request and what it moves, the PDF upload, delete, the new-quotation form,
// and the full-width list following a quotation to "Start the project".
#include "fixture.h"

#include "screens/quotations.h"
#include "screens/quotations/state.h"
#include "kit/table.h"
#include "kit/wide_layout.h"
#include "kit/buttons.h"
#include "kit/chips.h"

using namespace kit;

using namespace moneytest;

namespace {

// Each step of the quotation posts to a path below this one, such as kOne + "approve/", while the
// record itself is read, changed and deleted here.
const QString kOne = "/api/v1/quotations/q1/";
const QString kTasks = "/api/v1/orgs/o1/tasks/";
const QString kList = "/api/v1/orgs/o1/quotations/";

// Besides the screen, these tests look at two choices the list keeps in shared state: the filter
// and the open quotation. A step taken on the quotation's screen can change both.
class QuotationTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        _server.on("GET", kTasks, test::Reply::json(QJsonObject{{"results", QJsonArray{}}}));
        // Both choices of the list stay alive while the test looks at them.
        _filterWatch = std::make_unique<platform::state::Subscription>(
            _box->listen(screens::quotations::_quotationFilter, [](const QString&) {}));
        // The callback is empty on purpose: only the subscription matters, as it keeps the value
        // from being dropped and reset between a step and the test's look at it.
        _openWatch = std::make_unique<platform::state::Subscription>(
            _box->listen(screens::quotations::_openQuotation, [](const std::optional<QString>&) {}));
    }
    // The subscriptions hang on _box, so they are let go before the base's own teardown runs.
    void TearDown() override
    {
        _filterWatch.reset();
        _openWatch.reset();
        Fixture::TearDown();
    }
    // Opens q1 with the given record, registering the reply before the fetch starts. It hides the
    // base's show() in this class and those derived from it; open() is unaffected, since its call
    // is resolved in the base. A failed wait ends this helper, not the test.
    void show(const QJsonObject& q, QSize size = {420, 860})
    {
        _server.on("GET", kOne, test::Reply::json(q));
        open(size, "/quotation/q1");
        ASSERT_TRUE(waitShown("quotation.sections"));
    }
    QString filter() const { return _box->read(screens::quotations::_quotationFilter); }
    // Empty as long as no quotation has been chosen.
    std::optional<QString> openOne() const { return _box->read(screens::quotations::_openQuotation); }

    std::unique_ptr<platform::state::Subscription> _filterWatch, _openWatch;
};

} // namespace

TEST_F(QuotationTest, FooterAndTopBarFollowTheServersActions)
{
    // One record from the server and what the screen must make of it.
    struct Case {
        QString status;
        const char* allowed;
        QStringList shown; // footer buttons and top-bar actions that show
        // Looked at only if the rework button shows, so it stays false both for a disabled button
        // and for none.
        bool reworkEnabled = false;
    };
    // Status and actions count together. "reject" on a sent quotation shows the pair with rework
    // disabled, yet on one being prepared it shows nothing, and "approve" does nothing for one in
    // rework.
    const QList<Case> cases = {
        {"preparing", "", {}},
        {"preparing", "add_file", {"quotation.upload"}},
        {"preparing", "edit delete send", {"quotation.edit", "quotation.delete", "quotation.send"}},
        {"sent", "approve rework reject", {"quotation.approve", "quotation.rework", "quotation.reject"}, true},
        {"sent", "reject", {"quotation.rework", "quotation.reject"}},
        {"preparing", "reject", {}},
        // With "rework" allowed the pair shows, "Client rejected" included.
        {"preparing", "rework", {"quotation.rework", "quotation.reject"}, true},
        {"rework", "approve", {}},
        {"approved", "start_project reopen", {"quotation.start"}},
        {"rejected", "reopen", {"quotation.reopen"}},
    };
    // Each case is checked against the full set, so a button that shows without being expected
    // fails just as a missing one does.
    const QStringList all = {"quotation.edit",   "quotation.delete", "quotation.upload",
                             "quotation.start",  "quotation.send",   "quotation.approve",
                             "quotation.rework", "quotation.reject", "quotation.reopen"};
    for (const Case& c : cases) {
        // Put in every failure message below, as the loop would otherwise not tell which case
        // failed.
        const std::string what = c.status.toStdString() + " / " + c.allowed;
        show(quotationJson("q1", c.status, c.allowed));
        for (const QString& name : all)
            EXPECT_EQ(shown(name) != nullptr, c.shown.contains(name)) << what << ": " << name.toStdString();
        if (auto* rework = shown<VeButton>("quotation.rework")) {
            EXPECT_EQ(!rework->looksDisabled(), c.reworkEnabled) << what;
        }
        // The footer must be gone, not empty, when it has no button. Upload, edit and delete don't
        // count, as they stand elsewhere. Approve and reject needn't be named, because in these
        // cases they come only together with rework.
        EXPECT_EQ(shown("quotation.footer") != nullptr,
                  c.shown.contains("quotation.send") || c.shown.contains("quotation.rework")
                      || c.shown.contains("quotation.start") || c.shown.contains("quotation.reopen"))
            << what;
    }
}

TEST_F(QuotationTest, AStepPostsAndMovesTheListToWhereTheQuotationStands)
{
    show(quotationJson("q1", "sent", "approve rework reject"));
    _server.on("POST", kOne + "approve/", test::Reply::json(quotationJson("q1", "approved", "start_project reopen")));
    ASSERT_TRUE(press("quotation.approve"));
    ASSERT_TRUE(_server.waitForRequests("POST", kOne + "approve/", 1));
    // Approving needs no details, so the body is an empty object.
    EXPECT_EQ(_server.requests("POST", kOne + "approve/").at(0).object(), QJsonObject{});
    ASSERT_TRUE(waitForToast("Approved"));
    // The filter started as "open". It follows the status in the reply, so the list will show the
    // quotation where it now stands.
    EXPECT_EQ(filter(), "approved");
    EXPECT_EQ(openOne(), "q1");
    // The announced topics fetch the quotation again.
    EXPECT_TRUE(_server.waitForRequests("GET", kOne, 2));

    // A refused step says why and moves nothing.
    _box->read(screens::quotations::_quotationFilter.notifier)->setState("rejected");
    // The filter was just set to "rejected", a value approving wouldn't give, so that any move
    // would be noticed. The GET still returns the sent quotation, which is why Approve can be
    // pressed again.
    _server.on("POST", kOne + "approve/", test::Reply::error(400, "The client has not answered."));
    ASSERT_TRUE(press("quotation.approve"));
    ASSERT_TRUE(waitForToast("The client has not answered."));
    EXPECT_EQ(filter(), "rejected");
}

TEST_F(QuotationTest, RejectingSendsTheTrimmedReasonEvenEmptyAndCancelSendsNothing)
{
    show(quotationJson("q1", "sent", "approve rework reject"));
    // This reply has an id but no status, unlike those of the other steps, to show what happens to
    // the list's choices without one.
    _server.on("POST", kOne + "reject/", test::Reply::json(QJsonObject{{"id", "q1"}}));
    ASSERT_TRUE(press("quotation.reject"));
    ASSERT_TRUE(waitShown("askText.field"));
    // Confirmed with nothing typed: a reason is optional, and the key is still sent, as "".
    ASSERT_TRUE(press("question.main"));
    ASSERT_TRUE(_server.waitForRequests("POST", kOne + "reject/", 1));
    EXPECT_EQ(_server.requests("POST", kOne + "reject/").at(0).object(), (QJsonObject{{"reason", ""}}));
    ASSERT_TRUE(waitForToast("Marked as rejected"));
    // A reply without a status text leaves the list's choices alone.
    EXPECT_EQ(filter(), "open");
    // Neither choice has moved from its starting value, although the step itself succeeded.
    EXPECT_EQ(openOne(), std::nullopt);

    test::waitUntil([&] { return shown("sheet") == nullptr; });
    ASSERT_TRUE(press("quotation.reject"));
    ASSERT_TRUE(press("question.cancel"));
    // Leaves time for a request that cancelling should not make. The count of one is the earlier
    // rejection.
    test::settle(100);
    EXPECT_EQ(_server.count("POST", kOne + "reject/"), 1);
}

TEST_F(QuotationTest, ClientWantsChangesPostsTheNoteAndDay)
{
    show(quotationJson("q1", "sent", "approve rework reject"));
    _server.on("POST", kOne + "rework/", test::Reply::json(quotationJson("q1", "rework", "send")));
    ASSERT_TRUE(press("quotation.rework"));
    ASSERT_TRUE(waitShown("askForm.field.note"));
    type("note", "  Cheaper lights  ");
    ASSERT_TRUE(press("question.main"));
    ASSERT_TRUE(_server.waitForRequests("POST", kOne + "rework/", 1));
    // The note loses its outer spaces, and the day, which was not chosen, goes as null instead of
    // being left out.
    EXPECT_EQ(_server.requests("POST", kOne + "rework/").at(0).object(),
              (QJsonObject{{"note", "Cheaper lights"}, {"prepare_by", QJsonValue::Null}}));
    // A quotation in rework belongs under "open", which is also the starting filter. It is the
    // open quotation becoming "q1" that proves the move.
    EXPECT_TRUE(test::waitUntil([&] { return filter() == "open" && openOne() == "q1"; }));
}

TEST_F(QuotationTest, UploadingAPdfAddsItAndTheNewestStandsFirst)
{
    QJsonObject q = quotationJson("q1", "preparing", "add_file");
    // The replies are used in turn: the first fetch finds no PDF, the next one, after the upload,
    // finds two. show() would register a single reply, so this test opens the screen itself.
    _server.on("GET", kOne,
               {test::Reply::json(q),
                test::Reply::json(quotationJson(
                    "q1", "preparing", "add_file",
                    QJsonArray{quotationFile("f1", "first.pdf", 1), quotationFile("f2", "second.pdf", 2)}))});
    _server.on("POST", kOne + "files/", test::Reply::json(QJsonObject{}, 201));
    open({420, 860}, "/quotation/q1");
    ASSERT_TRUE(waitShown("quotation.noPdf"));
    EXPECT_EQ(shown<LinkText>("quotation.upload")->text(), "Upload");

    const QString pdf = make("quote.pdf");
    ASSERT_TRUE(press("quotation.upload"));
    QFileDialog* d = openPicker();
    ASSERT_NE(d, nullptr);
    // The picker is limited to PDFs before anything is chosen.
    EXPECT_EQ(d->nameFilters(), QStringList{"Files (*.pdf) (*.pdf)"});
    ASSERT_TRUE(choose(pdf));
    // On failure the last toast is printed, since that is where the screen would have said why the
    // upload did not go out.
    ASSERT_TRUE(_server.waitForRequests("POST", kOne + "files/", 1)) << _toasts.last().toStdString();
    const auto part = _server.requests("POST", kOne + "files/").at(0).part("file");
    // Must hold before the part is read below; an upload without a part named "file" ends the test
    // here.
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->fileName, "quote.pdf");
    ASSERT_TRUE(waitForToast("PDF added"));

    // This list appears once the second GET has landed; until then the screen shows that there is
    // no PDF.
    ASSERT_TRUE(waitShown("quotation.files"));
    EXPECT_EQ(shown<LinkText>("quotation.upload")->text(), "Upload a new one");
    const QList<VeRow*> rows = shown("quotation.files")->findChildren<VeRow*>();
    ASSERT_EQ(rows.size(), 2);
    // The server lists revision 1 before revision 2, so the screen has to put the newest on top
    // itself.
    EXPECT_EQ(rows.at(0)->title(), "second.pdf");
}

TEST_F(QuotationTest, DeleteAsksAndLeavesOnlyOnceTheServerAgreed)
{
    show(quotationJson("q1", "preparing", "edit delete"));
    // The first answer is a refusal, so that staying on the screen can be told apart from leaving
    // it.
    _server.on("DELETE", kOne, test::Reply::error(409, "It has tasks."));
    ASSERT_TRUE(press("quotation.delete"));
    ASSERT_TRUE(press("question.main"));
    ASSERT_TRUE(waitForToast("It has tasks."));
    // Checked after the toast, when the refusal has been handled: the screen must not leave before
    // the server agrees.
    EXPECT_EQ(_router->location(), "/quotation/q1");

    test::waitUntil([&] { return shown("sheet") == nullptr; });
    // Replaces the refusal, so the same steps now succeed.
    _server.on("DELETE", kOne, test::Reply::withStatus(204));
    ASSERT_TRUE(press("quotation.delete"));
    ASSERT_TRUE(press("question.main"));
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() != "/quotation/q1"; }));
    // Both attempts reached the server; the first refusal didn't stop the second.
    EXPECT_EQ(_server.count("DELETE", kOne), 2);
}

TEST_F(QuotationTest, ChangeSendsEveryKeyTrimmed)
{
    show(quotationJson("q1", "preparing", "edit"));
    _server.on("PATCH", kOne, test::Reply::json(quotationJson("q1", "preparing", "edit")));
    ASSERT_TRUE(press("quotation.edit"));
    ASSERT_TRUE(waitShown("askForm.field.client"));
    type("client", "  Mehra & Co ");
    // Spaces alone are trimmed to "", which is sent as such and so clears the notes.
    type("requirement_notes", "   ");
    ASSERT_TRUE(press("question.main"));
    ASSERT_TRUE(_server.waitForRequests("PATCH", kOne, 1));
    // The title was not touched but is sent too: the form sends all its fields, not only those
    // changed.
    EXPECT_EQ(_server.requests("PATCH", kOne).at(0).object(),
              (QJsonObject{{"client", "Mehra & Co"},
                           {"title", "Machine guarding"},
                           {"requirement_notes", ""},
                           {"prepare_by", QJsonValue::Null}}));
}

TEST_F(QuotationTest, TheFullWidthListFollowsAQuotationToStartTheProject)
{
    // Stands for the server's own state. The three handlers below share it, so the list, the
    // record and the approval can't contradict one another.
    bool approved = false;
    _server.on("GET", kList, [&](const test::Request& r) {
        QJsonArray out;
        const bool wantsApproved = r.query("status") == QString("approved");
        // Before approval only the query state=open gets the quotation. Afterwards that query
        // comes back empty and status=approved gets it, so the list can keep q1 in view only by
        // changing its filter.
        if (approved == wantsApproved && (wantsApproved || r.query("state") == QString("open")))
            out.append(approved ? quotationJson("q1", "approved", "start_project reopen")
                                : quotationJson("q1", "sent", "approve rework reject"));
        return test::Reply::json(QJsonObject{{"results", out}});
    });
    _server.on("GET", kOne, [&](const test::Request&) {
        return test::Reply::json(approved ? quotationJson("q1", "approved", "start_project reopen")
                                          : quotationJson("q1", "sent", "approve rework reject"));
    });
    _server.on("POST", kOne + "approve/", [&](const test::Request&) {
        // Set before the reply is built, so any fetch that follows the approval already sees the
        // new state.
        approved = true;
        return test::Reply::json(quotationJson("q1", "approved", "start_project reopen"));
    });
    open({1280, 720}, "/quotations");
    ASSERT_TRUE(waitShown("quotation.approve")); // the pane shows the first quotation
    EXPECT_TRUE(shown<screens::quotations::QuotationScreen>("QuotationScreen")->id() == "q1");

    ASSERT_TRUE(press("quotation.approve"));
    // Waits for the end of a chain: the reply moves the filter, the list is fetched again, and the
    // row offers to start the project. The table is looked up each time and may be missing while
    // loading.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* t = shown<VeTable>("quotations.table");
        return filter() == "approved" && t && t->findChild<VeButton*>("quotation.start");
    }));
    EXPECT_GE(_server.requests("GET", kList).size(), 2);
    // The last list request must ask by status, not by the state=open used at the start.
    EXPECT_EQ(_server.requests("GET", kList).last().query("status"), "approved");
    EXPECT_EQ(_window->findChild<screens::quotations::QuotationsScreen*>()->shown(), "q1");

    // Clicks the button inside the table, as the pane beside it can show one of the same name.
    shown<VeTable>("quotations.table")->findChild<VeButton*>("quotation.start")->click();
    EXPECT_TRUE(test::waitUntil([&] { return _router->location() == "/project/start?quotation=q1"; }))
        << _router->location().toStdString();
}

TEST_F(QuotationTest, EmptySegmentsAndTheEmptyPane)
{
    // Every filter gets the same empty list, so the differing texts come from the filter alone.
    _server.on("GET", kList, test::Reply::json(QJsonObject{{"results", QJsonArray{}}}));
    open({1280, 720}, "/quotations");
    ASSERT_TRUE(waitShown("quotations.empty"));
    EXPECT_EQ(shown<EmptyNote>("quotations.empty")->textView()->text(), "No open quotation.");
    EXPECT_TRUE(waitShown("quotations.nothingOpen"));
    // Sets the filter directly, without a click on a segment; the list must follow the shared
    // value.
    _box->read(screens::quotations::_quotationFilter.notifier)->setState("rejected");
    EXPECT_TRUE(test::waitUntil([&] {
        auto* e = shown<EmptyNote>("quotations.empty");
        return e && e->textView()->text() == "Nothing here.";
    }));
}

TEST_F(QuotationTest, TheOwnersNewQuotationOpensOnThePhone)
{
    _server.on("GET", kList, test::Reply::json(QJsonObject{{"results", QJsonArray{}}}));
    _server.on("POST", kList, test::Reply::json(quotationJson("q9", "preparing", "edit"), 201));
    // After saving, the app goes to the new quotation, whose screen fetches this record. The id q9
    // comes from the reply to the POST.
    _server.on("GET", "/api/v1/quotations/q9/", test::Reply::json(quotationJson("q9", "preparing", "edit")));
    open({420, 860}, "/quotations");
    ASSERT_TRUE(press("quotations.new"));
    ASSERT_TRUE(waitShown("askForm.field.client"));
    type("client", " Rao Logistics ");
    type("title", "Partitions");
    ASSERT_TRUE(press("question.main"));
    ASSERT_TRUE(_server.waitForRequests("POST", kList, 1));
    // Only the client and title were typed. The untouched fields are sent as well, notes as "" and
    // the day as null.
    EXPECT_EQ(_server.requests("POST", kList).at(0).object(),
              (QJsonObject{{"client", "Rao Logistics"},
                           {"title", "Partitions"},
                           {"requirement_notes", ""},
                           {"prepare_by", QJsonValue::Null}}));
    EXPECT_TRUE(test::waitUntil([&] { return _router->location() == "/quotation/q9"; }));
    // A quotation being prepared belongs under "open", so the filter ends up where it began.
    EXPECT_EQ(filter(), "open");
}

namespace {
// Runs the same setup for someone who isn't an owner. The override takes effect because owner() is
// called from SetUp(), when the object is fully built.
class MemberQuotationTest : public QuotationTest {
protected:
    bool owner() const override { return false; }
};
} // namespace

TEST_F(MemberQuotationTest, AMemberHasNoNewQuotation)
{
    _server.on("GET", kList, test::Reply::json(QJsonObject{{"results", QJsonArray{quotationJson("q1", "sent", "")}}}));
    open({420, 860}, "/quotations");
    // Waiting for a card proves the list has loaded, so the missing button below isn't just a
    // screen that hasn't finished.
    ASSERT_TRUE(waitShown("quotation.card"));
    // Searches all widgets, not only the visible ones: the button must not exist, even hidden.
    EXPECT_EQ(_window->findChild<QWidget*>("quotations.new"), nullptr);
}

TEST_F(QuotationTest, AFileThatCannotBeFetchedSaysWhyInAToast)
{
    show(quotationJson("q1", "sent", "", QJsonArray{quotationFile("f1", "first.pdf", 1)}));
    // The path is the url in the file's record, which isn't below the /api/v1 paths the other
    // requests use.
    _server.on("GET", "/api/media/files/f1", test::Reply::error(404, "The file is gone."));
    ASSERT_TRUE(waitShown("quotation.files"));
    // The record has a single file, so the first row found is the one to open.
    shown("quotation.files")->findChild<VeRow*>()->click();
    EXPECT_TRUE(waitForToast("The file is gone."));
}
