// The steps of a purchase request: the footer the first allowed rule gives, the "More" sheet,
// the reason sheets, the order and receive forms and adding a bill.
#include "screens/buying.h"

#include <QPointer>
#include <QUrl>

#include "core/api.h"
#include "pieces/file_picker.h"
#include "core/format.h"
#include "data/doing.h"
#include "data/writes/buying.h"
#include "platform/router/router.h"
#include "screens/buying/doing.h"
#include "screens/buying/parts.h"
#include "screens/buying/rules.h"
#include "pieces/ask_form.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "api/models/buying.h"
#include "scaffold/screen.h"
#include "kit/sheets.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"

namespace screens::buying {

using core::ApiError;
namespace Doing = data::Doing;
namespace writes = data::writes;
using namespace kit;
using namespace kit::foundation;
using scaffold::FootBar;

using api::models::PurchaseDetail;

namespace {

// Encodes the id so that a character such as & or / cannot be read as part of the address: a/b
// gives /buy?edit=a%2Fb.
QString editPath(const QString& id)
{
    return QStringLiteral("/buy?edit=") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

using buying::push;

// Made outside the coroutines: the step's own copy of what it sends.
kit::Action step(Doing::Taken doing, const PurchaseDetail& p, const QString& word, const QJsonObject& body = {})
{
    // The action owns copies of all it sends, so it can still run when p is gone. It is a plain
    // function that returns a task, not a coroutine, so its captures are passed on to
    // purchaseAct() at once and are not read after a wait.
    const api::models::PurchaseCard card = p;
    return [doing, card, word, body]() -> QCoro::Task<> { return buying::purchaseAct(doing, card, word, body); };
}

// Takes everything by value: a coroutine keeps its parameters in its own frame, so they outlive
// the lambda that called it. The announcement comes last, so a removal that throws announces
// nothing.
QCoro::Task<> removeRequest(std::shared_ptr<core::Api> api, std::function<void(const QStringList&)> announce,
                            api::models::PurchaseCard p)
{
    if (!api)
        throw ApiError(0, QString::fromLatin1(kit::kSomethingWentWrong));
    co_await writes::buying::remove(api, p.id);
    if (announce)
        announce(buying::purchaseTopics(p, false));
}

// Works like removeRequest(), but announces two topics, the list and the request itself: for id 42
// they are "purchases" and "purchase:42".
QCoro::Task<> uploadBill(std::shared_ptr<core::Api> api, std::function<void(const QStringList&)> announce, QString id,
                         core::UploadFile file)
{
    if (!api)
        throw ApiError(0, QString::fromLatin1(kit::kSomethingWentWrong));
    co_await writes::buying::addFile(api, id, file, true);
    if (announce)
        announce({QStringLiteral("purchases"), QStringLiteral("purchase:") + id});
}

// The words for one reason step. reason() gives title, field, submit and quick to the sheet and
// keeps done for the sending that follows. reasonSheet() fills the fields by position, so their
// order here must match its lists.
struct ReasonSheet {
    QString title, field, submit, done;
    QStringList quick;
};

// Any word other than "reject" and "return" gets the cancel wording at the end, so a new step
// needs a branch of its own before it.
ReasonSheet reasonSheet(const QString& word, const PurchaseDetail& p)
{
    const QString first = core::format::firstName(p.requestedBy.fullName);
    if (word == QLatin1String("reject"))
        return {QStringLiteral("Reject"),
                QStringLiteral("Why not?"),
                QStringLiteral("Reject this request"),
                QStringLiteral("Rejected"),
                {QStringLiteral("We have it in the store"), QStringLiteral("Too costly"),
                 QStringLiteral("Not needed now")}};
    if (word == QLatin1String("return"))
        return {QStringLiteral("Send back for changes"),
                QStringLiteral("What should change?"),
                QStringLiteral("Send back to ") + first,
                QStringLiteral("Sent back to ") + first,
                {QStringLiteral("Add the shop name"), QStringLiteral("Get a second price"),
                 QStringLiteral("Fewer pieces")}};
    return {QStringLiteral("Cancel the request"),
            QStringLiteral("Why?"),
            QStringLiteral("Cancel this request"),
            QStringLiteral("Cancelled"),
            {QStringLiteral("Not needed any more"), QStringLiteral("Bought it another way")}};
}

} // namespace

// Builds the buttons for a single rule, which footerRule() picks from the allowed actions and from
// whether the viewer made the request. A step that needs no further answer runs through step() in
// an ActionButton; one that needs a reason, a form or another page starts that from a VeButton. A
// rule without a branch here gives nullptr instead of an empty bar.
QWidget* PurchaseScreen::footer(const PurchaseDetail& p)
{
    if (!_ref)
        return nullptr;
    const QStringList allowed = p.allowedActions.value_or(QStringList());
    const QString rule = buying::footerRule(allowed, p.requestedBy.id == _me);
    const Doing::Taken doing = buying::doingOf(*_ref);
    QList<QWidget*> buttons;
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    if (rule == QLatin1String("approve")) {
        // Approving sends no body. The two other buttons copy p into their lambdas, because the
        // reference may not last until a press.
        buttons << named(
            new ActionButton({.label = QStringLiteral("Approve ") + core::format::money(p.cost),
                              .onPressed = step(doing, p, QStringLiteral("approve")),
                              .done = QStringLiteral("Approved. ") + core::format::firstName(p.requestedBy.fullName)
                                  + QStringLiteral(" has been told"),
                              .kind = Btn::primary,
                              .icon = Icon::check}),
            "purchase.approve")
                << named(new VeButton({.label = QStringLiteral("Send back for changes"),
                                       .onPressed = [this, p] { reason(p, QStringLiteral("return")); },
                                       .kind = Btn::grey,
                                       .icon = Icon::undo}),
                         "purchase.sendBack")
                << named(new VeButton({.label = QStringLiteral("Reject"),
                                       .onPressed = [this, p] { reason(p, QStringLiteral("reject")); },
                                       .kind = Btn::danger,
                                       .icon = Icon::close}),
                         "purchase.reject");
    } else if (rule == QLatin1String("resend")) {
        const QString id = p.id;
        buttons << named(new VeButton({.label = QStringLiteral("Change it and send again"),
                                       .onPressed = [this, id] { push(this, editPath(id)); },
                                       .kind = Btn::primary,
                                       .icon = Icon::edit}),
                         "purchase.change")
                << named(new ActionButton({.label = QStringLiteral("Send again as it is"),
                                           .onPressed = step(doing, p, QStringLiteral("resend")),
                                           .done = QStringLiteral("Sent to ") + _ceo,
                                           .kind = Btn::grey,
                                           .icon = Icon::send}),
                         "purchase.resend");
    } else if (rule == QLatin1String("order")) {
        // Both buttons open orderOrReceive(): true asks for the order details, false goes straight
        // to the receive step without the order step before it.
        buttons << named(new VeButton({.label = QStringLiteral("Mark as ordered"),
                                       .onPressed = [this, p] { orderOrReceive(p, true); },
                                       .kind = Btn::primary,
                                       .icon = Icon::local_shipping}),
                         "purchase.order")
                << named(new VeButton({.label = QStringLiteral("It is here already"),
                                       .onPressed = [this, p] { orderOrReceive(p, false); },
                                       .kind = Btn::grey,
                                       .icon = Icon::inventory_2}),
                         "purchase.hereAlready");
    } else if (rule == QLatin1String("receive")) {
        buttons << named(new VeButton({.label = QStringLiteral("Mark as received"),
                                       .onPressed = [this, p] { orderOrReceive(p, false); },
                                       .kind = Btn::primary,
                                       .icon = Icon::inventory_2}),
                         "purchase.receive");
    } else if (rule == QLatin1String("cancel")) {
        buttons << named(new VeButton({.label = QStringLiteral("Cancel this request"),
                                       .onPressed = [this, p] { cancel(p); },
                                       .kind = Btn::danger,
                                       .icon = Icon::close}),
                         "purchase.cancel");
    }
    if (buttons.isEmpty())
        return nullptr;
    return new FootBar({.buttons = buttons});
}

// Asks for a reason, then sends the step named by word with it. p is a copy, so the step acts on
// the request as it was at the press even if the page gets a newer one meanwhile. Asking and
// sending are separate attempts, so the done message goes with the sending only.
QCoro::Task<> PurchaseScreen::reason(PurchaseDetail p, QString word)
{
    const QPointer<PurchaseScreen> self(this);
    if (!_ref)
        co_return;
    const ReasonSheet sheet = reasonSheet(word, p);
    sheets::AskTextOptions options;
    options.quick = sheet.quick;
    std::optional<QString> why;
    // This lambda is itself a coroutine: its captures live in ask, and they refer to locals of
    // this function. That holds because ask is awaited here, before those locals end; it must not
    // be stored or started without waiting.
    const kit::Action ask = [this, &sheet, &options, &why]() -> QCoro::Task<> {
        why = co_await sheets::askText(this, sheet.submit, sheet.field, sheet.title, options);
    };
    // The screen may be deleted during the wait, so self is tested before _ref, which is a member
    // of it. An unset why means that no reason was given, and nothing is sent.
    if (!co_await kit::attempt(this, ask) || !self || !why || !_ref)
        co_return;
    // A why of "Too costly" on a rejection sends the step "reject" with the body {"reason": "Too
    // costly"}.
    QJsonObject body{{QStringLiteral("reason"), *why}};
    kit::Action act = step(buying::doingOf(*_ref), p, word, body);
    co_await kit::attempt(this, act, sheet.done);
}

QCoro::Task<> PurchaseScreen::cancel(PurchaseDetail p) { co_await reason(std::move(p), QStringLiteral("cancel")); }

// One method serves two steps: the branch sets the title, the fields and the submit function, and
// the code after it shows them as a form. Both submit functions hold copies of doing and card and
// do not use the screen.
QCoro::Task<> PurchaseScreen::orderOrReceive(PurchaseDetail p, bool order)
{
    const QPointer<PurchaseScreen> self(this);
    if (!_ref)
        co_return;
    const Doing::Taken doing = buying::doingOf(*_ref);
    const api::models::PurchaseCard card = p;
    QList<pieces::Ask> fields;
    pieces::Submit submit;
    QString title;
    if (order) {
        title = QStringLiteral("Mark as ordered");
        fields = {{.key = QStringLiteral("vendor"),
                   .label = QStringLiteral("Shop or vendor"),
                   .initial = p.vendor.value_or(QString())},
                  {.key = QStringLiteral("order_reference"),
                   .label = QStringLiteral("Order number"),
                   .hint = QStringLiteral("Optional")},
                  {.key = QStringLiteral("expected_on"),
                   .label = QStringLiteral("Expected on"),
                   .kind = pieces::AskKind::day,
                   .hint = QStringLiteral("No date")}};
        submit = [doing, card](QJsonObject answers) -> QCoro::Task<> {
            // A day arrives as text and goes on unchanged. Anything else becomes an explicit null:
            // a missing answer is an undefined value, which QJsonObject would drop together with
            // its key.
            const QJsonValue day = answers.value(QStringLiteral("expected_on"));
            QJsonObject body{{QStringLiteral("vendor"), answers.value(QStringLiteral("vendor")).toString().trimmed()},
                             {QStringLiteral("order_reference"),
                              answers.value(QStringLiteral("order_reference")).toString().trimmed()},
                             {QStringLiteral("expected_on"), day.isString() ? day : QJsonValue(QJsonValue::Null)}};
            return buying::purchaseAct(doing, card, QStringLiteral("order"), body);
        };
    } else {
        title = QStringLiteral("Mark as received");
        fields = {{.key = QStringLiteral("actual_cost"),
                   .label = QStringLiteral("Amount on the bill"),
                   .kind = pieces::AskKind::money,
                   .initial = core::format::quantity(p.estimatedCost)}};
        // A blank amount leaves actual_cost out, whereas a blank vendor or order number above is
        // sent as empty text. An answer of " 12.50 " is sent as the text "12.50", not as a number.
        submit = [doing, card](QJsonObject answers) -> QCoro::Task<> {
            const QString amount = answers.value(QStringLiteral("actual_cost")).toString().trimmed();
            QJsonObject body;
            if (!amount.isEmpty())
                body.insert(QStringLiteral("actual_cost"), amount);
            return buying::purchaseAct(doing, card, QStringLiteral("receive"), body);
        };
    }
    const QString submitLabel = title;
    // Moving fields and submit hands them over to the form, so this action is good for one run.
    const kit::Action ask = [this, &submitLabel, &fields, &submit, &title]() -> QCoro::Task<> {
        co_await pieces::askForm(this, submitLabel, std::move(fields), std::move(submit), title);
    };
    co_await kit::attempt(self, ask);
}

// Lets the person pick one of the allowed steps and follows the choice: edit opens the form,
// cancel goes on to the reason sheet, and delete asks for a confirmation first. The page may go
// away during a wait, so self is checked again before the screen is used.
QCoro::Task<> PurchaseScreen::menu(PurchaseDetail p)
{
    const QPointer<PurchaseScreen> self(this);
    if (!_ref)
        co_return;
    QList<sheets::Choice<QString>> choices;
    for (const QString& c : buying::menuChoices(p.allowedActions.value_or(QStringList()), p.status)) {
        if (c == QLatin1String("edit"))
            choices.append({.value = c,
                            .label = QStringLiteral("Change the items"),
                            .leading = new IconTile({.icon = Icon::edit, .tone = QStringLiteral("grey"), .size = 36})});
        else if (c == QLatin1String("cancel"))
            choices.append(
                {.value = c,
                 .label = QStringLiteral("Cancel the request"),
                 .leading = new IconTile({.icon = Icon::do_not_disturb, .tone = QStringLiteral("grey"), .size = 36})});
        else if (c == QLatin1String("delete"))
            choices.append(
                {.value = c,
                 .label = QStringLiteral("Delete"),
                 .leading = new IconTile({.icon = Icon::delete_, .tone = QStringLiteral("red"), .size = 36})});
    }
    sheets::PickOneOptions<QString> none;
    std::optional<QString> chosen;
    const kit::Action pick = [this, &choices, &p, &none, &chosen]() -> QCoro::Task<> {
        chosen = co_await sheets::pickOne<QString>(this, std::move(choices), p.title, none);
    };
    if (!co_await kit::attempt(this, pick) || !self || !chosen || !_ref)
        co_return;
    if (*chosen == QLatin1String("edit")) {
        push(this, editPath(p.id));
        co_return;
    }
    if (*chosen == QLatin1String("cancel")) {
        co_await cancel(p);
        co_return;
    }
    // Only delete is left here, because edit and cancel have returned. A new choice has to be
    // handled above this point, or picking it would ask to delete the request.
    sheets::ConfirmOptions danger;
    danger.danger = true;
    if (!co_await sheets::confirm(this, QStringLiteral("Delete"), QStringLiteral("Delete this request?"), danger)
        || !self || !_ref)
        co_return;
    const Doing::Taken doing = buying::doingOf(*_ref);
    const api::models::PurchaseCard card = p;
    kit::Action remove = [doing, card] { return removeRequest(doing.api, doing.announce, card); };
    const bool done = co_await kit::attempt(this, remove);
    // Leaves the page only after a removal that went through; after a failure the request is still
    // there to show.
    if (done && self)
        wide::leave(this);
}

// Picks a file and then uploads it as two separate attempts, so that the "Added" message belongs
// to the upload and not to the picking.
QCoro::Task<> PurchaseScreen::addBill(PurchaseDetail p)
{
    const QPointer<PurchaseScreen> self(this);
    std::optional<core::UploadFile> file;
    const kit::Action pick = [this, &file]() -> QCoro::Task<> { file = co_await pieces::pickFile(this); };
    if (!co_await kit::attempt(this, pick))
        co_return;
    if (!self || !file || !_ref)
        co_return;
    const Doing::Taken doing = buying::doingOf(*_ref);
    const QString id = p.id;
    const core::UploadFile chosen = *file;
    // The upload gets copies and not the page, so uploadBill() reads nothing that goes away with
    // the screen.
    kit::Action upload = [doing, id, chosen] { return uploadBill(doing.api, doing.announce, id, chosen); };
    co_await kit::attempt(this, upload, QStringLiteral("Added"));
}

} // namespace screens::buying
