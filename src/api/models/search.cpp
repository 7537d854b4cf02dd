/*
 * Fills the search, statistics and overview records from JSON objects, one Reader call per key.
 * The declared type of each field decides whether a missing key gives a default, gives no value or
 * throws, so changing a type in the header changes what replies are accepted. Containers read
 * their parts through the parts' own fromJson, and one bad element fails the whole reply, with its
 * key and index in the error's path. A misspelt key goes unnoticed where the field has a default
 * or is optional.
 */
#include "api/models/search.h"

namespace api::models {

namespace {

// The keys a person's numbers and a row of everyone's numbers share, in order. Each kind
// follows from the field's type, so PersonStats gets its stricter kinds.
template<class X>
void readNumbers(const Reader& r, X& x)
{
    // X needs a field of each name used here, but the types may differ: without "sent_back" a
    // StatsRow holds no value, while a PersonStats holds 0.
    r("user", x.user);
    r("tasks_finished", x.tasksFinished);
    r("on_time", x.onTime);
    r("late", x.late);
    r("sent_back", x.sentBack);
    r("open_now", x.openNow);
    r("overdue_now", x.overdueNow);
    r("on_hold_now", x.onHoldNow);
    r("waiting_approval_now", x.waitingApprovalNow);
    // Amounts stay texts and are not parsed; a JSON number here, such as 12.5, is a type error.
    r("expenses_claimed", x.expensesClaimed);
    r("expenses_paid", x.expensesPaid);
    r("expenses_waiting", x.expensesWaiting);
    r("projects", x.projects);
}

} // namespace

FoundTask FoundTask::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    FoundTask x;
    r("id", x.id);
    // Optional here, so a task without a number differs from number 0; purchases and quotations
    // read a missing number as 0.
    r("number", x.number);
    r("title", x.title);
    r("status", x.status);
    r("project", x.project);
    r("assignee", x.assignee);
    return x;
}

FoundProject FoundProject::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    FoundProject x;
    r("id", x.id);
    r("name", x.name);
    r("client", x.client);
    r("color", x.color);
    r("status", x.status);
    return x;
}

FoundPerson FoundPerson::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    FoundPerson x;
    r("id", x.id);
    r("email", x.email);
    r("full_name", x.fullName);
    // A missing picture gives no value, whereas a missing "job_title" below becomes an empty text.
    r("avatar_url", x.avatarUrl);
    r("job_title", x.jobTitle);
    r("role", x.role);
    return x;
}

FoundPurchase FoundPurchase::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    FoundPurchase x;
    r("id", x.id);
    r("number", x.number);
    r("title", x.title);
    r("status", x.status);
    r("vendor", x.vendor);
    return x;
}

FoundQuotation FoundQuotation::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    FoundQuotation x;
    r("id", x.id);
    r("number", x.number);
    r("title", x.title);
    r("client", x.client);
    r("status", x.status);
    return x;
}

FoundMeeting FoundMeeting::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    FoundMeeting x;
    r("id", x.id);
    // A day has no default, so a single meeting without it fails the whole search, at a path like
    // "meetings[0].held_on".
    r("held_on", x.heldOn);
    r("title", x.title);
    r("project", x.project);
    return x;
}

SearchResults SearchResults::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    SearchResults x;
    // A missing or null list becomes empty, so the caller can't tell "not searched" from "nothing
    // found".
    r("tasks", x.tasks);
    r("projects", x.projects);
    r("people", x.people);
    r("purchases", x.purchases);
    r("quotations", x.quotations);
    r("meetings", x.meetings);
    return x;
}

StatsProject StatsProject::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    StatsProject x;
    r("id", x.id);
    r("name", x.name);
    r("color", x.color);
    // The word is kept as it comes; an unknown one is not an error.
    r("job", x.job);
    return x;
}

StatsRow StatsRow::fromJson(const QJsonObject& o)
{
    StatsRow x;
    // The temporary Reader lives until the call returns, and readNumbers keeps no reference to it.
    readNumbers(Reader(o), x);
    return x;
}

PersonStats PersonStats::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    PersonStats x;
    readNumbers(r, x);
    // These two days are required and are read last, so a wrong type among the shared keys is
    // reported before a missing day.
    r("date_from", x.dateFrom);
    r("date_to", x.dateTo);
    return x;
}

PeopleStats PeopleStats::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    PeopleStats x;
    r("date_from", x.dateFrom);
    r("date_to", x.dateTo);
    // Each row goes through StatsRow::fromJson, so a text under "late" in the third row fails at
    // "people[2].late".
    r("people", x.people);
    return x;
}

OverviewTasks OverviewTasks::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    OverviewTasks x;
    // Each counter is optional: an empty object is accepted and leaves them all without a value,
    // which is not the same as 0.
    r("open", x.open);
    r("todo", x.todo);
    r("in_progress", x.inProgress);
    r("on_hold", x.onHold);
    r("waiting_approval", x.waitingApproval);
    r("overdue", x.overdue);
    r("due_today", x.dueToday);
    r("declined", x.declined);
    r("done_this_week", x.doneThisWeek);
    return x;
}

OverviewPerson OverviewPerson::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    OverviewPerson x;
    r("user", x.user);
    r("role", x.role);
    r("open", x.open);
    r("overdue", x.overdue);
    r("waiting_approval", x.waitingApproval);
    r("done_this_week", x.doneThisWeek);
    return x;
}

OverviewProject OverviewProject::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    OverviewProject x;
    r("id", x.id);
    r("name", x.name);
    r("color", x.color);
    r("client", x.client);
    // A missing list gives no value, while [] gives a list with no steps.
    r("current_steps", x.currentSteps);
    r("waiting_for_check", x.waitingForCheck);
    r("po_state", x.poState);
    r("total", x.total);
    r("open", x.open);
    r("done", x.done);
    r("overdue", x.overdue);
    // A fraction is cut off, not rounded: 66.7 is read as 66.
    r("progress", x.progress);
    return x;
}

OverviewPurchases OverviewPurchases::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    OverviewPurchases x;
    r("waiting_for_approval", x.waitingForApproval);
    r("open", x.open);
    return x;
}

OverviewQuotations OverviewQuotations::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    OverviewQuotations x;
    r("preparing", x.preparing);
    r("sent", x.sent);
    r("approved_without_project", x.approvedWithoutProject);
    return x;
}

OrgOverview OrgOverview::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    OrgOverview x;
    // This part is required although its own counters are optional: {} passes, but a missing or
    // null "tasks" throws. The same holds for purchases and quotations.
    r("tasks", x.tasks);
    r("people", x.people);
    // Unlike people, where a missing list is empty, missing projects stay without a value.
    r("projects", x.projects);
    r("purchases", x.purchases);
    r("quotations", x.quotations);
    return x;
}

} // namespace api::models
