/*
 * Lists a project's purchases in groups by status, with the project's money figures above them for
 * those who may see money. Session, finance and purchase data meet in rebuild, which compares what
 * would be shown with what was last shown and passes the list to Loaded only on a difference.
 * Loaded then calls body, which makes the widgets from the list and from _finance and _wide, so
 * those two must be set before the value is handed over. Grouping and sums are plain functions
 * that need no widget.
 */
#include "pieces/project_purchase_tab.h"

#include <QUrl>
#include <QVBoxLayout>

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/buying.h"
#include "data/reads/money.h"
#include "data/request.h"
#include "platform/router/router.h"
#include "platform/state/state.h"
#include "pieces/amount_text.h"
#include "scaffold/avatar.h"
#include "pieces/purchase_widgets.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "pieces/sees_money.h"
#include "kit/base.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/loaded.h"
#include "kit/status.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"
#include "kit/foundation/text.h"

namespace pieces {
namespace format = core::format;
using core::isOwnerProvider;
namespace money = core::money;

using namespace kit;
namespace request = data::request;
using data::reads::financeProvider;
using data::reads::purchasesProvider;
using namespace kit::foundation;
using pieces::ProjectPurchaseRow;
using pieces::ProjectPurchaseTab;
using pieces::TabGroup;
using pieces::amountText;
using pieces::figures;
using pieces::seesMoney;
using pieces::tabGroups;
using pieces::totalCost;

using api::models::PurchaseCard;
using Purchases = Loaded<QList<PurchaseCard>>;

namespace {

// Both the watch and the retry build their key here, so a retry invalidates the same entry that
// rebuild watches.
QString projectQuery(const QString& id) { return request::entry(QStringLiteral("project"), id); }

} // namespace

// Groups come in the order of the table, and purchases keep their own order within a group.
// Statuses received, approved, requested give "Asked" with two purchases, then "Received" with
// one. A status missing from the table lands in no group.
QList<TabGroup> tabGroups(const QList<api::models::PurchaseCard>& purchases)
{
    const QList<std::tuple<const char*, const char*, QStringList>> table = {
        {"waiting", "Asked", {QStringLiteral("requested"), QStringLiteral("returned"), QStringLiteral("approved")}},
        {"working", "Ordered", {QStringLiteral("ordered")}},
        {"done", "Received", {QStringLiteral("received")}},
        {"cancelled", "Cancelled", {QStringLiteral("cancelled"), QStringLiteral("rejected")}},
    };
    QList<TabGroup> out;
    for (const auto& [word, label, statuses] : table) {
        TabGroup g{QString::fromLatin1(word), QString::fromLatin1(label), {}};
        for (const auto& p : purchases)
            if (statuses.contains(p.status))
                g.purchases.append(p);
        // Empty groups are dropped, so body can take an empty result to mean that there is nothing
        // to list.
        if (!g.purchases.isEmpty())
            out.append(g);
    }
    return out;
}

// Adds as Amounts, not as floating-point numbers; an empty list returns the default Amount.
money::Amount totalCost(const QList<api::models::PurchaseCard>& purchases)
{
    money::Amount sum;
    for (const auto& p : purchases)
        sum += money::Amount::of(p.cost);
    return sum;
}

// Committed money counts as spent: order value 1000, spent 300 and committed 200 show 500 spent
// and 500 left. Money received from the client does not enter what is left. figureCard picks the
// four entries by position, so their number and order matter.
QList<std::pair<QString, QString>> figures(const api::models::FinanceDetail& f)
{
    const money::Amount out = money::Amount::of(f.spent) + money::Amount::of(f.committed);
    return {
        {QStringLiteral("Order value"),
         f.poState == QLatin1String("not_needed") ? QStringLiteral("No PO") : format::money(f.poValue)},
        {QStringLiteral("Spent on purchases"), format::money(out.text())},
        {QStringLiteral("Received from client"), format::money(f.received)},
        {QStringLiteral("Left"), format::money((money::Amount::of(f.poValue) - out).text())},
    };
}

ProjectPurchaseTab::ProjectPurchaseTab(api::models::Project project, QWidget* parent)
    : QWidget(parent), _project(std::move(project))
{
    setObjectName(QStringLiteral("ProjectPurchaseTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The builder runs with the tab's current fields, not with copies taken here.
    _loaded = new Purchases({
        .builder = [this](const QList<PurchaseCard>& list) { return body(list); },
        .onRetry =
            [this] {
                if (_ref)
                    _ref->invalidate(purchasesProvider(projectQuery(_project.id)));
            },
    });
    _loaded->setObjectName(QStringLiteral("purchaseTab.loaded"));
    // Read before the first rebuild, since body chooses its layout by it.
    _wide = WideContext::isWide(this);
    column->addWidget(_loaded);
    _ref = scaffold::link(this, [this] { rebuild(); });
    kit::followWide(this, [this](bool wide) {
        _wide = wide;
        // The width is not part of Shown, so without this reset the comparison in rebuild would
        // find nothing new and keep the old layout.
        _shown.reset();
        rebuild();
    });
    rebuild();
}

// Runs where the type behind _ref is complete, as its deletion needs.
ProjectPurchaseTab::~ProjectPurchaseTab() = default;

void ProjectPurchaseTab::rebuild()
{
    if (!_ref)
        return;
    // Without a session the user counts as not the owner, and seesMoney decides on the project and
    // that answer.
    bool owner = false;
    try {
        owner = _ref->watch(isOwnerProvider);
    } catch (const std::exception& e) {
        qDebug() << "purchase tab: no session:" << e.what();
    }
    // The finance record is asked for only when the figures may be shown.
    if (seesMoney(_project, owner)) {
        const auto finance = _ref->watch(financeProvider(_project.id));
        // While the finance record has no value, the last one is kept, so the figures do not
        // vanish during a reload.
        if (finance.hasValue())
            _finance = finance.value();
    } else {
        // Forgets the record once the right to see money is gone, so the next body leaves the
        // figures out.
        _finance.reset();
    }
    const auto value = _ref->watch(purchasesProvider(projectQuery(_project.id)));
    if (!value.hasValue()) {
        _loaded->setValue(value);
        return;
    }
    // A snapshot of the values whose change calls for a redraw: five finance fields, and id,
    // status, cost and title of each purchase. A refresh that brings the same values leaves the
    // widgets standing.
    Shown shown;
    if (_finance)
        shown.finance = {_finance->poState, _finance->poValue, _finance->spent, _finance->committed,
                         _finance->received};
    for (const PurchaseCard& p : value.value())
        shown.purchases.append({p.id, p.status, p.cost, p.title});
    // An empty _shown differs from every snapshot, so the first list, and the first after a change
    // of width, is drawn.
    if (shown != _shown) {
        _shown = std::move(shown);
        _loaded->setValue(value);
    }
}

// Makes one cell for each entry of figures, then arranges them as a single row of equal widths
// when wide, or as two rows of two when narrow. The cards keep the reading order either way.
QWidget* ProjectPurchaseTab::figureCard(const api::models::FinanceDetail& f)
{
    const VeColors& c = VeContext::c(this);
    QList<QWidget*> cells;
    for (const auto& [label, value] : figures(f)) {
        auto* cell = new Col({.gap = 2,
                              .children = {kit::text(this, label, {.size = 14, .color = c.ink2}, 1),
                                           amountText(this, value, {.size = 22, .height = 28, .weight = 600})}});
        cell->setObjectName(QStringLiteral("figure:") + label);
        cells << cell;
    }
    QWidget* grid = nullptr;
    if (_wide) {
        grid = new QWidget;
        QHBoxLayout* h = scaffold::bareRow(grid, 14);
        for (QWidget* w : cells)
            h->addWidget(w, 1);
    } else {
        grid = new Col({.gap = 14,
                        .children = {new Two({.first = cells[0], .second = cells[1]}),
                                     new Two({.first = cells[2], .second = cells[3]})}});
    }
    const QString path = QStringLiteral("/project/") + QString::fromLatin1(QUrl::toPercentEncoding(_project.id))
        + QStringLiteral("/money");
    // The path is copied into the handler, which outlives this call. The router is looked up at
    // the tap, and without one the tap does nothing.
    auto* card = new VeCard({.child = grid, .onTap = [this, path] {
                                 if (platform::router::Router* router = wide::routerOf(this))
                                     router->push(path);
                             }});
    card->setObjectName(QStringLiteral("purchaseTab.figures"));
    return card;
}

// Returns a new tree without a parent for Loaded to show. The figures come first and do not depend
// on the purchases, so a project with nothing asked for can still show them.
QWidget* ProjectPurchaseTab::body(const QList<PurchaseCard>& purchases)
{
    const VeColors& c = VeContext::c(this);
    const QList<TabGroup> groups = tabGroups(purchases);
    // Captures by reference, which holds because it is called only before body returns.
    auto groupWidget = [&](const TabGroup& g) {
        auto* head = new QWidget;
        QHBoxLayout* h = scaffold::bareRow(head, 8);
        h->addWidget(new StatusChip({.lamp = {g.word, g.label}}), 0, Qt::AlignVCenter);
        h->addStretch(1);
        // The total covers this group alone: costs of 120 and 80 show 200, whatever the other
        // groups hold. The stretch before it pushes it to the right edge.
        VText* total = amountText(this, format::money(totalCost(g.purchases).text()),
                                  {.size = 16, .weight = 600, .color = c.ink2});
        total->setObjectName(QStringLiteral("group.total"));
        h->addWidget(total, 0, Qt::AlignVCenter);
        auto* card = new ListCard;
        for (const PurchaseCard& p : g.purchases)
            card->add(new ProjectPurchaseRow({.purchase = p}));
        auto* w = new Col({.gap = 10, .children = {head, card}});
        w->setObjectName(QStringLiteral("purchaseTab.group:") + g.word);
        return w;
    };
    auto* col = new Col({.gap = qreal(_wide ? 24 : 22)});
    if (_finance)
        col->add(figureCard(*_finance));
    if (groups.isEmpty()) {
        auto* empty = new EmptyNote(
            {.text = QStringLiteral("Nothing asked to buy for this project yet."), .icon = Icon::shopping_cart});
        empty->setObjectName(QStringLiteral("purchaseTab.empty"));
        col->add(empty);
        return col;
    }
    // Narrow: the groups stand under each other in the order tabGroups gave them.
    if (!_wide) {
        for (const TabGroup& g : groups)
            col->add(groupWidget(g));
        return col;
    }
    auto* left = new Col({.gap = 22});
    auto* right = new Col({.gap = 22});
    left->setObjectName(QStringLiteral("purchaseTab.left"));
    right->setObjectName(QStringLiteral("purchaseTab.right"));
    // Asked and ordered purchases go left, received and cancelled ones right, each side keeping
    // the order of the groups.
    for (const TabGroup& g : groups)
        (g.word == QLatin1String("waiting") || g.word == QLatin1String("working") ? left : right)->add(groupWidget(g));
    auto* row = new QWidget;
    QHBoxLayout* h = scaffold::bareRow(row, 24);
    // Equal stretch gives each column half the width, even when one is empty, and the top
    // alignment keeps a short column level with the start of a long one.
    h->addWidget(left, 1, Qt::AlignTop);
    h->addWidget(right, 1, Qt::AlignTop);
    col->add(row);
    return col;
}

} // namespace pieces
