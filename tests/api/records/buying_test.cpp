/*
 * Checks how purchase and quotation records are read from JSON, starting from small objects that
 * hold just a user or file and the times. The shape test compares each record with its list of
 * keys; the others look at the values that come out. Detail records are used through a reference
 * to their card, which shows what a card's reader sees when handed a detail. The last test breaks
 * nested input and checks that the error gives the full path to the bad key.
 */
#include "api/models/buying.h"
#include "api/models/replies.h"
#include "table.h"

using namespace api::models;
using namespace recordtest;

namespace {

// The base for the purchase tests: it leaves out number, vendor, amounts and actions, so the tests
// can see what their absence yields. Taking "requested_by" away makes reading fail, as the page
// test below shows.
QJsonObject purchase() { return {{"requested_by", user()}, {"created_at", instant()}, {"updated_at", instant()}}; }
QJsonObject quotation() { return {{"created_by", user()}, {"created_at", instant()}, {"updated_at", instant()}}; }
QJsonObject attachment() { return {{"file", file()}, {"created_at", instant()}}; }

// Shared by card and detail: the detail's list is this one plus its own keys, so a key added to
// the card has to be added here once.
const QStringList purchaseKeys = {
    "id",        "org",         "kind",         "project",          "number",          "title",
    "status",    "line_count",  "vendor",       "estimated_cost",   "actual_cost",     "cost",
    "needed_by", "expected_on", "requested_by", "attachment_count", "allowed_actions", "created_at",
    "updated_at"};
const QStringList quotationKeys = {"id",         "org",        "number",     "client",     "title",
                                   "status",     "revision",   "prepare_by", "is_late",    "sent_at",
                                   "decided_at", "created_by", "file_count", "open_tasks", "allowed_actions",
                                   "created_at", "updated_at"};

} // namespace

TEST(RecordShapes, Buying)
{
    // Card and detail start from the same object, so whatever the detail adds must be readable
    // without further required keys.
    expectShape(shape<PurchaseCard>("PurchaseCard", purchase(), purchaseKeys));
    expectShape(shape<PurchaseDetail>("PurchaseDetail", purchase(),
                                      purchaseKeys
                                          + QStringList{"lines", "description", "link", "order_reference",
                                                        "approved_by", "approved_at", "ordered_at", "received_at",
                                                        "closed_at", "closed_reason", "return_reason", "attachments"}));
    expectShape(shape<PurchaseLine>(
        "PurchaseLine", {},
        {"id", "position", "item", "specification", "quantity", "unit", "estimated_cost", "material_line"}));
    expectShape(shape<PurchaseAttachment>("PurchaseAttachment", attachment(), {"id", "file", "is_bill", "created_at"}));
    expectShape(shape<PurchaseEvent>("PurchaseEvent", {{"created_at", instant()}},
                                     {"id", "type", "actor", "from_status", "to_status", "note", "created_at"},
                                     {"data"}));
    expectShape(shape<QuotationCard>("QuotationCard", quotation(), quotationKeys));
    expectShape(shape<QuotationDetail>("QuotationDetail", quotation(),
                                       quotationKeys + QStringList{"requirement_notes", "files", "project"}));
    expectShape(shape<QuotationFile>("QuotationFile", {{"file", file()}, {"created_at", instant()}},
                                     {"id", "file", "revision", "created_at"}));
}

// The detail reads "number", "vendor" and "allowed_actions" with stricter kinds, so a detail
// handed on as a card always has them, where a card from a list may not.
TEST(BuyingRecords, PurchaseDetailStandsForCard)
{
    // Card and detail are read from the same object, so any difference below comes from the
    // reading and not from the input.
    const PurchaseCard card = PurchaseCard::fromJson(purchase());
    const PurchaseDetail detail = PurchaseDetail::fromJson(purchase());
    // A reference to the detail's card part, not a copy: the checks see the very fields the
    // detail's reading filled.
    const PurchaseCard& asCard = detail;

    EXPECT_FALSE(card.number.has_value() || card.vendor.has_value() || card.allowedActions.has_value());
    // Asserted before the values are dereferenced below; reading an empty optional would be
    // undefined.
    ASSERT_TRUE(asCard.number && asCard.vendor && asCard.allowedActions);
    // The missing number becomes 0, the missing vendor the empty text and the missing actions an
    // empty list, where the plain card above has no value.
    EXPECT_EQ(*asCard.number, 0);
    EXPECT_EQ(*asCard.vendor, QString());
    EXPECT_TRUE(asCard.allowedActions->isEmpty());

    // An amount that is missing: no value where it is optional, the empty text where it is not.
    EXPECT_FALSE(asCard.actualCost.has_value());
    EXPECT_EQ(asCard.cost, QString());

    // Each with() sets one key on top of the last. The number is given as 12.0, as JSON has no
    // separate integer type, and must be read as 12.
    const QJsonObject full = with(with(with(purchase(), "number", 12.0), "vendor", "Shop"), "allowed_actions",
                                  QJsonArray{"approve", "cancel"});
    // The cast copies only the card part out of the detail. Once the keys are present, both ways
    // of reading must give equal cards.
    for (const PurchaseCard& c :
         {PurchaseCard::fromJson(full), static_cast<PurchaseCard>(PurchaseDetail::fromJson(full))}) {
        EXPECT_EQ(c.number, 12);
        EXPECT_EQ(c.vendor, QStringLiteral("Shop"));
        EXPECT_EQ(c.allowedActions, (QStringList{"approve", "cancel"}));
    }
}

TEST(BuyingRecords, QuotationDetailStandsForCard)
{
    // "files" is present but null, which must read as an empty list rather than fail; "project" is
    // absent and gives no value.
    const QJsonObject o = with(with(with(quotation(), "is_late", true), "open_tasks", 3), "files", QJsonValue::Null);
    const QuotationDetail detail = QuotationDetail::fromJson(o);
    const QuotationCard& asCard = detail;
    EXPECT_TRUE(asCard.isLate);
    EXPECT_EQ(asCard.openTasks, 3);
    EXPECT_TRUE(detail.files.isEmpty());
    EXPECT_FALSE(detail.project.has_value());
}

// A bad file deep inside a request fails the whole request, and one bad request the whole page.
TEST(BuyingRecords, FailureNamesItsPlace)
{
    const QJsonObject noUploader = without(file(), "uploaded_by");
    // The first attachment is good and the second is not, so the index in the expected path must
    // be 1. The rest of the path follows the nesting: attachments, file, uploaded_by.
    const QJsonObject detail =
        with(purchase(), "attachments", QJsonArray{attachment(), with(attachment(), "file", noUploader)});
    EXPECT_TRUE(throwsAt([&] { PurchaseDetail::fromJson(detail); }, "attachments[1].file.uploaded_by",
                         RecordError::Kind::Type, true));

    // The same rule one level up: the good first purchase does not save the page, and the path
    // starts at the page's own "results".
    const QJsonObject page{{"results", QJsonArray{purchase(), without(purchase(), "requested_by")}}};
    EXPECT_TRUE(throwsAt([&] { paged<PurchaseCard>(page); }, "results[1].requested_by", RecordError::Kind::Type, true));
}
