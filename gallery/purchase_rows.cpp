// Purchase rows, one for every row of the next-step table and each kind.
#include "gallery.h"
#include "sheet_page.h"

#include "platform/router/router.h"
#include "kit/cards.h"
#include "kit/status.h"
#include "pieces/purchase_rows.h"
#include "kit/wide.h"

#include <QVBoxLayout>

using namespace kit;
using namespace pieces;

namespace {

api::models::PurchaseCard purchase(QString id, QString title, QString status, QString kind, QString cost,
                                   QString by = "u1")
{
    api::models::PurchaseCard p;
    p.id = id;
    p.title = title;
    p.status = status;
    p.kind = kind;
    p.cost = cost;
    p.requestedBy.id = by;
    // Of the three kinds used below, only "project" ends up with a project set. "company" never
    // gets one, and "general" has it removed again.
    if (kind != "company") {
        p.project = api::models::ProjectRef();
        p.project->id = "p1";
        p.project->name = "Sunrise Mill";
    }
    if (kind == "general")
        p.project.reset();
    return p;
}

} // namespace

GALLERY_PAGE(purchase_rows)
{
    // The signed-in user of this container is u1, also the default requester. Only the ladder,
    // asked for by u9, is somebody else's purchase.
    gallery::WithContainer use;
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(24, 24, 24, 24);
    auto* card = new ListCard;
    auto ordered = purchase("p4", "Cable tray, 40 m", "ordered", "project", "18500");
    // Counted from today, so the date in the picture changes with the day of the run. p5 has the
    // same status without a date, which gives the other ordered row.
    ordered.expectedOn = QDate::currentDate().addDays(3);
    // The last two rows are the odd input: p7 has an empty cost, and p8 has a cost that is not a
    // number.
    const QList<api::models::PurchaseCard> rows{
        purchase("p1", "Copper cable 4 sq mm, 300 m", "requested", "project", "42750.50"),
        purchase("p2", "Safety shoes", "returned", "general", "3600"),
        purchase("p3", "Office printer toner", "approved", "company", "5400"),
        purchase("p3b", "Ladder", "approved", "project", "7200", "u9"),
        ordered,
        purchase("p5", "Spare fuses", "ordered", "project", "950"),
        purchase("p6", "Panel meters", "received", "project", "12000"),
        purchase("p7", "A second drill", "rejected", "general", ""),
        purchase("p8", "Old request", "archived", "project", "abc"),
    };
    for (const auto& p : rows)
        card->add(new PurchaseRow({.purchase = p, .approverName = "Ravi"}));
    // The callback accepts every path and opens nothing. The path given names p4, the ordered row
    // with a date.
    lay->addWidget(new Opener([](const QString&) { return true; }, QString("/purchase/p4"), card));
    lay->addStretch(1);
    return page;
}
