/*
 * Shows the money of all projects: totals on top, then one row per project, and a tap on a row
 * pushes that project's money page. Two links feed it: rebuild() watches the project list and
 * showTotals() watches the summary, so either can arrive, fail or refresh without the other.
 * rebuild() makes a new page when the window changes between narrow and wide, and otherwise hands
 * the new rows to the page that is there. The page, the totals' place and the rows are replaced
 * together in buildScreen(), which has to run before anything is put into them.
 */
#include "screens/money/money_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/money.h"
#include "platform/router/router.h"
#include "kit/holder.h"
#include "screens/money/rules.h"
#include "pieces/avatar.h"
#include "kit/kit.h"
#include "pieces/rebuilding.h"
#include "pieces/screen.h"
#include "kit/table.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"

namespace screens::money {

using namespace core;
using namespace kit;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

using api::models::FinanceRow;
using Rows = Loaded<QList<FinanceRow>>;

namespace {

// Money text with digits of equal width, so that amounts under each other in a table column line
// up.
VText* amount(const QWidget* context, const QString& s, int weight, QColor colour = {})
{
    VText* t = wide::cellText(context, s, {.color = colour, .weight = weight});
    TextStyle style = t->style();
    style.tabular = true;
    t->setStyle(style);
    return t;
}

// Compares the exact word, so a project with another status gets no "Closed" mark.
bool closed(const FinanceRow& r) { return r.project.status == QLatin1String("closed"); }

} // namespace

// The order matters: buildScreen() adds to the layout, and showTotals() gives up without its link,
// so the layout and both links exist before the first rebuild().
MoneyScreen::MoneyScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MoneyScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _ref = scaffold::link(this, [this] { rebuild(); });
    _totalsRef = scaffold::link(this, [this] { showTotals(); });
    kit::followWide(this, [this](bool) { rebuild(); });
    // rebuild() keeps the page while the form is unchanged, so a theme change makes the new page
    // itself, and rebuild() then hands it the rows.
    kit::onThemeChange(this, [this] {
        buildScreen(_wide);
        rebuild();
    });
    rebuild();
}

MoneyScreen::~MoneyScreen() = default;

// Gives what is in the place, not the place itself, so it is null until showTotals() has put the
// tiles in.
QWidget* MoneyScreen::totals() const { return _totals ? _totals->content() : nullptr; }

// Runs on changes of the list and of the wide form. A new page is needed the first time and when
// the form differs from the one built, for example when a window built with _wide false is now
// wide.
void MoneyScreen::rebuild()
{
    const bool wide = WideContext::isWide(this);
    if (!_screen || wide != _wide) {
        buildScreen(wide);
        // The holder made by buildScreen() starts empty and hidden, and the summary may have come
        // long ago, so it is filled here without waiting for the next change.
        showTotals();
    }
    platform::state::Async<QList<FinanceRow>> rows;
    if (_ref) {
        try {
            rows = _ref->watch(financeListProvider);
        } catch (...) {
            // An exception from watch() becomes an error value, so the rows' widget receives the
            // failure like any other state and it does not escape into the caller.
            rows = platform::state::Async<QList<FinanceRow>>().withError(std::current_exception());
        }
    }
    // The header knows only the base class. The cast holds because buildScreen() is the one place
    // that sets _loaded, and it stores a Rows there.
    static_cast<Rows*>(_loaded)->setValue(rows);
}

void MoneyScreen::showTotals()
{
    if (!_totalsRef || !_totals)
        return;
    // Stays without a value when watch() throws, so a failed summary takes the same path below as
    // one still loading.
    platform::state::Async<api::models::FinanceSummary> summary;
    try {
        summary = _totalsRef->watch(financeSummaryProvider);
    } catch (const std::exception& e) {
        qDebug() << "money: no summary:" << e.what();
    }
    // Totals only once the summary came; nothing in their place while it loads or failed.
    _totals->set(summary.hasValue() ? tiles(summary.value()) : nullptr);
    _totals->setVisible(summary.hasValue());
}

// Replaces the whole page. The old one is hidden at once but deleted later, when control is back
// in the event loop, so a call that came from one of its own widgets can still finish. _totals and
// _loaded are plain pointers into the page and are set anew here, so they don't stay behind on the
// old one.
void MoneyScreen::buildScreen(bool wide)
{
    if (_screen) {
        layout()->removeWidget(_screen);
        _screen->hide();
        _screen->deleteLater();
    }
    // tiles() reads this to choose its form, so it is set before any totals are made for the new
    // page.
    _wide = wide;
    _totals = new Holder;
    _totals->setObjectName(QStringLiteral("money.totals"));
    _totals->hide();
    auto* loaded = new Rows({
        .builder = [this, wide](const QList<FinanceRow>& rows) -> QWidget* { return wide ? table(rows) : cards(rows); },
        .onRetry =
            [this] {
                // Only the list is asked for again; the summary has its own link and is not
                // touched by a retry of the rows.
                if (_ref)
                    _ref->invalidate(financeListProvider);
            },
    });
    loaded->setObjectName(QStringLiteral("money.rows"));
    _loaded = loaded;
    ScreenFields f;
    f.title = QStringLiteral("Money, all projects");
    f.gap = 14;
    if (wide)
        f.wideBody = new WidePage({.children = {_totals, loaded}, .gap = 16});
    else
        f.children = {_totals, loaded};
    _screen = new Screen(f);
    layout()->addWidget(_screen);
}

QWidget* MoneyScreen::tiles(const api::models::FinanceSummary& s) const
{
    // Narrow windows get two tiles, PO value and Still to come; wide ones get Received between
    // them as a third.
    QList<Tile> shown{{format::money(s.poValue), QStringLiteral("PO value")}};
    if (_wide)
        shown.append({format::money(s.received), QStringLiteral("Received"), QStringLiteral("green")});
    shown.append({format::money(s.outstanding), QStringLiteral("Still to come")});
    auto* t = new Tiles({.tiles = shown});
    t->setObjectName(QStringLiteral("money.tiles"));
    if (!_wide)
        return t;
    // The wide page keeps the tiles to 720 at the left.
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    // In a row 1000 wide the tiles stop at 720 and the remaining 280 stay empty on the right.
    t->setMaximumWidth(720);
    row->addWidget(t, 1);
    row->addStretch(0);
    return holder;
}

// Does nothing when no router is found around this widget.
void MoneyScreen::open(const QString& projectId)
{
    if (platform::router::Router* router = wide::routerOf(this))
        router->push(money::projectMoneyPath(projectId));
}

QWidget* MoneyScreen::cards(const QList<FinanceRow>& rows)
{
    if (rows.isEmpty()) {
        auto* none = new EmptyNote({.text = QStringLiteral("No project yet."), .icon = Icon::folder_open});
        none->setObjectName(QStringLiteral("money.empty"));
        return none;
    }
    const VeColors& c = VeContext::c(this);
    auto* column = new Col({.gap = 14});
    column->setObjectName(QStringLiteral("money.cards"));
    for (const FinanceRow& r : rows) {
        auto* top = new QWidget;
        auto* line = new QHBoxLayout(top);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new Dot({.color = kit::hexColor(r.project.color, c.primary), .size = 10}), 0, Qt::AlignVCenter);
        line->addWidget(kit::text(this, r.project.name, {.size = 16, .weight = 600}, 1), 1);
        // The card's chip is optional: some PO states may give none, while the table always asks
        // for one to fill its column.
        if (const auto chip = money::overviewCardChip(r.poState))
            line->addWidget(new VeChip({.text = chip->label, .tone = chip->tone, .icon = chip->icon}), 0,
                            Qt::AlignVCenter);
        if (closed(r))
            line->addWidget(new VeChip({.text = QStringLiteral("Closed"), .tone = QStringLiteral("grey")}), 0,
                            Qt::AlignVCenter);
        auto* spent = new Kv({.label = QStringLiteral("Spent"), .value = money::spentText(r.spent, r.expenses)});
        spent->setObjectName(QStringLiteral("money.spent"));
        auto* body = new Col(
            {.gap = 8,
             .children = {
                 top, new Kv({.label = QStringLiteral("PO value"), .value = money::poValueText(r.poState, r.poValue)}),
                 new Kv({.label = QStringLiteral("Received"), .value = format::money(r.received), .valueColor = c.ok}),
                 new Kv(
                     {.label = QStringLiteral("Still to come"), .value = format::money(r.outstanding), .strong = true}),
                 spent}});
        // The tap comes long after this loop, when the row may be gone, so the handler keeps its
        // own copy of the id.
        const QString id = r.project.id;
        auto* card = new VeCard({.child = body, .onTap = [this, id] { open(id); }});
        card->setObjectName(QStringLiteral("money.card"));
        column->add(card);
    }
    return column;
}

// The wide form of the same rows as cards(), with the same object name for the empty note.
QWidget* MoneyScreen::table(const QList<FinanceRow>& rows)
{
    if (rows.isEmpty()) {
        auto* none = new EmptyNote({.text = QStringLiteral("No project yet."), .icon = Icon::folder_open});
        none->setObjectName(QStringLiteral("money.empty"));
        return none;
    }
    const VeColors& c = VeContext::c(this);
    QList<TRow> out;
    for (const FinanceRow& r : rows) {
        const money::PoChip chip = money::overviewTableChip(r.poState);
        const QString id = r.project.id;
        auto* chevron = new IconView(Icon::chevron_right, 20, [](const VeColors& colours) { return colours.muted; });
        // Seven cells in the order of the seven columns below; a cell added or moved here needs
        // the same change there.
        out.append(TRow{
            .cells = {wide::cellTwo(this, r.project.name, closed(r) ? QStringLiteral("Closed") : QString(),
                                    {.left = new Dot({.color = kit::hexColor(r.project.color, c.primary), .size = 10}),
                                     .size = 16,
                                     .weight = 600}),
                      new VeChip({.text = chip.label, .tone = chip.tone, .icon = chip.icon}),
                      amount(this, money::poValueText(r.poState, r.poValue), 500,
                             money::readsAsZero(r.poValue) ? c.muted : ThemeColour()),
                      amount(this, format::money(r.received), 500, c.ok),
                      amount(this, format::money(r.outstanding), 600),
                      amount(this, money::spentText(r.spent, r.expenses), 500), chevron},
            .onTap = [this, id] { open(id); },
            .height = 56,
        });
    }
    // The columns with a set width take 730 together (190 + 140 + 130 + 130 + 120 + 20). Project
    // has no width of its own, and the last column, without a label, holds the chevron.
    auto* t = new VeTable({.columns = {{.label = QStringLiteral("Project")},
                                       {.label = QStringLiteral("Client’s PO"), .width = 190},
                                       {.label = QStringLiteral("PO value"), .width = 140, .align = true},
                                       {.label = QStringLiteral("Received"), .width = 130, .align = true},
                                       {.label = QStringLiteral("Still to come"), .width = 130, .align = true},
                                       {.label = QStringLiteral("Spent"), .width = 120, .align = true},
                                       {.width = 20, .align = true}},
                           .rows = out,
                           .flexWidth = 200});
    t->setObjectName(QStringLiteral("money.table"));
    return t;
}

} // namespace screens::money
