/*
 * Shows expenses as a list grouped by month on narrow windows and as a table with filters on wide
 * ones, where the owner also gets a pane for paying people back. rebuild() is the centre: it
 * watches the providers, copies their values into members, has buildScreen() remake the frame if
 * its shape changed, then lets the fill methods renew the contents. Taps and pickers leave those
 * members alone and set a provider's state instead, and the change comes back through rebuild().
 * The hosts belong to the present frame, so they are filled only after buildScreen() has run.
 */
#include "screens/expenses/expenses_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/money.h"
#include "screens/expenses/parts.h"
#include "screens/expenses/pay.h"
#include "screens/expenses/rules.h"
#include "screens/expenses/sheet.h"
#include "kit/keep.h"
#include "pieces/avatar.h"
#include "kit/kit.h"
#include "pieces/rebuilding.h"
#include "pieces/screen.h"
#include "kit/table.h"
#include "kit/wide.h"
#include "pieces/wide_frame.h"
#include "kit/wide_layout.h"

namespace screens::expenses {

using namespace core;
using namespace kit;
using namespace data;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

namespace {

using Expenses = Loaded<QList<api::models::Expense>>;

void clear(QWidget* host) { expenses::emptyLayout(host->layout()); }

// Makes a named, empty container with a column layout. The frame keeps these in place while the
// fill methods empty and refill them, so new data does not need a new screen.
QWidget* host(const char* name)
{
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    scaffold::bareColumn(w);
    return w;
}

QWidget* walletNote()
{
    auto* note = new EmptyNote(
        {.text = QStringLiteral("No expenses yet. When you pay for something for the company from your own "
                                "pocket, add it here."),
         .icon = Icon::account_balance_wallet});
    note->setObjectName(QStringLiteral("expenses.empty"));
    return note;
}

// The pane's frame when it stands under the table: a detail card 520 high.
QWidget* paneCard(QWidget* child)
{
    auto* card = new DetailCard(child);
    card->setObjectName(QStringLiteral("expenses.paneCard"));
    card->setFixedHeight(520);
    return card;
}

} // namespace

ExpensesScreen::ExpensesScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ExpensesScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout above has to exist before this point, since the first rebuild() calls
    // buildScreen(), which adds the screen to layout().
    _ref = scaffold::link(this, [this] { rebuild(); });
    kit::followWide(this, [this](bool) { rebuild(); });
    rebuild();
}

ExpensesScreen::~ExpensesScreen() = default;

void ExpensesScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The constructor usually runs before the page has a window, so the full-width signal may not
    // be connected yet; showing the page is the next chance. Once connected, a rebuild is needed
    // here only if the owner's wide frame was built for a different fullness than the window has
    // now.
    if (!_followsFull || (_wide && _owner && WideContext::isFull(this) != _full))
        rebuild();
}

void ExpensesScreen::rebuild()
{
    // The full width matters once the page stands in its window.
    if (!_followsFull && window() != this)
        if (WindowMetrics* m = WideContext::metrics(this)) {
            // Set along with the connection so that it is made once. Without the flag each
            // rebuild() would add another connection, and one change of width would run rebuild()
            // many times.
            _followsFull = true;
            connect(m, &WindowMetrics::fullChanged, this, [this] { keep::around(this, [this] { rebuild(); }); });
        }
    const bool wide = WideContext::isWide(this);
    const bool full = WideContext::isFull(this);
    bool owner = false;
    QString myId;
    platform::state::Async<QList<api::models::Expense>> list;
    platform::state::Async<api::models::ExpenseSummary> summary;
    // Cleared on every run, so that it stays empty for a narrow window or someone who is not the
    // owner, and does not keep an older list.
    _waiting.clear();
    if (_ref) {
        // Without a session these reads can throw. owner then stays false or myId empty, depending
        // on which one failed, and the page is still built with what it has.
        try {
            owner = _ref->watch(isOwnerProvider);
            myId = _ref->watch(myIdProvider);
        } catch (const std::exception& e) {
            qDebug() << "expenses: no session:" << e.what();
        }
        // The qualified names, such as expenses::_whose, are providers in the namespace; the bare
        // ones are this widget's copies of their values. Dropping the qualifier would silently
        // name the member.
        _whose = _ref->watch(expenses::_whose);
        // The query is kept in a member so that the retry handler invalidates the very list shown,
        // whatever was chosen since the frame was built.
        _query = expenses::listQuery(_whose, myId);
        list = expenses::firstHundred(_ref->watch(expensesProvider(_query)));
        summary = _ref->watch(expenseSummaryProvider);
        // The narrow page has no person or month filter. Only the copies are reset there, not the
        // providers.
        if (wide) {
            _person = _ref->watch(expenses::_person);
            _month = _ref->watch(expenses::_month);
        } else {
            _person.reset();
            _month.reset();
        }
        // The expenses waiting for payment are their own query, so the pane does not depend on
        // whether the list shows Mine or Everyone.
        if (wide && owner) {
            // A list that has not arrived counts as empty.
            _waiting =
                expenses::firstHundred(_ref->watch(expensesProvider(QString::fromLatin1(expenses::kWaitingQuery))))
                    .valueOr({});
            _toPay = _ref->watch(expenses::_toPay);
            _paidHow = _ref->watch(expenses::_paidHow);
        }
    }
    // A new frame is costly and loses the state of its widgets, so it is made only when its shape
    // differs. Fullness counts for the wide owner alone, as only that frame places the pane by it:
    // on a narrow window, full going from false to true keeps the frame.
    if (!_built || wide != _wide || owner != _owner || (wide && owner && full != _full))
        buildScreen(wide, owner, full);
    if (wide)
        fillToolbar(list);
    else
        fillSwitch();
    fillTiles(summary);
    // The cast matches the type buildScreen() created. By now the members that table() and list()
    // read, such as _whose, _person, _toPay and _waiting, hold the new values.
    static_cast<Expenses*>(_loaded)->setValue(list);
    if (wide && owner)
        fillPane();
}

void ExpensesScreen::buildScreen(bool wide, bool owner, bool full)
{
    // The call may come from a signal of a widget inside the old screen, so that screen is hidden
    // at once but deleted only when control is back in the event loop.
    if (_screen) {
        layout()->removeWidget(_screen);
        _screen->hide();
        _screen->deleteLater();
    }
    _built = true;
    // The shape is recorded for the comparison in rebuild(), and _wide also decides below whether
    // the builder makes a table or a list.
    _wide = wide;
    _owner = owner;
    _full = full;

    _switchHost = host("expenses.switch");
    _tilesHost = host("expenses.tiles");
    // Stays null unless the page is wide and the owner's, and fillPane() relies on that to do
    // nothing.
    _paneHost = nullptr;
    auto* loaded = new Expenses({
        .builder = [this](const QList<api::models::Expense>& all) { return _wide ? table(all) : list(all); },
        .onRetry =
            [this] {
                if (_ref)
                    _ref->invalidate(expensesProvider(_query));
            },
    });
    loaded->setObjectName(QStringLiteral("expenses.loaded"));
    _loaded = loaded;

    ScreenFields f;
    f.title = QStringLiteral("Expenses");
    f.newButton = new NewButton({.onPressed = [this] { wide::openPath(this, QStringLiteral("/expenses/add")); },
                                 .label = QStringLiteral("Add an expense")});
    if (wide) {
        // The tiles grow to at most 520, and the stretch after them takes the remaining width, so
        // that they stay at the start of the row.
        auto* tiles = new QWidget;
        auto* row = new QHBoxLayout(tiles);
        row->setContentsMargins(0, 0, 0, 0);
        _tilesHost->setMaximumWidth(520);
        row->addWidget(_tilesHost, 1);
        row->addStretch(0);
        if (owner) {
            // The stand-alone pay-back screen, which the phone reaches from More.
            f.actions = QList<QWidget*>{pieces::linkButton(
                QStringLiteral("Expenses to pay"), Icon::account_balance_wallet, QStringLiteral("/expenses/pay"))};
            _paneHost = host("expenses.paneHost");
            // With the full width the pane stands beside the list, 360 wide; otherwise it goes
            // below the table as the last child of the page. The same _paneHost is used either
            // way, so fillPane() need not know which.
            if (full) {
                f.wideBody = new SplitView({.list = new WidePage({.children = {_switchHost, tiles, loaded}, .gap = 16}),
                                            .detail = _paneHost,
                                            .detailWidth = 360});
            } else {
                f.wideBody = new WidePage({.children = {_switchHost, tiles, loaded, paneCard(_paneHost)}, .gap = 16});
            }
        } else {
            f.wideBody = new WidePage({.children = {_switchHost, tiles, loaded}, .gap = 16});
        }
    } else {
        f.children = {_switchHost, _tilesHost, loaded};
        // The co_return makes this lambda a coroutine, which its Task return type needs. It ends
        // at once and does not wait for the new data.
        f.onRefresh = [this]() -> QCoro::Task<> {
            if (_ref)
                Doing::changed(*_ref, {QStringLiteral("expenses")});
            co_return;
        };
    }
    f.gap = 16;
    _screen = new Screen(f);
    layout()->addWidget(_screen);
}

namespace {

QWidget* whoseSwitch(const QString& whose, std::function<void(const QString&)> onTap)
{
    auto* seg = new Seg<QString>({.items = {{QStringLiteral("mine"), QStringLiteral("Mine")},
                                            {QStringLiteral("all"), QStringLiteral("Everyone")}},
                                  .value = whose,
                                  .onTap = std::move(onTap)});
    seg->setObjectName(QStringLiteral("expenses.whose"));
    return seg;
}

} // namespace

void ExpensesScreen::fillSwitch()
{
    clear(_switchHost);
    // The tap sets the provider only. rebuild() watches it, so the new value arrives in _whose
    // from there, together with the list that belongs to it.
    _switchHost->layout()->addWidget(whoseSwitch(_whose, [this](const QString& v) {
        if (_ref)
            _ref->read(expenses::_whose.notifier)->setState(v);
    }));
}

void ExpensesScreen::fillToolbar(const platform::state::Async<QList<api::models::Expense>>& list)
{
    clear(_switchHost);
    auto* bar = new Toolbar;
    bar->setObjectName(QStringLiteral("expenses.toolbar"));
    bar->add(whoseSwitch(_whose, [this](const QString& v) {
        if (_ref)
            _ref->read(expenses::_whose.notifier)->setState(v);
    }));
    // This is the list before the person and month filters, so picking one person does not remove
    // the others from the choices. A list that has not arrived counts as empty and shows neither
    // filter.
    const QList<api::models::Expense> shown = list.valueOr({});
    // A filter with one possible value would be of no use. With Everyone, two people and expenses
    // in March alone, the bar gets Person but not Month; under Mine, Person is left out however
    // many names there are.
    if (_whose == QLatin1String("all") && expenses::peopleOf(shown).size() > 1) {
        auto* person = new DropFilter({.label = QStringLiteral("Person"),
                                       .value = expenses::personPill(shown, _person),
                                       .onTap = [this] { kit::attempt(this, [this] { return pickPerson(); }); }});
        person->setObjectName(QStringLiteral("expenses.person"));
        bar->add(person);
    }
    if (expenses::monthsOf(shown).size() >= 2) {
        auto* month = new DropFilter({.label = QStringLiteral("Month"),
                                      .value = _month.value_or(QStringLiteral("All")),
                                      .onTap = [this] { kit::attempt(this, [this] { return pickMonth(); }); }});
        month->setObjectName(QStringLiteral("expenses.month"));
        bar->add(month);
    }
    // Kept for pickPerson() and pickMonth(), which run later from a tap and must offer the same
    // people and months this bar was made from.
    _shown = shown;
    _switchHost->layout()->addWidget(bar);
}

void ExpensesScreen::fillTiles(const platform::state::Async<api::models::ExpenseSummary>& summary)
{
    clear(_tilesHost);
    // While loading, or after a failure without a value, the host is left empty and no tiles are
    // shown.
    if (!summary.hasValue())
        return;
    auto* tiles = new Tiles({.tiles = expenses::tilesOf(summary.value(), _whose)});
    tiles->setObjectName(QStringLiteral("expenses.tileRow"));
    _tilesHost->layout()->addWidget(tiles);
}

void ExpensesScreen::fillPane()
{
    if (!_paneHost)
        return;
    clear(_paneHost);
    expenses::PaneFields f;
    f.waiting = _waiting;
    f.ticked = _toPay;
    f.paidHow = _paidHow;
    f.onWay = [this](const QString& way) {
        if (_ref)
            _ref->read(expenses::_paidHow.notifier)->setState(way);
    };
    // The ids and the way of paying are copied into the handler, so pressing the button pays
    // exactly what this pane was drawn with. A changed tick or way runs rebuild(), which makes a
    // new pane with new copies.
    const QStringList ids = expenses::chosenOf(_waiting, _toPay).ids();
    const QString how = _paidHow;
    f.onPay = [this, ids, how] { return pay(ids, how); };
    _paneHost->layout()->addWidget(expenses::payPane(std::move(f)));
}

// The arguments are taken by value because a coroutine keeps its parameters across the await,
// whereas references could outlive the handler's copies.
QCoro::Task<> ExpensesScreen::pay(QStringList ids, QString how)
{
    const QPointer<ExpensesScreen> self(this);
    co_await expenses::markPaid(self, *self->_ref, ids, how);
    // Drops the owner's own ticks once the payment is through, so the next pane starts from no
    // choice instead of ids already paid. If markPaid throws, this is not reached and the ticks
    // remain.
    if (self && self->_ref)
        self->_ref->read(expenses::_toPay.notifier)->setState(std::nullopt);
}

void ExpensesScreen::open(const api::models::Expense& e)
{
    if (_ref)
        expenses::openExpense(this, *_ref, e);
}

QWidget* ExpensesScreen::list(const QList<api::models::Expense>& all)
{
    if (all.isEmpty())
        return walletNote();
    const VeColors& c = VeContext::c(this);
    // Under Mine the person would be the same on every row, so the line names who spent it only
    // for the other choice.
    const bool who = _whose != QLatin1String("mine");
    auto* out = new Col({.gap = 10});
    out->setObjectName(QStringLiteral("expenses.list"));
    for (const expenses::Group& g : expenses::byMonth(all)) {
        out->add(new SectionTitle({.title = g.first}));
        auto* card = new ListCard;
        // The tap handler below copies e, since the reference into the groups ends with this loop
        // and the tap comes much later.
        for (const api::models::Expense& e : g.second) {
            auto* amount = expenses::amountText(this, e.amount);
            amount->setAlignment(Qt::AlignRight | Qt::AlignTop);
            auto* trailing =
                new Col({.gap = 4, .children = {amount, expenses::statusChip(e.status)}, .crossAxis = Qt::AlignRight});
            auto* row = new VeRow({.title = e.description,
                                   .subtitle = expenses::line(e, who),
                                   .subtitleColor = e.status == QLatin1String("rejected") ? c.danger : ThemeColour(),
                                   .trailing = trailing,
                                   .onTap = [this, e] { open(e); }});
            row->setObjectName(QStringLiteral("expenses.row:") + e.id);
            card->add(row);
        }
        out->add(card);
    }
    return out;
}

QWidget* ExpensesScreen::table(const QList<api::models::Expense>& all)
{
    if (all.isEmpty())
        return walletNote();
    // Two cases of nothing are kept apart: no expenses at all gives the wallet note above, while
    // expenses that the filters hide give a note about the person and month.
    const QList<api::models::Expense> shown = expenses::narrowed(all, _person, _month);
    if (shown.isEmpty()) {
        auto* note = new EmptyNote({.text = QStringLiteral("Nothing for this person and month.")});
        note->setObjectName(QStringLiteral("expenses.nothing"));
        return note;
    }
    const VeColors& c = VeContext::c(this);
    const bool ticks = _owner;
    // With expenses waiting, tickedOf() works out the ticks from the choice and that list. With
    // none waiting, the bare choice is used, and no choice means no ticks.
    const QSet<QString> ticked =
        ticks && !_waiting.isEmpty() ? expenses::tickedOf(_toPay, _waiting) : (_toPay.value_or(QSet<QString>{}));
    // The order and number of columns must match the cells built below: five with ticks, four
    // without. The fixed widths add up to 28 + 130 + 100 + 100 = 358 for the owner and 330 for
    // others; What has no width of its own.
    QList<TCol> columns;
    if (ticks)
        columns << TCol{.label = QString(), .width = 28};
    // Beside the pay-back pane the first names close up first, then the descriptions.
    columns << TCol{.label = QStringLiteral("Who"), .width = 130} << TCol{.label = QStringLiteral("What")}
            << TCol{.label = QStringLiteral("Amount"), .width = 100, .align = true}
            << TCol{.label = QStringLiteral("State"), .width = 100};
    QList<TRow> rows;
    // Each month gives one section row and then its expenses. Two months with three and one
    // expenses make six rows, 2 × 34 + 4 × 60 = 308 high in all.
    for (const expenses::Group& g : expenses::byMonth(shown)) {
        rows.append(TRow{.section = g.first, .height = 34});
        for (const api::models::Expense& e : g.second) {
            QList<QWidget*> cells;
            if (ticks) {
                // Only a submitted expense can be ticked for payment. The handler copies the id
                // but reads _toPay and _waiting at the moment of the tap, so it toggles the
                // current choice and not the one from when the table was built.
                if (e.status == QLatin1String("submitted")) {
                    const QString id = e.id;
                    cells << new expenses::PayTick(e, ticked.contains(id), [this, id] {
                        if (_ref)
                            _ref->read(expenses::_toPay.notifier)->setState(expenses::toggled(_toPay, _waiting, id));
                    });
                } else {
                    // An empty cell holds the place of the tick; without it the remaining cells
                    // would move one column to the left.
                    cells << new QWidget;
                }
            }
            auto* whoCell = new QWidget;
            auto* whoRow = new QHBoxLayout(whoCell);
            whoRow->setContentsMargins(0, 0, 0, 0);
            whoRow->setSpacing(8);
            whoRow->addWidget(
                new Avatar({.name = e.user.fullName, .ownerId = e.user.id, .size = 24, .photoUrl = e.user.avatarUrl}));
            whoRow->addWidget(wide::cellText(this, expenses::shortName(e.user)), 1);
            auto* what = wide::cellTwo(this, e.description, expenses::line(e),
                                       {.subColor = e.status == QLatin1String("rejected") ? c.danger : ThemeColour()});
            what->setObjectName(QStringLiteral("expenses.what"));
            VText* amount = wide::cellText(this, format::money(e.amount), {.weight = 600});
            // The style is read, changed and set back so that the weight given above is kept.
            // Tabular digits all have the same width, which lines the amounts up from row to row.
            TextStyle s = amount->style();
            s.tabular = true;
            amount->setStyle(s);
            // The wrapper and its stretch keep the chip at its own width instead of letting it
            // fill the cell.
            auto* state = new QWidget;
            auto* stateRow = new QHBoxLayout(state);
            stateRow->setContentsMargins(0, 0, 0, 0);
            stateRow->addWidget(expenses::statusChip(e.status));
            stateRow->addStretch(1);
            cells << whoCell << what << amount << state;
            rows.append(TRow{.cells = cells,
                             .onTap = [this, e] { open(e); },
                             .height = 60,
                             .key = QStringLiteral("expenses.row:") + e.id});
        }
    }
    auto* t = new VeTable({.columns = columns, .rows = rows, .flexWidth = 220});
    t->setObjectName(QStringLiteral("expenses.table"));
    return t;
}

QCoro::Task<> ExpensesScreen::pickPerson()
{
    const QPointer<ExpensesScreen> self(this);
    // The empty id means everyone and is turned back into nullopt when stored, while closing the
    // sheet without a choice leaves picked empty and the filter as it was.
    QList<sheets::Choice<QString>> choices{{.value = QString(), .label = QStringLiteral("Everyone")}};
    for (const auto& [id, name] : expenses::peopleOf(self->_shown))
        choices.append({.value = id, .label = name});
    sheets::PickOneOptions<QString> options;
    options.selected = self->_person.value_or(QString());
    std::optional<QString> picked;
    // Held in a named local because the lambda is a coroutine whose captures live in the lambda
    // object; a temporary could be gone before the sheet closes.
    const kit::Action pick = [self, &choices, &options, &picked]() -> QCoro::Task<> {
        picked = co_await sheets::pickOne<QString>(self, std::move(choices), QStringLiteral("Whose expenses?"),
                                                   std::move(options));
    };
    // The order of the tests matters: self may have become null during the await, so it is checked
    // before self->_ref is looked at.
    if (!co_await kit::attempt(self, pick) || !self || !picked || !self->_ref)
        co_return;
    self->_ref->read(expenses::_person.notifier)
        ->setState(picked->isEmpty() ? std::nullopt : std::optional<QString>(*picked));
}

QCoro::Task<> ExpensesScreen::pickMonth()
{
    const QPointer<ExpensesScreen> self(this);
    // Works like pickPerson(), except that a month's key is also its label, so the text on the
    // filter is the very value the table is narrowed by.
    QList<sheets::Choice<QString>> choices{{.value = QString(), .label = QStringLiteral("All")}};
    for (const QString& key : expenses::monthsOf(self->_shown))
        choices.append({.value = key, .label = key});
    sheets::PickOneOptions<QString> options;
    options.selected = self->_month.value_or(QString());
    std::optional<QString> picked;
    const kit::Action pick = [self, &choices, &options, &picked]() -> QCoro::Task<> {
        picked = co_await sheets::pickOne<QString>(self, std::move(choices), QStringLiteral("Which month?"),
                                                   std::move(options));
    };
    if (!co_await kit::attempt(self, pick) || !self || !picked || !self->_ref)
        co_return;
    self->_ref->read(expenses::_month.notifier)
        ->setState(picked->isEmpty() ? std::nullopt : std::optional<QString>(*picked));
}

} // namespace screens::expenses
