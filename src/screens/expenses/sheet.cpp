/*
 * Shows the sheet of one expense and carries out the row picked on it. Control goes from
 * openExpense to run, which turns sheetChoices into rows, waits for a pick and passes the expense
 * on by the row's value. The steps that write share one pattern: gather what the request needs,
 * send it, then report the expenses topic as changed. A wait can outlast the widget that started
 * it, so the QPointer `at` is checked before `ref` is used again after one.
 */
#include "screens/expenses/sheet.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>

#include "core/api.h"
#include "core/files.h"
#include "pieces/file_picker.h"
#include "core/format.h"
#include "data/doing.h"
#include "data/writes/expenses.h"
#include "screens/expenses/rules.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/sheets.h"
#include "api/models/common.h"
#include "pieces/ask_form.h"
#include "platform/time/timing.h"

namespace screens::expenses {

using namespace core;
namespace Doing = data::Doing;
namespace writes = data::writes;

using namespace kit;

namespace {

// One shared list, so that the four writes below report the same topic to Doing::changed.
const QStringList kTopic = {QStringLiteral("expenses")};

QCoro::Task<> addReceipt(QWidget* context, const platform::state::ConsumerRef& ref, api::models::Expense e)
{
    const QPointer<QWidget> at(context);
    const std::optional<UploadFile> file = co_await pieces::pickFile(at);
    // Nothing is sent when no file came back. When the widget went away during the picking, `ref`
    // may have gone with it, so this check must stay ahead of Doing::api.
    if (!at || !file)
        co_return;
    const std::shared_ptr<Api> api = Doing::api(ref);
    const QString id = e.id;
    const UploadFile chosen = *file;
    const platform::state::ConsumerRef* r = &ref;
    // The api, the id and the file are copied into the closure, so the upload itself does not need
    // the widget. `ref` goes in as a bare pointer, which is followed only while `at` is still set.
    kit::Action send = [api, id, chosen, r, at]() -> QCoro::Task<> {
        co_await writes::expenses::addReceipt(api, id, chosen);
        // Not reached if the write throws, so the topic is reported only after a write that went
        // through.
        if (at)
            Doing::changed(*r, kTopic);
    };
    co_await kit::attempt(at, send, QStringLiteral("Receipt added"));
}

// The form starts with the expense's present amount, day and description. There is no kit::attempt
// here as in the other steps: askForm is given the save action itself and runs it with the
// answers.
QCoro::Task<> correct(QWidget* context, const platform::state::ConsumerRef& ref, api::models::Expense e)
{
    const QPointer<QWidget> at(context);
    QList<pieces::Ask> fields{
        {.key = QStringLiteral("amount"),
         .label = QStringLiteral("How much"),
         .kind = pieces::AskKind::money,
         .initial = format::quantity(e.amount)},
        // The same days as when it was added: none after today.
        {.key = QStringLiteral("spent_on"),
         .label = QStringLiteral("When"),
         .kind = pieces::AskKind::day,
         .initial = e.spentOn,
         .lastDay = platform::time::today()},
        {.key = QStringLiteral("description"), .label = QStringLiteral("What for"), .initial = e.description},
    };
    const std::shared_ptr<Api> api = Doing::api(ref);
    const QString id = e.id;
    const platform::state::ConsumerRef* r = &ref;
    pieces::Submit save = [api, id, r, at](QJsonObject answers) -> QCoro::Task<> {
        // An empty description goes as empty text; the day and amount as the form gives them.
        if (!answers.contains(QStringLiteral("description")))
            answers.insert(QStringLiteral("description"), QString());
        co_await writes::expenses::correct(api, id, answers);
        if (at)
            Doing::changed(*r, kTopic);
    };
    pieces::AskFormOptions options;
    // Only a rejected expense gets this note; with another status the form opens without it.
    if (e.status == QLatin1String("rejected"))
        options.about = QStringLiteral("After saving it is sent to the CEO again.");
    co_await pieces::askForm(at, QStringLiteral("Save"), std::move(fields), std::move(save),
                             QStringLiteral("Correct the expense"), std::move(options));
}

QCoro::Task<> reject(QWidget* context, const platform::state::ConsumerRef& ref, api::models::Expense e)
{
    const QPointer<QWidget> at(context);
    sheets::AskTextOptions options;
    options.about = format::firstName(e.user.fullName) + QStringLiteral(" sees your reason and can correct it.");
    const std::optional<QString> reason =
        co_await sheets::askText(at, QStringLiteral("Reject"), QStringLiteral("Why?"),
                                 QStringLiteral("Reject this expense"), std::move(options));
    // Closing the question without a reason leaves the expense as it is. An emptied `at` also ends
    // the step, because Doing::api needs a living `ref`.
    if (!at || !reason)
        co_return;
    const std::shared_ptr<Api> api = Doing::api(ref);
    const QString id = e.id;
    const QString why = reason->trimmed();
    const platform::state::ConsumerRef* r = &ref;
    kit::Action send = [api, id, why, r, at]() -> QCoro::Task<> {
        co_await writes::expenses::reject(api, id, why);
        if (at)
            Doing::changed(*r, kTopic);
    };
    co_await kit::attempt(at, send, QStringLiteral("Rejected"));
}

// Asks nothing of its own first: once the row is picked, the request is the next thing to happen.
QCoro::Task<> remove(QWidget* context, const platform::state::ConsumerRef& ref, api::models::Expense e)
{
    const QPointer<QWidget> at(context);
    const std::shared_ptr<Api> api = Doing::api(ref);
    const QString id = e.id;
    const platform::state::ConsumerRef* r = &ref;
    kit::Action send = [api, id, r, at]() -> QCoro::Task<> {
        co_await writes::expenses::remove(api, id);
        if (at)
            Doing::changed(*r, kTopic);
    };
    co_await kit::attempt(at, send, QStringLiteral("Removed"));
}

// Opening a file alters no expense, so no topic is reported and attempt is given no success text.
QCoro::Task<> openReceipt(QWidget* context, const platform::state::ConsumerRef& ref, api::models::StoredFile file)
{
    const QPointer<QWidget> at(context);
    const platform::state::ConsumerRef* r = &ref;
    kit::Action open = [r, file]() -> QCoro::Task<> { co_await files::openStoredFile(*r, file); };
    co_await kit::attempt(at, open);
}

QCoro::Task<> run(QWidget* context, const platform::state::ConsumerRef& ref, api::models::Expense e)
{
    const QPointer<QWidget> at(context);
    QList<sheets::Choice<QString>> choices;
    for (const SheetChoice& c : sheetChoices(e))
        choices.append({.value = c.value,
                        .label = c.label,
                        .leading = new IconTile({.icon = c.icon, .tone = c.tone, .size = 36})});
    sheets::PickOneOptions<QString> options;
    const std::optional<QString> chosen =
        co_await sheets::pickOne<QString>(at, std::move(choices), sheetTitle(e), std::move(options));
    if (!at || !chosen)
        co_return;
    const QString value = *chosen;
    // Tested by prefix because the receipt's id follows it; the other values are compared whole. A
    // value that matches no branch does nothing.
    if (value.startsWith(QLatin1String("file:"))) {
        // Drops the five characters of the prefix: "file:ab12" gives "ab12". If no receipt of this
        // expense has that id, the loop ends and nothing opens.
        const QString id = value.mid(5);
        for (const api::models::ExpenseReceipt& r : e.receipts)
            if (r.id == id) {
                co_await openReceipt(at, ref, r.file);
                break;
            }
    } else if (value == QLatin1String("receipt")) {
        co_await addReceipt(at, ref, e);
    } else if (value == QLatin1String("edit")) {
        co_await correct(at, ref, e);
    } else if (value == QLatin1String("reject")) {
        co_await reject(at, ref, e);
    } else if (value == QLatin1String("delete")) {
        co_await remove(at, ref, e);
    }
}

} // namespace

QCoro::Task<> openExpense(QWidget* context, const platform::state::ConsumerRef& ref, api::models::Expense expense)
{
    // The writing and opening steps have their own attempt around the request; this outer one
    // covers what is awaited outside those, such as the sheet itself and the file picker.
    const QPointer<QWidget> at(context);
    // A failed picker or sheet: the step did not happen.
    const kit::Action open = [at, &ref, expense] { return run(at, ref, expense); };
    co_await kit::attempt(at, open);
}

} // namespace screens::expenses
