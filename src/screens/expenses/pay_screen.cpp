/*
 * Shows the waiting expenses grouped by person and pays back the ticked ones in one request.
 * rebuild() is the centre: it reads the list from the provider, hands it to the loader, whose
 * builder is content(), and refills the footer. Ticks and the way of payment live in _ticked and
 * _way; a tap changes one of them and calls rebuild(), so list and footer follow the same state.
 * The footer button calls pay(), which clears the ticks once the request has succeeded.
 */
#include "screens/expenses/pay_screen.h"

#include <QVBoxLayout>

#include "core/format.h"
#include "data/reads/money.h"
#include "screens/expenses/parts.h"
#include "screens/expenses/pay.h"
#include "screens/expenses/rules.h"
#include "screens/expenses/sheet.h"
#include "scaffold/avatar.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/foundation/text.h"
#include "kit/loaded.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"

namespace screens::expenses {

namespace format = core::format;
using data::reads::expensesProvider;
using namespace kit;
using namespace kit::foundation;
using scaffold::FootBar;
using scaffold::Screen;

namespace {

using Waiting = Loaded<QList<api::models::Expense>>;

// Watching and retrying both use this one string, so a retry invalidates the same provider entry
// that rebuild() watches.
const QString& waitingQuery()
{
    static const QString q = QString::fromLatin1(expenses::kWaitingQuery);
    return q;
}

} // namespace

ExpensesPayScreen::ExpensesPayScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ExpensesPayScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* loaded = new Waiting({
        .builder = [this](const QList<api::models::Expense>& waiting) { return content(waiting); },
        .onRetry =
            [this] {
                if (_ref)
                    _ref->invalidate(expensesProvider(waitingQuery()));
            },
    });
    loaded->setObjectName(QStringLiteral("pay.loaded"));
    _loaded = loaded;
    _footer = new QWidget;
    _footer->setObjectName(QStringLiteral("pay.footer"));
    // fillFooter empties and fills _footer->layout(), so the footer must have its layout before
    // the first rebuild().
    scaffold::bareColumn(_footer);
    _screen = new Screen({.title = QStringLiteral("Expenses to pay"), .children = {loaded}, .footer = _footer});
    column->addWidget(_screen);

    // The callback covers later changes; the direct call below makes the first watch, without
    // which the list would not be asked for.
    _ref = scaffold::link(this, [this] { rebuild(); });
    rebuild();
}

ExpensesPayScreen::~ExpensesPayScreen() = default;

void ExpensesPayScreen::rebuild()
{
    // _ref is set only once link has returned; a run before that keeps the _list it has.
    if (_ref)
        _list = expenses::firstHundred(_ref->watch(expensesProvider(waitingQuery())));
    // _loaded is kept as the base type, but the constructor puts only a Waiting there, which makes
    // the cast valid.
    static_cast<Waiting*>(_loaded)->setValue(_list);
    fillFooter();
}

void ExpensesPayScreen::fillFooter()
{
    expenses::emptyLayout(_footer->layout());
    // A list without a value counts as empty, so the footer stays hidden until there is something
    // to pay.
    const QList<api::models::Expense> waiting = _list.valueOr({});
    _footer->setVisible(!waiting.isEmpty());
    if (waiting.isEmpty())
        return;
    const expenses::Chosen chosen = expenses::chosenOf(waiting, _ticked);
    // The button's action holds copies of the ids and the way, so it pays exactly what its label
    // was built from.
    const QStringList ids = chosen.ids();
    const QString way = _way;
    auto* button = new ActionButton(
        {.label = expenses::payLabel(chosen),
         .onPressed = chosen.n() > 0 ? kit::Action([this, ids, way] { return pay(ids, way); }) : kit::Action{},
         .done = QStringLiteral("Marked as paid"),
         .icon = Icon::check});
    button->setObjectName(QStringLiteral("pay.button"));
    auto* bar = new FootBar({.buttons = {button}, .note = expenses::payNote(chosen)});
    bar->setObjectName(QStringLiteral("pay.bar"));
    _footer->layout()->addWidget(bar);
}

QCoro::Task<> ExpensesPayScreen::pay(QStringList ids, QString way)
{
    // The screen may be closed during the request, so the members are touched again only after
    // this pointer is checked.
    const QPointer<ExpensesPayScreen> self(this);
    // An error leaves the coroutine here, and the ticks stay as the user set them.
    co_await expenses::markPaid(self, *self->_ref, ids, way);
    if (!self)
        co_return;
    // Back to unset, which means that whatever is still waiting is ticked again.
    self->_ticked.reset();
    self->rebuild();
}

QWidget* ExpensesPayScreen::content(const QList<api::models::Expense>& waiting)
{
    if (waiting.isEmpty()) {
        auto* note = new EmptyNote(
            {.text = QStringLiteral("Nothing to pay. Every expense is settled."), .icon = Icon::check_circle});
        note->setObjectName(QStringLiteral("pay.empty"));
        return note;
    }
    const QSet<QString> ticked = expenses::tickedOf(_ticked, waiting);
    auto* out = new Col({.gap = 16});
    out->setObjectName(QStringLiteral("pay.list"));
    auto* line = new Muted({.text = expenses::waitingLine(waiting)});
    line->setObjectName(QStringLiteral("pay.line"));
    out->add(line);
    // People come in the order of their first expense, and the inner loop keeps the list's order
    // within each card. For owners A, B, A the cards are A with two rows, then B with one.
    for (const expenses::PersonSum& person : expenses::waitingByPerson(waiting)) {
        auto* card = new ListCard;
        QString heading;
        for (const api::models::Expense& e : waiting) {
            if (e.user.id != person.id)
                continue;
            // Set from the person's first expense, because PersonSum carries no user record. The
            // separator keeps the heading from being empty, so this runs once per person.
            if (heading.isEmpty())
                heading = expenses::shortName(e.user) + QStringLiteral(" \u00B7 ") + format::money(person.total.text());
            const QString id = e.id;
            auto* tick = new expenses::PayTick(e, ticked.contains(id), [this, id] {
                // Takes the list as it is at the tap, so the first toggle starts from all that is
                // waiting then.
                _ticked = expenses::toggled(_ticked, _list.valueOr({}), id);
                rebuild();
            });
            auto* amount = expenses::amountText(this, e.amount);
            // The row has two targets: the tick changes the selection, the rest opens the expense.
            auto* row = new VeRow({.title = e.description,
                                   .subtitle = expenses::line(e),
                                   .leading = tick,
                                   .trailing = amount,
                                   .onTap = [this, e] {
                                       if (_ref)
                                           expenses::openExpense(this, *_ref, e);
                                   }});
            row->setObjectName(QStringLiteral("pay.row:") + e.id);
            card->add(row);
        }
        auto* title = new SectionTitle({.title = heading});
        title->setObjectName(QStringLiteral("pay.person"));
        out->add(new Col({.gap = 8, .children = {title, card}}));
    }
    // The rebuild also refills the footer, which gives its button the new way.
    QWidget* pills = expenses::waysPills(_way, [this](const QString& w) {
        _way = w;
        rebuild();
    });
    pills->setObjectName(QStringLiteral("pay.ways"));
    out->add(pills);
    return out;
}

} // namespace screens::expenses
