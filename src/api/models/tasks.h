#pragma once
// Tasks, their parts and history, the user's own work and the navigation counters.
#include "api/models/common.h"

#include <QJsonValue>

namespace api::models {

// A task as every list shows it. Status and priority stay the server's words: words this
// client does not know must survive to be shown.
struct TaskCard {
    QString id;
    std::optional<QString> org;
    ProjectRef project;
    std::optional<StepRef> step;
    std::optional<QString> quotation;
    std::optional<Int> number;
    QString title;
    QString status;   // "todo", "in_progress", "submitted", "on_hold", "done", "cancelled"
    QString priority; // "none", "high", "critical"
    UserBrief assignee;
    UserBrief createdBy;
    bool needsApproval = false;
    std::optional<bool> requiresProof;
    QString holdReason;
    std::optional<QDate> startDate;
    std::optional<QDate> dueDate;
    std::optional<QString> dueTime; // "HH:MM" or "HH:MM:SS"
    std::optional<QDateTime> dueAt;
    bool isOverdue = false;
    bool isDeclined = false;
    Int revisionCount = 0;
    Int checklistTotal = 0;
    Int checklistDone = 0;
    std::optional<Int> commentCount;
    std::optional<Int> attachmentCount;
    QStringList allowedActions;
    Int partsTotal = 0;
    Int partsSent = 0;
    QString takePart;      // "everyone", "any"
    QString checklistMode; // "common", "per_person"
    QDateTime createdAt;
    QDateTime updatedAt;

    static TaskCard fromJson(const QJsonObject& o);

protected:
    // The card's keys in order; a detail reads them first, then its own.
    static void readCard(const Reader& r, TaskCard& x);
};

struct TaskPerson {
    UserBrief user;
    QString state; // "not_started", "sent", other words in between
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> submittedAt;

    static TaskPerson fromJson(const QJsonObject& o);
};

struct TaskAttachment {
    std::optional<QString> id;
    StoredFile file;
    bool isProof = false;
    QDateTime createdAt;

    static TaskAttachment fromJson(const QJsonObject& o);
};

struct ChecklistItem {
    QString id;
    QString text;
    bool isDone = false;
    std::optional<UserBrief> doneBy;
    std::optional<QDateTime> doneAt;
    Int position = 0;
    std::optional<UserBrief> owner; // whose item, in a "per_person" checklist

    static ChecklistItem fromJson(const QJsonObject& o);
};

// The whole task. It is a TaskCard and stands wherever a card is read.
struct TaskDetail : TaskCard {
    QString description;
    QList<UserBrief> coWorkers;
    QList<UserBrief> approvers;
    std::optional<UserBrief> approvedBy;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> submittedAt;
    std::optional<QDateTime> completedAt;
    std::optional<QDateTime> cancelledAt;
    std::optional<QDateTime> heldAt;
    std::optional<QDateTime> declinedAt;
    QString declineReason;
    QString returnReason;
    QList<ChecklistItem> checklist;
    QList<TaskAttachment> attachments;
    QList<TaskPerson> people;
    std::optional<QDateTime> joinDeadline;
    std::optional<UserBrief> checker;

    static TaskDetail fromJson(const QJsonObject& o);
};

// One entry of a task's history; no actor means the system.
struct TaskEvent {
    std::optional<QString> id;
    QString type;
    std::optional<UserBrief> actor;
    std::optional<QString> fromStatus;
    std::optional<QString> toStatus;
    QString note;
    std::optional<QJsonValue> data;
    QDateTime createdAt;

    static TaskEvent fromJson(const QJsonObject& o);
};

struct TaskReminder {
    QString id;
    QString kind; // "auto": set by the server
    std::optional<QDateTime> remindAt;
    std::optional<Int> beforeMinutes; // no value: a fixed moment
    std::optional<QString> note;
    bool isMine = false;
    std::optional<QDateTime> sentAt;

    static TaskReminder fromJson(const QJsonObject& o);
};

// A note on a task.
struct Comment {
    QString id;
    UserBrief author;
    QString body;
    std::optional<QDateTime> editedAt;
    QDateTime createdAt;
    QDateTime changeableUntil;

    static Comment fromJson(const QJsonObject& o);
};

// `count` may be larger than the tasks sent with it.
struct TaskBucket {
    Int count = 0;
    QList<TaskCard> tasks;

    static TaskBucket fromJson(const QJsonObject& o);
};

struct MyWorkSummary {
    Int overdue = 0;
    Int dueToday = 0;

    static MyWorkSummary fromJson(const QJsonObject& o);
};

// The signed-in user's work in the chosen organisation; every bucket is required.
struct MyWork {
    TaskBucket todo;
    TaskBucket inProgress;
    TaskBucket onHold;
    TaskBucket waitingApproval;
    TaskBucket toApprove;
    TaskBucket assignedByMe;
    TaskBucket declined;
    MyWorkSummary summary;

    static MyWork fromJson(const QJsonObject& o);
};

struct Badges {
    Int notifications = 0;
    std::optional<Int> toDo;
    Int toApprove = 0;
    std::optional<Int> declined;
    Int stepsToCheck = 0;
    Int purchasesToApprove = 0;
    Int expensesToPay = 0;
    Int joinRequests = 0;
    Int chat = 0;

    static Badges fromJson(const QJsonObject& o);
};

} // namespace api::models
