// The task screen against the scripted server: what it shows, and each action's question,
// request, toast and refetch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "velmo_app.h"
#include "core/api.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/tasks.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "screens/task.h"
#include "screens/task/screen.h"
#include "support/brief.h"
#include "support/file_dialog.h"
#include "support/qt_print.h"
#include "support/records.h"
#include "support/screen_fixture.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/overlay.h"
#include "pieces/history.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/status.h"
#include "kit/loaded.h"
#include "scaffold/screen.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"

using namespace core;
using namespace data::reads;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;
using namespace scaffold;

using platform::router::Route;
using platform::router::RouteState;
using platform::router::Router;

namespace {

// Serves both the GET of the task and its DELETE, so request counts have to name the method too.
const QString kTask = "/api/v1/tasks/t1/";

using test::brief;
// The id has to equal the one that SetUp signs in with; that is what makes the screen write "You"
// for this person.
const QJsonObject me = brief("me", "Maya Rao");
const QJsonObject ravi = brief("ravi", "Ravi Shah");
const QJsonObject sara = brief("sara", "Sara Khan");
const QJsonObject boss = brief("boss", "Anil Gupta");

using test::taskJson;

// A JSON null as owner stands for an item that belongs to nobody in particular.
QJsonObject itemJson(const QString& id, bool done, const QJsonValue& owner = QJsonValue::Null)
{
    return test::checkLine(id, {{"is_done", done}, {"owner", owner}});
}

// The attachment wraps the file and has an id of its own: "f1" gives the attachment "a-f1" and the
// file "f1". The rows on the screen are named after the file's id, as in "photo:f1".
QJsonObject fileJson(const QString& id, const QString& name, bool image, const QString& url, bool proof)
{
    return {{"id", "a-" + id},
            {"is_proof", proof},
            {"created_at", "2026-03-01T08:00:00Z"},
            {"file",
             QJsonObject{{"id", id},
                         {"name", name},
                         {"size", 2048},
                         {"content_type", QJsonValue::Null},
                         {"is_image", image},
                         {"url", url},
                         {"uploaded_by", ravi},
                         {"created_at", "2026-03-01T08:00:00Z"}}}};
}

// Catches what would be handed to the desktop's application.
class Opened : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot by its name, "open", through the meta-object. That is why
    // the class needs Q_OBJECT, and the file the moc include at its end.
    void open(const QUrl& url) { urls.append(url); }
};

// The server's answers come from the members task, comments and reminders. A test changes what the
// screen shows by assigning one of them and then causing a new fetch, either by invalidating the
// provider or through an action that refetches. Assigning alone changes nothing on the screen.
class TaskScreenTest : public test::ScreenFixture {
public:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The handlers capture this and not the JSON, so each request gets the value the member
        // has at that moment.
        _server.on("GET", kTask, [this](const test::Request&) { return test::Reply::json(task); });
        _server.on("GET", "/api/v1/tasks/t1/comments/", [this](const test::Request&) {
            return test::Reply::json(QJsonObject{{"results", comments}});
        });
        _server.on("GET", "/api/v1/tasks/t1/reminders/",
                   [this](const test::Request&) { return test::Reply::json(reminders); });
        // Fixes the viewer's id to "me", the id in the brief above. Ownership of notes and the
        // "You" in the rows depend on the two being equal.
        signIn({myIdProvider.overrideWithValue(QString("me"))});
    }

    // By default the app starts right on the task. Tests that leave the screen by going back start
    // at "/home" and push the task, so that there is a page beneath it.
    void open(QSize size = {420, 860}, const QString& first = "/task/t1")
    {
        // Named with its class because the open() above hides the one it calls.
        ScreenFixture::open(
            size,
            {Route{.path = "/home", .builder = stub}, Route{.path = "/task/:id/edit", .builder = stub},
             Route{.path = "/task/:id",
                   .builder = [](const RouteState& s) { return new screens::task::TaskScreen(s.param("id")); }}},
            first);
    }
    // Null before a window exists and again once the route has left the screen, so callers can
    // poll it in both directions.
    screens::task::TaskScreen* screen() const
    {
        return _window ? _window->findChild<screens::task::TaskScreen*>() : nullptr;
    }
    // Waits for the content view and returns false if it does not come. It tells nothing about
    // which task is shown: after a reload the old content counts as loaded too.
    bool loaded() const
    {
        return test::waitUntil([&] { return screen() && screen()->loaded()->view() == LoadedBase::View::content; });
    }
    // Reads only what is visible, so widgets that exist but are hidden do not slip into the
    // comparisons.
    QStringList texts(const QString& name) const
    {
        QStringList out;
        for (auto* v : _window->findChildren<VText*>(name))
            if (v->isVisibleTo(_window.get()))
                out << v->text();
        return out;
    }
    // Joins title and second line with a bar: "Ravi cannot do this | “On leave”". A box without a
    // second line gives its title alone.
    QStringList stateLines() const
    {
        QStringList out;
        for (auto* b : _window->findChildren<InfoBox*>("task.stateLine"))
            out << b->textView()->text() + (b->subView() ? " | " + b->subView()->text() : QString());
        return out;
    }
    // The sheet's widget of that name.
    template<class T = QWidget>
    T* inSheet(const QString& name) const
    {
        // Searches only the topmost overlay, so a widget of the same name on the screen beneath is
        // not found. Null while no sheet is open.
        Overlay* top = OverlayHost::of(_window.get())->top();
        return top ? top->findChild<T*>(name) : nullptr;
    }
    // click() on a disabled button does nothing and says nothing, so that case is reported as
    // false. Null is accepted, which lets callers pass the result of a search straight in.
    bool press(QAbstractButton* b) const
    {
        if (!b || !b->isEnabled())
            return false;
        b->click();
        // Lets events queued by the click run, so the caller sees their effect at once. Answers
        // from the server still need a wait of their own.
        QApplication::processEvents();
        return true;
    }
    // Sheets open after the press that asks for them, so this waits for the button before pressing
    // it. Returns false if it never appears or is disabled.
    bool pressInSheet(const QString& name) const
    {
        return test::waitUntil([&] { return inSheet<QAbstractButton>(name) != nullptr; })
            && press(inSheet<QAbstractButton>(name));
    }
    // The name prefix keeps out buttons with the same label elsewhere, since "Put on hold" is also
    // a menu entry. Returns null when the footer shows no such button.
    VeButton* footerButton(const QString& label) const
    {
        for (auto* b : _window->findChildren<VeButton*>())
            if (b->label() == label && b->isVisibleTo(_window.get()) && b->objectName().startsWith("footer."))
                return b;
        return nullptr;
    }
    // Picks the row of the open pickOne with this label.
    bool pick(const QString& label) const
    {
        // The list may not be up yet when the test gets here. Without the wait, the search below
        // could run on no sheet or on the one before it.
        if (!test::waitUntil([&] { return inSheet<QWidget>("pickOne.list") != nullptr; }))
            return false;
        for (auto* row : OverlayHost::of(_window.get())->top()->findChildren<VeRow*>("pickOne.row"))
            if (row->title() == label)
                return press(row);
        return false;
    }
    QStringList pickRows() const
    {
        QStringList out;
        // The result of the wait is not used: if no sheet comes, the returned list is empty and
        // the caller's comparison fails.
        test::waitUntil([&] { return inSheet<QWidget>("pickOne.list") != nullptr; });
        if (Overlay* top = OverlayHost::of(_window.get())->top())
            for (auto* row : top->findChildren<VeRow*>("pickOne.row"))
                out << row->title();
        return out;
    }
    void typeInSheet(const QString& text) const
    {
        auto* field = inSheet<VeField>("askText.field");
        // ASSERT leaves only this helper, not the test that called it. The helper does not wait
        // either, so callers first wait for the field to exist.
        ASSERT_TRUE(field);
        field->setText(text);
        QApplication::processEvents();
    }
    // Counts fetches of the task itself; comparing two readings shows that a reload really took
    // place.
    int gets() const { return _server.count("GET", kTask); }

    QJsonObject task = taskJson();
    QJsonArray comments;
    QJsonArray reminders;
};

} // namespace

// Runs five kinds of task through one open window. Each case swaps the server's task and reloads,
// so the screen has to rebuild itself from the previous case and must not leave old rows behind.
TEST_F(TaskScreenTest, EachKindOfTaskShowsItsHeaderLinesFactsAndPeople)
{
    struct Case {
        const char* name;
        QJsonObject task;
        QStringList lines;
        QStringList facts;
        QStringList people; // names, then state lines of a shared task
        QString status;
    };
    const QList<Case> cases = {
        {"solo, given by someone else",
         taskJson({{"step", QJsonObject{{"id", "s1"}, {"name", "Carpentry"}}}, {"priority", "critical"}}),
         {},
         {"Project", "Step", "Remind", "Who", "Given by", "Checked by"},
         {"You", "Anil"},
         "Working"},
        {"shared, per-person checklist",
         taskJson({{"assignee", ravi},
                   {"co_workers", QJsonArray{me, sara}},
                   {"allowed_actions", QJsonArray{"submit", "leave"}},
                   {"people",
                    QJsonArray{test::taskPerson(ravi, "sent"), test::taskPerson(me, "working"),
                               test::taskPerson(sara, "not_started")}},
                   {"checklist_mode", "per_person"}}),
         {"Ravi sent it to check | Send your part to check, or tap “I can’t do this” to come off it."},
         {"Remind", "Who", "Given by", "Checked by"},
         {"Ravi", "You", "Sara", "Anil", "Sent to check", "Working", "Not started"},
         "Working"},
        {"waiting for my check",
         taskJson({{"assignee", ravi},
                   {"status", "submitted"},
                   {"approvers", QJsonArray{me}},
                   {"checker", me},
                   {"allowed_actions", QJsonArray{"approve", "return"}},
                   {"people", QJsonArray{test::taskPerson(ravi, "sent")}},
                   {"created_by", me}}),
         {"Ravi finished it"},
         {"Who", "Given by"},
         {"Ravi", "You"},
         "Waiting for your check"},
        {"declined",
         taskJson({{"assignee", ravi},
                   {"status", "todo"},
                   {"is_declined", true},
                   {"decline_reason", "On leave"},
                   {"allowed_actions", QJsonArray{}},
                   {"people", QJsonArray{test::taskPerson(ravi, "not_started")}},
                   {"needs_approval", false}}),
         {"Ravi cannot do this | “On leave”"},
         {"Remind", "Who", "Given by"},
         {"Ravi", "Anil"},
         "Not started"},
        {"done, no reminders",
         taskJson({{"status", "done"}, {"allowed_actions", QJsonArray{}}, {"created_by", me}}),
         {},
         {"Who", "Checked by"},
         {"You"},
         "Done"},
    };
    open();
    for (const Case& c : cases) {
        task = c.task;
        _box->invalidate(taskProvider("t1"));
        // The content of the previous case stays up until the reload arrives, so being loaded is
        // not enough. The status label tells most cases apart; the first two both say "Working"
        // and differ in the three state texts. More than four entries in people marks the shared
        // case: four names and three states make seven.
        ASSERT_TRUE(test::waitUntil([&] {
            auto* t = find<VText>("task.title");
            return loaded() && t && texts("person.state").size() == (c.people.size() > 4 ? 3 : 0)
                && find<StatusChip>("task.status") && find<StatusChip>("task.status")->fields().lamp.label == c.status;
        })) << c.name;
        test::settle(30);
        EXPECT_EQ(stateLines(), c.lines) << c.name;
        QStringList facts;
        // The fact's name is part of the object name. mid(5) cuts off "fact:", so "fact:Given by"
        // yields "Given by".
        for (auto* f : _window->findChildren<QWidget*>(QRegularExpression("^fact:")))
            if (f->isVisibleTo(_window.get()))
                facts << f->objectName().mid(5);
        EXPECT_EQ(facts, c.facts) << c.name;
        QStringList people;
        // Within a person's row the name is the text without an object name. The states are named
        // and are added afterwards, which gives the order used in the table: all names first, then
        // all states.
        for (auto* row : _window->findChildren<QWidget*>(QRegularExpression("^person:")))
            if (row->isVisibleTo(_window.get()))
                for (auto* v : row->findChildren<VText*>())
                    if (v->objectName().isEmpty())
                        people << v->text();
        people << texts("person.state");
        EXPECT_EQ(people, c.people) << c.name;
    }
    // The solo case carries "Critical"; the others no priority chip.
    EXPECT_FALSE(find<StatusChip>("task.priority"));
}

// Whether a reminder can be removed depends on who made it, and the caption of the link for adding
// depends on whether there are any yet.
TEST_F(TaskScreenTest, RemindersCanBeRemovedOnlyWhereAllowedAndAddedWhileOpen)
{
    // Only r1 is both custom and mine. r2 was made automatically, and r3 is custom but belongs to
    // someone else; neither may show the remove button.
    reminders = QJsonArray{QJsonObject{{"id", "r1"},
                                       {"kind", "custom"},
                                       {"remind_at", "2026-03-02T10:00:00Z"},
                                       {"before_minutes", QJsonValue::Null},
                                       {"note", QJsonValue::Null},
                                       {"is_mine", true},
                                       {"sent_at", QJsonValue::Null}},
                           QJsonObject{{"id", "r2"},
                                       {"kind", "auto"},
                                       {"remind_at", "2026-03-02T11:00:00Z"},
                                       {"before_minutes", QJsonValue::Null},
                                       {"note", QJsonValue::Null},
                                       {"is_mine", false},
                                       {"sent_at", QJsonValue::Null}},
                           QJsonObject{{"id", "r3"},
                                       {"kind", "custom"},
                                       {"remind_at", "2026-03-02T12:00:00Z"},
                                       {"before_minutes", QJsonValue::Null},
                                       {"note", QJsonValue::Null},
                                       {"is_mine", false},
                                       {"sent_at", QJsonValue::Null}}};
    _server.on("DELETE", "/api/v1/tasks/t1/reminders/r1/", test::Reply::withStatus(204));
    open();
    ASSERT_TRUE(waitFor<QWidget>("reminder:r3"));
    EXPECT_TRUE(find<QWidget>("reminder:r1")->findChild<QWidget*>("reminder.remove"));
    EXPECT_FALSE(find<QWidget>("reminder:r2")->findChild<QWidget*>("reminder.remove"));
    EXPECT_FALSE(find<QWidget>("reminder:r3")->findChild<QWidget*>("reminder.remove"));
    // The short caption goes with a list that has entries. The longer "+ Add a reminder" is
    // expected further down, once the list is empty.
    EXPECT_EQ(find<LinkText>("reminder.add")->text(), "+ Add");
    press(find<QWidget>("reminder:r1")->findChild<QAbstractButton*>("reminder.remove"));
    ASSERT_TRUE(_server.waitForRequests("DELETE", "/api/v1/tasks/t1/reminders/r1/", 1));

    // The scripted DELETE does not touch this list, so the test empties it by hand and asks for a
    // new fetch.
    reminders = QJsonArray{};
    _box->invalidate(taskRemindersProvider("t1"));
    ASSERT_TRUE(test::waitUntil([&] {
        return find<LinkText>("reminder.add") && find<LinkText>("reminder.add")->text() == "+ Add a reminder";
    }));
}

// The first load and a later reload treat an error differently: with nothing to show yet the error
// takes the view, while a task already on the screen has to stay usable.
TEST_F(TaskScreenTest, AMissingTaskShowsItsErrorAndAFailedReloadKeepsTheTask)
{
    // Replaces the handler from SetUp with replies given in turn: the first load gets the 404, and
    // the retry gets the task.
    _server.on("GET", kTask,
               QList<test::Reply>{test::Reply::error(404, "This task does not exist."), test::Reply::json(taskJson())});
    open();
    ASSERT_TRUE(test::waitUntil([&] { return screen() && screen()->loaded()->view() == LoadedBase::View::error; }));
    EXPECT_EQ(screen()->loaded()->errorMessage(), "This task does not exist.");
    // The menu button and the footer exist already but act on a task, so they stay hidden until
    // there is one.
    EXPECT_FALSE(find<QWidget>("task.more")->isVisibleTo(_window.get()));
    EXPECT_FALSE(find<QWidget>("task.footer")->isVisibleTo(_window.get()));
    press(screen()->loaded()->retryButton());
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(find<QWidget>("task.more")->isVisibleTo(_window.get()));
    EXPECT_TRUE(footerButton("Mark as finished"));

    // From here on each fetch of the task fails, while the earlier content is still up.
    _server.on("GET", kTask, test::Reply::error(500, "Resting."));
    const int before = gets();
    _box->invalidate(taskProvider("t1"));
    // The checks below expect that nothing changes, which would also hold if no reload had
    // happened. The higher count proves that the request was made, and the pause after it gives
    // the failed reply time to take effect.
    ASSERT_TRUE(test::waitUntil([&] { return gets() > before; }));
    test::settle(50);
    EXPECT_EQ(screen()->loaded()->view(), LoadedBase::View::content);
    EXPECT_TRUE(find<QWidget>("task.more")->isVisibleTo(_window.get()));
    EXPECT_TRUE(footerButton("Mark as finished"));
}

// Walks each action through the same path: footer button, question in a sheet, POST with its body,
// toast, then a refetch that brings the new buttons.
TEST_F(TaskScreenTest, FooterActionsAskPostToastAndFollowTheRefetch)
{
    // answer plays the user's part in the sheets, and body is the exact JSON expected in the POST.
    // An empty toast means that the toast is not checked for that case.
    struct Case {
        const char* name;
        QJsonObject task;
        QString button;
        std::function<void(TaskScreenTest&)> answer;
        QString path;
        QJsonObject body;
        QString toast;
    };
    const QJsonObject solo = taskJson();
    const QJsonObject shared =
        taskJson({{"people",
                   QJsonArray{test::taskPerson(ravi, "sent"), test::taskPerson(me, "not_started"),
                              test::taskPerson(sara, "not_started")}},
                  {"assignee", ravi},
                  {"co_workers", QJsonArray{me, sara}},
                  {"created_by", me},
                  {"status", "submitted"},
                  {"approvers", QJsonArray{me}},
                  {"checker", me},
                  {"allowed_actions", QJsonArray{"approve", "return", "remind_missing"}}});
    const QList<Case> cases = {
        {"finish a solo task",
         solo,
         "Mark as finished",
         [](TaskScreenTest& t) {
             // An ASSERT in here ends only this lambda. The loop then still waits for the POST,
             // and fails there if the question was not answered.
             ASSERT_TRUE(test::waitUntil([&] { return t.inSheet<QWidget>("question.about") != nullptr; }));
             t.pressInSheet("question.main");
         },
         "/api/v1/tasks/t1/submit/",
         {},
         "Sent to Anil to check"},
        {"hold with a quick answer",
         solo,
         "Put on hold",
         [](TaskScreenTest& t) {
             ASSERT_TRUE(test::waitUntil([&] { return t.inSheet<PillsBase>("askText.quick") != nullptr; }));
             QStringList quick;
             Pill* machine = nullptr;
             for (Pill* p : t.inSheet<PillsBase>("askText.quick")->pills()) {
                 quick << p->label();
                 if (p->label() == "Machine not free")
                     machine = p;
             }
             // Checks the quick answers together with their order, before one of them is used.
             EXPECT_EQ(quick,
                       (QStringList{"Waiting for material", "Waiting for the client", "Waiting for another task",
                                    "Machine not free"}));
             // Pressing the pill has to supply the reason on its own: nothing is typed, yet the
             // request must carry "Machine not free".
             ASSERT_TRUE(t.press(machine));
             t.pressInSheet("question.main");
         },
         "/api/v1/tasks/t1/hold/",
         {{"reason", "Machine not free"}},
         "On hold"},
        {"resume without a note",
         taskJson({{"status", "on_hold"}, {"allowed_actions", QJsonArray{"resume"}}}),
         "Continue work",
         [](TaskScreenTest& t) { t.pressInSheet("question.main"); },
         "/api/v1/tasks/t1/resume/",
         {},
         "Work continues"},
        {"reopen",
         taskJson({{"status", "done"}, {"allowed_actions", QJsonArray{"reopen"}}}),
         "Open it again",
         [](TaskScreenTest& t) {
             ASSERT_TRUE(test::waitUntil([&] { return t.inSheet<QWidget>("askText.field") != nullptr; }));
             t.typeInSheet("The left wall");
             t.pressInSheet("question.main");
         },
         "/api/v1/tasks/t1/reopen/",
         {{"reason", "The left wall"}},
         ""},
        {"remind the missing",
         shared,
         "Check and complete",
         [](TaskScreenTest& t) {
             // The task allows remind_missing and has no deadline, so reminding is offered ahead
             // of approving.
             EXPECT_EQ(t.pickRows(), (QStringList{"Remind them and wait 2 hours", "Approve now"}));
             t.pick("Remind them and wait 2 hours");
         },
         "/api/v1/tasks/t1/remind-missing/",
         {},
         "Maya, Sara reminded. You are told in 2 hours"},
        {"approve now",
         shared,
         "Check and complete",
         [](TaskScreenTest& t) {
             t.pick("Approve now");
             // Approving now opens a second sheet after the choice, which names who will be taken
             // off. Only its main button sends the request.
             ASSERT_TRUE(test::waitUntil([&] { return t.inSheet<VText>("question.about") != nullptr; }));
             EXPECT_EQ(t.inSheet<VText>("question.about")->text(),
                       "Maya, Sara have not taken part and will be taken off this task. Ravi keeps it.");
             t.pressInSheet("question.main");
         },
         "/api/v1/tasks/t1/approve/",
         {{"now", true}},
         "Complete. Maya, Sara taken off"},
    };
    open();
    for (const Case& c : cases) {
        task = c.task;
        // The server's task changes to done as the POST arrives. The reply itself carries just a
        // status, so the new footer has to come from fetching the task again.
        _server.on("POST", c.path, [this, c](const test::Request&) {
            task = taskJson({{"status", "done"}, {"allowed_actions", QJsonArray{"reopen"}}});
            return test::Reply::json(QJsonObject{{"status", "done"}});
        });
        _box->invalidate(taskProvider("t1"));
        // Waiting for the case's own button makes sure that the reload with this case's task has
        // reached the footer before anything is pressed.
        ASSERT_TRUE(test::waitUntil([&] { return footerButton(c.button) != nullptr; })) << c.name;
        test::settle(20);
        // Counted beforehand so that the wait below is met by a new request and not by an earlier
        // one to the same path.
        const int posts = _server.count("POST", c.path);
        ASSERT_TRUE(press(footerButton(c.button))) << c.name;
        c.answer(*this);
        ASSERT_TRUE(_server.waitForRequests("POST", c.path, posts + 1)) << c.name;
        // An action without input has to send an empty object: resuming without a note must not
        // add an empty reason.
        EXPECT_EQ(_server.requests("POST", c.path).last().object(), c.body) << c.name;
        if (!c.toast.isEmpty()) {
            EXPECT_TRUE(waitForToast(c.toast)) << c.name << " " << _toasts.last().toStdString();
        }
        // The refetch brings the new status and actions.
        EXPECT_TRUE(test::waitUntil([&] { return footerButton("Open it again") != nullptr; })) << c.name;
        // The next case looks for widgets in the topmost sheet, so one that is still closing could
        // be taken for the new one.
        test::waitUntil([&] { return !OverlayHost::of(_window.get())->top(); });
    }
}

// Two ways out of a question without an answer: cancelling it, and losing the screen beneath it.
// Neither may lead to a request that changes something.
TEST_F(TaskScreenTest, ADismissedSheetOrAClosedScreenSendsNothing)
{
    open();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(press(footerButton("Mark as finished")));
    ASSERT_TRUE(pressInSheet("question.cancel"));
    ASSERT_TRUE(press(footerButton("Put on hold")));
    ASSERT_TRUE(test::waitUntil([&] { return inSheet<QWidget>("askText.field") != nullptr; }));
    // The reason is filled in but not confirmed, so there is something that could be sent by
    // mistake when the screen goes.
    typeInSheet("Machine not free");
    // The screen goes while its question is open.
    _router->go("/home");
    ASSERT_TRUE(test::waitUntil([&] { return screen() == nullptr; }));
    // Leaves time for a late request to show up; checking at once could miss it.
    test::settle(50);
    // Looks at the method of each recorded request instead of single paths, so a write to an
    // address nobody thought of fails as well.
    for (const test::Request& r : _server.requests())
        EXPECT_EQ(r.method, "GET") << r.path.toStdString();
}

// The tick is not drawn ahead of the server. The row changes only when the task is fetched again,
// and the count and the footer's note change with it.
TEST_F(TaskScreenTest, TickingSendsItsPatchAndTheRowFollowsTheRefetch)
{
    task = taskJson({{"checklist", QJsonArray{itemJson("c1", false), itemJson("c2", false)}},
                     {"checklist_total", 2},
                     {"checklist_done", 0}});
    // Prepared now but assigned only after the press, so the first load still shows both items
    // open.
    QJsonObject after = task;
    after["checklist"] = QJsonArray{itemJson("c1", true), itemJson("c2", false)};
    after["checklist_done"] = 1;
    // The delay leaves a gap between request and reply in which the row can be seen unticked. The
    // reply is an empty object, so the new state cannot come from there.
    _server.on("PATCH", "/api/v1/tasks/t1/checklist/c1/",
               [&](const test::Request&) { return test::Reply::json(QJsonObject{}).after(100); });
    open();
    ASSERT_TRUE(waitFor<TickRow>("item:c1"));
    // Two open items hold the task up: the button is drawn as disabled and the note above it gives
    // the reason and the number.
    EXPECT_EQ(footerButton("Mark as finished")->looksDisabled(), true);
    EXPECT_EQ(_window->findChild<FootBar*>()->noteText()->text(), "Tick the checklist first: 2 items left");
    EXPECT_EQ(texts("checklist.count"), QStringList{"0 of 2 done"});

    press(find<TickRow>("item:c1"));
    ASSERT_TRUE(_server.waitForRequests("PATCH", "/api/v1/tasks/t1/checklist/c1/", 1));
    // The PATCH carries the new state of this one item and nothing else.
    EXPECT_EQ(_server.requests("PATCH", "/api/v1/tasks/t1/checklist/c1/").at(0).object(),
              (QJsonObject{{"is_done", true}}));
    EXPECT_FALSE(find<TickRow>("item:c1")->isTicked()); // nothing changes before the server says so
    // Has to happen before the delayed reply comes in, because the refetch that follows it reads
    // this member.
    task = after;
    ASSERT_TRUE(test::waitUntil([&] { return find<TickRow>("item:c1") && find<TickRow>("item:c1")->isTicked(); }));
    EXPECT_TRUE(test::waitUntil([&] { return texts("checklist.count") == QStringList{"1 of 2 done"}; }));
    // The same refetch has to reach the footer: with one of two items ticked, the note goes from
    // "2 items" to "1 item".
    EXPECT_EQ(_window->findChild<FootBar*>()->noteText()->text(), "Tick the checklist first: 1 item left");
}

// Covers who may remove a note, what Enter sends, and what happens to the text when sending fails.
TEST_F(TaskScreenTest, NotesAreSentWithEnterAndRemoved)
{
    // These times are taken from the real clock, because the screen decides by the current time
    // whether a note can still be changed. Ten minutes either way keeps the outcome clear of the
    // test's own running time.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const QString soon = QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODate);
    const QString gone = QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODate);
    // Removing needs both conditions: k1 is mine and in time, k2 is mine but ten minutes late, and
    // k3 is in time but Ravi's. Only k1 gets the button.
    comments = QJsonArray{QJsonObject{{"id", "k1"},
                                      {"author", me},
                                      {"body", "Mine, still changeable"},
                                      {"edited_at", QJsonValue::Null},
                                      {"created_at", now},
                                      {"changeable_until", soon}},
                          QJsonObject{{"id", "k2"},
                                      {"author", me},
                                      {"body", "Mine, too late"},
                                      {"edited_at", QJsonValue::Null},
                                      {"created_at", now},
                                      {"changeable_until", gone}},
                          QJsonObject{{"id", "k3"},
                                      {"author", ravi},
                                      {"body", "Ravi's"},
                                      {"edited_at", QJsonValue::Null},
                                      {"created_at", now},
                                      {"changeable_until", soon}}};
    // The first send fails and the second succeeds, so one text can be followed through both.
    _server.on("POST", "/api/v1/tasks/t1/comments/",
               QList<test::Reply>{test::Reply::error(500, "Not now."), test::Reply::json(QJsonObject{}, 201)});
    _server.on("DELETE", "/api/v1/tasks/t1/comments/k1/", test::Reply::withStatus(204));
    open();
    ASSERT_TRUE(waitFor<QWidget>("note:k3"));
    EXPECT_TRUE(find<QWidget>("note:k1")->findChild<QWidget*>("note.remove"));
    EXPECT_FALSE(find<QWidget>("note:k2")->findChild<QWidget*>("note.remove"));
    EXPECT_FALSE(find<QWidget>("note:k3")->findChild<QWidget*>("note.remove"));

    QWidget* editor = screen()->composer()->editor();
    editor->setFocus();
    // Blanks send nothing.
    QTest::keyClicks(editor, "   ");
    // Enter sends instead of starting a new line. With only blanks typed, no request may go out,
    // and the pause below gives a wrong one time to show.
    QTest::keyClick(editor, Qt::Key_Return);
    test::settle(30);
    EXPECT_EQ(_server.count("POST", "/api/v1/tasks/t1/comments/"), 0);
    // A failed send keeps the text.
    QTest::keyClicks(editor, "Done by noon");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/tasks/t1/comments/", 1));
    ASSERT_TRUE(waitForToast("Not now."));
    // Compared after trimming, since the blanks typed earlier may still stand in front of the
    // text.
    EXPECT_EQ(screen()->composer()->text().trimmed(), "Done by noon");
    // Read before the second send, so that a higher number afterwards shows that the notes were
    // fetched again.
    const int noteGets = _server.count("GET", "/api/v1/tasks/t1/comments/");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/tasks/t1/comments/", 2));
    // The body has no blanks around it although some were typed first, so the text is trimmed
    // before it is sent.
    EXPECT_EQ(_server.requests("POST", "/api/v1/tasks/t1/comments/").at(1).object(),
              (QJsonObject{{"body", "Done by noon"}}));
    // The editor is cleared only once the send has succeeded, which comes after the request has
    // gone out; hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return screen()->composer()->text().isEmpty(); }));
    EXPECT_TRUE(test::waitUntil([&] { return _server.count("GET", "/api/v1/tasks/t1/comments/") > noteGets; }));

    press(find<QWidget>("note:k1")->findChild<QAbstractButton*>("note.remove"));
    // Removing asks first: the request goes out only after the question's main button is pressed.
    ASSERT_TRUE(test::waitUntil([&] { return inSheet<VText>("question.title") != nullptr; }));
    EXPECT_EQ(inSheet<VText>("question.title")->text(), "Remove this note?");
    pressInSheet("question.main");
    ASSERT_TRUE(_server.waitForRequests("DELETE", "/api/v1/tasks/t1/comments/k1/", 1));
}

TEST_F(TaskScreenTest, PhotosAndFilesAreAddedAndOpened)
{
    // None of the three is marked as proof. f1 is an image and f3 has an address on another host,
    // so how each is shown depends on the file itself.
    task = taskJson({{"attachments",
                      QJsonArray{fileJson("f1", "wall.jpg", true, "/api/media/f1", false),
                                 fileJson("f2", "plan.pdf", false, "/api/media/f2", false),
                                 fileJson("f3", "elsewhere.pdf", false, "https://other.example/f3", false)}}});
    _server.on("POST", "/api/v1/tasks/t1/attachments/", test::Reply::json(QJsonObject{}, 201));
    _server.on("GET", "/api/media/f2", test::Reply::raw("%PDF-1.4", "application/pdf"));
    Opened opened;
    // Takes over "file" addresses for the whole process, so the downloaded copy reaches the list
    // in opened and no program is started on the desktop.
    QDesktopServices::setUrlHandler("file", &opened, "open");
    QTemporaryDir dir;
    const QString local = dir.filePath("site photo.png");
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PNGDATA");
    }
    open();
    ASSERT_TRUE(waitFor<QWidget>("photo:f1"));
    // An image added as a plain file stands among the photos; the other address is not fetched.
    EXPECT_TRUE(find<QWidget>("file:f2"));
    // The row is still shown, so people can see that the file exists, but a press on it must lead
    // nowhere.
    EXPECT_FALSE(find<VeRow>("file:f3")->isTappable());
    EXPECT_TRUE(find<QWidget>("task.addPhoto"));

    press(find<VeRow>("file:f2"));
    // The address arrives only after the download has finished and the copy has been written, so
    // this wait covers both steps.
    ASSERT_TRUE(test::waitUntil([&] { return !opened.urls.isEmpty(); }));
    EXPECT_EQ(_server.count("GET", "/api/media/f2"), 1);
    // The copy keeps the file's given name although its address ends in "f2"; the name tells the
    // desktop which application to use.
    EXPECT_TRUE(opened.urls.first().toLocalFile().endsWith("plan.pdf"));
    QFile copy(opened.urls.first().toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "%PDF-1.4");
    // The handler belongs to the whole process while opened is a local object, so it is taken out
    // before the object goes.
    QDesktopServices::unsetUrlHandler("file");
    for (const test::Request& r : _server.requests())
        EXPECT_FALSE(r.path.contains("f3"));
}

// The height follows the window and not the content, so it is checked with a single event, which
// would otherwise give a much lower sheet.
TEST_F(TaskScreenTest, TheHistorySheetIsSixTenthsOfTheWindowHighWhateverItHolds)
{
    task = taskJson({{"allowed_actions", QJsonArray{"submit"}}});
    _server.on("GET", "/api/v1/tasks/t1/events/",
               test::Reply::json(QJsonArray{QJsonObject{{"id", "e1"},
                                                        {"type", "created"},
                                                        {"actor", boss},
                                                        {"note", ""},
                                                        {"created_at", "2026-03-01T08:00:00Z"}}}));
    for (const QSize size : {QSize(420, 860), QSize(1280, 720)}) {
        // Adds the window's width to each failure message, so it is clear which of the two sizes
        // went wrong.
        SCOPED_TRACE(size.width());
        open(size, "/home");
        _router->push("/task/t1");
        ASSERT_TRUE(loaded());
        ASSERT_TRUE(press(find<QAbstractButton>("task.more")));
        pick("What happened so far");
        // Waits for the list inside the sheet and not just for the sheet, so the height is
        // measured with the events in place.
        ASSERT_TRUE(test::waitUntil([&] {
            return inSheet<QWidget>("task.history") && inSheet<QWidget>("task.history")->findChild<HistoryList*>();
        }));
        Overlay* layer = OverlayHost::of(_window.get())->top();
        ASSERT_TRUE(layer);
        QApplication::processEvents();
        // Six tenths of 860 is 516, and of 720 it is 432. The tolerance of 1 leaves room for
        // rounding to whole pixels.
        EXPECT_NEAR(layer->cardRect().height(), 0.6 * _window->height(), 1.0) << "one event, yet not shorter";
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : _window.get(), Qt::Key_Escape);
        // The sheet has to be gone before the window is opened in the next size.
        ASSERT_TRUE(test::waitUntil([&] { return !OverlayHost::of(_window.get())->top(); }));
    }
}

// The entries depend on the allowed actions: submit is a footer action and does not appear in the
// menu, while hold appears in both places.
TEST_F(TaskScreenTest, TheMenuOffersItsEntriesAndDeleteLeavesTheRoute)
{
    task = taskJson({{"allowed_actions", QJsonArray{"submit", "hold", "edit", "delete"}}});
    // The DELETE shares its path with the GET from SetUp; the two are kept apart by the method.
    _server.on("DELETE", kTask, test::Reply::withStatus(204));
    _server.on("GET", "/api/v1/tasks/t1/events/",
               test::Reply::json(QJsonArray{QJsonObject{{"id", "e1"},
                                                        {"type", "created"},
                                                        {"actor", boss},
                                                        {"note", ""},
                                                        {"created_at", "2026-03-01T08:00:00Z"}},
                                            QJsonObject{{"id", "e2"},
                                                        {"type", "returned"},
                                                        {"actor", me},
                                                        {"note", "Again"},
                                                        {"created_at", "2026-03-01T09:00:00Z"}}}));
    // Starting at "/home" and pushing the task puts a page beneath it, the one the test expects to
    // be back on after deleting.
    open({420, 860}, "/home");
    _router->push("/task/t1");
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(press(find<QAbstractButton>("task.more")));
    EXPECT_EQ(pickRows(), (QStringList{"Edit task", "Put on hold", "Delete", "What happened so far"}));
    pick("What happened so far");
    ASSERT_TRUE(test::waitUntil([&] {
        return inSheet<QWidget>("task.history") && inSheet<QWidget>("task.history")->findChild<HistoryList*>();
    }));
    QStringList lines;
    for (auto* v : inSheet<QWidget>("task.history")->findChildren<VText*>())
        lines << v->text();
    // Looks for the lines by their text wherever they stand, so the order of the events is not
    // part of this test. My own event reads "Maya" here, not "You".
    EXPECT_TRUE(lines.contains("Anil created the task")) << lines.join(" / ").toStdString();
    EXPECT_TRUE(lines.contains("Maya sent it back for changes: “Again”")) << lines.join(" / ").toStdString();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : _window.get(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !OverlayHost::of(_window.get())->top(); }));

    // Choosing an entry closed the first menu, so it has to be opened again for the next one.
    ASSERT_TRUE(press(find<QAbstractButton>("task.more")));
    pick("Delete");
    ASSERT_TRUE(test::waitUntil([&] { return inSheet<VText>("question.title") != nullptr; }));
    EXPECT_EQ(inSheet<VText>("question.title")->text(), "Delete this task?");
    pressInSheet("question.main");
    ASSERT_TRUE(_server.waitForRequests("DELETE", kTask, 1));
    // The task no longer exists after the 204, so the screen has to leave by itself; nothing in
    // the test navigates back.
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/home"; }));
}

// Both buttons post to the same address, and the is_proof part is what tells a photo of the work
// from an ordinary file.
TEST_F(TaskScreenTest, APhotoAndAFileAreUploadedWithTheirProofFlag)
{
    _server.on("POST", "/api/v1/tasks/t1/attachments/", test::Reply::json(QJsonObject{}, 201));
    QTemporaryDir dir;
    const QString local = dir.filePath("site photo.png");
    {
        // The inner block closes the file before the upload starts, so the bytes are on the disk
        // when the screen reads them.
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PNGDATA");
    }
    open();
    ASSERT_TRUE(waitFor<QWidget>("task.addPhoto"));
    // The press opens the file dialog and chooseFile answers it. As a lambda without a result it
    // can use ASSERT, which ends only the lambda.
    auto choose = [&](const QString& name) {
        ASSERT_TRUE(press(find<QAbstractButton>(name)));
        ASSERT_TRUE(test::chooseFile(local));
    };
    choose("task.addPhoto");
    // If no upload comes, the last toast is printed, since that is where the screen reports a
    // failure.
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/tasks/t1/attachments/", 1, 1500))
        << _toasts.last().toStdString();
    // Pressed only after the first upload has arrived, so the order of the two requests is certain
    // and the loop below can go by index.
    choose("task.addFile");
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/tasks/t1/attachments/", 2));
    const auto ups = _server.requests("POST", "/api/v1/tasks/t1/attachments/");
    for (int i = 0; i < 2; ++i) {
        // Checked first because the lines below dereference the part, which would be null if it
        // were missing.
        ASSERT_TRUE(ups[i].part("file"));
        EXPECT_EQ(ups[i].part("file")->fileName, "site photo.png");
        EXPECT_EQ(ups[i].part("file")->body, "PNGDATA");
        ASSERT_TRUE(ups[i].part("is_proof"));
        // Index 0 is the upload through "task.addPhoto" and counts as proof; index 1 came through
        // "task.addFile" and does not. The same picture is used for both, so the flag follows the
        // button and not the kind of file.
        EXPECT_EQ(ups[i].part("is_proof")->body, i == 0 ? "true" : "false");
    }
    EXPECT_TRUE(waitForToast("Added"));
}

#include "task_screen_test.moc"
