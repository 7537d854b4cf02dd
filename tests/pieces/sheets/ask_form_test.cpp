// The question form: its answers per kind, fields shown by a switch, where the server's
// complaints go, and the busy main button with each way a submit ends.
#include "harness.h"

#include "core/api.h"
#include "pieces/ask_form.h"
#include "kit/buttons.h"
#include "kit/chips.h"
#include "kit/foundation/text.h"
#include "kit/inputs.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace core;
using namespace kit;

using namespace sheettest;
using pieces::Ask;
using pieces::AskKind;

namespace {

// A submit that waits for the test to let it go, then succeeds or throws what it is told.
class Gate : public QObject {
    Q_OBJECT
signals:
    // A submit held at its co_await resumes when this is emitted. An emit while no submit is
    // waiting is lost, so wait has to be set before the press.
    void open();

public:
    int calls = 0;
    // One entry for each submit, added before the wait and the throw, so a refused submit leaves
    // its answers here too.
    QList<QJsonObject> answers;
    // Stays set after a throw, so later submits fail the same way until a test sets it to null.
    std::exception_ptr fail;
    bool wait = false;

    // The returned function holds a pointer to this gate, not a copy of its flags: a test can
    // change wait or fail while the form is open and the next press follows them.
    pieces::Submit submit()
    {
        // The captured this lives in the lambda object, not in the coroutine's frame, and it is
        // read again after the wait. Whoever holds the Submit must keep it alive until the task
        // has ended.
        return [this](QJsonObject a) -> QCoro::Task<> {
            ++calls;
            answers.append(a);
            if (wait)
                co_await qCoro(this, &Gate::open);
            // Read after the wait, so a held submit is refused only once it is let go, with the
            // button busy until then.
            if (fail)
                std::rethrow_exception(fail);
        };
    }
};

struct Form {
    Window w{QSize(1000, 800)};
    Gate gate;
    std::shared_ptr<test::Outcome<bool>> out;

    explicit Form(QList<Ask> fields)
    {
        // Starts the form without waiting for its answer; the events that follow let it open
        // before a test looks for its fields.
        out = test::start(pieces::askForm(w.screen, "Save", fields, gate.submit(), "Edit"));
        QApplication::processEvents();
    }
    template<class T = QWidget>
    T* field(const QString& key)
    {
        // A field hidden by its switch is still found, because findChild does not look at
        // visibility. Null once no layer is open.
        return w.find<T>("askForm.field." + key);
    }
    void press()
    {
        // Needs an open form, as the button is used without a null check.
        w.find<VeButton>("question.main")->click();
        QApplication::processEvents();
    }
};

} // namespace

TEST(AskForm, AnswersByKind)
{
    // Most fields are left untouched to show what each kind answers by itself. The pairs amount
    // and paid, on and due, mode and kind, notify and keep set an empty field against a filled
    // one.
    Form f({{.key = "title", .label = "Title"},
            {.key = "secret", .label = "Password", .kind = AskKind::secret},
            {.key = "count", .label = "Count", .kind = AskKind::number},
            {.key = "amount", .label = "Amount", .kind = AskKind::money},
            {.key = "paid", .label = "Paid", .kind = AskKind::money},
            {.key = "on", .label = "On", .kind = AskKind::day},
            {.key = "due", .label = "Due", .kind = AskKind::day, .initial = QDate(2026, 3, 5)},
            {.key = "mode", .label = "Mode", .kind = AskKind::choice, .choices = {{"bank", "Bank"}}},
            {.key = "kind",
             .label = "Kind",
             .kind = AskKind::choice,
             .initial = QString("b"),
             .choices = {{"a", "A"}, {"b", "B"}}},
            {.key = "notify", .label = "Notify", .kind = AskKind::toggle},
            {.key = "keep", .label = "Keep", .kind = AskKind::toggle, .initial = true}});
    // Spaces around the number are dropped and it is sent as text: "  12 " becomes "12".
    f.field<VeField>("count")->setText("  12 ");
    f.field<VeField>("paid")->setText("1200");
    EXPECT_TRUE(f.field<VeField>("secret")->lineEdit()->echoMode() == QLineEdit::Password);
    // The hint asks input methods not to store what is typed, which the password echo alone does
    // not do.
    EXPECT_TRUE(f.field<VeField>("secret")->lineEdit()->inputMethodHints() & Qt::ImhSensitiveData);
    f.press();
    ASSERT_TRUE(test::waitUntil([&] { return f.out->done; }));
    EXPECT_TRUE(f.out->get());
    // Empty text is sent as "", an empty day as null and an untouched toggle as false, while an
    // empty amount and a choice not made leave their keys out. The whole object is compared, so a
    // stray "amount" or "mode" would fail.
    const QJsonObject expected{{"title", ""},    {"secret", ""},           {"count", "12"},
                               {"paid", "1200"}, {"on", QJsonValue::Null}, {"due", "2026-03-05"},
                               {"kind", "b"},    {"notify", false},        {"keep", true}};
    // An assert, because the next line reads the first entry.
    ASSERT_EQ(f.gate.answers.size(), 1);
    EXPECT_EQ(f.gate.answers[0], expected);
}

TEST(AskForm, ShowIfHidesAndDropsFieldsAndKeepsWhatWasTyped)
{
    // The key of a toggle and the value it must have for the field to show.
    const std::pair<QString, bool> ifPo{"po_needed", true};
    Form f({{.key = "po_needed", .label = "PO", .kind = AskKind::toggle, .initial = true},
            {.key = "po_number", .label = "PO number", .showIf = ifPo},
            {.key = "po_value", .label = "PO value", .kind = AskKind::money, .showIf = ifPo},
            {.key = "po_date", .label = "PO date", .kind = AskKind::day, .showIf = ifPo}});
    f.field<VeField>("po_number")->setText("PO-7");
    // The field's name belongs to the widget around the switch, so the switch itself is looked up
    // inside it.
    auto* sw = f.field("po_needed")->findChild<SwitchRow*>("askForm.switch");
    sw->click();
    QApplication::processEvents();
    for (const char* key : {"po_number", "po_value", "po_date"})
        EXPECT_TRUE(f.field(key)->isHidden()) << key;
    sw->click();
    QApplication::processEvents();
    EXPECT_FALSE(f.field("po_number")->isHidden());
    EXPECT_EQ(f.field<VeField>("po_number")->text(), "PO-7");
    // Off again before the submit: the number is still held by the form, yet must not be sent.
    sw->click();
    QApplication::processEvents();
    f.press();
    ASSERT_TRUE(test::waitUntil([&] { return f.out->done; }));
    // value(0) gives an empty object when nothing was submitted, so that case fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(f.gate.answers.value(0), (QJsonObject{{"po_needed", false}}));
}

TEST(AskForm, ComplaintsGoBesideTheirFieldsOrInTheRedBox)
{
    struct Case {
        const char* what;
        FieldMessages fields;
        // Whether the red box must be showing. It stays hidden for a complaint about a toggle or a
        // hidden field, though no text appears under the amount either.
        bool box;
        QString amountError; // under the amount field; empty: none
    } cases[] = {
        {"no field", {{"non_field_errors", QJsonArray{"Nope."}}}, true, {}},
        {"a field", {{"amount", QJsonArray{"Too much."}}}, false, "Too much."},
        {"a toggle", {{"notify", QJsonArray{"No."}}}, false, {}},
        {"a hidden field", {{"po_number", QJsonArray{"No."}}}, false, {}},
        {"no fields", {}, true, {}},
    };
    for (const Case& c : cases) {
        // notify has no initial value and starts off, which keeps po_number hidden.
        Form f({{.key = "amount", .label = "Amount", .kind = AskKind::money},
                {.key = "notify", .label = "Notify", .kind = AskKind::toggle},
                {.key = "po_number", .label = "PO", .showIf = std::pair<QString, bool>("notify", true)}});
        // The box shows the error's own message, not the text filed under non_field_errors.
        f.gate.fail = std::make_exception_ptr(ApiError(400, "Check the form.", c.fields));
        f.press();
        EXPECT_FALSE(f.out->done) << c.what;
        auto* box = f.w.find<InfoBox>("askForm.error");
        EXPECT_EQ(!box->isHidden(), c.box) << c.what;
        if (c.box) {
            EXPECT_EQ(box->textView()->text(), "Check the form.") << c.what;
        }
        auto* amount = f.field<VeField>("amount");
        // A hidden error label counts as no error, whatever text it still holds.
        EXPECT_EQ(amount->errorText()->isHidden() ? QString() : amount->errorText()->text(), c.amountError) << c.what;
        // Ends the form's task before the window and the gate go out of scope.
        leave(f.w, Way::esc);
    }
}

TEST(AskForm, BusyWhileTheSubmitRunsAndEachEnd)
{
    // A refusal clears busy; pressing again while busy sends nothing more.
    {
        Form f(QList<Ask>{{.key = "name", .label = "Name"}});
        f.gate.wait = true;
        // The complaint is a plain string here, where the cases above use arrays; the field shows
        // either.
        f.gate.fail = std::make_exception_ptr(ApiError(400, "Taken.", {{"name", "Taken."}}));
        f.press();
        auto* main = f.w.find<VeButton>("question.main");
        EXPECT_TRUE(main->isBusy());
        // calls is raised as each submit begins, so a second submit would show as 2 even while the
        // first is held.
        main->click();
        EXPECT_EQ(f.gate.calls, 1);
        emit f.gate.open();
        QApplication::processEvents();
        EXPECT_FALSE(main->isBusy());
        EXPECT_EQ(f.field<VeField>("name")->errorText()->text(), "Taken.");
        // Then a success closes the form with true.
        f.gate.fail = nullptr;
        // With both the wait and the failure taken away, the next press on the same form runs
        // through to success.
        f.gate.wait = false;
        f.press();
        ASSERT_TRUE(test::waitUntil([&] { return f.out->done; }));
        EXPECT_TRUE(f.out->get());
    }
    // Closed while its submit is under way: false, and the late success changes nothing.
    for (Way way : {Way::cancel, Way::barrier, Way::esc, Way::gone}) {
        Form f(QList<Ask>{{.key = "name", .label = "Name"}});
        f.gate.wait = true;
        f.press();
        leave(f.w, way);
        // The answer must come before the gate is opened: leaving does not wait for the submit.
        ASSERT_TRUE(test::waitUntil([&] { return f.out->done; })) << nameOf(way);
        EXPECT_FALSE(f.out->get()) << nameOf(way);
        // Lets the submit finish after its form has closed.
        emit f.gate.open();
        test::settle(20);
        EXPECT_FALSE(f.w.top()) << nameOf(way);
    }
}

TEST(AskForm, AnyOtherFailureClearsBusyAndSaysSo)
{
    Form f(QList<Ask>{{.key = "name", .label = "Name"}});
    // Not an ApiError, so its own text, "broken", is not shown and a general sentence takes its
    // place.
    f.gate.fail = std::make_exception_ptr(std::runtime_error("broken"));
    f.press();
    EXPECT_FALSE(f.out->done);
    EXPECT_FALSE(f.w.find<VeButton>("question.main")->isBusy());
    auto* box = f.w.find<InfoBox>("askForm.error");
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->textView()->text(), "Something went wrong on this screen.");
    // The failure leaves the form open, and it can still be left in the usual way.
    leave(f.w, Way::esc);
    EXPECT_TRUE(test::waitUntil([&] { return f.out->done; }));
}

#include "ask_form_test.moc"
