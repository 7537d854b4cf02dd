// The buying screens against the scripted server: what they ask for, what they send and in
// which order, what they show.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app.h"
#include "core/api.h"
#include "core/session.h"
#include "screens/buying.h"
#include "screens/buying/doing.h"
#include "screens/buying/parts.h"
#include "screens/projects.h"
#include "support/brief.h"
#include "support/memory_token_store.h"
#include "support/screen_fixture.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "support/records.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/lookup.h"
#include "kit/foundation/text.h"
#include "pieces/history.h"
#include "pieces/project_purchase_tab.h"
#include "kit/inputs.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/status.h"
#include "api/models/projects.h"
#include "kit/toast.h"
#include "kit/foundation/overlay.h"
#include "scaffold/screen.h"
#include "kit/table.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"
#include "pieces/task_rows.h"
#include "velmo_app.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;
using namespace scaffold;

namespace {

// One moment for all the records, so that no test depends on the clock or on an order by time.
const QString T = QStringLiteral("2026-12-01T09:00:00Z");

using test::brief;

// A purchase as it stands in a list. The project is inserted only for the kind "project"; the
// other kinds go without the key. Passing "me" as `by` makes it the purchase of the member that
// `start(false, ...)` signs in, since both use that id.
QJsonObject cardJson(const QString& id, const QString& status, const QString& kind = "project",
                     const QString& by = "u2", const QStringList& allowed = {})
{
    QJsonObject o{{"id", id},
                  {"kind", kind},
                  {"number", 7},
                  {"title", "Request " + id},
                  {"status", status},
                  {"estimated_cost", "1500.00"},
                  {"cost", "1500.00"},
                  {"vendor", ""},
                  {"requested_by", brief(by, by == "me" ? "Mira Das" : "Ravi Kumar")},
                  {"allowed_actions", QJsonArray::fromStringList(allowed)},
                  {"created_at", T},
                  {"updated_at", T}};
    if (kind == "project")
        o.insert("project", QJsonObject{{"id", "p1"}, {"name", "Villa"}});
    return o;
}

// The card with what the single purchase adds to it. The allowed actions come before the requester
// here, the other way round from `cardJson`. The one line costs the same 1500.00 as the whole
// purchase.
QJsonObject detail(const QString& id, const QString& status, const QStringList& allowed, const QString& by = "u2")
{
    QJsonObject o = cardJson(id, status, "project", by, allowed);
    o.insert("lines",
             QJsonArray{QJsonObject{
                 {"item", "Plywood"}, {"quantity", "10"}, {"unit", "sheets"}, {"estimated_cost", "1500.00"}}});
    o.insert("attachments", QJsonArray{});
    return o;
}

// An empty `job` leaves `my_job` out of the record, which is how somebody without a job in the
// project looks.
QJsonObject projectRecord(const QString& id, const QString& kind, const QString& status, const QString& job = {})
{
    QJsonObject o = test::projectJson(id,
                                      {{"kind", kind},
                                       {"status", status},
                                       {"manager", brief("u9", "Manu Rao")},
                                       {"created_at", T},
                                       {"updated_at", T}});
    if (!job.isEmpty())
        o.insert("my_job", job);
    return o;
}

// The state is what makes a line ready to be asked for, asked for or in stock; `in_stock` stays
// false whatever is passed. A component has no unit. The cost is free text, so that a test can
// give a zero or an unreadable one.
QJsonObject line(const QString& id, const QString& kind, const QString& state, const QString& cost = "100")
{
    return {{"id", id},
            {"kind", kind},
            {"item", "Item " + id},
            {"specification", ""},
            {"quantity", "2"},
            {"unit", kind == "material" ? "kg" : ""},
            {"estimated_cost", cost},
            {"in_stock", false},
            {"state", state},
            {"purchase", QJsonValue::Null},
            {"created_by", brief("u9", "Manu Rao")},
            {"created_at", T},
            {"updated_at", T}};
}

// The figures behind the expected amounts below: 3000 spent and 1200 committed make 4200, which
// leaves 5800 of the 10000.
QJsonObject finance()
{
    return {{"project", QJsonObject{{"id", "p1"}, {"name", "Project p1"}}},
            {"po_state", "received"},
            {"po_value", "10000"},
            {"spent", "3000"},
            {"committed", "1200"},
            {"received", "5000"}};
}

using test::page;

// Starts the application at a given location as the owner or as an ordinary member. The reply for
// the members is registered here; the other replies must be registered before the step that asks
// for them.
class BuyingScreens : public test::ScreenFixture {
protected:
    void start(bool owner, QSize size, const QString& first)
    {
        // The member with the role "owner" supplies the name in texts such as "Waiting for Asha".
        // The record has the id "u1", the one the owner is signed in with below, so for the owner
        // these texts turn into "you".
        _server.on("GET", "/api/v1/orgs/o1/members/",
                   test::Reply::json(QJsonArray{QJsonObject{
                       {"id", "m1"}, {"user", brief("u1", "Asha Rao")}, {"role", "owner"}, {"created_at", T}}}));
        // Identity, ownership and session status are set directly, so no sign-in has to be played
        // through and the router can open `first` at once.
        signIn({myIdProvider.overrideWithValue(QString(owner ? "u1" : "me")), isOwnerProvider.overrideWithValue(owner),
                app::sessionStatusProvider.overrideWithValue(SessionStatus::ready)});
        show(app::makeRouter([] { return SessionStatus::ready; }, first), size);
    }
    // Hides the fixture's method of the same name, to give a plain yes or no for the assertions;
    // the call has to name the fixture or it would call itself.
    bool waitFor(const QString& name) const { return ScreenFixture::waitFor(name) != nullptr; }
};

// ---- the ask-to-buy form

class AskToBuy : public BuyingScreens {
protected:
    // Opens the form on top of "/home", so that closing it has a page to go back to. Of the three
    // lines of "p1", "l1" and "l3" can still be asked for and "l2" cannot. `_form` is set by the
    // wait at the end, so it may be used after this call and not before.
    void open(bool owner, const QString& location, QSize size = {420, 860})
    {
        _server.on("GET", "/api/v1/orgs/o1/projects/",
                   test::Reply::json(
                       page({projectRecord("p1", "client", "active"), projectRecord("p2", "client", "active")})));
        _server.on("GET", "/api/v1/projects/p2/materials/", test::Reply::json(QJsonArray{}));
        _server.on("GET", "/api/v1/projects/p1/materials/",
                   test::Reply::json(QJsonArray{line("l1", "material", "not_requested", "1500"),
                                                line("l2", "material", "requested"),
                                                line("l3", "material", "not_requested", "0")}));
        start(owner, size, "/home");
        _router->push(location);
        ASSERT_TRUE(test::waitUntil(
            [&] { return (_form = _window->findChild<screens::buying::AskToBuyScreen*>()) != nullptr; }));
    }
    // Puts a real file into the temporary directory, since an upload needs bytes at its path. The
    // `QFile` closes when the method returns, which writes out what it holds. EXPECT is used
    // because an ASSERT cannot stand in a method that returns a value.
    UploadFile file(const QString& name)
    {
        const QString path = _dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bytes of " + name.toUtf8());
        return {name, path};
    }
    void press() { find<ActionButton>("ask.send")->click(); }
    // The changing requests in the order the server got them. Reads are left out, because they
    // come whenever a page needs data and would make the comparison depend on that.
    QStringList requestLog() const
    {
        QStringList out;
        for (const test::Request& r : _server.requests())
            if (r.method != "GET")
                out << QString::fromLatin1(r.method) + ' ' + r.path;
        return out;
    }
    // Whether `w` is wholly inside the view of every scroll area that holds it.
    static bool inSight(QWidget* w)
    {
        // Goes outwards through nested scroll areas and measures `w` itself against each viewport,
        // so a widget visible in an inner area but scrolled out of an outer one counts as out of
        // sight. Without any scroll area the answer is yes.
        for (auto* area = findAncestor<QScrollArea>(w); area; area = findAncestor<QScrollArea>(area)) {
            const QRect at(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
            if (!area->viewport()->rect().contains(at))
                return false;
        }
        return true;
    }
    // Lives as long as the test, so the files are there for a retry too, and is removed with its
    // contents afterwards.
    QTemporaryDir _dir;
    // Belongs to the window, not to the test. It must be looked up again once the form has been
    // closed or replaced.
    screens::buying::AskToBuyScreen* _form = nullptr;
};

TEST_F(AskToBuy, ANewRequestPostsItsBodyUploadsItsFilesThenToastsAndCloses)
{
    // The id is a JSON number here and text in the tests below; the attachments path shows that
    // both can be used.
    _server.on("POST", "/api/v1/orgs/o1/purchases/", test::Reply::json(QJsonObject{{"id", 41}}, 201));
    _server.on("POST", "/api/v1/purchases/41/attachments/", test::Reply::json(QJsonObject{}, 201));
    open(false, "/buy?project=p1");
    _form->items()[0].name->setText("  Cement ");
    _form->items()[0].howMany->setText("2,5 bags");
    _form->items()[0].amount->setText("\u20B9 1,500.5");
    _form->addItem(); // blank: never sent
    _form->addFile(file("bom.pdf"));
    _form->addFile(file("photo.png"));
    // The total follows the typing with a delay, hence the wait. The blank second item is in the
    // form but adds neither to the total nor to the count.
    ASSERT_TRUE(test::waitUntil(
        [&] { return find<VText>("ask.total") && find<VText>("ask.total")->text() == "\u20B91,500.50"; }));
    EXPECT_EQ(find<VText>("ask.count")->text(), "1 item");
    press();
    ASSERT_TRUE(waitForToast("Sent to Asha"));
    EXPECT_EQ(requestLog(),
              (QStringList{"POST /api/v1/orgs/o1/purchases/", "POST /api/v1/purchases/41/attachments/",
                           "POST /api/v1/purchases/41/attachments/"}));
    const QJsonObject body = _server.requests("POST", "/api/v1/orgs/o1/purchases/").at(0).object();
    // A new request leaves out what is empty.
    EXPECT_EQ(body,
              QJsonDocument::fromJson(R"({"kind": "project", "project_id": "p1",
        "lines": [{"item": "Cement", "quantity": "2.5", "unit": "bags", "estimated_cost": "1500.50"}]})")
                  .object());
    const auto uploads = _server.requests("POST", "/api/v1/purchases/41/attachments/");
    // The files go one by one in the order they were added, each in a request of its own with a
    // single part.
    EXPECT_EQ(uploads.at(0).part("file")->fileName, "bom.pdf");
    EXPECT_EQ(uploads.at(1).part("file")->fileName, "photo.png");
    EXPECT_EQ(uploads.at(0).parts().size(), 1);
    EXPECT_TRUE(test::waitUntil([&] { return _window->findChild<screens::buying::AskToBuyScreen*>() == nullptr; }));
}

TEST_F(AskToBuy, AFailedUploadIsRetriedWithoutASecondRequest)
{
    // A list of replies is used up in turn: the first file is accepted, the second refused as too
    // big, and the retry accepted.
    _server.on("POST", "/api/v1/orgs/o1/purchases/", test::Reply::json(QJsonObject{{"id", "pr-9"}}, 201));
    _server.on("POST", "/api/v1/purchases/pr-9/attachments/",
               {test::Reply::json(QJsonObject{}, 201), test::Reply::error(413, "This file is too big."),
                test::Reply::json(QJsonObject{}, 201)});
    _server.on("PATCH", "/api/v1/purchases/pr-9/", test::Reply::json(QJsonObject{}));
    open(true, "/buy?project=p1");
    _form->items()[0].name->setText("Cement");
    _form->addFile(file("a.pdf"));
    _form->addFile(file("b.pdf"));
    press();
    ASSERT_TRUE(waitForToast("This file is too big."));
    EXPECT_EQ(_form->createdId(), "pr-9");
    // A file leaves the form as soon as it is sent and the request's id is kept, so pressing again
    // goes on from the file that failed.
    ASSERT_EQ(_form->files().size(), 1); // the one sent is not sent again
    EXPECT_EQ(_form->files().at(0).name, "b.pdf");

    // Unchanged: only the file that is left goes.
    _server.clearLog();
    press();
    ASSERT_TRUE(waitForToast("Saved and approved"));
    // Neither a second create nor a PATCH, although the server would answer a PATCH: with nothing
    // changed since the create there is nothing to save. The owner's toast says "approved", as
    // nobody else has to agree.
    EXPECT_EQ(requestLog(), QStringList{"POST /api/v1/purchases/pr-9/attachments/"});
}

TEST_F(AskToBuy, ARetryAfterAChangeChangesTheRequestItMadeAndARefusalToasts)
{
    _server.on("POST", "/api/v1/orgs/o1/purchases/", test::Reply::json(QJsonObject{{"id", "pr-9"}}, 201));
    // The upload fails first, which leaves a created request with its file still to go. The first
    // PATCH is then refused and the second accepted, so three presses are needed after which both
    // the change and the file have arrived.
    _server.on("POST", "/api/v1/purchases/pr-9/attachments/",
               {test::Reply::error(500, "Try later."), test::Reply::json(QJsonObject{}, 201)});
    _server.on("PATCH", "/api/v1/purchases/pr-9/",
               {test::Reply::error(400, "It was approved meanwhile."), test::Reply::json(QJsonObject{})});
    open(false, "/buy?project=p1");
    _form->items()[0].name->setText("Cement");
    _form->addFile(file("a.pdf"));
    press();
    ASSERT_TRUE(waitForToast("Try later."));
    _form->items()[0].name->setText("White cement");
    _server.clearLog();
    // The refused PATCH stops the send before the file goes, and the change still counts as
    // unsaved. The next press therefore repeats the PATCH and only then uploads.
    press();
    ASSERT_TRUE(waitForToast("It was approved meanwhile."));
    press();
    ASSERT_TRUE(waitForToast("Sent to Asha"));
    EXPECT_EQ(requestLog(),
              (QStringList{"PATCH /api/v1/purchases/pr-9/", "PATCH /api/v1/purchases/pr-9/",
                           "POST /api/v1/purchases/pr-9/attachments/"}));
    // The log was emptied after the create, so zero means that none of the retries created another
    // request.
    EXPECT_EQ(_server.count("POST", "/api/v1/orgs/o1/purchases/"), 0);
    // A change keeps the empty entries.
    const QJsonObject body = _server.requests("PATCH", "/api/v1/purchases/pr-9/").at(1).object();
    // The PATCH that was accepted is the second. Its empty vendor and null day would have been
    // left out of a new request.
    EXPECT_EQ(body.value("vendor"), "");
    EXPECT_TRUE(body.value("needed_by").isNull());
    EXPECT_FALSE(body.contains("link"));
}

TEST_F(AskToBuy, LocalChecksComeItemsFirstAndSendNothing)
{
    // Opened without a project, the form lacks both an item and a project. The first press reports
    // just the items; once an item has a name, the message moves on to the project and the one
    // under the items goes.
    open(false, "/buy");
    press();
    ASSERT_TRUE(waitFor("ask.linesError"));
    EXPECT_EQ(find<VText>("ask.linesError")->text(), "Write what you need.");
    _form->items()[0].name->setText("Cement");
    press();
    ASSERT_TRUE(waitFor("ask.projectError"));
    EXPECT_EQ(find<VText>("ask.projectError")->text(), "Choose the project.");
    EXPECT_TRUE(test::waitUntil([&] { return find("ask.linesError") == nullptr; }));
    EXPECT_EQ(_toasts.texts(), QStringList());
    EXPECT_EQ(_server.requests("POST", "/api/v1/orgs/o1/purchases/").size(), 0);
}

TEST_F(AskToBuy, OnlyTheDatePillCarriesTheCalendar)
{
    open(false, "/buy");
    ASSERT_TRUE(waitFor("ask.when:pick"));
    EXPECT_EQ(find<Pill>("ask.when:pick")->icon(), Icon::calendar_today);
    EXPECT_EQ(find<Pill>("ask.when:pick")->label(), "Pick a date");
    // The other choices set the day at once, so they carry no icon.
    for (const char* key : {"today", "tomorrow", "week"})
        EXPECT_EQ(find<Pill>(QString("ask.when:") + key)->icon(), Icon::none) << key;
}

TEST_F(AskToBuy, ARefusedSendBringsItsFirstMessageIntoSightAndFocusesItsField)
{
    _server.on("POST", "/api/v1/orgs/o1/purchases/",
               test::Reply::error(400, "Choose an active project.",
                                  QJsonObject{{"project_id", QJsonArray{"Choose an active project."}}}));
    // A window this low makes the form scroll, which the test needs: with everything in sight the
    // scrolling would prove nothing.
    open(false, "/buy?project=p1", {1280, 720});
    ASSERT_TRUE(waitFor("ask.send"));
    // Scrolled to the foot, where the send button stands: the items are above the view.
    for (QScrollArea* area : _form->findChildren<QScrollArea*>())
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());

    // The form's own check: the message under the items, the focus in the first item's name.
    press();
    ASSERT_TRUE(waitFor("ask.linesError"));
    auto* lines = find<VText>("ask.linesError");
    EXPECT_TRUE(test::waitUntil([&] { return inSight(lines); }));
    // The keyboard focus sits on a widget inside the field, so the test asks whether the field
    // holds it and does not compare the two.
    EXPECT_TRUE(test::waitUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && find<VeField>("ask.itemName")->isAncestorOf(focus);
    }));

    // The server's refusal: the message under the project, the focus on the project's chooser.
    _form->items()[0].name->setText("Cement");
    // Down to the foot again, since the first refusal has scrolled the form up and the project's
    // message could otherwise be in sight already.
    for (QScrollArea* area : _form->findChildren<QScrollArea*>())
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    press();
    ASSERT_TRUE(waitFor("ask.projectError"));
    EXPECT_TRUE(test::waitUntil([&] { return inSight(find<VText>("ask.projectError")); }));
    // Climbs from the focused widget to the chooser by name. The loop ends with null when the
    // focus is elsewhere, which counts as not yet there, and on failure the name of the focused
    // widget is printed.
    EXPECT_TRUE(test::waitUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        QWidget* chooser = focus ? focus->parentWidget() : nullptr;
        while (chooser && chooser->objectName() != "ask.project")
            chooser = chooser->parentWidget();
        return chooser && chooser->isVisible();
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
}

TEST_F(AskToBuy, ChangingARequestFillsTheFormPatchesItAndResendsWhenAllowed)
{
    // A returned purchase of the signed-in member with both "edit" and "resend" allowed. Saving
    // then takes two steps, first the PATCH and then the resend, and the button says so in its
    // label.
    QJsonObject r = detail("pr-5", "returned", {"edit", "resend"}, "me");
    r.insert("vendor", "Shah Mart");
    r.insert("link", "https://shop.example/x");
    r.insert("needed_by", "2026-12-20");
    _server.on("GET", "/api/v1/purchases/pr-5/", test::Reply::json(r));
    _server.on("PATCH", "/api/v1/purchases/pr-5/", test::Reply::json(QJsonObject{}));
    _server.on("POST", "/api/v1/purchases/pr-5/resend/", test::Reply::json(QJsonObject{}));
    open(false, "/buy?edit=pr-5");
    // The form is open before its record has come, so the test waits for the item's name before it
    // reads the rest.
    ASSERT_TRUE(test::waitUntil([&] { return _form->items().at(0).name->text() == "Plywood"; }));
    // Quantity and unit are joined into one text, and the amount loses its zero decimals: 1500.00
    // is shown as "1500". A day already set on the request is shown as picked.
    EXPECT_EQ(_form->items().at(0).howMany->text(), "10 sheets");
    EXPECT_EQ(_form->items().at(0).amount->text(), "1500");
    EXPECT_EQ(_form->neededWhen(), "pick");
    EXPECT_EQ(find<ActionButton>("ask.send")->label(), "Send again to Asha");
    press();
    ASSERT_TRUE(waitForToast("Sent to Asha"));
    EXPECT_EQ(requestLog(), (QStringList{"PATCH /api/v1/purchases/pr-5/", "POST /api/v1/purchases/pr-5/resend/"}));
    const QJsonObject body = _server.requests("PATCH", "/api/v1/purchases/pr-5/").at(0).object();
    EXPECT_EQ(body.value("needed_by"), "2026-12-20");
    // The link comes back unchanged from the loaded record. The description, which the record does
    // not have, goes as an empty text.
    EXPECT_EQ(body.value("link"), "https://shop.example/x");
    EXPECT_EQ(body.value("description"), "");
}

TEST_F(AskToBuy, LinesFillTheFormPickingMoreReplacesALoneBlankItemAndAnotherProjectDropsThem)
{
    // Naming a line in the location fills the first item from it. "l2" is taken although it was
    // asked for before; the picking further down does not offer it.
    open(false, "/buy?project=p1&lines=l2");
    ASSERT_TRUE(test::waitUntil([&] { return _form->items().at(0).name->text() == "Item l2"; }));
    EXPECT_EQ(_form->items().at(0).howMany->text(), "2 kg");
    EXPECT_EQ(_form->items().at(0).lineId, QString("l2"));
    // Looks in the topmost sheet and nowhere else, so a widget of the same name in the page
    // beneath is not taken for it. Null as long as no sheet is open, which makes it fit for
    // waiting.
    auto inSheet = [&](const QString& name) -> QWidget* {
        Overlay* top = OverlayHost::of(_window.get())->top();
        return top ? top->findChild<QWidget*>(name) : nullptr;
    };
    // Needs an open sheet, since it uses the top one without asking; the calls come after a wait
    // with `inSheet`.
    auto rows = [&](const char* name) { return OverlayHost::of(_window.get())->top()->findChildren<VeRow*>(name); };

    // A lone item without a name gives way, whatever its amount; the picked come in list order.
    _form->removeItem(0); // refused: one item is always left
    ASSERT_EQ(_form->items().size(), 1);
    _router->go("/home");
    _router->push("/buy?project=p1");
    // The form left behind can still be in the window for a moment. Waiting for exactly one makes
    // sure that `_form` points to the new one.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto all = _window->findChildren<screens::buying::AskToBuyScreen*>();
        _form = all.size() == 1 ? all.first() : nullptr;
        return _form && find("ask.pick");
    }));
    // An amount without a name does not make the item count as filled, so the picked lines replace
    // it and two items result, not three.
    _form->items()[0].amount->setText("99");
    find<LinkText>("ask.pick")->click();
    ASSERT_TRUE(test::waitUntil([&] { return inSheet("pickMany.list") != nullptr; }));
    QStringList offered;
    for (VeRow* r : rows("pickMany.row"))
        offered << r->title();
    EXPECT_EQ(offered, (QStringList{"Item l1", "Item l3"})); // l2 was asked for already
    // Ticked from the bottom up, to show that the items follow the order of the list and not that
    // of the clicks.
    rows("pickMany.row").at(1)->click();
    rows("pickMany.row").at(0)->click();
    static_cast<VeButton*>(inSheet("pickMany.add"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return _form->items().size() == 2; }));
    EXPECT_EQ(_form->items().at(0).lineId, QString("l1"));
    EXPECT_EQ(_form->items().at(1).lineId, QString("l3"));
    EXPECT_EQ(_form->items().at(0).amount->text(), "1500");
    EXPECT_EQ(_form->items().at(1).amount->text(), ""); // a zero estimate starts empty

    // Another project takes the items that came from this one's lists away.
    _form->addItem();
    // A typed item has no line id. That is what keeps it when the project changes, while the two
    // picked from the old project's list go.
    _form->items()[2].name->setText("Typed");
    find<VeCard>("ask.project")->tapArea()->click();
    ASSERT_TRUE(test::waitUntil([&] { return inSheet("pickOne.list") != nullptr; }));
    // The second row is "p2", as the projects are listed in the order the server gave them.
    rows("pickOne.row").at(1)->click();
    ASSERT_TRUE(test::waitUntil([&] { return _form->chosenProject() == QString("p2"); }));
    ASSERT_EQ(_form->items().size(), 1);
    EXPECT_EQ(_form->items().at(0).name->text(), "Typed");
}

TEST_F(AskToBuy, FieldMessagesOfTheServerStandUnderTheirInputsWithoutAToast)
{
    _server.on("POST", "/api/v1/orgs/o1/purchases/",
               test::Reply::error(400, "Choose an active project.",
                                  QJsonObject{{"project_id", QJsonArray{"Choose an active project."}}}));
    open(false, "/buy?project=p1");
    _form->items()[0].name->setText("Cement");
    press();
    ASSERT_TRUE(waitFor("ask.projectError"));
    EXPECT_EQ(find<VText>("ask.projectError")->text(), "Choose an active project.");
    EXPECT_EQ(_toasts.texts(), QStringList());
    // Nothing was created, so no id is kept. The field's message is shown in its place and is not
    // repeated as a toast.
    EXPECT_FALSE(_form->createdId());
}

// ---- the purchase list

TEST_F(BuyingScreens, TheListAsksForMineOrEveryonesByRoleAndGroupsThePhoneList)
{
    _server.on("GET", "/api/v1/orgs/o1/purchases/",
               test::Reply::json(page({cardJson("a", "requested"), cardJson("b", "rejected"),
                                       cardJson("c", "cancelled"), cardJson("d", "odd")})));
    start(false, {420, 860}, "/buying");
    ASSERT_TRUE(waitFor("purchases.groups"));
    // A member who is not the owner begins with the own purchases; the owner's list in the next
    // test is asked for without `mine`.
    EXPECT_EQ(_server.requests("GET", "/api/v1/orgs/o1/purchases/").at(0).query("mine"), "true");
    QStringList titles;
    for (auto* g : find("purchases.groups")->findChildren<GroupTitle*>())
        titles << g->titleText()->text();
    // Four purchases and three titles: the one with the unknown status is in no group.
    EXPECT_EQ(titles, (QStringList{"Waiting for Asha", "Rejected", "Cancelled"}));
    // Sets the filter's state directly instead of clicking it. The list must then be asked for
    // again, this time with the parameter absent and not set to "false".
    _box->read(screens::buying::_whose.notifier)->setState(QString("all"));
    ASSERT_TRUE(test::waitUntil([&] {
        const auto all = _server.requests("GET", "/api/v1/orgs/o1/purchases/");
        return !all.isEmpty() && !all.last().query("mine");
    }));
}

TEST_F(BuyingScreens, WideFiltersCountByKindThenByStageAndTheFullWindowOpensTheFirst)
{
    _server.on("GET", "/api/v1/orgs/o1/purchases/",
               test::Reply::json(
                   page({cardJson("a", "requested"), cardJson("b", "requested", "general"), cardJson("c", "approved"),
                         cardJson("d", "cancelled", "company"), cardJson("e", "rejected")})));
    // Whichever purchase the pane opens, its details must have an answer.
    for (const char* id : {"a", "b", "c", "d", "e"})
        _server.on("GET", QString("/api/v1/purchases/%1/").arg(id), test::Reply::json(detail(id, "requested", {})));
    start(true, {1280, 720}, "/buying");
    auto* screen = _window->findChild<screens::buying::PurchasesScreen*>();
    ASSERT_TRUE(test::waitUntil([&] { return find("purchases.where:wait") && screen->openId() == QString("a"); }));
    EXPECT_EQ(_server.requests("GET", "/api/v1/orgs/o1/purchases/").at(0).query("mine"), std::nullopt);
    auto label = [&](const QString& name) { return find<screens::buying::FilterPill>(name)->label(); };
    // "a", "c" and "e" are of the kind "project"; "a" and "b" wait; the rejected stage holds "e"
    // and the cancelled "d".
    EXPECT_EQ(label("purchases.kind:project"), "Project \u00B7 3");
    EXPECT_EQ(label("purchases.where:wait"), "Wait for you \u00B7 2");
    EXPECT_EQ(label("purchases.where:rejected"), "Rejected \u00B7 2");
    EXPECT_EQ(label("purchases.where:all"), "All \u00B7 5");

    _box->read(screens::buying::_kind.notifier)->setState(QString("project"));
    // With "b" and "d" filtered out by kind, one is left waiting and one rejected. The stages are
    // thus counted after the kind filter.
    ASSERT_TRUE(test::waitUntil([&] { return label("purchases.where:wait") == "Wait for you \u00B7 1"; }));
    EXPECT_EQ(label("purchases.kind:general"), "General \u00B7 1"); // kinds are counted before any filter
    EXPECT_EQ(label("purchases.where:rejected"), "Rejected \u00B7 1");

    // A stage with nothing in it leaves the pane empty.
    _box->read(screens::buying::_where.notifier)->setState(QString("received"));
    ASSERT_TRUE(waitFor("purchases.nothing"));
    EXPECT_FALSE(screen->openId());
}

TEST_F(BuyingScreens, BesideThePaneTheProjectGivesWayBeforeTheRequestersName)
{
    // One row with a long name and a long project, and a second with short ones, so that the same
    // layout is seen both with too little room and with enough.
    QJsonObject longOne = cardJson("a", "requested", "project", "u3");
    longOne.insert("requested_by", brief("u3", "Venkataraman Subramanian"));
    longOne.insert("project", QJsonObject{{"id", "p1"}, {"name", "Showroom lighting and signage for the new wing"}});
    _server.on("GET", "/api/v1/orgs/o1/purchases/", test::Reply::json(page({longOne, cardJson("b", "requested")})));
    for (const char* id : {"a", "b"})
        _server.on("GET", QString("/api/v1/purchases/%1/").arg(id), test::Reply::json(detail(id, "requested", {})));
    start(true, {1280, 720}, "/buying");
    auto* screen = _window->findChild<screens::buying::PurchasesScreen*>();
    ASSERT_TRUE(test::waitUntil([&] { return screen->openId() == QString("a"); }));
    // Lets the layout settle, since the widths are read just below.
    QApplication::processEvents();
    const QList<QWidget*> rows = _window->findChildren<QWidget*>("purchases.rowFacts");
    ASSERT_EQ(rows.size(), 2);
    for (QWidget* facts : rows) {
        auto* name = facts->findChild<VText*>("fact.text");
        auto* place = facts->findChild<VText*>("purchases.rowPlace");
        ASSERT_TRUE(name && place);
        // The name must be whole in both rows. The place has to end inside the row, and may be
        // shortened only where it is the long one; "Villa" must stay whole.
        EXPECT_FALSE(name->isTruncated()) << name->text().toStdString() << " " << name->width();
        EXPECT_LE(place->geometry().right(), facts->width());
        if (place->text() == "Villa")
            EXPECT_FALSE(place->isTruncated());
        else
            EXPECT_TRUE(place->isTruncated()) << "the place gave way";
    }
}

// ---- one purchase and its steps

TEST_F(BuyingScreens, ApprovingSendsTheStepAnnouncesItAndTheListFollowsIt)
{
    _server.on("GET", "/api/v1/orgs/o1/purchases/",
               test::Reply::json(page({cardJson("a", "requested", "project", "u2", {"approve"})})));
    _server.on("GET", "/api/v1/purchases/a/", test::Reply::json(detail("a", "requested", {"approve", "cancel"})));
    // Sent oldest first, and shown the other way round. The three events also cover another
    // person, the reader and no actor at all, the last with a type that has no words of its own.
    _server.on(
        "GET", "/api/v1/purchases/a/events/",
        test::Reply::json(QJsonArray{
            QJsonObject{{"type", "requested"}, {"actor", brief("u2", "Ravi Kumar")}, {"note", ""}, {"created_at", T}},
            QJsonObject{{"type", "edited"}, {"actor", brief("u1", "Asha Rao")}, {"note", ""}, {"created_at", T}},
            QJsonObject{{"type", "stamped"}, {"actor", QJsonValue::Null}, {"note", ""}, {"created_at", T}}}));
    _server.on("GET", "/api/v1/projects/p1/", test::Reply::json(projectRecord("p1", "client", "active")));
    _server.on("GET", "/api/v1/projects/p1/finance/", test::Reply::json(finance()));
    _server.on("POST", "/api/v1/purchases/a/approve/", test::Reply::json(QJsonObject{{"status", "approved"}}));
    start(true, {1280, 720}, "/buying");
    ASSERT_TRUE(waitFor("purchase.approve"));
    // The owner sees the money, with what it comes to after this request.
    ASSERT_TRUE(waitFor("purchase.after"));
    // 3000 spent, 1200 committed and 1500 for this request make 5700.
    EXPECT_EQ(find<Kv>("purchase.after")->valueText()->text(), "\u20B95,700");
    EXPECT_EQ(find("purchase.cancel"), nullptr); // the approve row wins
    EXPECT_EQ(find<VText>("purchase.headline")->text(), "Your turn");
    // The history: newest first, each in words.
    ASSERT_TRUE(waitFor("purchase.history"));
    QStringList history;
    for (const HistoryItem& i : find<HistoryList>("purchase.history")->fields().items)
        history << i.text;
    EXPECT_EQ(history, (QStringList{"Someone stamped", "You changed it", "Ravi asked to buy it"}));
    find<ActionButton>("purchase.approve")->click();
    ASSERT_TRUE(waitForToast("Approved. Ravi has been told"));
    // Approving needs no input, and the body is an empty object.
    EXPECT_EQ(_server.requests("POST", "/api/v1/purchases/a/approve/").at(0).object(), QJsonObject{});
    // The list moves to the stage the purchase has gone to, and the same purchase stays open
    // there.
    EXPECT_EQ(_box->read(screens::buying::_where.notifier)->state(), "order");
    EXPECT_EQ(_box->read(screens::buying::_openPurchase.notifier)->state(), QString("a"));
}

TEST_F(BuyingScreens, AfterApprovingThePaneKeepsTheApprovedRequestAndAsksForItOnce)
{
    // Until the list comes again it holds the request where it was: the pane once opened the
    // first request of the new stage ("b") for that moment.
    auto approved = std::make_shared<bool>(false);
    _server.on("GET", "/api/v1/orgs/o1/purchases/", [approved](const test::Request&) {
        return test::Reply::json(page({cardJson("a", *approved ? "approved" : "requested", "project", "u2"),
                                       cardJson("b", "approved", "project", "u2")}));
    });
    _server.on("GET", "/api/v1/purchases/a/", [approved](const test::Request&) {
        return test::Reply::json(detail("a", *approved ? "approved" : "requested",
                                        *approved ? QStringList{"order"} : QStringList{"approve"}));
    });
    _server.on("GET", "/api/v1/purchases/b/", test::Reply::json(detail("b", "approved", {"order"})));
    for (const char* id : {"a", "b"})
        _server.on("GET", QString("/api/v1/purchases/%1/events/").arg(id), test::Reply::json(QJsonArray{}));
    _server.on("GET", "/api/v1/projects/p1/", test::Reply::json(projectRecord("p1", "client", "active")));
    _server.on("GET", "/api/v1/projects/p1/finance/", test::Reply::json(finance()));
    _server.on("POST", "/api/v1/purchases/a/approve/", [approved](const test::Request&) {
        *approved = true;
        return test::Reply::json(QJsonObject{{"status", "approved"}});
    });
    start(true, {1280, 720}, "/buying");
    ASSERT_TRUE(waitFor("purchase.approve"));
    // Counted before the click, so that the check below measures what the approval itself caused:
    // one more read of "a".
    const qsizetype before = _server.requests("GET", "/api/v1/purchases/a/").size();
    find<ActionButton>("purchase.approve")->click();
    ASSERT_TRUE(waitForToast("Approved. Ravi has been told"));
    ASSERT_TRUE(waitFor("purchase.order"));
    QTest::qWait(300); // the list and whatever would follow it
    // Something that must not happen cannot be waited for, hence the fixed pause before. "b" is
    // already in the stage the list moves to, so any read of it would mean that the pane had
    // opened it for a moment.
    EXPECT_TRUE(_server.requests("GET", "/api/v1/purchases/b/").isEmpty());
    EXPECT_TRUE(_server.requests("GET", "/api/v1/purchases/b/events/").isEmpty());
    EXPECT_EQ(_server.requests("GET", "/api/v1/purchases/a/").size() - before, 1);
    EXPECT_EQ(_box->read(screens::buying::_where.notifier)->state(), "order");
    auto* pane = find<screens::buying::PurchaseScreen>();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->id(), "a");
}

TEST_F(BuyingScreens, TheStepsFormsAndSheetsSendWhatTheyAskFor)
{
    struct Case {
        QStringList allowed;
        const char* button;
        const char* step;
        QJsonObject body;
    };
    // The first two cases have the same allowed action and differ in the button: goods that are
    // here already are received at once, without an order. The actual cost starts from the
    // purchase's own, 1500.00 written as "1500".
    const QList<Case> cases = {
        {{"order"},
         "purchase.order",
         "order",
         QJsonObject{{"vendor", "Shah Mart"}, {"order_reference", ""}, {"expected_on", QJsonValue::Null}}},
        {{"order"}, "purchase.hereAlready", "receive", QJsonObject{{"actual_cost", "1500"}}},
        {{"receive"}, "purchase.receive", "receive", QJsonObject{{"actual_cost", "1500"}}},
    };
    start(false, {420, 860}, "/home");
    for (const Case& c : cases) {
        QJsonObject d = detail("a", "approved", c.allowed, "me");
        d.insert("vendor", "Shah Mart");
        _server.on("GET", "/api/v1/purchases/a/", test::Reply::json(d));
        _server.on("GET", "/api/v1/purchases/a/events/", test::Reply::json(QJsonArray{}));
        _server.on("POST", QString("/api/v1/purchases/a/%1/").arg(c.step), test::Reply::json(QJsonObject{}));
        // Without this the checks on the first request and on the count would see those of the
        // case before.
        _server.clearLog();
        // Going home first makes a fresh screen for each case, which loads the reply just
        // registered. The old screen may go a little later, so the test waits until one is left.
        _router->go("/home");
        _router->push("/purchase/a");
        ASSERT_TRUE(
            test::waitUntil([&] { return _window->findChildren<screens::buying::PurchaseScreen*>().size() == 1; }));
        ASSERT_TRUE(waitFor(c.button)) << c.button;
        find<VeButton>(c.button)->click();
        VeButton* submit = nullptr;
        // The form's button has the same words as the one in the footer. The footer's names begin
        // with "purchase.", and leaving those out finds the right one.
        ASSERT_TRUE(test::waitUntil([&] {
            for (auto* b : _window->findChildren<VeButton*>())
                if (b->isVisible() && (b->label() == "Mark as ordered" || b->label() == "Mark as received")
                    && b->parentWidget() && !b->objectName().startsWith("purchase."))
                    submit = b;
            return submit != nullptr;
        })) << c.button;
        submit->click();
        ASSERT_TRUE(_server.waitForRequests("POST", QString("/api/v1/purchases/a/%1/").arg(c.step), 1)) << c.button;
        EXPECT_EQ(_server.requests("POST", QString("/api/v1/purchases/a/%1/").arg(c.step)).at(0).object(), c.body)
            << c.button;
        // One order for the order step and none for the others, which shows that receiving at once
        // does not send an order along. Making one side a `QString` compares the text and not the
        // pointers.
        EXPECT_EQ(_server.count("POST", "/api/v1/purchases/a/order/"), c.step == QString("order") ? 1 : 0);
    }
}

TEST_F(BuyingScreens, ReasonSheetsSendTheReasonAndDeleteAsksThenLeaves)
{
    struct Case {
        QStringList allowed;
        const char* button; // a footer button, or the "More" choice's label
        const char* step;
        const char* toast;
    };
    // In the last case both actions are allowed, the footer belongs to the approval, and
    // cancelling is reached through the "More" menu. Such a button entry holds the label of the
    // choice; the others hold the name of a widget.
    const QList<Case> cases = {
        {{"approve"}, "purchase.reject", "reject", "Rejected"},
        {{"approve"}, "purchase.sendBack", "return", "Sent back to Ravi"},
        {{"approve", "cancel"}, "Cancel the request", "cancel", "Cancelled"},
    };
    start(true, {420, 860}, "/home");
    auto inSheet = [&](const QString& name) -> QWidget* {
        Overlay* top = OverlayHost::of(_window.get())->top();
        return top ? top->findChild<QWidget*>(name) : nullptr;
    };
    // Waits for the sheet and clicks the row with this label. False when no sheet opens or no row
    // has the label, which the caller asserts, since an ASSERT cannot be used in here.
    auto choose = [&](const QString& label) {
        if (!test::waitUntil([&] { return inSheet("pickOne.list") != nullptr; }))
            return false;
        for (auto* row : OverlayHost::of(_window.get())->top()->findChildren<VeRow*>("pickOne.row"))
            if (row->title() == label) {
                row->click();
                return true;
            }
        return false;
    };
    for (const Case& c : cases) {
        _server.on("GET", "/api/v1/purchases/a/", test::Reply::json(detail("a", "requested", c.allowed)));
        _server.on("GET", "/api/v1/purchases/a/events/", test::Reply::json(QJsonArray{}));
        _server.on("GET", "/api/v1/projects/p1/", test::Reply::json(projectRecord("p1", "client", "active")));
        _server.on("POST", QString("/api/v1/purchases/a/%1/").arg(c.step), test::Reply::json(QJsonObject{}));
        _router->go("/home");
        _router->push("/purchase/a");
        ASSERT_TRUE(
            test::waitUntil([&] { return _window->findChildren<screens::buying::PurchaseScreen*>().size() == 1; }));
        ASSERT_TRUE(waitFor("purchase.statusCard")) << c.step;
        if (QString(c.button).startsWith("purchase.")) {
            ASSERT_TRUE(waitFor(c.button));
            find<VeButton>(c.button)->click();
        } else {
            // The button can exist while hidden, so finding it is not enough before the click.
            ASSERT_TRUE(test::waitUntil(
                [&] { return find<QWidget>("purchase.more") && find<QWidget>("purchase.more")->isVisible(); }));
            find<BarButton>("purchase.more")->click();
            ASSERT_TRUE(choose(c.button)) << c.step;
        }
        ASSERT_TRUE(test::waitUntil([&] { return inSheet("askText.field") != nullptr; })) << c.step;
        static_cast<VeField*>(inSheet("askText.field"))->setText("  Too costly ");
        // Lets the typed text reach the sheet before its main button is clicked.
        QApplication::processEvents();
        static_cast<VeButton*>(inSheet("question.main"))->click();
        ASSERT_TRUE(waitForToast(c.toast)) << c.step;
        // The spaces around the reason are gone. The log is not emptied between the cases; each
        // has a path of its own, so the first request there is the right one.
        EXPECT_EQ(_server.requests("POST", QString("/api/v1/purchases/a/%1/").arg(c.step)).at(0).object(),
                  (QJsonObject{{"reason", "Too costly"}}));
    }

    // Deleting asks first, then leaves the screen.
    _server.on("GET", "/api/v1/purchases/b/", test::Reply::json(detail("b", "rejected", {"delete"})));
    _server.on("GET", "/api/v1/purchases/b/events/", test::Reply::json(QJsonArray{}));
    _server.on("DELETE", "/api/v1/purchases/b/", test::Reply::withStatus(204));
    _router->go("/home");
    _router->push("/purchase/b");
    ASSERT_TRUE(test::waitUntil([&] { return _window->findChildren<screens::buying::PurchaseScreen*>().size() == 1; }));
    ASSERT_TRUE(
        test::waitUntil([&] { return find<QWidget>("purchase.more") && find<QWidget>("purchase.more")->isVisible(); }));
    // With deleting as the one allowed action, the rejected purchase offers no place to add a
    // bill.
    EXPECT_EQ(find("purchase.addBill"), nullptr);
    find<BarButton>("purchase.more")->click();
    ASSERT_TRUE(choose("Delete"));
    ASSERT_TRUE(test::waitUntil([&] { return inSheet("question.main") != nullptr; }));
    static_cast<VeButton*>(inSheet("question.main"))->click();
    ASSERT_TRUE(_server.waitForRequests("DELETE", "/api/v1/purchases/b/", 1));
    // The screen was opened on top of "/home", and leaving it after the delete leads back there.
    EXPECT_TRUE(test::waitUntil([&] { return _router->location() == "/home"; }));
}

TEST_F(BuyingScreens, TheWideBarSendsOnlyTickedLinesNotYetAskedForInTheServersOrder)
{
    _server.on("GET", "/api/v1/projects/p1/", test::Reply::json(projectRecord("p1", "client", "active")));
    // The cost "x" of the component counts as zero, so the estimate for the two lines stays
    // 100.50.
    _server.on("GET", "/api/v1/projects/p1/materials/",
               test::Reply::json(QJsonArray{line("l1", "material", "not_requested", "100.50"),
                                            line("c1", "component", "not_requested", "x"),
                                            line("l2", "material", "requested")}));
    start(false, {1280, 720}, "/project/p1/lists");
    ASSERT_TRUE(waitFor("lists.buy"));
    EXPECT_EQ(find<VeButton>("lists.buy")->label(), "Ask to buy the ticked lines");
    EXPECT_FALSE(find<VeButton>("lists.buy")->fields().onPressed);
    // Set directly, in an order unlike the server's and with "l2", which was asked for already.
    // "l2" is dropped from the count and from the location, and the others come out as "l1,c1".
    // Opening the form then empties the ticks.
    _box->read(screens::buying::_pickedLines(QString("p1")).notifier)->setState(QStringList{"c1", "l2", "l1"});
    ASSERT_TRUE(test::waitUntil([&] { return find<VeButton>("lists.buy")->label() == "Ask to buy 2 selected lines"; }));
    EXPECT_EQ(find<VText>("lists.ticked")->text(), "2 lines ticked \u00B7 estimated \u20B9100.50");
    find<VeButton>("lists.buy")->click();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location().startsWith("/buy"); }));
    EXPECT_EQ(_router->location(), "/buy?project=p1&lines=l1,c1");
    EXPECT_TRUE(_box->read(screens::buying::_pickedLines(QString("p1")).notifier)->state().isEmpty());
}

// One kind of reader with a project and the answer to whether the money is asked for. `name`
// becomes part of the test's name, so it may hold letters, digits and underscores.
struct FinanceCase {
    const char* name;
    bool owner;
    QString kind;
    QString job;
    QStringList allowed;
    bool asked;
};

class FinanceAsked : public BuyingScreens, public ::testing::WithParamInterface<FinanceCase> {};

TEST_P(FinanceAsked, OnlyFromWhoMaySeeTheMoney)
{
    const FinanceCase& c = GetParam();
    _server.on("GET", "/api/v1/purchases/a/", test::Reply::json(detail("a", "requested", c.allowed)));
    _server.on("GET", "/api/v1/purchases/a/events/", test::Reply::json(QJsonArray{}));
    _server.on("GET", "/api/v1/projects/p1/", test::Reply::json(projectRecord("p1", c.kind, "active", c.job)));
    _server.on("GET", "/api/v1/projects/p1/finance/", test::Reply::json(finance()));
    start(c.owner, {420, 860}, "/home");
    _router->push("/purchase/a");
    ASSERT_TRUE(waitFor("purchase.statusCard"));
    // Whether the money may be seen depends on the project's kind and job, so the decision cannot
    // come before the project has been asked for.
    ASSERT_TRUE(_server.waitForRequests("GET", "/api/v1/projects/p1/", 1));
    if (c.asked) {
        EXPECT_TRUE(waitFor("purchase.money"));
    }
    // Gives a request that should not be made the time to show itself. Where the money is wanted,
    // its card has been waited for already.
    QTest::qWait(50);
    EXPECT_EQ(_server.count("GET", "/api/v1/projects/p1/finance/") > 0, c.asked);
}

// The two managers differ in nothing but the right to approve, so that right is what opens the
// money for them. The two owners differ in the kind of project.
INSTANTIATE_TEST_SUITE_P(
    BuyingScreens, FinanceAsked,
    ::testing::Values(FinanceCase{"owner_client", true, "client", "", {}, true},
                      FinanceCase{"owner_internal", true, "internal", "", {}, false},
                      FinanceCase{"approver", false, "client", "manager", {"approve"}, true},
                      FinanceCase{"manager_without_approve", false, "client", "manager", {}, false}),
    [](const ::testing::TestParamInfo<FinanceCase>& test) { return std::string(test.param.name); });

// ---- the project's purchase tab and lists

TEST_F(BuyingScreens, ThePurchaseTabGroupsAndTotalsAndAsksForTheMoneyOnlyWhenAllowed)
{
    _server.on("GET", "/api/v1/orgs/o1/purchases/",
               test::Reply::json(page({cardJson("a", "returned"), cardJson("b", "approved"), cardJson("c", "rejected"),
                                       cardJson("d", "received")})));
    _server.on("GET", "/api/v1/projects/p1/finance/", test::Reply::json(finance()));
    start(false, {420, 860}, "/home");
    // The order matters: the log is not emptied, so the checker, who must cause no request for the
    // money, has to come before the helper, who does.
    for (const QString& job : {QString("checker"), QString("helper")}) {
        api::models::Project p = api::models::Project::fromJson(projectRecord("p1", "client", "active", job));
        // Put straight into the window's layout, without a route. It is deleted at the end of the
        // round, so the next tab stands alone.
        auto* tab = new pieces::ProjectPurchaseTab(p);
        _window->layout()->addWidget(tab);
        ASSERT_TRUE(test::waitUntil([&] { return tab->findChild<QWidget*>("purchaseTab.group:waiting") != nullptr; }))
            << job.toStdString();
        EXPECT_EQ(_server.requests("GET", "/api/v1/orgs/o1/purchases/").last().query("project"), "p1");
        // The returned and the approved purchase, 1500 each, are in this group.
        EXPECT_EQ(tab->findChild<QWidget*>("purchaseTab.group:waiting")->findChild<VText*>("group.total")->text(),
                  "\u20B93,000");
        EXPECT_TRUE(tab->findChild<QWidget*>("purchaseTab.group:cancelled"));
        if (job == "helper") {
            ASSERT_TRUE(test::waitUntil([&] { return tab->findChild<QWidget*>("purchaseTab.figures") != nullptr; }));
            // 10000 less 3000 and 1200. The first text in the figure is its caption, the second
            // the amount.
            EXPECT_EQ(tab->findChild<QWidget*>("figure:Left")->findChildren<VText*>().at(1)->text(), "\u20B95,800");
        } else {
            QTest::qWait(50);
            EXPECT_EQ(_server.count("GET", "/api/v1/projects/p1/finance/"), 0);
        }
        delete tab;
    }
}

TEST_F(BuyingScreens, TheListsTickAndBuyAndAClosedProjectIsReadOnly)
{
    _server.on("GET", "/api/v1/projects/p1/", test::Reply::json(projectRecord("p1", "client", "active")));
    _server.on("GET", "/api/v1/projects/p2/", test::Reply::json(projectRecord("p2", "client", "closed")));
    // Both projects have the same lines, so the missing ticks and buttons in the second can come
    // only from its being closed.
    const QJsonArray lines{line("l1", "material", "not_requested"), line("l2", "material", "in_stock"),
                           line("l3", "material", "not_requested")};
    _server.on("GET", "/api/v1/projects/p1/materials/", test::Reply::json(lines));
    _server.on("GET", "/api/v1/projects/p2/materials/", test::Reply::json(lines));
    start(true, {420, 860}, "/project/p1/lists");
    ASSERT_TRUE(waitFor("lists.summary"));
    EXPECT_EQ(find<VText>("lists.summary")->text(), "2 not requested \u00B7 1 in stock");
    // The line in stock has no tick, as there is nothing to buy.
    ASSERT_EQ(_window->findChildren<Pressable*>("lists.tick").size(), 2);
    _box->read(screens::buying::_pickedLines(QString("p1")).notifier)->setState(QStringList{"l3", "l1"});
    ASSERT_TRUE(waitFor("lists.buy"));
    EXPECT_EQ(find<VeButton>("lists.buy")->label(), "Buy 2 lines");
    find<VeButton>("lists.buy")->click();
    ASSERT_TRUE(test::waitUntil([&] { return _window->findChild<screens::buying::AskToBuyScreen*>() != nullptr; }));
    // The form holds the lines as a set, so the order in which they were ticked plays no part
    // here.
    EXPECT_EQ(_window->findChild<screens::buying::AskToBuyScreen*>()->lines(), (QSet<QString>{"l1", "l3"}));

    _router->go("/project/p2/lists");
    screens::buying::ProjectListsScreen* closed = nullptr;
    // The screen of the first project may still be in the window, so the id is checked too. The
    // summary appears once the lines have come; before that the checks for missing widgets would
    // pass on an empty page.
    ASSERT_TRUE(test::waitUntil([&] {
        for (auto* s : _window->findChildren<screens::buying::ProjectListsScreen*>())
            if (s->id() == "p2" && s->findChild<QWidget*>("lists.summary"))
                closed = s;
        return closed != nullptr;
    }));
    EXPECT_TRUE(closed->findChildren<Pressable*>("lists.tick").isEmpty());
    EXPECT_EQ(closed->findChild<QWidget*>("lists.add"), nullptr);
    EXPECT_EQ(closed->findChild<QWidget*>("lists.buy"), nullptr);
}

} // namespace
