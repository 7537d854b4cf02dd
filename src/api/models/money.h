#pragma once
// Projects' money, the client's payments, expense claims and their totals. Every amount stays
// the server's decimal text; a negative one begins with "-".
#include "api/models/common.h"

namespace api::models {

// The project of a money line or sheet.
struct FinanceProject {
    QString id;
    QString name;
    std::optional<QString> client;
    QString color;
    QString status; // "closed" for a closed project

    static FinanceProject fromJson(const QJsonObject& o);
};

// One project's line in the money list of all projects.
struct FinanceRow {
    FinanceProject project;
    QString poState; // "waiting", "received", "not_needed"
    std::optional<bool> poNotNeeded;
    std::optional<QString> poNumber;
    QString poValue;
    std::optional<QDate> poDate;
    QString received;
    std::optional<QString> expected;
    QString outstanding;
    std::optional<QString> overdueAmount;
    std::optional<QDate> nextDueDate;
    QString spent;
    std::optional<QString> committed;
    QString expenses;
    std::optional<QString> expensesWaiting;
    std::optional<QString> margin;
    std::optional<QString> paymentStatus;

    static FinanceRow fromJson(const QJsonObject& o);
};

// One payment from the client on a project.
struct Payment {
    QString id;
    QString label;
    QString amount;
    std::optional<QDate> dueDate;
    std::optional<QDate> receivedOn;
    bool isReceived = false;
    QString reference;
    std::optional<QString> note;
    std::optional<UserBrief> recordedBy;
    QDateTime createdAt;

    static Payment fromJson(const QJsonObject& o);
};

// One project's money sheet. It reads the keys of a FinanceRow first, five of them with a
// stricter kind (poNotNeeded, poNumber, committed, expensesWaiting, margin), then its own.
struct FinanceDetail {
    FinanceProject project;
    QString poState;
    bool poNotNeeded = false;
    QString poNumber; // empty when none is given
    QString poValue;
    std::optional<QDate> poDate;
    QString received;
    std::optional<QString> expected;
    QString outstanding;
    std::optional<QString> overdueAmount;
    std::optional<QDate> nextDueDate;
    QString spent;
    QString committed;
    QString expenses;
    QString expensesWaiting;
    QString margin; // may be negative
    std::optional<QString> paymentStatus;
    bool canEdit = false; // the PO, its file and the payments
    std::optional<StoredFile> poFile;
    std::optional<Int> quotationNumber;
    std::optional<StoredFile> quotationFile;
    std::optional<QString> notes;
    QList<Payment> payments; // in the server's order

    static FinanceDetail fromJson(const QJsonObject& o);
};

// The five counters of a money summary.
struct FinanceStatusCounts {
    std::optional<Int> noOrder;
    std::optional<Int> pending;
    std::optional<Int> partPaid;
    std::optional<Int> overdue;
    std::optional<Int> paid;

    static FinanceStatusCounts fromJson(const QJsonObject& o);
};

// The money totals of all projects.
struct FinanceSummary {
    QString poValue;
    QString received;
    QString outstanding;
    std::optional<QString> overdueAmount;
    std::optional<QString> spent;
    std::optional<QString> committed;
    std::optional<QString> expenses;
    std::optional<QString> expensesWaiting;
    std::optional<QString> margin;
    std::optional<Int> poWaiting;
    FinanceStatusCounts count;

    static FinanceSummary fromJson(const QJsonObject& o);
};

struct ExpenseReceipt {
    QString id;
    StoredFile file;
    QDateTime createdAt;

    static ExpenseReceipt fromJson(const QJsonObject& o);
};

// Money a person spent and wants back.
struct Expense {
    QString id;
    std::optional<QString> org;
    std::optional<Int> number;
    UserBrief user;
    std::optional<ProjectRef> project; // no value: not spent for a project
    QDate spentOn;
    QString amount;
    QString description;
    QString status; // "submitted", "paid", "rejected"
    std::optional<QDate> paidOn;
    std::optional<UserBrief> paidBy;
    QString paidHow;
    std::optional<QDateTime> decidedAt;
    QString decisionNote; // the reason of a rejection
    QList<ExpenseReceipt> receipts;
    QStringList allowedActions;
    QDateTime createdAt;
    QDateTime updatedAt;

    static Expense fromJson(const QJsonObject& o);
};

// One person whose expenses wait, in the expense totals.
struct PersonTotal {
    UserBrief user;
    std::optional<QString> waiting;
    Int waitingCount = 0;
    std::optional<QString> paid;

    static PersonTotal fromJson(const QJsonObject& o);
};

// The expense totals over the summary's period.
struct ExpenseSummary {
    QDate dateFrom;
    QDate dateTo;
    QString myWaiting;
    QString myPaid;
    QString waiting;
    Int waitingCount = 0;
    QString paid;
    QList<PersonTotal> people;

    static ExpenseSummary fromJson(const QJsonObject& o);
};

} // namespace api::models
