/*
 * Turns a purchase request into a list row: its status becomes a sentence about the next step, its
 * kind a chip with a place text. The constructor hands title and amount to OpenRow, registers the
 * accessibility factory once and calls start() last. build() fills the column it gets from
 * clearChips() with a kind line, the stage bar and a status line. Assistive tools reach the row
 * through an accessible object that presses it with click().
 */
#include "pieces/purchase_rows.h"

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "platform/state/state.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/base.h"
#include "kit/status.h"
#include "pieces/purchase_widgets.h"
#include "kit/wide.h"
#include "kit/foundation/text.h"

#include <QAccessibleWidget>
#include <QUrl>
#include <QtDebug>

namespace pieces {

namespace format = core::format;
using namespace kit;
using namespace kit::foundation;

namespace purchase_widgets {

// An empty myId never matches, so a request whose requester id is empty too does not read "You".
// With the approver Ann, an approved request reads "You or Ann order it" to its requester and "To
// be ordered" to others. Cancelled and unknown statuses both end at the last return.
QString purchaseNext(const api::models::PurchaseCard& p, const QString& approverName, const QString& myId)
{
    const QString& s = p.status;
    if (s == QLatin1String("requested"))
        return approverName + QStringLiteral(" checks it");
    if (s == QLatin1String("returned"))
        return QStringLiteral("Change it and send again");
    if (s == QLatin1String("approved"))
        return !myId.isEmpty() && p.requestedBy.id == myId
            ? QStringLiteral("You or ") + approverName + QStringLiteral(" order it")
            : QStringLiteral("To be ordered");
    if (s == QLatin1String("ordered"))
        return p.expectedOn ? QStringLiteral("Expected ") + format::day(*p.expectedOn) : QStringLiteral("On the way");
    if (s == QLatin1String("received"))
        return QStringLiteral("Received");
    if (s == QLatin1String("rejected"))
        return QStringLiteral("Not bought");
    return QStringLiteral("Cancelled");
}

// A general request keeps its project's name if it has one. A kind that is neither general nor
// company counts as project, and without a project the place is empty, which makes build() leave
// the place text out.
PurchasePlace placeOf(const api::models::PurchaseCard& p)
{
    if (p.kind == QLatin1String("general"))
        return {QStringLiteral("general"), p.project ? p.project->name : QString()};
    if (p.kind == QLatin1String("company"))
        return {QStringLiteral("company"), QStringLiteral("Company")};
    return {QStringLiteral("project"), p.project ? p.project->name : QString()};
}

} // namespace purchase_widgets

namespace {

// The open row carries no selection mark for assistive tools, unlike a task row.
class PurchaseRowAccessible : public QAccessibleWidget {
public:
    explicit PurchaseRowAccessible(PurchaseRow* row) : QAccessibleWidget(row, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override
    {
        auto* row = static_cast<PurchaseRow*>(widget());
        // An accessible name set on the row wins; the title stands in only while none is set.
        if (t == QAccessible::Name && row->accessibleName().isEmpty())
            return row->title();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<PurchaseRow*>(widget())->click();
    }
};

// Qt offers each factory the class names of an object, from its own class up through its bases.
// The cast is valid because the name matched is PurchaseRow's own; null leaves other objects to
// the other factories.
QAccessibleInterface* purchaseRowFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String(PurchaseRow::staticMetaObject.className()) && object && object->isWidgetType())
        return new PurchaseRowAccessible(static_cast<PurchaseRow*>(object));
    return nullptr;
}

VText* amountText(const api::models::PurchaseCard& p)
{
    TextStyle style = ts({.size = 17, .height = 22, .weight = 600});
    style.tabular = true;
    auto* t = new VText({.text = format::money(purchase_widgets::shownAmount(p)), .style = style, .maxLines = 1});
    t->setObjectName(QStringLiteral("purchaseRow.amount"));
    return t;
}

} // namespace

// The base is initialised before _f, so f is still whole when its title and amount are read; it is
// moved from only afterwards.
PurchaseRow::PurchaseRow(Fields f, QWidget* parent)
    : OpenRow({.title = f.purchase.title, .trailing = amountText(f.purchase), .chevron = true, .titleWeight = 500},
              parent),
      _f(std::move(f))
{
    // A function-local static runs its initialiser once, so many rows still install a single
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(purchaseRowFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("purchaseRow"));
    // Comes last, when _f is filled and virtual calls reach this class's overrides; from the base
    // constructor they would not.
    start();
}

QString PurchaseRow::path() const
{
    // Encoding keeps the id one path segment: "a/b" becomes "/purchase/a%2Fb".
    return QStringLiteral("/purchase/") + QString::fromLatin1(QUrl::toPercentEncoding(_f.purchase.id));
}

QString PurchaseRow::nextText() const { return purchase_widgets::purchaseNext(_f.purchase, _f.approverName, me()); }

void PurchaseRow::build()
{
    const VeColors& c = VeContext::c(this);
    ColLayout* col = clearChips();
    col->setGap(8);
    const auto place = purchase_widgets::placeOf(_f.purchase);
    auto* kindRow = new QWidget;
    kindRow->setObjectName(QStringLiteral("purchaseRow.kind"));
    // A flow layout lets the place text move below the chip when the row is too narrow for both.
    auto* flow = new FlowLayout(8, 4, kindRow);
    flow->setContentsMargins(0, 0, 0, 0);
    const KindChip::Fields chip = place.kind == QLatin1String("general") ? KindChip::general
        : place.kind == QLatin1String("company")                         ? KindChip::company
                                                                         : KindChip::project;
    auto* kind = new KindChip(chip);
    kind->setObjectName(QStringLiteral("purchaseRow.chip"));
    flow->addWidget(kind);
    if (!place.place.isEmpty()) {
        auto* where = new VText(
            {.text = place.place, .style = ts(this, {.size = 14, .height = 20, .color = c.ink2}), .maxLines = 1});
        where->setObjectName(QStringLiteral("purchaseRow.place"));
        flow->addWidget(where);
    }
    col->addWidget(kindRow);
    col->addWidget(new StopsBar({.status = _f.purchase.status}));

    auto* statusRow = new QWidget;
    statusRow->setObjectName(QStringLiteral("purchaseRow.status"));
    auto* sflow = new FlowLayout(10, 4, statusRow);
    sflow->setContentsMargins(0, 0, 0, 0);
    auto* lamp = new StatusChip({.lamp = status::purchaseLampOf(_f.purchase.status)});
    lamp->setObjectName(QStringLiteral("purchaseRow.lamp"));
    sflow->addWidget(lamp);
    auto* next =
        new VText({.text = nextText(), .style = ts(this, {.size = 14, .height = 20, .color = c.ink2}), .maxLines = 2});
    next->setObjectName(QStringLiteral("purchaseRow.next"));
    sflow->addWidget(next);
    col->addWidget(statusRow);
}

} // namespace pieces
