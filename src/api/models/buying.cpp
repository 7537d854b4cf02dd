/*
 * Turns the JSON of purchase requests and quotations into plain structs. Each fromJson() wraps the
 * object in a Reader, which copies values by key into the fields of a new struct, and returns that
 * struct. List entries and details share a readCard() for their common keys, and a detail then
 * reads its own keys with the same Reader. No state is kept between calls, so a new field needs
 * only its member and one line in the matching function.
 */
#include "api/models/buying.h"

namespace api::models {

void PurchaseCard::readCard(const Reader& r, PurchaseCard& x, bool asDetail)
{
    r("id", x.id);
    r("org", x.org);
    r("kind", x.kind);
    r("project", x.project);
    // The target is optional. The detail takes the value returned by integer(), so the field is
    // filled even if the key is missing; the card passes the field itself, which can stay empty.
    // "vendor" and "allowed_actions" below follow the same split.
    if (asDetail)
        x.number = r.integer("number");
    else
        r("number", x.number);
    r("title", x.title);
    r("status", x.status);
    r("line_count", x.lineCount);
    if (asDetail)
        x.vendor = r.text("vendor");
    else
        r("vendor", x.vendor);
    // The three costs go into text fields and are not turned into numbers, so no digits are lost
    // to rounding.
    r("estimated_cost", x.estimatedCost);
    r("actual_cost", x.actualCost);
    r("cost", x.cost);
    r("needed_by", x.neededBy);
    r("expected_on", x.expectedOn);
    r("requested_by", x.requestedBy);
    r("attachment_count", x.attachmentCount);
    if (asDetail)
        x.allowedActions = r.texts("allowed_actions");
    else
        r("allowed_actions", x.allowedActions);
    r("created_at", x.createdAt);
    r("updated_at", x.updatedAt);
}

PurchaseCard PurchaseCard::fromJson(const QJsonObject& o)
{
    PurchaseCard x;
    // The Reader is a temporary, which lives until this call has ended; that is enough, as
    // readCard() returns nothing that refers to it.
    readCard(Reader(o), x, false);
    return x;
}

PurchaseLine PurchaseLine::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    PurchaseLine x;
    r("id", x.id);
    r("position", x.position);
    r("item", x.item);
    r("specification", x.specification);
    r("quantity", x.quantity);
    r("unit", x.unit);
    r("estimated_cost", x.estimatedCost);
    r("material_line", x.materialLine);
    return x;
}

PurchaseAttachment PurchaseAttachment::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    PurchaseAttachment x;
    r("id", x.id);
    r("file", x.file);
    r("is_bill", x.isBill);
    r("created_at", x.createdAt);
    return x;
}

PurchaseDetail PurchaseDetail::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    PurchaseDetail x;
    // Fills the inherited part through a reference to the base struct. Passing true selects the
    // stricter reading, so code that has a detail can count on those three fields.
    readCard(r, x, true);
    r("lines", x.lines);
    r("description", x.description);
    r("link", x.link);
    r("order_reference", x.orderReference);
    r("approved_by", x.approvedBy);
    r("approved_at", x.approvedAt);
    r("ordered_at", x.orderedAt);
    r("received_at", x.receivedAt);
    r("closed_at", x.closedAt);
    r("closed_reason", x.closedReason);
    r("return_reason", x.returnReason);
    r("attachments", x.attachments);
    return x;
}

PurchaseEvent PurchaseEvent::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    PurchaseEvent x;
    r("id", x.id);
    r("type", x.type);
    r("actor", x.actor);
    r("from_status", x.fromStatus);
    r("to_status", x.toStatus);
    r("note", x.note);
    // Kept as a raw JSON value, with no fixed shape imposed on it here.
    r("data", x.data);
    r("created_at", x.createdAt);
    return x;
}

// Needs no flag as the purchase version does: number, client and allowed actions are not optional
// in this struct, so card and detail read them alike.
void QuotationCard::readCard(const Reader& r, QuotationCard& x)
{
    r("id", x.id);
    r("org", x.org);
    r("number", x.number);
    r("client", x.client);
    r("title", x.title);
    r("status", x.status);
    r("revision", x.revision);
    r("prepare_by", x.prepareBy);
    r("is_late", x.isLate);
    r("sent_at", x.sentAt);
    r("decided_at", x.decidedAt);
    r("created_by", x.createdBy);
    r("file_count", x.fileCount);
    r("open_tasks", x.openTasks);
    r("allowed_actions", x.allowedActions);
    r("created_at", x.createdAt);
    r("updated_at", x.updatedAt);
}

QuotationCard QuotationCard::fromJson(const QJsonObject& o)
{
    QuotationCard x;
    readCard(Reader(o), x);
    return x;
}

QuotationFile QuotationFile::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    QuotationFile x;
    r("id", x.id);
    r("file", x.file);
    r("revision", x.revision);
    r("created_at", x.createdAt);
    return x;
}

QuotationDetail QuotationDetail::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    QuotationDetail x;
    // Reads the keys shared with the list; a key added to readCard() therefore reaches both forms.
    readCard(r, x);
    r("requirement_notes", x.requirementNotes);
    r("files", x.files);
    r("project", x.project);
    return x;
}

} // namespace api::models
