/*
 * Reads projects, their overviews, plans and material lists from JSON. ProjectOverview is the
 * widest record: it gathers a full Project, its step references, task and purchase counters,
 * figures for both lists and the last Meeting, which comes from the conversation models. Counters
 * and states are stored as read, so nothing here checks that they agree with each other or with
 * the lists beside them.
 */
#include "api/models/projects.h"

namespace api::models {

QuotationRef QuotationRef::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    QuotationRef x;
    r("id", x.id);
    r("number", x.number);
    r("title", x.title);
    return x;
}

Project Project::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    Project x;
    r("id", x.id);
    r("org", x.org);
    r("kind", x.kind);
    r("name", x.name);
    r("description", x.description);
    r("client", x.client);
    r("color", x.color);
    r("status", x.status);
    r("start_date", x.startDate);
    r("due_date", x.dueDate);
    r("manager", x.manager);
    r("helpers", x.helpers);
    r("checker", x.checker);
    r("quotation", x.quotation);
    // The signed-in user's part in the project is a text of its own, not worked out by looking for
    // the user in manager, helpers or checker.
    r("my_job", x.myJob);
    r("can_run", x.canRun);
    r("can_change_plan", x.canChangePlan);
    r("progress", x.progress);
    // No value and an empty list are two different states of this field, so test for a value
    // before walking the steps.
    r("current_steps", x.currentSteps);
    r("steps_total", x.stepsTotal);
    r("steps_done", x.stepsDone);
    // Easily confused with working_steps below: this key gives a number, such as 2, while that one
    // gives a list of texts. The pair steps_waiting and waiting_steps differs in the same way, and
    // the field names mirror the keys.
    r("steps_working", x.stepsWorking);
    r("steps_waiting", x.stepsWaiting);
    r("working_steps", x.workingSteps);
    r("waiting_steps", x.waitingSteps);
    r("task_total", x.taskTotal);
    r("task_open", x.taskOpen);
    r("task_done", x.taskDone);
    r("task_overdue", x.taskOverdue);
    r("po_state", x.poState);
    r("warnings", x.warnings);
    r("closed_at", x.closedAt);
    r("created_at", x.createdAt);
    r("updated_at", x.updatedAt);
    return x;
}

TaskCounts TaskCounts::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    TaskCounts x;
    r("todo", x.todo);
    r("in_progress", x.inProgress);
    r("on_hold", x.onHold);
    r("waiting_approval", x.waitingApproval);
    r("done", x.done);
    r("overdue", x.overdue);
    return x;
}

PurchaseCounts PurchaseCounts::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    PurchaseCounts x;
    r("waiting_for_approval", x.waitingForApproval);
    r("open", x.open);
    return x;
}

ListFigures ListFigures::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    ListFigures x;
    r("lines", x.lines);
    // Lines and notRequested are plain numbers starting at 0, but received is optional, so a sum
    // or a share needs a test for its value first.
    r("not_requested", x.notRequested);
    r("received", x.received);
    return x;
}

BothLists BothLists::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    BothLists x;
    // Both lists use the same ListFigures record, so a figure added there appears for materials
    // and components alike.
    r("material", x.material);
    r("component", x.component);
    return x;
}

ProjectOverview ProjectOverview::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    ProjectOverview x;
    r("project", x.project);
    // These are short StepRef records, not the full PlanStep with its checks, notes and
    // attachments.
    r("steps", x.steps);
    r("tasks", x.tasks);
    r("purchases", x.purchases);
    r("lists", x.lists);
    r("last_meeting", x.lastMeeting);
    r("meeting_count", x.meetingCount);
    return x;
}

StepAttachment StepAttachment::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    StepAttachment x;
    r("id", x.id);
    r("file", x.file);
    r("created_at", x.createdAt);
    return x;
}

PlanStep PlanStep::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    PlanStep x;
    r("id", x.id);
    r("project", x.project);
    r("position", x.position);
    r("name", x.name);
    r("track", x.track);
    r("kind", x.kind);
    r("rule", x.rule);
    r("state", x.state);
    // An optional bool has three states: true, false and no value. Testing the optional itself
    // only tells whether a value is there, so a held false would pass such a test. StepTemplate
    // reads the same key into a plain bool.
    r("needs_check", x.needsCheck);
    r("opened_at", x.openedAt);
    r("handed_in_at", x.handedInAt);
    r("handed_in_by", x.handedInBy);
    r("checked_at", x.checkedAt);
    r("checked_by", x.checkedBy);
    r("return_reason", x.returnReason);
    r("client_approved_on", x.clientApprovedOn);
    r("finished_at", x.finishedAt);
    r("finished_by", x.finishedBy);
    r("note", x.note);
    r("task_total", x.taskTotal);
    // Only this one of the three task counters is optional; the total and the done count start at
    // 0.
    r("task_open", x.taskOpen);
    r("task_done", x.taskDone);
    r("work_started", x.workStarted);
    r("allowed_actions", x.allowedActions);
    r("blockers", x.blockers);
    r("plan_note", x.planNote);
    r("attachments", x.attachments);
    return x;
}

StepTemplate StepTemplate::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    StepTemplate x;
    r("id", x.id);
    r("position", x.position);
    r("name", x.name);
    r("track", x.track);
    r("kind", x.kind);
    r("rule", x.rule);
    r("needs_check", x.needsCheck);
    r("default_on", x.defaultOn);
    return x;
}

PlanEvent PlanEvent::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    PlanEvent x;
    r("id", x.id);
    r("type", x.type);
    // The step's id is optional while its name is a separate text, so an entry can carry a name
    // without an id to look up.
    r("step", x.step);
    r("step_name", x.stepName);
    r("actor", x.actor);
    r("note", x.note);
    r("data", x.data);
    r("created_at", x.createdAt);
    return x;
}

MaterialLine MaterialLine::fromJson(const QJsonObject& o)
{
    const Reader r(o);
    MaterialLine x;
    r("id", x.id);
    r("project", x.project);
    r("kind", x.kind);
    r("position", x.position);
    r("item", x.item);
    r("specification", x.specification);
    // Kept as text, so "2.50" stays exactly that and comparing two quantities as strings would
    // treat "2.5" as different.
    r("quantity", x.quantity);
    r("unit", x.unit);
    r("estimated_cost", x.estimatedCost);
    r("in_stock", x.inStock);
    r("note", x.note);
    r("state", x.state);
    // The purchase stays a raw JSON object, and its members are not read into typed fields here.
    r("purchase", x.purchase);
    r("created_by", x.createdBy);
    r("created_at", x.createdAt);
    r("updated_at", x.updatedAt);
    return x;
}

} // namespace api::models
