/*
 * Runs the form for a new expense, from the typed fields and the pickers to the request that sends
 * it. The constructor makes the widgets once; rebuild() then refreshes errors, day and project,
 * while fillReceipt() redraws the receipt part alone. The pickers are coroutines that store a
 * choice in a member and call one of those two. send() checks the amount, posts the expense and
 * either shows the errors at their fields or closes the form.
 */
#include "screens/expenses/add_expense.h"

#include "core/typed_amount.h"
#include "kit/foundation/keys.h"

#include <QJsonObject>
#include <QVBoxLayout>

#include "kit/foundation/unsent.h"
#include "pieces/file_picker.h"
#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/org.h"
#include "data/writes/expenses.h"
#include "platform/time/timing.h"
#include "screens/expenses/parts.h"
#include "pieces/avatar.h"
#include "kit/kit.h"
#include "api/models/projects.h"
#include "pieces/rebuilding.h"
#include "pieces/screen.h"
#include "kit/wide.h"

namespace screens::expenses {

using namespace core;
using namespace kit;
using namespace data;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

namespace {

QWidget* heading(const QWidget* context, const QString& text)
{
    return new VText({.text = text, .style = ts(context, {.size = 16, .weight = 600})});
}

} // namespace

// _chosen is copied from the member _project, not from the parameter, which has been moved from by
// then. This relies on _project being declared before _chosen in the class.
AddExpenseScreen::AddExpenseScreen(std::optional<QString> project, QWidget* parent)
    : QWidget(parent), _project(std::move(project)), _chosen(_project), _day(platform::time::now().date())
{
    setObjectName(QStringLiteral("AddExpenseScreen"));
    _draft = new unsent::Draft(this);
    // What is chosen differs from how the form opened; the typed texts are the fields' own.
    _draft->setChoices([this, firstDay = _day] { return _day != firstDay || _chosen != _project || _receipt; });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    _amountText = new TextController({}, this);
    _descriptionText = new TextController({}, this);
    _amount = new VeField({.label = QStringLiteral("How much?"),
                           .controller = _amountText,
                           .keyboardType = KeyboardKind::number,
                           .autofocus = true,
                           .prefixText = QStringLiteral("₹ ")});
    _amount->setObjectName(QStringLiteral("addExpense.amount"));
    _when = new PickerField({.label = QStringLiteral("When did you spend it?"),
                             .value = format::day(_day),
                             .onTap = [this] { pickDay(); },
                             .icon = Icon::calendar_today});
    _when->setObjectName(QStringLiteral("addExpense.when"));
    _description = new VeField({.label = QStringLiteral("What was it for?"),
                                .controller = _descriptionText,
                                .hint = QStringLiteral("For example: bus to the client site")});
    _description->setObjectName(QStringLiteral("addExpense.description"));
    // An empty slot that keeps its place between the description and the receipt; rebuild() puts a
    // new project field into it each time.
    _projectHost = new QWidget;
    _projectHost->setObjectName(QStringLiteral("addExpense.projectHost"));
    scaffold::bareColumn(_projectHost);
    _projectField = nullptr;
    _receiptBox = new Col({.gap = 12});
    _receiptBox->setObjectName(QStringLiteral("addExpense.receipt"));

    _button = new ActionButton(
        {.label = QStringLiteral("Send to the CEO"), .onPressed = [this] { return send(); }, .icon = Icon::send});
    _button->setObjectName(QStringLiteral("addExpense.send"));
    kit::foundation::pressOnEnter(this, _button);

    auto* close =
        new BarButton({.icon = Icon::close, .tooltip = QStringLiteral("Close without saving"), .onTap = [this] {
                           wide::close(this);
                       }});
    close->setObjectName(QStringLiteral("addExpense.close"));
    _screen = new Screen({.title = QStringLiteral("Add an expense"),
                          .children = {_amount, _when, _description, _projectHost, _receiptBox},
                          .footer = new FootBar({.buttons = {_button}}),
                          .leading = close});
    column->addWidget(_screen);

    // The link and the first rebuild() come after the widgets, because rebuild() uses _amount,
    // _description, _when and _projectHost without testing them. It does test _ref, and works with
    // an empty project list while that is null.
    _ref = scaffold::link(this, [this] { rebuild(); });
    kit::onThemeChange(this, [this] { rebuild(); });
    fillReceipt();
    rebuild();
}

// Defined here because the header only forward-declares ConsumerRef, and the unique_ptr needs the
// complete type to delete it.
AddExpenseScreen::~AddExpenseScreen() = default;

void AddExpenseScreen::rebuild()
{
    QList<api::models::Project> active;
    if (_ref)
        active = _ref->watch(projectsProvider(QStringLiteral("active"))).valueOr({});
    const VeColors& c = VeContext::c(this);

    // Looks up the message for one field. With no error it gives nullopt, which takes the old
    // message off the field, so resetting _error and calling rebuild() clears all three.
    auto err = [this](const char* key) { return _error ? _error->field(QString::fromLatin1(key)) : std::nullopt; };
    _amount->setError(err("amount"));
    _description->setError(err("description"));
    _when->setValue(format::day(_day));
    _when->setNote(err("spent_on"));

    // match points into active, so it is good only until this method returns. It stays null when
    // nothing is chosen or the list has not arrived, and the field then shows the fallback label
    // and colour.
    const api::models::Project* match = nullptr;
    if (_chosen)
        for (const api::models::Project& p : active)
            if (p.id == *_chosen)
                match = &p;
    // The field is replaced, not updated, so a _projectField pointer must not be kept across a
    // rebuild().
    expenses::emptyLayout(_projectHost->layout());
    _projectField = new PickerField(
        {.label = QStringLiteral("Project"),
         .value = match ? match->name : QStringLiteral("Not for a project"),
         .onTap = [this] { pickProject(); },
         .dot = new Dot({.color = match ? kit::hexColor(match->color, c.primary) : QColor(c.strongLine)})});
    _projectField->setObjectName(QStringLiteral("addExpense.project"));
    _projectHost->layout()->addWidget(_projectField);
}

void AddExpenseScreen::fillReceipt()
{
    QLayout* box = _receiptBox->layout();
    expenses::emptyLayout(box);
    // The header holds the box as a plain QWidget. The cast is valid because the constructor makes
    // it as a Col, and both have to change together.
    auto* col = static_cast<Col*>(_receiptBox);
    col->add(heading(this, QStringLiteral("Receipt or bill")));
    if (_receipt) {
        auto* remove = new expenses::DangerText(QStringLiteral("Remove"), [this] {
            _receipt.reset();
            fillReceipt();
        });
        remove->setObjectName(QStringLiteral("addExpense.removeReceipt"));
        auto* row =
            new VeRow({.title = _receipt->name,
                       .subtitle = QStringLiteral("Will be sent with the expense"),
                       .leading = new IconTile({.icon = Icon::receipt, .tone = QStringLiteral("grey"), .size = 36}),
                       .trailing = remove});
        row->setObjectName(QStringLiteral("addExpense.receiptRow"));
        col->add(new ListCard({.children = {row}}));
    }
    // The button is there with or without a receipt. Since _receipt holds one file, choosing again
    // replaces the earlier one.
    auto* choose = new VeButton({.label = QStringLiteral("Choose a file"),
                                 .onPressed = [this] { chooseFile(); },
                                 .kind = Btn::grey,
                                 .icon = Icon::attach_file});
    choose->setObjectName(QStringLiteral("addExpense.chooseFile"));
    col->add(choose);
}

// These three let a plain tap handler start a coroutine. The returned task is dropped, but a QCoro
// coroutine starts at once and carries on without it, so each one has to watch for the form's end
// itself.
void AddExpenseScreen::pickDay() { pickDayIn(); }
void AddExpenseScreen::pickProject() { pickProjectIn(); }
void AddExpenseScreen::chooseFile() { chooseFileIn(); }

QCoro::Task<> AddExpenseScreen::pickDayIn()
{
    // The form can be destroyed while the sheet is open. The QPointer turns null then, so self
    // must be tested after each co_await before any member is used.
    const QPointer<AddExpenseScreen> self(this);
    sheets::DayBounds bounds;
    bounds.last = platform::time::now().date();
    const QDate shown = self->_day;
    std::optional<QDate> day;
    // The lambda is itself a coroutine, and its captures live in the lambda object, not in the
    // coroutine's frame. Keeping it in a named local holds them, and the locals they refer to,
    // alive until the await below ends.
    const kit::Action pick = [self, &shown, &bounds, &day]() -> QCoro::Task<> {
        day = co_await sheets::pickDay(self, shown, bounds);
    };
    // day is still empty if the sheet gave no choice, and the form then keeps the day it had.
    if (!co_await kit::attempt(self, pick) || !self || !day)
        co_return;
    self->_day = *day;
    self->rebuild();
}

QCoro::Task<> AddExpenseScreen::pickProjectIn()
{
    const QPointer<AddExpenseScreen> self(this);
    QList<api::models::Project> active;
    // Read once instead of watched, as the sheet needs the projects only at the moment it opens.
    if (self->_ref)
        active = self->_ref->read(projectsProvider(QStringLiteral("active"))).valueOr({});
    // The empty id stands for no project, which keeps two results apart: picked without a value
    // leaves _chosen alone, while picked holding an empty id clears it.
    QList<sheets::Choice<QString>> choices{{.value = QString(), .label = QStringLiteral("Not for a project")}};
    for (const api::models::Project& p : active)
        choices.append({.value = p.id,
                        .label = p.name,
                        .sub = p.client.isEmpty() ? std::nullopt : std::optional<QString>(p.client)});
    sheets::PickOneOptions<QString> options;
    options.selected = self->_chosen.value_or(QString());
    std::optional<QString> picked;
    const kit::Action pick = [self, &choices, &options, &picked]() -> QCoro::Task<> {
        picked = co_await sheets::pickOne<QString>(self, std::move(choices), QStringLiteral("For which project?"),
                                                   std::move(options));
    };
    if (!co_await kit::attempt(self, pick) || !self || !picked)
        co_return;
    self->_chosen = picked->isEmpty() ? std::nullopt : std::optional<QString>(*picked);
    self->rebuild();
}

QCoro::Task<> AddExpenseScreen::chooseFileIn()
{
    const QPointer<AddExpenseScreen> self(this);
    std::optional<UploadFile> file;
    const kit::Action pick = [self, &file]() -> QCoro::Task<> { file = co_await pieces::pickFile(self); };
    if (!co_await kit::attempt(self, pick) || !self || !file)
        co_return;
    // rebuild() does not draw the receipt, so fillReceipt() is the call that makes the new file
    // show.
    self->_receipt = *file;
    self->fillReceipt();
}

QCoro::Task<> AddExpenseScreen::send()
{
    const QPointer<AddExpenseScreen> self(this);
    // The draft is marked sent only after the request succeeds, so a refused expense can be sent
    // again, while a press after success does nothing.
    if (!self->_ref || self->_draft->isSent())
        co_return;
    self->_error.reset();
    // A problem with the typed text is stored as an ApiError under the key "amount", the same
    // shape a server refusal has, so rebuild() shows both in the same way.
    const core::money::Typed amount = core::money::readTyped(self->_amountText->text());
    if (!amount.problem.isEmpty()) {
        // Refused here, with what is wrong, rather than sent for the server to refuse.
        self->_error = ApiError(400, amount.problem, FieldMessages{{QStringLiteral("amount"), amount.problem}});
        self->rebuild();
        co_return;
    }
    // _error is empty here, so this takes the marks of an earlier try off the fields before the
    // request starts.
    self->rebuild();
    // The amount travels as text, and as an empty string when nothing was typed. The project_id
    // key is left out altogether when no project is chosen.
    QJsonObject body{{QStringLiteral("spent_on"), format::isoDay(self->_day)},
                     {QStringLiteral("amount"), amount.empty ? QString() : amount.text},
                     {QStringLiteral("description"), self->_descriptionText->text().trimmed()}};
    if (self->_chosen)
        body.insert(QStringLiteral("project_id"), *self->_chosen);
    // What the request needs is copied into locals before the await. Removing or changing the
    // receipt meanwhile does not alter what is being sent, and the shared_ptr keeps the api alive
    // even if the form goes.
    const QString org = self->_ref->read(orgIdProvider);
    const std::shared_ptr<Api> api = Doing::api(*self->_ref);
    const std::optional<UploadFile> receipt = self->_receipt;
    try {
        co_await writes::expenses::add(api, org, body, receipt);
    } catch (const ApiError& e) {
        // With the form gone there is no field to show the error at, so it passes on to whoever
        // awaits this task.
        if (!self)
            throw;
        self->_error = e;
        self->rebuild();
        // Errors about the amount or description are already shown at their fields, so the task
        // ends normally. One that names neither, such as a lost connection or spent_on alone, is
        // thrown on to the caller.
        if (e.field(QStringLiteral("amount")) || e.field(QStringLiteral("description")))
            co_return;
        throw;
    }
    if (!self)
        co_return;
    // Marked sent first, so that the isSent() test turns away a further press while the form
    // closes. Leaving comes last, because the steps before it still use the form and its _ref.
    self->_draft->sent();
    Doing::changed(*self->_ref, {QStringLiteral("expenses")});
    kit::toast(self, QStringLiteral("Sent to the CEO"));
    wide::leave(self);
}

} // namespace screens::expenses
