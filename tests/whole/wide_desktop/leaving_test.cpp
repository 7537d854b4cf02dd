// The ways out of the forms and overlays, in the real client against the demo server in this
// process: Esc, a tap beside a panel and the close button ask "Discard what you typed?" only
// while something typed or chosen is unsent; a tick, a filter or an answered sheet is not; and
// a save, a delete or a removal that succeeded leaves at once, having sent its request once.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "app.h"
#include "core/prefs.h"
#include "core/services.h"
#include "kit/theme.h"
#include "core/session.h"
#include "demo.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/overlay.h"
#include "kit/foundation/text.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "support/app_window.h"
#include "support/memory_token_store.h"
#include "support/wait.h"
#include "whole/demo/demo_world.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;

// Its own namespace: it shares a unit with the other wide desktop tests.

namespace leaving {
namespace {

// The cases run the client through one fixture: `start()` builds a new demo world, signs a person
// in with tokens issued directly, and pushes the tested path over "/home". The helpers then press
// and type in the topmost overlay, or in the window when there is none. Three sets of cases judge
// the outcome by the same signs: whether the discard question is up, whether the location is still
// the tested path, and how often the server answered a given request. The forms and successes come
// from tables addressed by index, the sheets from a plain array.
const char* const kOwner = "anita@brightline.example";
const char* const kMember = "rahul@brightline.example";
const QSize kWide(1280, 720);
const QSize kPhone(420, 860);

// One entry for each reply, not each request: a request still under way is not in the list yet.
struct Answer {
    QByteArray method;
    QString path;
    int status;
};

// The members are public because the lambdas in the tables below drive the fixture from outside,
// through a `Leaving&`.
class Leaving : public ::testing::Test {
public:
    static void SetUpTestSuite() { registerFonts(); }

    void SetUp() override
    {
        kit::foundation::setAnimationsEnabled(false);
        platform::time::setScale(0.02);
    }
    void TearDown() override
    {
        stop();
        platform::time::setScale(1.0);
    }
    // Also the first step of `start()`, so it has to work when nothing was started yet, hence the
    // check on `_box`. The answers are cleared last, so replies that come in during the shutdown
    // are not counted in the next run.
    void stop()
    {
        _window.reset();
        if (_box)
            core::closeServices(*_box); // a request under way ends while its providers exist
        _box.reset();
        _server.reset();
        _world.reset();
        _answers->clear();
    }

    // A fresh demo world, `email` signed in to it at `size`, on "/home" and then at `path`.
    void start(const char* email, QSize size, const QString& path)
    {
        stop();
        demo::Options options;
        // The callback holds its own share of the list, so it depends neither on the fixture's
        // `this` nor on the order in which things are torn down.
        auto answers = _answers;
        options.onReply = [answers](const QByteArray& method, const QString& p, int status) {
            answers->append({method, p, status});
        };
        test::startDemo(_world, _server, options);
        ASSERT_TRUE(_server);
        const QJsonObject* person = _world->personByEmail(QString::fromLatin1(email));
        ASSERT_TRUE(person);
        // With tokens already in the store the client starts signed in and comes up on "/home";
        // the sign-in screen plays no part here.
        const auto tokens = _world->issue(person->value("id").toString());
        // `_dir` lasts for the whole test, so each `start()` within it opens the same preferences
        // file, while the world and the tokens are new.
        auto prefs = Prefs::openFile(_dir.filePath("prefs.ini"));
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            serverProvider.overrideWithValue(QStringLiteral("http://127.0.0.1:%1").arg(demo::portOf(*_server))),
            prefsProvider.overrideWithValue(prefs),
            tokenStoreProvider.overrideWithValue(
                std::shared_ptr<TokenStore>(std::make_shared<test::MemoryTokenStore>(tokens.access, tokens.refresh)))});
        _window = test::showApp(*_box, size);
        ASSERT_TRUE(test::waitUntil([&] { return router()->location() == "/home"; }, 10000));
        // Pushed rather than gone to, so that "/home" lies beneath and closing the screen has
        // somewhere to return to.
        router()->push(path);
        ASSERT_TRUE(test::waitUntil([&] { return router()->location() == path; }));
        _path = path;
    }

    std::shared_ptr<platform::router::Router> router() { return _box->read(app::routerProvider); }
    // Compares the whole location, query included. A route replaced by another, as when a started
    // project opens, therefore counts as having left.
    bool stillThere() { return router()->location() == _path; }
    // Null when no overlay is open. It needs the window, so it can be called only between
    // `start()` and `stop()`.
    Overlay* top() const { return OverlayHost::of(_window.get())->top(); }
    // The discard question is up.
    bool asking() const
    {
        // Only the topmost layer is searched, and the wording has to match, so the confirmation of
        // a delete is not taken for the discard question. It looks once without waiting; callers
        // that expect a change wrap it in `waitUntil`.
        Overlay* t = top();
        if (!t)
            return false;
        for (auto* title : t->findChildren<VText*>("question.title"))
            if (title->isVisible() && title->text() == "Discard what you typed?")
                return true;
        return false;
    }
    // The path is given without "/api/v1" and must match in full: "/tasks/t-106/" would not count
    // a reply to "/api/v1/tasks/t-106/return/".
    int count(const QByteArray& method, const QString& path) const
    {
        int n = 0;
        for (const Answer& a : *_answers)
            if (a.method == method && a.path == "/api/v1" + path)
                ++n;
        return n;
    }

    // What a person would press, in the top layer when there is one: a button by its label or
    // tooltip, or a row of a choice sheet by its title.
    template<class T = QWidget>
    T* shown(const QString& name) const
    {
        // While a sheet is open, a control on the panel beneath it is not found, even if it can
        // still be seen.
        QWidget* root = top() ? static_cast<QWidget*>(top()) : _window.get();
        for (T* w : root->findChildren<T*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    QAbstractButton* pressable(const QString& text) const
    {
        QWidget* root = top() ? static_cast<QWidget*>(top()) : _window.get();
        for (auto* b : root->findChildren<QAbstractButton*>()) {
            // Skipping disabled buttons lets `press()` wait until a form allows its button, and
            // lets a test treat a disabled button as nothing to press.
            if (!b->isVisible() || !b->isEnabled())
                continue;
            auto* row = qobject_cast<VeRow*>(b);
            // Five ways to match, so the tables can name a button by its object name, such as
            // "taskForm.save", or by what a person reads, such as "Delete".
            if (b->toolTip() == text || b->text() == text || b->accessibleName() == text || b->objectName() == text
                || (row && row->title() == text))
                return b;
        }
        return nullptr;
    }
    bool press(const QString& text) const
    {
        QAbstractButton* b = nullptr;
        if (!test::waitUntil([&] { return (b = pressable(text)) != nullptr; }, 8000)) {
            ADD_FAILURE() << "nothing to press called " << text.toStdString();
            // The failure is recorded here as well as returned, so a table lambda that ignores the
            // result still fails its test.
            return false;
        }
        b->click();
        // Handles what the click queued, so that a caller may look at the result straight away.
        QApplication::processEvents();
        return true;
    }
    // Types into the field of that name (a VeField or a MessageField), as a person would.
    bool typeInto(const QString& name, const QString& text) const
    {
        QWidget* field = nullptr;
        if (!test::waitUntil([&] { return (field = shown(name)) != nullptr; }, 8000)) {
            ADD_FAILURE() << "no field " << name.toStdString();
            return false;
        }
        // The name belongs to the outer field; the keys have to go to the editor inside it, a
        // one-line edit if there is one, otherwise a text edit.
        QWidget* editor = field->findChild<QLineEdit*>();
        if (!editor)
            editor = field->findChild<QTextEdit*>();
        if (!editor)
            return false;
        // `escape()` sends its key to the widget in focus, so the focus set here also makes a
        // later Esc start from the field just typed in.
        editor->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(editor, text);
        QApplication::processEvents();
        return true;
    }
    void escape()
    {
        // A real key press goes to the widget in focus and travels up from there; the window
        // stands in when nothing has the focus.
        QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : _window.get();
        QTest::keyClick(at, Qt::Key_Escape);
        QApplication::processEvents();
    }

    std::unique_ptr<demo::World> _world;
    demo::ServerPtr _server;
    QTemporaryDir _dir;
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<QWidget> _window;
    QString _path;
    // Emptied between runs but never replaced, since the server's callback holds the same list.
    std::shared_ptr<QList<Answer>> _answers = std::make_shared<QList<Answer>>();
};

// ---- the ways out, with and without unsent work

enum class Way { escape, barrier, close };
const char* nameOf(Way w) { return w == Way::escape ? "Esc" : w == Way::barrier ? "a tap beside it" : "close"; }

// One way of filling a screen, tried against each way out. An empty `unsent` leaves out the runs
// with unsent work; an empty `sentWork` is skipped. `ready` may be a button's label or a widget's
// object name.
struct Form {
    const char* name;
    const char* who;
    QSize size;
    QString path;
    QString ready;                          // a control that shows once the screen is loaded
    std::function<void(Leaving&)> unsent;   // types or chooses something and sends nothing
    std::function<void(Leaving&)> sentWork; // does something that leaves nothing unsent (a tick, a filter)
    QString close;                          // its close button
    bool barrierCloses;                     // a slide-over's barrier is a way out, a dialog's is not
};

// The parameter is an index into `forms()`. `Leaving` is already a `::testing::Test`, so only the
// parameter interface is added; `TestWithParam` would bring in a second `Test` base.
class LeavingForms : public Leaving, public ::testing::WithParamInterface<int> {};

// The position in this list is the test's number: a row put in the middle renames the tests after
// it.
QList<Form> forms()
{
    return {
        {"new task",
         kOwner,
         kWide,
         "/task/new",
         "taskForm.title",
         [](Leaving& t) { t.typeInto("taskForm.title", "Fix the hinge"); },
         {},
         "dialog.close",
         false},
        {"new task, a choice only",
         kOwner,
         kWide,
         "/task/new",
         "taskForm.title",
         [](Leaving& t) { t.press("taskForm.kind.general"); },
         {},
         "dialog.close",
         false},
        {"edit task",
         kOwner,
         kWide,
         "/task/t-101/edit",
         "taskForm.title",
         [](Leaving& t) { t.typeInto("taskForm.title", " again"); },
         {},
         "dialog.close",
         false},
        {"add expense",
         kMember,
         kWide,
         "/expenses/add",
         "addExpense.send",
         [](Leaving& t) { t.typeInto("addExpense.amount", "75"); },
         {},
         "dialog.close",
         false},
        {"ask to buy",
         kOwner,
         kWide,
         "/buy?project=proj-kapoor-villa",
         "ask.noteField",
         [](Leaving& t) { t.typeInto("ask.noteField", "For the shelves"); },
         {},
         "dialog.close",
         false},
        // Where a request would go is no work of its own; a day it is needed by is.
        {"ask to buy, a project chosen and then a day", kOwner, kWide, "/buy", "ask.noteField",
         [](Leaving& t) { t.press("ask.when:today"); },
         [](Leaving& t) {
             // The chooser offers the active projects once they came.
             bool picked = false;
             // The chooser may open before the projects have arrived and then has no row. In that
             // case Esc closes it and the next round opens it again, up to 20 times; the first row
             // found is taken.
             for (int i = 0; i < 20 && !picked; ++i) {
                 VeCard* chooser = nullptr;
                 ASSERT_TRUE(test::waitUntil([&] { return (chooser = t.shown<VeCard>("ask.project")) != nullptr; }));
                 chooser->tapArea()->click();
                 test::settle(50);
                 if (auto* row = t.shown<VeRow>("pickOne.row")) {
                     row->click();
                     picked = true;
                 } else {
                     t.escape();
                     test::settle(200);
                 }
             }
             ASSERT_TRUE(picked);
         },
         "dialog.close", false},
        {"task panel: a comment typed, a line ticked", kOwner, kWide, "/task/t-101", "task.composer",
         [](Leaving& t) { t.typeInto("task.composer", "On my way"); },
         [](Leaving& t) {
             auto* row = t.shown<QWidget>("task.checklist");
             ASSERT_TRUE(row);
             // The loop has no break, so the last visible line is the one ticked.
             QAbstractButton* line = nullptr;
             for (auto* b : row->findChildren<QAbstractButton*>())
                 if (b->isVisible() && b->objectName().startsWith("item:"))
                     line = b;
             ASSERT_TRUE(line);
             line->click();
             QApplication::processEvents();
         },
         "pane.close", true},
        {"task panel: a reason sheet answered and sent", kOwner, kWide, "/task/t-106", "task.composer",
         [](Leaving& t) { t.typeInto("task.composer", "On my way"); },
         [](Leaving& t) {
             ASSERT_TRUE(t.press("Send back for changes"));
             ASSERT_TRUE(t.typeInto("askText.field", "The left hinges are loose"));
             ASSERT_TRUE(t.press("question.main"));
             // Waits for the reply, so the reason has been sent and answered before the way out is
             // tried.
             ASSERT_TRUE(test::waitUntil([&] { return t.count("POST", "/tasks/t-106/return/") == 1; }, 10000));
         },
         "pane.close", true},
        {"the meeting list: a filter tapped",
         kOwner,
         kWide,
         "/project/proj-kapoor-villa/meetings",
         "Client",
         {},
         [](Leaving& t) { t.press("Client"); },
         "pane.close",
         true},
    };
}

TEST_P(LeavingForms, EachWayOutAsksOnlyAboutUnsentWork)
{
    const Form f = forms().at(GetParam());
    SCOPED_TRACE(f.name);
    // Three ways out, each without and with unsent work, make six runs for a form such as "new
    // task" and three for the meeting list, which has nothing to type.
    for (Way way : {Way::escape, Way::barrier, Way::close}) {
        for (bool withWork : {false, true}) {
            if (withWork && !f.unsent)
                continue;
            SCOPED_TRACE(std::string(nameOf(way)) + (withWork ? ", with unsent work" : ", nothing unsent"));
            // Each run needs a new start, because the one before it has usually left the screen
            // and may have changed the world.
            start(f.who, f.size, f.path);
            ASSERT_TRUE(test::waitUntil([&] { return pressable(f.ready) || shown(f.ready); }, 15000));
            // Kept from before any work is done, because the barrier tapped below must be that of
            // the form itself. A sheet opened by `sentWork` has to be closed again by then.
            Overlay* layer = top();
            ASSERT_TRUE(layer);
            // Done in both kinds of run and before the unsent work: alone it must not raise the
            // question, and followed by typing it must not hide it.
            if (f.sentWork) {
                f.sentWork(*this);
                test::settle(300);
            }
            if (withWork)
                f.unsent(*this);
            switch (way) {
            case Way::escape: escape(); break;
            case Way::barrier: static_cast<OverlayBarrier*>(layer->barrier())->tap(); break;
            case Way::close: ASSERT_TRUE(press(f.close)); break;
            }
            QApplication::processEvents();
            // A tap beside "new task" is no way out, so with a typed title nothing is asked and
            // the form stays. The same tap beside the task panel, with a comment typed, must ask.
            const bool wayOut = way != Way::barrier || f.barrierCloses;
            const bool asks = wayOut && withWork;
            EXPECT_EQ(asking(), asks);
            if (asks) {
                // "Keep editing" keeps the form; "Discard" then leaves.
                ASSERT_TRUE(press("question.cancel"));
                ASSERT_TRUE(test::waitUntil([&] { return !asking(); }));
                EXPECT_TRUE(stillThere());
                // Asked a second time to show that "Keep editing" kept the unsent work and did not
                // switch the question off.
                escape();
                ASSERT_TRUE(test::waitUntil([&] { return asking(); }));
                ASSERT_TRUE(press("question.main"));
            }
            if (wayOut)
                EXPECT_TRUE(test::waitUntil([&] { return !stillThere(); })) << "it leaves";
            else {
                // That nothing happens cannot be waited for, so the screen gets a moment in which
                // a wrong departure would show.
                test::settle(100);
                EXPECT_TRUE(stillThere()) << "a dialog stays";
            }
        }
    }
}

// The range leaves out its end: nine forms give "form0" to "form8". `forms()` is called here
// outside a running test, so it may only describe the cases and must not touch a window.
INSTANTIATE_TEST_SUITE_P(Forms, LeavingForms, ::testing::Range(0, int(forms().size())),
                         [](const ::testing::TestParamInfo<int>& info) { return "form" + std::to_string(info.param); });

// ---- leaving after a success

struct Success {
    const char* name;
    const char* who;
    QSize size;
    QString path;
    std::function<void(Leaving&)> fill; // makes the form ready to send (typed work included)
    std::function<void(Leaving&)> send; // the action that ends the screen
    QByteArray method;
    // Gives the path as `count()` takes it, without the "/api/v1" prefix.
    std::function<QString(Leaving&)> requestPath;
    // Left empty where the last press is in a confirmation; then both the second press and the
    // check that the button is gone are skipped.
    QString again; // the button that sent it, pressed again at once
};

// A new task is posted to the company's collection, so the path is known before the task has an
// id.
QString createdTaskPath(Leaving&) { return "/orgs/o-brightline/tasks/"; }

QList<Success> successes()
{
    // No waits are needed between the steps, as `press()` itself waits for the people picker and
    // its rows to appear.
    auto newTask = [](Leaving& t) {
        t.typeInto("taskForm.title", "Fix the hinge");
        t.press("taskForm.kind.general");
        t.press("taskForm.people");
        t.press("Me");
        t.press("peoplePicker.done");
    };
    auto expense = [](Leaving& t) {
        t.typeInto("addExpense.amount", "75");
        t.typeInto("addExpense.description", "Tea");
    };
    QList<Success> out;
    // Gives case0 and case1 for the wide new task and expense, case2 and case3 for the same two on
    // the phone.
    for (QSize size : {kWide, kPhone}) {
        const bool wide = size == kWide;
        out.append({wide ? "new task, wide" : "new task, phone", kOwner, size, "/task/new", newTask,
                    [](Leaving& t) { t.press("taskForm.save"); }, "POST", createdTaskPath, "taskForm.save"});
        out.append({wide ? "add expense, wide" : "add expense, phone", kMember, size, "/expenses/add", expense,
                    [](Leaving& t) { t.press("addExpense.send"); }, "POST",
                    [](Leaving&) { return QStringLiteral("/orgs/o-brightline/expenses/"); }, "addExpense.send"});
    }
    // A page at every size: its start replaces the route with the new project.
    out.append({"start a project", kOwner, kWide, "/project/start",
                [](Leaving& t) {
                    t.typeInto("startProject.name", "Shop fit-out");
                    t.typeInto("startProject.client", "Mehta and sons");
                    for (const auto& [field, person] : {std::pair{"startProject.manager", "Rahul Verma"},
                                                        std::pair{"startProject.helpers", "Priya Nair"}}) {
                        PickerField* f = nullptr;
                        // Looks in the top layer, so the helpers' field is found only after the
                        // manager's picker has closed. That picker closes on the choice; the
                        // helpers' picker stays open until its done button is pressed below.
                        ASSERT_TRUE(test::waitUntil([&] { return (f = t.shown<PickerField>(field)) != nullptr; }));
                        f->box()->click();
                        ASSERT_TRUE(t.press(person));
                    }
                    ASSERT_TRUE(t.press("peoplePicker.done"));
                },
                [](Leaving& t) { t.press("startProject.start"); }, "POST",
                [](Leaving&) { return QStringLiteral("/orgs/o-brightline/projects/"); }, "startProject.start"});
    out.append({"edit task", kOwner, kWide, "/task/t-101/edit",
                [](Leaving& t) { t.typeInto("taskForm.title", " again"); },
                [](Leaving& t) { t.press("taskForm.save"); }, "PATCH",
                [](Leaving&) { return QStringLiteral("/tasks/t-101/"); }, "taskForm.save"});
    // The typed comment is still unsent when the task is deleted, and even so the discard question
    // must not come up.
    out.append({"task deleted after a tick and a typed comment",
                kOwner,
                kWide,
                "/task/t-101",
                [](Leaving& t) { t.typeInto("task.composer", "On my way"); },
                [](Leaving& t) {
                    t.press("More");
                    t.press("Delete");
                    // The confirmation's main button. The discard question names its own the same
                    // way, so the test checks separately that this question never shows.
                    t.press("question.main");
                },
                "DELETE",
                [](Leaving&) { return QStringLiteral("/tasks/t-101/"); },
                {}});
    out.append({"meeting notes removed",
                kOwner,
                kWide,
                "/meeting/mt-2",
                {},
                [](Leaving& t) {
                    t.press("More");
                    t.press("Remove the notes");
                    t.press("question.main");
                },
                "DELETE",
                [](Leaving&) { return QStringLiteral("/meetings/mt-2/"); },
                {}});
    // The removal starts from the step's editor, so one confirmation has to take the person out of
    // the editor and off the step's location.
    out.append({"step removed",
                kOwner,
                kWide,
                "/step/st-kapoor-villa-10",
                {},
                [](Leaving& t) {
                    t.press("Change this step");
                    t.press("Remove the step");
                    t.press("question.main");
                },
                "DELETE",
                [](Leaving&) { return QStringLiteral("/steps/st-kapoor-villa-10/"); },
                {}});
    return out;
}

class LeavingAfterSuccess : public Leaving, public ::testing::WithParamInterface<int> {};

TEST_P(LeavingAfterSuccess, LeavesAtOnceHavingSentOnce)
{
    const Success s = successes().at(GetParam());
    SCOPED_TRACE(s.name);
    start(s.who, s.size, s.path);
    test::settle(300);
    if (s.fill)
        s.fill(*this);
    // Worked out before the send, while the screen still stands.
    const QString path = s.requestPath(*this);
    s.send(*this);
    // A quick second press and Enter on the same button while the first is under way or done.
    if (!s.again.isEmpty()) {
        // Looked for once, without waiting: if the button is already gone or disabled, there is
        // nothing to press twice.
        if (QAbstractButton* b = pressable(s.again)) {
            b->click();
            QTest::keyClick(b, Qt::Key_Return);
        }
    }
    // Accepts more than one, so that a double send is reported by the exact count below and not as
    // a timeout here.
    ASSERT_TRUE(test::waitUntil([&] { return count(s.method, path) >= 1; }, 15000));
    EXPECT_TRUE(test::waitUntil([&] { return !stillThere(); }, 8000)) << "the screen leaves";
    EXPECT_FALSE(asking());
    // Gives a late question, a second reply or a refetch time to arrive before the final checks.
    test::settle(300);
    EXPECT_FALSE(asking());
    EXPECT_EQ(count(s.method, path), 1) << "the request went out once";
    // Covers each reply since `start()`. A screen that fetched its task again after deleting it
    // would get a 404 and fail here.
    for (const Answer& a : *_answers)
        EXPECT_LT(a.status, 400) << "nothing asks for what is gone: " << a.method.constData() << " "
                                 << a.path.toStdString();
    // Nothing left to press: whatever is on screen now is not the form.
    if (!s.again.isEmpty())
        EXPECT_EQ(pressable(s.again), nullptr);
}

// Numbered by position in `successes()`, so the nine cases run from "case0" to "case8".
INSTANTIATE_TEST_SUITE_P(Successes, LeavingAfterSuccess, ::testing::Range(0, int(successes().size())),
                         [](const ::testing::TestParamInfo<int>& info) { return "case" + std::to_string(info.param); });

// ---- a form in a sheet over a panel

struct SheetOver {
    const char* name;
    QString path;       // the panel
    // Matched like other presses: an object name for the money sheets, a menu entry's label for
    // the meeting notes.
    QString open;       // what opens the sheet
    QStringList fields; // typed into in the sheet
    QByteArray method;  // what its main button sends
    QString request;
};

// The first two rows share a panel but send different requests, so each run counts only its own.
const SheetOver kSheets[] = {
    {"the PO form over a project's money",
     "/project/proj-kapoor-villa/money",
     "money.changePo",
     {"askForm.field.po_number"},
     "PATCH",
     "/projects/proj-kapoor-villa/finance/"},
    {"the payment form over a project's money",
     "/project/proj-kapoor-villa/money",
     "money.addPayment",
     {"askForm.field.label", "askForm.field.amount"},
     "POST",
     "/projects/proj-kapoor-villa/finance/payments/"},
    {"the meeting editor over its notes",
     "/meeting/mt-2",
     "Change the notes",
     {"askForm.field.title"},
     "PATCH",
     "/meetings/mt-2/"},
};

// Typed in the sheet and not sent: the sheet asks, the panel under it does not. Sent or
// cancelled: the panel closes at once.
TEST_F(Leaving, ASheetOverAPanelLeavesNothingUnsentInThePanel)
{
    // Three sheets with three endings each: nine runs, each in a new world, so a saved payment
    // does not reach the next run.
    for (const SheetOver& c : kSheets) {
        for (const char* end : {"cancelled", "discarded", "saved"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + end);
            start(kOwner, kWide, c.path);
            test::settle(300);
            Overlay* panel = top();
            ASSERT_TRUE(panel);
            // This entry is inside the "More" menu, which has to be opened first; the other two
            // are buttons on the panel itself.
            if (c.open == "Change the notes")
                ASSERT_TRUE(press("More"));
            ASSERT_TRUE(press(c.open));
            // A new top layer alone is not enough, because the "More" menu is one too; the form's
            // name tells the two apart.
            ASSERT_TRUE(test::waitUntil([&] { return top() != panel && shown("askForm"); }));
            Overlay* sheet = top();
            const std::string which(end);
            if (which == "cancelled") {
                // Nothing was typed, so the sheet has to close without a question. Here this name
                // is the sheet's own cancel button; in the discard question it is "Keep editing".
                ASSERT_TRUE(press("question.cancel"));
            } else {
                // "42" does for a label, a title and an amount alike, so the rows need no values
                // of their own.
                for (const QString& field : c.fields)
                    ASSERT_TRUE(typeInto(field, "42"));
                if (which == "discarded") {
                    escape();
                    ASSERT_TRUE(test::waitUntil([&] { return asking(); })) << "the sheet's typing is unsent";
                    ASSERT_TRUE(press("question.main"));
                } else {
                    ASSERT_TRUE(press("question.main"));
                    ASSERT_TRUE(test::waitUntil([&] { return count(c.method, c.request) == 1; }, 10000));
                }
            }
            // Compares the layer itself, so the panel has to be the same one as before the sheet,
            // not a newly opened copy.
            ASSERT_TRUE(test::waitUntil([&] { return top() == panel; })) << "the sheet closed";
            EXPECT_TRUE(sheet == nullptr || top() != sheet);
            // A sheet that was cancelled or discarded must have sent nothing.
            EXPECT_EQ(count(c.method, c.request), which == "saved" ? 1 : 0);
            // Now the key is for the panel: typing in a sheet that has closed must not still count
            // as the panel's unsent work.
            escape();
            EXPECT_FALSE(asking()) << "nothing of the panel's own is unsent";
            EXPECT_TRUE(test::waitUntil([&] { return !stillThere(); })) << "the panel leaves";
        }
    }
}

} // namespace
} // namespace leaving
