/*
 * Shows one project's money and lets those who may edit change it; a small page wraps the same tab
 * with a title. rebuild() watches the project's finance detail, and fill() turns it into a fresh
 * sheet inside a holder that stays, in one or two columns depending on the width. The last detail
 * that loaded is kept in _shown, so a theme change or a resize can lay the sheet out again without
 * asking for data. Edits are coroutines that open a form, picker or question, write through the
 * API and then report what changed. They carry their own link and API handle, so a write under way
 * does not depend on the tab.
 */
#include "screens/money/money_tab.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/api.h"
#include "pieces/file_picker.h"
#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/money.h"
#include "data/reads/project.h"
#include "data/writes/money.h"
#include "platform/time/timing.h"
#include "kit/holder.h"
#include "pieces/open_file.h"
#include "screens/money/rules.h"
#include "pieces/avatar.h"
#include "kit/kit.h"
#include "api/models/common.h"
#include "pieces/rebuilding.h"
#include "pieces/screen.h"
#include "kit/table.h"
#include "pieces/ask_form.h"

namespace screens::money {

using namespace core;
using namespace kit;
using namespace data;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

using api::models::FinanceDetail;
using api::models::Payment;

namespace {

// What a change needs after the sheet may have gone.
struct Doer {
    // Shared, so each copy of the Doer held by a submit or action keeps the link alive until the
    // last copy is gone.
    std::shared_ptr<platform::state::ConsumerRef> ref;
    std::shared_ptr<Api> api;
    QString id;

    // Called after a successful write. For the id "p7" it reports "project:p7" and "projects", so
    // both the one project and the lists of projects are covered.
    void changed() const { Doing::changed(*ref, {QStringLiteral("project:") + id, QStringLiteral("projects")}); }
};

// Takes a detached link and not the tab's _ref, which goes away with the tab. Empty when there is
// no such link; the callers then stop before opening anything.
std::optional<Doer> doerFor(const QString& id)
{
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    if (!ref)
        return std::nullopt;
    return Doer{ref, Doing::api(*ref), id};
}

// Gives the digits equal width and returns the same widget, so it can be wrapped around a text
// while a cell list is being written.
VText* tabular(VText* t)
{
    TextStyle style = t->style();
    style.tabular = true;
    t->setStyle(style);
    return t;
}

QWidget* heading(const QWidget* context)
{
    return kit::text(context, QStringLiteral("Client’s PO"), {.size = 16, .height = 22, .weight = 600});
}

} // namespace

// ---- the tab

MoneyTab::MoneyTab(QString id, QWidget* parent) : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("MoneyTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The builder makes the holder once and fills it; later values go through update, which
    // changes only the holder's content. The sheet can thus be replaced while the widget around it
    // remains.
    auto* loaded = new Loaded<FinanceDetail>({
        .builder =
            [this](const FinanceDetail& f) {
                auto* body = new Holder;
                body->setObjectName(QStringLiteral("money.sheet"));
                fill(body, f);
                return body;
            },
        .update = [this](QWidget* body, const FinanceDetail& f) { fill(body, f); },
        .onRetry =
            [this] {
                if (_ref)
                    _ref->invalidate(financeProvider(_id));
            },
    });
    loaded->setObjectName(QStringLiteral("money.loaded"));
    _loaded = loaded;
    column->addWidget(loaded);
    _ref = scaffold::link(this, [this] { rebuild(); });
    // The sheet picks its colours while it is built, so it is built again from the last detail.
    // Before the first load there is nothing to redo.
    kit::onThemeChange(this, [this] {
        if (_shown && _loaded->content())
            fill(_loaded->content(), *_shown);
    });
    rebuild();
}

MoneyTab::~MoneyTab() = default;

// Passes each state of the watched detail on to the loaded widget, which calls fill() through its
// builder or update. An exception is turned into an error value and takes the same way.
void MoneyTab::rebuild()
{
    if (!_ref)
        return;
    platform::state::Async<FinanceDetail> value;
    try {
        value = _ref->watch(financeProvider(_id));
        // Only a real value replaces the remembered one, so loading or a failure leaves the last
        // good detail in place.
        if (value.hasValue())
            _shown = value.value();
    } catch (...) {
        value = platform::state::Async<FinanceDetail>().withError(std::current_exception());
    }
    _loaded->setValue(value);
}

// Fills again only when the width crosses the limit between one and two columns; other resizes are
// left to the layouts.
void MoneyTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (money::twoColumns(event->size().width()) == _two || !_shown)
        return;
    // Arranged again once this resize is over: the new blocks take part in the next layout.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the width may have gone back in the meantime. When several resizes
        // queued a call each, the first one that fills sets _two, and the others find nothing left
        // to do.
        if (_shown && _loaded->content() && money::twoColumns(width()) != _two)
            fill(_loaded->content(), *_shown);
    });
}

// The body must be the Holder made by the builder in the constructor, since the cast does not
// check it.
void MoneyTab::fill(QWidget* body, const FinanceDetail& f)
{
    // Set before the sheet is made, because sheet() and payments() both read it to choose their
    // form.
    _two = money::twoColumns(width());
    static_cast<Holder*>(body)->set(sheet(f));
}

// One column puts the blocks below each other: PO, quotation, tiles, payments, spending. Two
// columns keep that order but put the first three on the left and the last two on the right.
QWidget* MoneyTab::sheet(const FinanceDetail& f)
{
    // quotationCard() reads the file without checking, so it is called only when there is one.
    QWidget* quotation = f.quotationFile ? quotationCard(f) : nullptr;
    auto* tiles = new Tiles({.tiles = {{format::money(f.received), QStringLiteral("Received"), QStringLiteral("green")},
                                       {format::money(f.outstanding), QStringLiteral("Still to come")}}});
    tiles->setObjectName(QStringLiteral("money.tiles"));
    if (!_two)
        return new Col({.gap = 20, .children = {poCard(f), quotation, tiles, payments(f), spending(f)}});
    auto* across = new QWidget;
    across->setObjectName(QStringLiteral("money.twoColumns"));
    auto* row = new QHBoxLayout(across);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    auto* left = new Col({.gap = 22, .children = {poCard(f), quotation, tiles}});
    // The left side is fixed and the right side takes the rest: in a row 1000 wide, 1000 - 420 -
    // 24 leaves 556 for payments and spending.
    left->setFixedWidth(420);
    row->addWidget(left, 0, Qt::AlignTop);
    row->addWidget(new Col({.gap = 22, .children = {payments(f), spending(f)}}), 1, Qt::AlignTop);
    return across;
}

// Two forms under the same object name "money.po": a short card when no PO is needed, and
// otherwise the full one with state, details, file and buttons.
QWidget* MoneyTab::poCard(const FinanceDetail& f)
{
    const VeColors& c = VeContext::c(this);
    // This form returns early, so neither a file nor a number is shown here. The Change button
    // stays for editors, because its form holds the switch that makes the PO needed again.
    if (f.poNotNeeded) {
        auto* inside = new QWidget;
        auto* row = new QHBoxLayout(inside);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* words = new Col({.gap = 4,
                               .children = {heading(this),
                                            kit::text(this, QStringLiteral("No PO needed for this project"),
                                                      {.size = 14, .color = c.muted})}});
        row->addWidget(words, 1);
        if (f.canEdit) {
            auto* change =
                new VeButton({.label = QStringLiteral("Change"),
                              .onPressed = [this, f] { kit::attempt(this, [this, f] { return editPo(f); }); },
                              .kind = Btn::grey});
            change->setObjectName(QStringLiteral("money.changePo"));
            change->setFixedWidth(110);
            row->addWidget(change, 0, Qt::AlignVCenter);
        }
        auto* card = new VeCard({.child = inside});
        card->setObjectName(QStringLiteral("money.po"));
        return card;
    }

    auto* column = new Col({.gap = 12});
    auto* top = new QWidget;
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addWidget(heading(this), 1);
    const money::PoChip chip = money::poCardChip(f.poState);
    auto* state = new VeChip({.text = chip.label, .tone = chip.tone, .icon = chip.icon});
    state->setObjectName(QStringLiteral("money.poState"));
    topRow->addWidget(state, 0, Qt::AlignVCenter);
    column->add(top);

    // Leaves out only number, value and date; the file line and the buttons below depend on their
    // own conditions.
    if (f.poState != QLatin1String("not_needed")) {
        auto* number = new Kv(
            {.label = QStringLiteral("PO number"), .value = f.poNumber.isEmpty() ? QStringLiteral("—") : f.poNumber});
        number->setObjectName(QStringLiteral("money.poNumber"));
        column->add(number);
        // A value of zero reads as not entered yet and shows a dash, as an empty PO number does
        // above.
        auto* value = new Kv({.label = QStringLiteral("PO value"),
                              .value = format::isZero(f.poValue) ? QStringLiteral("—") : format::money(f.poValue),
                              .strong = true});
        value->setObjectName(QStringLiteral("money.poValue"));
        column->add(value);
        if (f.poDate) {
            auto* day = new Kv(
                {.label = QStringLiteral("Received on"), .value = format::day(*f.poDate, platform::time::now())});
            day->setObjectName(QStringLiteral("money.poDate"));
            column->add(day);
        }
    }
    if (f.poFile) {
        // Copied, because the tap on the name comes after this function has returned and its
        // argument may be gone.
        const api::models::StoredFile file = *f.poFile;
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("money.poFile"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new IconView(Icon::attach_file, 18, [](const VeColors& colours) { return colours.link; }), 0,
                       Qt::AlignVCenter);
        auto* name = new LinkText({.text = file.name, .onTap = [this, file] { pieces::openFile(this, file); }});
        name->setObjectName(QStringLiteral("money.poFileName"));
        row->addWidget(name, 0, Qt::AlignVCenter);
        row->addStretch(1);
        column->add(line);
    }
    // Needs the right to edit, a file to move and a quotation to move it to. moveFile() checks the
    // last two again before it uses them.
    if (f.canEdit && f.poFile && f.quotationNumber) {
        auto* move = new VeButton({.label = QStringLiteral("This is the quotation, not the PO? Move it"),
                                   .onPressed = [this, f] { kit::attempt(this, [this, f] { return moveFile(f); }); },
                                   .kind = Btn::text,
                                   .icon = Icon::swap_horiz,
                                   .height = 40});
        move->setObjectName(QStringLiteral("money.move"));
        column->add(move);
    }
    if (f.canEdit) {
        auto* change = new VeButton({.label = QStringLiteral("Change"),
                                     .onPressed = [this, f] { kit::attempt(this, [this, f] { return editPo(f); }); },
                                     .kind = Btn::grey});
        change->setObjectName(QStringLiteral("money.changePo"));
        // The same action serves both labels: addFile() doesn't ask whether a file is there
        // already.
        auto* file =
            new VeButton({.label = f.poFile ? QStringLiteral("Replace the file") : QStringLiteral("Add the PO file"),
                          .onPressed = [this] { kit::attempt(this, [this] { return addFile(); }); },
                          .kind = Btn::grey});
        file->setObjectName(QStringLiteral("money.poFileButton"));
        column->add(new Two({.first = change, .second = file}));
    }
    auto* card = new VeCard({.child = column});
    card->setObjectName(QStringLiteral("money.po"));
    return card;
}

// Call only with a quotation file present; sheet() sees to that. The number may be absent, and
// quotationRowTitle() is given it as it is.
QWidget* MoneyTab::quotationCard(const FinanceDetail& f)
{
    const api::models::StoredFile file = *f.quotationFile;
    auto* row =
        new VeRow({.title = money::quotationRowTitle(f.quotationNumber),
                   .subtitle = file.name,
                   .leading = new IconTile({.icon = Icon::description, .tone = QStringLiteral("grey"), .size = 36}),
                   .onTap = [this, file] { pieces::openFile(this, file); }});
    auto* card = new ListCard({.children = {row}});
    card->setObjectName(QStringLiteral("money.quotation"));
    return card;
}

// A list of rows in one column, a table in two. Payments not received yet are muted in both, and a
// tap on a payment opens its form for editors only.
QWidget* MoneyTab::payments(const FinanceDetail& f)
{
    const VeColors& c = VeContext::c(this);
    LinkText* link = nullptr;
    if (f.canEdit) {
        // Without a payment the form starts blank and adds one; the rows further down pass theirs
        // to change it.
        link = new LinkText({.text = QStringLiteral("Add a payment"),
                             .onTap = [this] { kit::attempt(this, [this] { return addPayment(std::nullopt); }); }});
        link->setObjectName(QStringLiteral("money.addPayment"));
    }
    auto* block =
        new Col({.gap = 10,
                 .children = {new SectionTitle({.title = QStringLiteral("Payments from the client"), .link = link})}});
    block->setObjectName(QStringLiteral("money.payments"));
    if (f.payments.isEmpty()) {
        auto* none = kit::text(this, QStringLiteral("No payment entered yet."), {.size = 14, .color = c.muted});
        none->setObjectName(QStringLiteral("money.noPayment"));
        // The two branches have different widget types, so one is cast to let the choice have a
        // common type.
        block->add(_two ? static_cast<QWidget*>(new VeCard({.child = none})) : none);
        return block;
    }
    // Taken once, so that all payments are described against the same moment.
    const QDateTime now = platform::time::now();
    if (!_two) {
        auto* card = new ListCard;
        card->setObjectName(QStringLiteral("money.paymentList"));
        for (const Payment& p : f.payments) {
            QString when = money::paymentWhen(p, now);
            // In the list the reference joins the date line, and only for money received: a
            // reference "TT 1" adds " · TT 1". The table has a column for it and shows it for
            // expected payments too.
            if (p.isReceived && !p.reference.isEmpty())
                when += QStringLiteral(" · ") + p.reference;
            // Left empty for those who may not edit, so their row carries no action.
            std::function<void()> tap;
            if (f.canEdit)
                tap = [this, p] { kit::attempt(this, [this, p] { return addPayment(p); }); };
            card->add(new VeRow(
                {.title = p.label,
                 .subtitle = when,
                 .trailing = tabular(kit::text(
                     this, format::money(p.amount),
                     {.size = 15, .weight = p.isReceived ? 600 : 500, .color = p.isReceived ? c.ink : c.muted})),
                 .onTap = tap,
                 .chevron = false,
                 .titleColor = p.isReceived ? ThemeColour() : c.muted,
                 .titleWeight = 500}));
        }
        block->add(card);
        return block;
    }
    QList<TCol> columns = {{.label = QStringLiteral("What for")},
                           {.label = QStringLiteral("When"), .width = 190},
                           {.label = QStringLiteral("Reference"), .width = 150},
                           {.label = QStringLiteral("Amount"), .width = 110, .align = true}};
    // Goes together with the extra "Change" cell below: editors have five columns and five cells,
    // others four of each.
    if (f.canEdit)
        columns.append({.width = 60, .align = true});
    QList<TRow> rows;
    for (const Payment& p : f.payments) {
        QList<QWidget*> cells = {
            wide::cellText(this, p.label, {.color = p.isReceived ? ThemeColour() : c.muted, .weight = 500}),
            wide::cellText(this, money::paymentWhen(p, now),
                           {.color = p.isReceived ? ThemeColour() : c.muted, .size = 14}),
            wide::cellText(this, p.reference.isEmpty() ? QStringLiteral("—") : p.reference,
                           {.color = c.muted, .size = 14}),
            tabular(wide::cellText(this, format::money(p.amount),
                                   {.color = p.isReceived ? c.ink : c.muted, .weight = p.isReceived ? 600 : 500})),
        };
        std::function<void()> tap;
        if (f.canEdit) {
            cells.append(wide::cellText(this, QStringLiteral("Change"), {.color = c.link, .size = 14, .weight = 600}));
            tap = [this, p] { kit::attempt(this, [this, p] { return addPayment(p); }); };
        }
        rows.append(TRow{.cells = cells, .onTap = tap, .height = 52});
    }
    auto* table = new VeTable({.columns = columns, .rows = rows, .flexWidth = 160});
    table->setObjectName(QStringLiteral("money.paymentTable"));
    block->add(table);
    return block;
}

// The amounts come ready from the detail and nothing is added up here; only the colour of the last
// line is decided, red for a loss.
QWidget* MoneyTab::spending(const FinanceDetail& f)
{
    const VeColors& c = VeContext::c(this);
    auto* margin = new Kv({.label = QStringLiteral("Left after spending"),
                           .value = format::money(f.margin),
                           .valueColor = money::marginIsLoss(f.margin) ? c.danger : c.ok,
                           .strong = true});
    margin->setObjectName(QStringLiteral("money.margin"));
    auto* lines = new Col(
        {.gap = 10,
         .children = {new Kv({.label = QStringLiteral("Purchases received"), .value = format::money(f.spent)}),
                      new Kv({.label = QStringLiteral("Purchases on the way"), .value = format::money(f.committed)}),
                      new Kv({.label = QStringLiteral("Expenses paid back"), .value = format::money(f.expenses)}),
                      new Kv({.label = QStringLiteral("Expenses waiting"), .value = format::money(f.expensesWaiting)}),
                      new Divider, margin}});
    auto* block = new Col({.gap = 10,
                           .children = {new SectionTitle({.title = QStringLiteral("Spent on this project")}),
                                        new VeCard({.child = lines})}});
    block->setObjectName(QStringLiteral("money.spending"));
    return block;
}

// The detail is taken by value, because a coroutine outlives the call that started it and a
// reference could dangle after the first wait.
QCoro::Task<> MoneyTab::editPo(FinanceDetail f)
{
    const QPointer<MoneyTab> self(this);
    // Fetched before the form opens, while the tab is certainly there. The submit below uses this
    // and never the tab.
    const std::optional<Doer> d = doerFor(_id);
    if (!d)
        co_return;
    // Ties number, value and date to the switch: they show only while "po_needed" is true.
    const std::pair<QString, bool> whileNeeded{QStringLiteral("po_needed"), true};
    QList<pieces::Ask> fields;
    // The switch asks the opposite of what the detail stores, hence the negation: poNotNeeded true
    // starts it off.
    fields.append({.key = QStringLiteral("po_needed"),
                   .label = QStringLiteral("Client’s PO needed"),
                   .kind = pieces::AskKind::toggle,
                   .initial = !f.poNotNeeded,
                   .note = QStringLiteral("Off: no PO is expected and nobody is reminded")});
    fields.append({.key = QStringLiteral("po_number"),
                   .label = QStringLiteral("PO number"),
                   .initial = f.poNumber,
                   .showIf = whileNeeded});
    // Zero means no value yet, so the field starts empty and the user needn't delete a 0 first.
    fields.append({.key = QStringLiteral("po_value"),
                   .label = QStringLiteral("PO value"),
                   .kind = pieces::AskKind::money,
                   .initial = format::isZero(f.poValue) ? QString() : format::quantity(f.poValue),
                   .showIf = whileNeeded});
    fields.append({.key = QStringLiteral("po_date"),
                   .label = QStringLiteral("Received on"),
                   .kind = pieces::AskKind::day,
                   .initial = f.poDate ? QVariant(*f.poDate) : QVariant(),
                   .showIf = whileNeeded});
    const Doer doer = *d;
    // The change is reported after the write has finished; if the write throws, changed() is not
    // reached. The answers pass through poBody() first, unlike those of a payment, which are sent
    // as they are.
    pieces::Submit submit = [doer](QJsonObject answers) -> QCoro::Task<> {
        co_await writes::money::changePo(doer.api, doer.id, money::poBody(answers));
        doer.changed();
    };
    pieces::AskFormOptions options;
    co_await pieces::askForm(self, QStringLiteral("Save"), fields, submit, QStringLiteral("Client’s PO"), options);
}

// One form for both cases: with a payment it changes that one, without it adds a new one.
QCoro::Task<> MoneyTab::addPayment(std::optional<Payment> payment)
{
    const QPointer<MoneyTab> self(this);
    const std::optional<Doer> d = doerFor(_id);
    if (!d)
        co_return;
    // A blank payment stands in for a missing one, so most fields below can read p without asking
    // which case it is.
    const Payment p = payment.value_or(Payment{});
    QList<pieces::Ask> fields;
    fields.append({.key = QStringLiteral("label"),
                   .label = QStringLiteral("What for"),
                   .initial = p.label,
                   .hint = QStringLiteral("Advance, on delivery...")});
    // Asks for the payment itself and not p, so a new payment starts with an empty amount instead
    // of the formatted amount of the blank one.
    fields.append({.key = QStringLiteral("amount"),
                   .label = QStringLiteral("Amount"),
                   .kind = pieces::AskKind::money,
                   .initial = payment ? format::quantity(p.amount) : QString()});
    // An invalid variant means no day chosen; the hint then says what an empty field stands for,
    // here a payment that is still expected.
    fields.append({.key = QStringLiteral("received_on"),
                   .label = QStringLiteral("Received on"),
                   .kind = pieces::AskKind::day,
                   .initial = p.receivedOn ? QVariant(*p.receivedOn) : QVariant(),
                   .hint = QStringLiteral("Not received yet")});
    fields.append({.key = QStringLiteral("due_date"),
                   .label = QStringLiteral("Expected by"),
                   .kind = pieces::AskKind::day,
                   .initial = p.dueDate ? QVariant(*p.dueDate) : QVariant(),
                   .hint = QStringLiteral("No date")});
    fields.append({.key = QStringLiteral("reference"),
                   .label = QStringLiteral("Reference"),
                   .initial = p.reference,
                   .hint = QStringLiteral("Bank reference, cheque number")});
    const Doer doer = *d;
    // Only the id is needed to save. Its presence decides between changing and adding when the
    // form is submitted.
    const std::optional<QString> paymentId = payment ? std::optional<QString>(p.id) : std::nullopt;
    pieces::Submit submit = [doer, paymentId](QJsonObject answers) -> QCoro::Task<> {
        if (paymentId)
            co_await writes::money::changePayment(doer.api, doer.id, *paymentId, answers);
        else
            co_await writes::money::addPayment(doer.api, doer.id, answers);
        doer.changed();
    };
    pieces::AskFormOptions options;
    co_await pieces::askForm(self, QStringLiteral("Save"), fields, submit,
                             payment ? QStringLiteral("Change the payment") : QStringLiteral("Payment from the client"),
                             options);
}

// Picks a file, then uploads it as the project's PO file. The Doer is made first, so nobody
// chooses a file that could not be sent.
QCoro::Task<> MoneyTab::addFile()
{
    const QPointer<MoneyTab> self(this);
    const std::optional<Doer> d = doerFor(_id);
    if (!d)
        co_return;
    const std::optional<QStringList> anyType = std::nullopt;
    const std::optional<UploadFile> file = co_await pieces::pickFile(self, anyType);
    // Stops when the choice was cancelled, or when the tab went away while the picker was open;
    // nothing is uploaded then.
    if (!file || !self)
        co_return;
    const Doer doer = *d;
    const UploadFile chosen = *file;
    // Holds copies of the file and the Doer and not the tab, so the upload can finish and report
    // its change if the tab goes away meanwhile. The captures live in this object, which stays a
    // named local while the upload is awaited.
    kit::Action send = [doer, chosen]() -> QCoro::Task<> {
        co_await writes::money::addPoFile(doer.api, doer.id, chosen);
        doer.changed();
    };
    co_await kit::attempt(self, send, QStringLiteral("File added"));
}

// Moves the PO's file to the quotation after a question, because the PO is left without a file.
QCoro::Task<> MoneyTab::moveFile(FinanceDetail f)
{
    const QPointer<MoneyTab> self(this);
    // Both are dereferenced for the question below, so the button's conditions are checked again
    // here.
    if (!f.poFile || !f.quotationNumber)
        co_return;
    const std::optional<Doer> d = doerFor(_id);
    if (!d)
        co_return;
    sheets::ConfirmOptions about;
    about.about =
        QStringLiteral("“") + f.poFile->name
        + QStringLiteral(
            "” becomes the newest PDF of the quotation, and the Client’s PO has no file again. Add the real PO "
            "file afterwards.");
    // For quotation number 12 the title reads "Move it to quotation Q-12?".
    const QString title = QStringLiteral("Move it to quotation Q-") + QString::number(*f.quotationNumber) + '?';
    const bool yes = co_await sheets::confirm(self, QStringLiteral("Move it"), title, about);
    // A refusal ends here, and so does a tab that went away while the question was open.
    if (!yes || !self)
        co_return;
    const Doer doer = *d;
    kit::Action move = [doer]() -> QCoro::Task<> {
        co_await writes::money::movePoFileToQuotation(doer.api, doer.id);
        doer.changed();
        // The file now belongs to a quotation, so quotations are reported as well as the project
        // keys that changed() covers.
        Doing::changed(*doer.ref, {QStringLiteral("quotations")});
    };
    co_await kit::attempt(self, move, QStringLiteral("Moved to the quotation"));
}

// ---- the page

ProjectMoneyScreen::ProjectMoneyScreen(QString id, QWidget* parent) : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("ProjectMoneyScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _ref = scaffold::link(this, [this] { rebuild(); });
    rebuild();
}

ProjectMoneyScreen::~ProjectMoneyScreen() = default;

// Works out the wide title and makes the page again only when it differs from the one shown. Until
// the project is known, the title is plain "Money".
void ProjectMoneyScreen::rebuild()
{
    std::optional<QString> wideTitle;
    if (_ref) {
        try {
            const auto project = _ref->watch(projectProvider(_id));
            if (project.hasValue())
                wideTitle = QStringLiteral("Money · ") + project.value().name;
        } catch (const std::exception& e) {
            // A failure to get the project costs only the name in the title: the page is still
            // made and the tab still loads.
            qDebug() << "money: the project is not known:" << e.what();
        }
    }
    // The first call goes on even without a title, because there is no page yet. Later, a project
    // named "Bridge" turns no title into "Money · Bridge" and passes once more; an update with the
    // same name stops here.
    if (_screen && wideTitle == _wideTitle)
        return;
    // The wide title comes with the project: the page is made again around the same tab, so
    // what it shows and the forms it opened stay.
    _wideTitle = wideTitle;
    // Made once and used again in each new page, so its loaded detail stays with it.
    if (!_tab)
        _tab = new MoneyTab(_id);
    if (_screen) {
        // The tab sits inside the old page and would be deleted with it, so it is taken out before
        // that page is given up.
        _tab->setParent(this);
        layout()->removeWidget(_screen);
        _screen->hide();
        _screen->deleteLater();
    }
    ScreenFields f;
    f.title = QStringLiteral("Money");
    f.wideTitle = wideTitle.value_or(QStringLiteral("Money"));
    f.children = {_tab};
    _screen = new Screen(f);
    layout()->addWidget(_screen);
    // Changing a widget's parent hides it in Qt, so the tab has to be shown again after its move
    // to the new page.
    _tab->show();
}

} // namespace screens::money
