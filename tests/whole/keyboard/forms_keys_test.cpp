// The forms as a person drives them, with keys sent to whatever has the focus and clicks on the
// controls that take no typing, in the real client against the demo server: nothing is sent
// before the main action (or Enter in the last field), and after every step the focus stands on
// a control of the form that shows it.
#include "support/wait.h"
#include "whole/tour/demo_app.h"

#include "kit/foundation/animation.h"
#include "kit/foundation/lookup.h"
#include "kit/foundation/overlay.h"
#include "kit/foundation/pressable.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/theme.h"
#include "kit/foundation/icons.h"
#include "platform/time/timing.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace formskeys {

using namespace kit;
using namespace kit::foundation;

namespace {

// One scripted action or check, which the test below plays against whatever has the focus at that
// moment. The tables build steps with key, type, click and expect, each filling only the fields
// its kind uses and leaving the rest at their defaults. A check sends nothing to the client and
// only runs `ok`, so it can stand after any other step. Since the focus is read anew for each
// step, the order of a list is its meaning: a key goes to the control the step before it left in
// focus.
struct Step {
    enum class Kind { key, type, click, check };
    Kind kind = Kind::key;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    QString text = {};                     // typed, or the objectName clicked
    std::function<bool(QWidget*)> ok = {}; // a check of the focused widget after the step
    const char* what = "";
};

Step key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Designated initialisers must follow the order in which Step declares its fields, so moving a
    // field there breaks these builders.
    return {.kind = Step::Kind::key, .key = k, .mods = mods};
}
Step type(const QString& text) { return {.kind = Step::Kind::type, .text = text}; }
Step click(const QString& name) { return {.kind = Step::Kind::click, .text = name}; }
// `what` is kept as a bare pointer, so pass a string literal. It ends up in the trace of a failing
// step.
Step expect(const char* what, std::function<bool(QWidget*)> ok)
{
    return {.kind = Step::Kind::check, .ok = std::move(ok), .what = what};
}

// The focused widget is, or lies inside, one of that name.
std::function<bool(QWidget*)> in(const QString& name)
{
    // The name is captured by value because the predicate is stored in a Step and runs long after
    // the argument is gone. The walk starts at the widget itself, so an editor deep inside
    // "taskForm.detailsCard" matches that name just as the card does. A null focus gives false.
    return [name](QWidget* f) {
        for (QWidget* w = f; w; w = w->parentWidget())
            if (w->objectName() == name)
                return true;
        return false;
    };
}
std::function<bool(QWidget*)> notIn(const QString& name)
{
    // The plain opposite of in(), so a null focus would pass here. The test loop asserts that
    // something has the focus before it runs the predicate.
    return [name](QWidget* f) { return !in(name)(f); };
}

// The people picker counts that many chosen.
std::function<bool(QWidget*)> chosen(int n)
{
    return [n](QWidget* f) {
        // The count is read from the label of the Done button, so chosen(1) wants exactly "Done
        // (1)". The search starts at the window because the focus may stand in the search field or
        // on a row. With the picker closed there is no such button and the check fails.
        auto* done = f->window()->findChild<VeButton*>(QStringLiteral("peoplePicker.done"));
        return done && done->label() == QStringLiteral("Done (%1)").arg(n);
    };
}

// One form and the script that drives it. With `sends` false the script must end without any write
// at all. With it true, only the last step may cause one.
struct Form {
    const char* name;
    QSize size;
    const char* email; // who signs in; none: the sign-in form itself
    QString path;      // pushed once signed in
    QString ready;     // shown once the form is up
    QList<Step> steps; // the last one sends, when `sends`
    bool sends = true;
};

QList<Form> forms()
{
    // Both sizes are used for the new task form, so its script is played in a wide and in a phone
    // window.
    const QSize wide(1280, 720), phone(420, 860);
    const Step ctrlEnter = key(Qt::Key_Return, Qt::ControlModifier);
    const Step backTab = key(Qt::Key_Tab, Qt::ShiftModifier);
    // Some runs of keys depend on the state left by the step before. A click opens a disclosure
    // and leaves the focus on its head, so the first Space closes it and the second opens it
    // again, this time moving into its first field. In the last picker script "ra" is typed on a
    // ticked row and lands in the search. Backspace leaves "r", and Return there must not change
    // the tick, so the count stays at 1. The sign-in entry has no email, so its path is never
    // pushed.
    return {
        {"new task, wide",
         wide,
         "anita@brightline.example",
         "/task/new",
         "taskForm.title",
         {click("taskForm.kind.general"),
          click("taskForm.people"),
          expect("in the search", in("peoplePicker.search")),
          key(Qt::Key_Down),
          key(Qt::Key_Return),
          expect("the ticked row keeps the focus", in("peoplePicker.row")),
          click("peoplePicker.done"),
          expect("back on the people", in("taskForm.people")),
          click("taskForm.detailsCard"),
          expect("on the disclosure", in("taskForm.detailsCard")),
          key(Qt::Key_Space),
          key(Qt::Key_Space),
          expect("opened by the keyboard: its first field",
                 [](QWidget* f) { return qobject_cast<QTextEdit*>(f) && in("taskForm.detailsCard")(f); }),
          click("taskForm.title"),
          type("abc"),
          key(Qt::Key_Tab),
          expect("not on the main button", notIn("taskForm.save")),
          backTab,
          expect("back on the title", in("taskForm.title")),
          ctrlEnter}},
        {"new task, phone",
         phone,
         "anita@brightline.example",
         "/task/new",
         "taskForm.title",
         {click("taskForm.kind.general"), click("taskForm.people"), key(Qt::Key_Down), key(Qt::Key_Return),
          click("peoplePicker.done"), click("taskForm.title"), type("abc"), key(Qt::Key_Tab),
          expect("not on the main button", notIn("taskForm.save")), backTab, key(Qt::Key_Escape),
          expect("Esc asks first", in("question")), key(Qt::Key_Escape),
          expect("back in the form", in("taskForm.title")), ctrlEnter}},
        {"edit task",
         wide,
         "anita@brightline.example",
         "/task/t-101/edit",
         "taskForm.title",
         {click("taskForm.when.tomorrow"), expect("on the pill", in("taskForm.when.tomorrow")), key(Qt::Key_Tab),
          backTab, expect("back on the pill", in("taskForm.when.tomorrow")), ctrlEnter}},
        {"ask to buy, owner",
         wide,
         "anita@brightline.example",
         "/buy",
         "ask.itemName",
         {click("ask.kind:general"),
          expect("on the tile", in("ask.kind:general")),
          click("ask.kind:project"),
          click("ask.moreHead"),
          expect("on the disclosure", in("ask.moreHead")),
          key(Qt::Key_Space),
          key(Qt::Key_Space),
          expect("opened by the keyboard: its first field", in("ask.vendor")),
          click("ask.addItem"),
          expect("on the row", in("ask.addItem")),
          click("ask.when:today"),
          expect("on the pill", in("ask.when:today")),
          key(Qt::Key_Space),
          click("ask.project"),
          key(Qt::Key_Escape),
          expect("back on the project", in("ask.project")),
          backTab,
          expect("Shift+Tab goes back", in("ask.kind:company")),
          key(Qt::Key_Tab),
          key(Qt::Key_Tab),
          expect("into the items", in("ask.itemName")),
          type("Cement"),
          key(Qt::Key_Return),
          expect("Enter goes on", in("ask.itemHowMany")),
          type("2"),
          key(Qt::Key_Return),
          type("500"),
          click("ask.kind:company"),
          ctrlEnter}},
        {"ask to buy, owner, Enter through an item",
         wide,
         "anita@brightline.example",
         "/buy",
         "ask.itemName",
         {click("ask.kind:company"), click("ask.itemName"), type("Cement"), key(Qt::Key_Return), type("2"),
          key(Qt::Key_Return), expect("Enter goes on", in("ask.itemAmount")), type("500"), key(Qt::Key_Return),
          expect("past the amount into the note below", in("ask.noteField")), ctrlEnter}},
        {"client meeting notes, Enter through the lines",
         wide,
         "anita@brightline.example",
         "/project/proj-kapoor-villa/meetings",
         "meetings.add",
         {click("meetings.add"), click("pickOne.row"), expect("the first field", in("askForm.field.title")),
          type("Design review"), key(Qt::Key_Return), expect("Enter goes on", in("askForm.field.client_people")),
          type("Mr Kapoor"), key(Qt::Key_Return), expect("past the place", in("askForm.field.attendees")),
          type("Rahul"), key(Qt::Key_Return), expect("into what was said", in("askForm.field.points")),
          type("Tiles come late"), ctrlEnter}},
        {"ask to buy, member",
         phone,
         "rahul@brightline.example",
         "/buy",
         "ask.itemName",
         {click("ask.moreHead"), expect("on the disclosure", in("ask.moreHead")), click("ask.addItem"),
          expect("on the row", in("ask.addItem")), click("ask.when:today"), expect("on the pill", in("ask.when:today")),
          key(Qt::Key_Escape), expect("Esc asks first", in("question")), key(Qt::Key_Escape),
          expect("back on the pill", in("ask.when:today"))},
         false},
        {"add an expense",
         wide,
         "rahul@brightline.example",
         "/expenses/add",
         "addExpense.amount",
         {click("addExpense.when"), key(Qt::Key_Escape), expect("back on the day", in("addExpense.when")), backTab,
          expect("the amount", in("addExpense.amount")), type("250"), key(Qt::Key_Return),
          expect("Enter goes on", in("addExpense.description")), type("Bus"), key(Qt::Key_Return)}},
        {"start a project",
         wide,
         "anita@brightline.example",
         "/project/start",
         "startProject.name",
         {click("startProject.name"), type("Roof"), key(Qt::Key_Return),
          expect("Enter goes on", in("startProject.client")), type("Mehta"), ctrlEnter}},
        {"about you, four fields",
         wide,
         "anita@brightline.example",
         "/profile",
         "profile.about",
         {click("profile.about"), expect("the first field", in("askForm.field.first_name")), type("A"),
          key(Qt::Key_Return), expect("Enter goes on", in("askForm.field.last_name")), key(Qt::Key_Return),
          key(Qt::Key_Return), expect("to the last field", in("askForm.field.job_title")), backTab, key(Qt::Key_Tab),
          key(Qt::Key_Return)}},
        {"people picker",
         wide,
         "anita@brightline.example",
         "/task/new",
         "taskForm.title",
         {click("taskForm.people"), expect("in the search", in("peoplePicker.search")), type("a"), key(Qt::Key_Return),
          expect("Return in the search ticks nobody", in("peoplePicker.search")), key(Qt::Key_Down),
          expect("on a row", in("peoplePicker.row")), key(Qt::Key_Return),
          expect("still on that row", in("peoplePicker.row")), key(Qt::Key_Escape)},
         false},
        {"people picker, a tick and then a name typed",
         wide,
         "anita@brightline.example",
         "/task/new",
         "taskForm.title",
         {click("taskForm.people"), click("peoplePicker.row"), expect("on the ticked row", in("peoplePicker.row")),
          type("ra"), expect("the letters went on in the search", in("peoplePicker.search")), key(Qt::Key_Backspace),
          key(Qt::Key_Return), expect("the tick stays", chosen(1)), key(Qt::Key_Escape)},
         false},
        {"sign-in",
         wide,
         nullptr,
         "",
         "signIn.email",
         {type("anita@brightline.example"), key(Qt::Key_Return), expect("Enter goes on", in("signIn.password")),
          type("velmo-demo"), key(Qt::Key_Return)}},
    };
}

// A write the person sent: anything but a read, and not the client's own token renewal.
int writes(const tour::DemoApp& app)
{
    // Signing in may itself be counted, so the number means something only against a baseline
    // taken earlier. For the sign-in form that baseline comes before the password is sent, which
    // lets the sign-in request count as its main action.
    int n = 0;
    for (const tour::DemoApp::Answer& a : app.answers)
        if (a.method != "GET" && !a.path.contains(QLatin1String("refresh")))
            ++n;
    return n;
}

// Where the focus shows: a text field's frame, a pressable's ring (from the keyboard), or any
// shown control for the pointer's own click.
bool painted(QWidget* f, bool byKeyboard)
{
    // Text fields are judged the same way after a click and after a key, so `byKeyboard` plays no
    // part in this branch.
    if (qobject_cast<QLineEdit*>(f) || qobject_cast<QTextEdit*>(f)) {
        // The caret, and the outline of the field around it when it draws none of its own.
        auto* frame = findAncestor<FieldFrame>(f);
        auto* line = qobject_cast<QLineEdit*>(f);
        // A line edit that draws its own frame passes at once. Otherwise the surrounding
        // FieldFrame has to report the focus, and an editor with neither is accepted for its caret
        // alone. A QTextEdit leaves `line` null and so always goes by the FieldFrame.
        return (line && line->hasFrame()) || (frame ? frame->isFocused() : true);
    }
    // A click may leave a pressable without its ring, but after a key the ring is required.
    if (auto* p = qobject_cast<Pressable*>(f))
        return !byKeyboard || p->showsFocusRing();
    return true;
}

std::string describe(QWidget* w)
{
    // Names run from the inside out and stop at four, with unnamed widgets skipped, so a failure
    // reads like "field < card < page".
    QStringList names;
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            names << w->objectName();
    return names.mid(0, 4).join(QStringLiteral(" < ")).toStdString();
}

// Sets fonts, animations and the time scale before each test. The scale is not held by the fixture
// object, so TearDown has to put 1.0 back or it would carry over into whichever test runs next.
class FormsKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::registerFonts();
        kit::foundation::setAnimationsEnabled(false);
        platform::time::setScale(0.02);
    }
    void TearDown() override { platform::time::setScale(1.0); }
};

// Plays every form of the table within one test. A failed ASSERT leaves the whole function, so the
// forms after it are not played, while a failed EXPECT lets the script go on.
TEST_F(FormsKeys, NothingGoesOutBeforeTheMainActionAndTheFocusStaysInSight)
{
    for (const Form& form : forms()) {
        SCOPED_TRACE(form.name);
        // Made anew for each form, so that neither the session nor the list of answers carries
        // over from the form before.
        tour::DemoApp app;
        QString why;
        ASSERT_TRUE(app.start(form.size, &why)) << why.toStdString();
        // A null email means the client is tested as it starts, on the sign-in form.
        if (form.email) {
            ASSERT_TRUE(app.signIn(QString::fromLatin1(form.email)));
            app.router()->push(form.path);
        }
        ASSERT_TRUE(app.shown<QWidget>(form.ready)) << form.ready.toStdString();
        ASSERT_TRUE(app.settle());
        // Found again: a screen that settled may have made its parts again.
        QWidget* ready = app.shown<QWidget>(form.ready);
        ASSERT_TRUE(ready) << form.ready.toStdString();
        // The person starts where the form puts them, or in its first field.
        QWidget* start = QApplication::focusWidget();
        // With no visible focus, a click near the left edge at half height goes to the focus proxy
        // if there is one, since that is the widget which really takes the focus.
        if (!start || !start->isVisible()) {
            QWidget* target = ready->focusProxy() ? ready->focusProxy() : ready;
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(8, target->height() / 2));
        }
        // Taken after the sign-in and after the form has settled, so the requests made on the way
        // here do not count against the form.
        const int before = writes(app);
        for (int i = 0; i < form.steps.size(); ++i) {
            const Step& s = form.steps[i];
            SCOPED_TRACE("step " + std::to_string(i) + " " + s.what);
            // Read again on each round, because the last step may have moved the focus or closed
            // the widget that had it.
            QWidget* focus = QApplication::focusWidget();
            bool byKeyboard = true;
            switch (s.kind) {
            case Step::Kind::key:
                // QTest needs a real widget to send to, so a lost focus ends the test here with a
                // clear trace.
                ASSERT_TRUE(focus);
                QTest::keyClick(focus, s.key, s.mods);
                break;
            case Step::Kind::type:
                ASSERT_TRUE(focus);
                QTest::keyClicks(focus, s.text);
                break;
            case Step::Kind::click: {
                auto* w = app.shown<QWidget>(s.text);
                ASSERT_TRUE(w) << s.text.toStdString();
                // The name often belongs to an outer widget. The click goes to its focus proxy
                // when it has one.
                QWidget* at = w->focusProxy() ? w->focusProxy() : w;
                // A plain container with no proxy is clicked through the first Pressable found
                // inside it, since a click on the centre of the container itself could miss the
                // control.
                if (auto* p = at->findChild<Pressable*>(); p && !qobject_cast<Pressable*>(at) && !w->focusProxy())
                    at = p;
                QTest::mouseClick(at, Qt::LeftButton, {}, QPoint(at->width() / 2, at->height() / 2));
                // Lets painted() accept a pressable without a ring for this step.
                byKeyboard = false;
                break;
            }
            case Step::Kind::check: break;
            }
            // Events run and the client settles after checks too, so a late rebuild or a request
            // on its way shows up before the focus and the writes are looked at.
            QApplication::processEvents();
            app.settle(2000);
            const bool last = i == form.steps.size() - 1;
            // Compared with the baseline and not with the step before, so a write that comes early
            // fails at its own step and at each later one that is still checked.
            if (!(last && form.sends))
                EXPECT_EQ(writes(app), before) << "nothing goes out yet";
            QWidget* now = QApplication::focusWidget();
            // The last step of a sending form may close it, and so may a final Esc that carries no
            // check. A script that sends nothing but ends in a check still has that check run.
            if (last && (form.sends || !s.ok))
                continue; // the form may be gone
            ASSERT_TRUE(now) << "the focus is somewhere";
            EXPECT_TRUE(now->isVisible()) << describe(now);
            // Questions and pickers must open inside the client's own window. A separate top-level
            // window would fail here.
            EXPECT_EQ(now->window(), app.window());
            // Checks are left out because `byKeyboard` is true again in their round. After a click
            // on a pill, the check that follows would demand a ring the click never had to show.
            if (s.kind != Step::Kind::check)
                EXPECT_TRUE(painted(now, byKeyboard)) << describe(now);
            if (s.ok)
                EXPECT_TRUE(s.ok(now)) << describe(now);
            // Never a main button, a close button or a pill that nobody put it on.
            if (s.kind == Step::Kind::type)
                EXPECT_TRUE(qobject_cast<QLineEdit*>(now) || qobject_cast<QTextEdit*>(now)) << describe(now);
        }
        // The answer may come after the last settle, so this waits for the count to pass the
        // baseline instead of comparing it once.
        if (form.sends)
            EXPECT_TRUE(test::waitUntil([&] { return writes(app) > before; })) << "the main action sends";
    }
}

} // namespace

} // namespace formskeys
