#pragma once
// Summaries the server makes: the global search, people's numbers over a period and the
// organisation's overview of the work.
#include "api/models/common.h"

namespace api::models {

struct FoundTask {
    QString id;
    std::optional<Int> number;
    QString title;
    QString status; // the task records' words
    ProjectRef project;
    UserBrief assignee;

    static FoundTask fromJson(const QJsonObject& o);
};

struct FoundProject {
    QString id;
    QString name;
    QString client;
    std::optional<QString> color;
    QString status; // "closed" for a closed project

    static FoundProject fromJson(const QJsonObject& o);
};

struct FoundPerson {
    QString id;
    QString email;
    QString fullName;
    std::optional<QString> avatarUrl;
    QString jobTitle; // may be empty
    std::optional<QString> role;

    static FoundPerson fromJson(const QJsonObject& o);
};

struct FoundPurchase {
    QString id;
    Int number = 0;
    QString title;
    QString status; // the purchase records' words
    QString vendor; // may be empty

    static FoundPurchase fromJson(const QJsonObject& o);
};

struct FoundQuotation {
    QString id;
    Int number = 0;
    QString title;
    QString client;
    std::optional<QString> status;

    static FoundQuotation fromJson(const QJsonObject& o);
};

// Meeting notes found.
struct FoundMeeting {
    std::optional<QString> id;
    QDate heldOn;
    QString title; // may be empty
    ProjectRef project;

    static FoundMeeting fromJson(const QJsonObject& o);
};

// What one search found; a list the server leaves out is empty.
struct SearchResults {
    QList<FoundTask> tasks;
    QList<FoundProject> projects;
    QList<FoundPerson> people;
    QList<FoundPurchase> purchases;
    QList<FoundQuotation> quotations;
    QList<FoundMeeting> meetings;

    static SearchResults fromJson(const QJsonObject& o);
};

// A project in a person's numbers.
struct StatsProject {
    QString id;
    QString name;
    QString color;
    QString job; // "manager", "helper", "checker"; another word: only tasks there

    static StatsProject fromJson(const QJsonObject& o);
};

// One person's row in everyone's numbers. It has no dates of its own.
struct StatsRow {
    UserBrief user;
    Int tasksFinished = 0;
    Int onTime = 0;
    Int late = 0;
    std::optional<Int> sentBack;
    std::optional<Int> openNow;
    Int overdueNow = 0;
    std::optional<Int> onHoldNow;
    std::optional<Int> waitingApprovalNow;
    QString expensesClaimed;
    std::optional<QString> expensesPaid;
    std::optional<QString> expensesWaiting;
    QList<StatsProject> projects;

    static StatsRow fromJson(const QJsonObject& o);
};

// One person's numbers over a period: the keys of a StatsRow, with every counter an integer and
// every amount a text, then the period's two days.
struct PersonStats {
    UserBrief user;
    Int tasksFinished = 0;
    Int onTime = 0;   // of those finished, on time
    Int late = 0;     // of those finished, late
    Int sentBack = 0; // sent back and done again
    Int openNow = 0;
    Int overdueNow = 0;
    Int onHoldNow = 0;
    Int waitingApprovalNow = 0;
    QString expensesClaimed;
    QString expensesPaid;
    QString expensesWaiting;
    QList<StatsProject> projects;
    QDate dateFrom;
    QDate dateTo;

    static PersonStats fromJson(const QJsonObject& o);
};

// Everyone's numbers over a period.
struct PeopleStats {
    QDate dateFrom;
    QDate dateTo;
    QList<StatsRow> people;

    static PeopleStats fromJson(const QJsonObject& o);
};

struct OverviewTasks {
    std::optional<Int> open;
    std::optional<Int> todo;
    std::optional<Int> inProgress;
    std::optional<Int> onHold;
    std::optional<Int> waitingApproval;
    std::optional<Int> overdue;
    std::optional<Int> dueToday;
    std::optional<Int> declined;
    std::optional<Int> doneThisWeek;

    static OverviewTasks fromJson(const QJsonObject& o);
};

// One person's line in the overview.
struct OverviewPerson {
    UserBrief user;
    std::optional<QString> role;
    Int open = 0;
    Int overdue = 0; // of the open ones
    std::optional<Int> waitingApproval;
    Int doneThisWeek = 0;

    static OverviewPerson fromJson(const QJsonObject& o);
};

// A project in short, in the overview.
struct OverviewProject {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> color;
    std::optional<QString> client;
    std::optional<QStringList> currentSteps; // the steps now open
    std::optional<bool> waitingForCheck;
    std::optional<QString> poState;
    std::optional<Int> total;
    std::optional<Int> open;
    std::optional<Int> done;
    std::optional<Int> overdue;
    std::optional<Int> progress;

    static OverviewProject fromJson(const QJsonObject& o);
};

struct OverviewPurchases {
    std::optional<Int> waitingForApproval;
    std::optional<Int> open;

    static OverviewPurchases fromJson(const QJsonObject& o);
};

struct OverviewQuotations {
    std::optional<Int> preparing;
    std::optional<Int> sent;
    std::optional<Int> approvedWithoutProject;

    static OverviewQuotations fromJson(const QJsonObject& o);
};

// The organisation's overview of the work.
struct OrgOverview {
    OverviewTasks tasks;
    QList<OverviewPerson> people;
    std::optional<QList<OverviewProject>> projects;
    OverviewPurchases purchases;
    OverviewQuotations quotations;

    static OrgOverview fromJson(const QJsonObject& o);
};

} // namespace api::models
