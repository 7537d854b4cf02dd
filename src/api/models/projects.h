#pragma once
// Projects, their overviews, plans and material lists.
#include "api/models/common.h"
#include "api/models/conversation.h"

#include <QJsonValue>

namespace api::models {

// The quotation a project was started from; every key is optional.
struct QuotationRef {
    std::optional<QString> id;
    std::optional<Int> number;
    std::optional<QString> title;

    static QuotationRef fromJson(const QJsonObject& o);
};

struct Project {
    QString id;
    std::optional<QString> org;
    QString kind; // "internal", or any other word for a client's project
    QString name;
    std::optional<QString> description;
    QString client;
    QString color;  // a hexadecimal colour text, not checked here
    QString status; // "active", "closed"
    std::optional<QDate> startDate;
    std::optional<QDate> dueDate;
    UserBrief manager;
    QList<UserBrief> helpers;
    std::optional<UserBrief> checker;
    std::optional<QuotationRef> quotation;
    std::optional<QString> myJob; // "manager", "helper", "checker"
    std::optional<bool> canRun;
    bool canChangePlan = false;
    std::optional<Int> progress;
    std::optional<QList<StepRef>> currentSteps;
    Int stepsTotal = 0;
    Int stepsDone = 0;
    Int stepsWorking = 0;
    Int stepsWaiting = 0;
    QStringList workingSteps;
    QStringList waitingSteps;
    std::optional<Int> taskTotal;
    Int taskOpen = 0;
    Int taskDone = 0;
    Int taskOverdue = 0;
    QString poState; // "waiting" while the client's order is awaited
    QStringList warnings;
    std::optional<QDateTime> closedAt;
    QDateTime createdAt;
    QDateTime updatedAt;

    static Project fromJson(const QJsonObject& o);
};

struct TaskCounts {
    std::optional<Int> todo;
    std::optional<Int> inProgress;
    std::optional<Int> onHold;
    std::optional<Int> waitingApproval;
    std::optional<Int> done;
    std::optional<Int> overdue;

    static TaskCounts fromJson(const QJsonObject& o);
};

struct PurchaseCounts {
    std::optional<Int> waitingForApproval;
    std::optional<Int> open;

    static PurchaseCounts fromJson(const QJsonObject& o);
};

struct ListFigures {
    Int lines = 0;
    Int notRequested = 0;
    std::optional<Int> received;

    static ListFigures fromJson(const QJsonObject& o);
};

struct BothLists {
    ListFigures material;
    ListFigures component;

    static BothLists fromJson(const QJsonObject& o);
};

struct ProjectOverview {
    Project project;
    std::optional<QList<StepRef>> steps;
    TaskCounts tasks;
    PurchaseCounts purchases;
    BothLists lists;
    std::optional<Meeting> lastMeeting;
    std::optional<Int> meetingCount;

    static ProjectOverview fromJson(const QJsonObject& o);
};

struct StepAttachment {
    std::optional<QString> id;
    StoredFile file;
    QDateTime createdAt;

    static StepAttachment fromJson(const QJsonObject& o);
};

// One step of a project's plan. No key is required.
struct PlanStep {
    QString id;
    QString project; // the project's id
    Int position = 0;
    QString name;
    QString track; // "software", "hardware"
    QString kind;  // "work", "check", "client", "close"
    QString rule;  // "material_list", "component_list", "all_requested" or empty
    QString state; // "not_started", "in_progress", "waiting_check", "finished", "checked", "done", "left_out"
    std::optional<bool> needsCheck;
    std::optional<QDateTime> openedAt;
    std::optional<QDateTime> handedInAt;
    std::optional<UserBrief> handedInBy;
    std::optional<QDateTime> checkedAt;
    std::optional<UserBrief> checkedBy;
    QString returnReason;
    std::optional<QDate> clientApprovedOn;
    std::optional<QDateTime> finishedAt;
    std::optional<UserBrief> finishedBy;
    QString note;
    Int taskTotal = 0;
    std::optional<Int> taskOpen;
    Int taskDone = 0;
    bool workStarted = false;
    QStringList allowedActions;
    QStringList blockers;
    QString planNote;
    QList<StepAttachment> attachments;

    static PlanStep fromJson(const QJsonObject& o);
};

// A standard step of the organisation.
struct StepTemplate {
    QString id;
    std::optional<Int> position;
    QString name;
    QString track;
    QString kind;
    std::optional<QString> rule;
    bool needsCheck = false;
    bool defaultOn = false;

    static StepTemplate fromJson(const QJsonObject& o);
};

// One entry of a plan's history; no actor means the system.
struct PlanEvent {
    std::optional<QString> id;
    QString type;
    std::optional<QString> step; // the step's id
    QString stepName;
    std::optional<UserBrief> actor;
    QString note;
    std::optional<QJsonValue> data;
    QDateTime createdAt;

    static PlanEvent fromJson(const QJsonObject& o);
};

// One line of a project's material or component list.
struct MaterialLine {
    QString id;
    std::optional<QString> project;
    QString kind; // "material", "component"
    std::optional<Int> position;
    QString item;
    QString specification;
    QString quantity; // a decimal text
    QString unit;
    std::optional<QString> estimatedCost; // a decimal text
    bool inStock = false;
    std::optional<QString> note;
    QString state;                       // "not_requested", other words after
    std::optional<QJsonObject> purchase; // kept whole; test each member's type before use
    UserBrief createdBy;
    QDateTime createdAt;
    QDateTime updatedAt;

    static MaterialLine fromJson(const QJsonObject& o);
};

} // namespace api::models
