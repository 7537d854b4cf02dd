#pragma once
// Purchase requests and quotations. Amounts stay the server's decimal texts.
#include "api/models/common.h"

#include <QJsonValue>

namespace api::models {

// A purchase request as every list shows it. Status stays the server's word.
struct PurchaseCard {
    QString id;
    std::optional<QString> org;
    QString kind; // "project", "general", "company"
    std::optional<ProjectRef> project;
    std::optional<Int> number;
    QString title;
    QString status; // "requested", "returned", "approved", "ordered", "received", "rejected", "cancelled"
    std::optional<Int> lineCount;
    std::optional<QString> vendor;
    QString estimatedCost;
    std::optional<QString> actualCost;
    QString cost;
    std::optional<QDate> neededBy;
    std::optional<QDate> expectedOn;
    UserBrief requestedBy;
    std::optional<Int> attachmentCount;
    std::optional<QStringList> allowedActions;
    QDateTime createdAt;
    QDateTime updatedAt;

    static PurchaseCard fromJson(const QJsonObject& o);

protected:
    // The card's keys in order. A detail reads "number", "vendor" and "allowed_actions" with
    // the stricter kinds (integer, text, list of texts), so those three are always set there.
    static void readCard(const Reader& r, PurchaseCard& x, bool asDetail);
};

struct PurchaseLine {
    std::optional<QString> id;
    std::optional<Int> position;
    QString item;
    QString specification;
    QString quantity;
    QString unit;
    QString estimatedCost;
    std::optional<QString> materialLine; // id of the material or component line it came from

    static PurchaseLine fromJson(const QJsonObject& o);
};

struct PurchaseAttachment {
    std::optional<QString> id;
    StoredFile file;
    bool isBill = false;
    QDateTime createdAt;

    static PurchaseAttachment fromJson(const QJsonObject& o);
};

// The whole request. It stands wherever a card is read; `number`, `vendor` and
// `allowedActions` always hold a value here (0, "" or the empty list when missing).
struct PurchaseDetail : PurchaseCard {
    QList<PurchaseLine> lines;
    QString description;
    QString link;
    QString orderReference;
    std::optional<UserBrief> approvedBy;
    std::optional<QDateTime> approvedAt;
    std::optional<QDateTime> orderedAt;
    std::optional<QDateTime> receivedAt;
    std::optional<QDateTime> closedAt;
    QString closedReason;
    QString returnReason;
    QList<PurchaseAttachment> attachments;

    static PurchaseDetail fromJson(const QJsonObject& o);
};

// One entry of a request's history; no actor means the system.
struct PurchaseEvent {
    std::optional<QString> id;
    QString type;
    std::optional<UserBrief> actor;
    std::optional<QString> fromStatus;
    std::optional<QString> toStatus;
    QString note;
    std::optional<QJsonValue> data;
    QDateTime createdAt;

    static PurchaseEvent fromJson(const QJsonObject& o);
};

// A quotation as the list shows it.
struct QuotationCard {
    QString id;
    std::optional<QString> org;
    Int number = 0;
    QString client;
    QString title;
    QString status; // "preparing", "sent", "rework", "approved", "rejected"
    Int revision = 0;
    std::optional<QDate> prepareBy;
    bool isLate = false;
    std::optional<QDateTime> sentAt;
    std::optional<QDateTime> decidedAt;
    UserBrief createdBy;
    Int fileCount = 0;
    Int openTasks = 0;
    QStringList allowedActions;
    QDateTime createdAt;
    QDateTime updatedAt;

    static QuotationCard fromJson(const QJsonObject& o);

protected:
    static void readCard(const Reader& r, QuotationCard& x);
};

// One uploaded document of a quotation, one per revision.
struct QuotationFile {
    std::optional<QString> id;
    StoredFile file;
    Int revision = 0;
    QDateTime createdAt;

    static QuotationFile fromJson(const QJsonObject& o);
};

// The whole quotation. It is a QuotationCard and stands wherever a card is read.
struct QuotationDetail : QuotationCard {
    QString requirementNotes;
    QList<QuotationFile> files;
    std::optional<ProjectRef> project; // the project started from it

    static QuotationDetail fromJson(const QJsonObject& o);
};

} // namespace api::models
