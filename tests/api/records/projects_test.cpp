// Project and plan records: the plain-id "project" keys, raw purchase objects, and fields.
#include "api/models/projects.h"
#include "table.h"

using namespace api::models;
using namespace recordtest;

// PlanStep and Meeting hold a project as its id in plain text, so a string is taken as it stands
// and an object under the same key is a type error.
TEST(ProjectRecords, PlainIdProjectKeysAreTexts)
{
    EXPECT_EQ(PlanStep::fromJson({{"project", "p1"}}).project, "p1");
    // Null becomes the empty string here, because the field is plain text and not an optional one.
    // After reading, a null project and a project of "" can no longer be told apart.
    EXPECT_EQ(PlanStep::fromJson({{"project", QJsonValue::Null}}).project, "");
    // The path in the error is the key itself, without a deeper part, since the value is refused
    // before anything inside the object is read.
    EXPECT_TRUE(throwsAt(
        [] {
            PlanStep::fromJson({{"project", QJsonObject()}});
        },
        "project", RecordError::Kind::Type, true));
    // These four keys are there so that the meeting reads without error and a failure below can
    // come from "project" alone. An empty object is enough for created_by, because a user may lack
    // all of its keys.
    const QJsonObject meeting = json(R"({"held_on": "2024-03-05", "created_by": {},
        "created_at": "2024-03-05T10:00:00Z", "updated_at": "2024-03-05T10:00:00Z"})");
    EXPECT_EQ(Meeting::fromJson(with(meeting, "project", "p1")).project, "p1");
    // The same meeting was read one statement earlier with "p1", so the object under "project" is
    // the sole difference between success and failure.
    EXPECT_TRUE(throwsAt([&] { Meeting::fromJson(with(meeting, "project", QJsonObject())); }, "project",
                         RecordError::Kind::Type, true));
    // Elsewhere a project is a record.
    EXPECT_TRUE(throwsAt(
        [] {
            // The author and both times are supplied, so that the empty object under "project" is
            // what gets refused, and not a missing key.
            MaterialLine::fromJson(json(R"({"project": {}, "created_by": {},
        "created_at": "2024-03-05", "updated_at": "2024-03-05"})"));
        },
        "project", RecordError::Kind::Type, true));
}

// A purchase is not turned into a typed record: the line carries the JSON object as it came,
// including keys that this program has no field for.
TEST(ProjectRecords, PurchaseOfALineIsKeptWhole)
{
    // The key "zz" and the null nested in its array are there to get lost. If the purchase were
    // read field by field and rebuilt, they would vanish and the comparison of the whole object
    // would fail.
    const QJsonObject purchase = json(R"({"id": "x", "number": 7, "status": "open", "zz": [1, {"a": null}]})");
    const QJsonObject line = json(R"({"id": "l1", "kind": "component", "position": 2, "item": "Relay",
        "specification": "24V", "quantity": "12.50", "unit": "pcs", "estimated_cost": "1234.50",
        "in_stock": true, "note": "n", "state": "requested", "created_by": {"id": "u1"},
        "created_at": "2024-03-05", "updated_at": "2024-03-06"})");
    const MaterialLine m = MaterialLine::fromJson(with(line, "purchase", purchase));
    EXPECT_EQ(m.purchase, purchase);
    EXPECT_EQ(m.kind, "component");
    EXPECT_EQ(m.position, 2);
    EXPECT_EQ(m.item, "Relay");
    EXPECT_EQ(m.specification, "24V");
    // Quantity and cost are kept as text and not converted to numbers, so the trailing zero of
    // "12.50" survives. A number would come back as 12.5.
    EXPECT_EQ(m.quantity, "12.50");
    EXPECT_EQ(m.unit, "pcs");
    EXPECT_EQ(m.estimatedCost, "1234.50");
    EXPECT_TRUE(m.inStock);
    EXPECT_EQ(m.note, "n");
    EXPECT_EQ(m.state, "requested");
    EXPECT_EQ(m.createdBy.id, "u1");
    // Both times are given as bare days, which an instant accepts. Comparing the two needs no
    // assumption about the hour or zone they get: 5 March comes before 6 March either way.
    EXPECT_LT(m.createdAt, m.updatedAt);
}

TEST(ProjectRecords, ProjectAndOverviewFields)
{
    // This object is used three times: read by itself, read with my_job replaced by null, and
    // placed inside the overview further down.
    const QJsonObject project = json(R"({"id": "p1", "org": "o1", "kind": "internal", "name": "Pump",
        "description": "d", "client": "Acme", "color": "#123456", "status": "active",
        "start_date": "2024-03-01", "due_date": "2024-04-01", "manager": {"id": "u1"},
        "helpers": [{"id": "u2"}], "checker": {"id": "u3"}, "quotation": {"id": "q1", "number": 17},
        "my_job": "", "can_run": true, "can_change_plan": true, "progress": 40,
        "current_steps": [{"id": "s2", "name": "Wiring"}], "steps_total": 9, "steps_done": 4,
        "steps_working": 2, "steps_waiting": 1, "working_steps": ["Wiring", "Frame"], "waiting_steps": ["Paint"],
        "task_total": 20, "task_open": 8, "task_done": 11, "task_overdue": 1, "po_state": "waiting",
        "warnings": ["late"], "created_at": "2024-03-01T00:00:00Z", "updated_at": "2024-03-02T00:00:00Z"})");
    const Project p = Project::fromJson(project);
    EXPECT_EQ(p.kind, "internal");
    EXPECT_EQ(p.client, "Acme");
    EXPECT_EQ(p.color, "#123456");
    EXPECT_EQ(p.startDate, QDate(2024, 3, 1));
    EXPECT_EQ(p.dueDate, QDate(2024, 4, 1));
    EXPECT_EQ(p.manager.id, "u1");
    EXPECT_EQ(p.helpers.at(0).id, "u2");
    EXPECT_EQ(p.checker->id, "u3");
    EXPECT_EQ(p.quotation->number, 17);
    // The quotation has an id and a number but no title, and the missing title stays an empty
    // optional instead of turning into "".
    EXPECT_FALSE(p.quotation->title);
    // ASSERT stops the test here when the optional is empty, because the next line dereferences
    // it.
    ASSERT_TRUE(p.myJob); // "" is a job word, unlike null
    EXPECT_EQ(*p.myJob, "");
    EXPECT_FALSE(Project::fromJson(with(project, "my_job", QJsonValue::Null)).myJob);
    EXPECT_EQ(p.currentSteps->at(0).name, "Wiring");
    // Reads the counters as one list in a fixed order, from stepsTotal = 9 to progress = 40, so
    // both lists must be changed together. The outer parentheses are needed, since the macro would
    // otherwise split its arguments at the commas inside the braces.
    EXPECT_EQ((QList<Int>{p.stepsTotal, p.stepsDone, p.stepsWorking, p.stepsWaiting, *p.taskTotal, p.taskOpen,
                          p.taskDone, p.taskOverdue, *p.progress}),
              (QList<Int>{9, 4, 2, 1, 20, 8, 11, 1, 40}));
    EXPECT_EQ(p.workingSteps, (QStringList{"Wiring", "Frame"}));
    EXPECT_EQ(p.waitingSteps, QStringList{"Paint"});
    EXPECT_EQ(p.poState, "waiting");
    EXPECT_EQ(p.warnings, QStringList{"late"});
    // The project above has no "closed_at", and an absent optional instant is empty and not an
    // error.
    EXPECT_FALSE(p.closedAt);

    // The counts are left incomplete on purpose of the checks below: tasks has two of its keys,
    // purchases one, and the component list just its lines.
    QJsonObject overview = json(R"({"steps": [{"id": "s1"}], "tasks": {"todo": 3, "overdue": 1},
        "purchases": {"waiting_for_approval": 2}, "meeting_count": 5,
        "lists": {"material": {"lines": 4, "not_requested": 1, "received": 2}, "component": {"lines": 7}},
        "last_meeting": {"id": "m1", "held_on": "2024-03-04", "created_by": {},
            "created_at": "2024-03-05T10:00:00Z", "updated_at": "2024-03-05T10:00:00Z"}})");
    overview.insert("project", project);
    const ProjectOverview o = ProjectOverview::fromJson(overview);
    EXPECT_EQ(o.project.id, "p1");
    EXPECT_EQ(o.steps->size(), 1);
    EXPECT_EQ(o.tasks.todo, 3);
    // A count that the reply leaves out is empty, which is different from a count of 0. Code that
    // shows these figures has to handle both.
    EXPECT_FALSE(o.tasks.inProgress);
    EXPECT_EQ(o.tasks.overdue, 1);
    EXPECT_EQ(o.purchases.waitingForApproval, 2);
    EXPECT_FALSE(o.purchases.open);
    EXPECT_EQ(o.lists.material.lines, 4);
    EXPECT_EQ(o.lists.material.notRequested, 1);
    EXPECT_EQ(o.lists.material.received, 2);
    EXPECT_EQ(o.lists.component.lines, 7);
    EXPECT_FALSE(o.lists.component.received);
    EXPECT_EQ(o.lastMeeting->heldOn, QDate(2024, 3, 4));
    EXPECT_EQ(o.meetingCount, 5);
}

TEST(ProjectRecords, PlanFields)
{
    // A plan step has no required key, so even an empty object reads: numbers become 0, optional
    // times stay empty and lists have no elements.
    const PlanStep empty = PlanStep::fromJson({});
    EXPECT_EQ(empty.position, 0);
    EXPECT_FALSE(empty.openedAt);
    EXPECT_TRUE(empty.attachments.isEmpty());

    // The attachment needs its own created_at, and the file inside it needs an uploader and a
    // created_at too. Without one of them the whole step would fail to read.
    const PlanStep s = PlanStep::fromJson(json(R"({"id": "s1", "position": 2, "name": "Wiring",
        "track": "hardware", "kind": "check", "rule": "material_list", "state": "waiting_check",
        "needs_check": true, "handed_in_at": "2024-03-05T10:00:00Z", "handed_in_by": {"id": "u1"},
        "checked_by": {"id": "u2"}, "return_reason": "r", "client_approved_on": "2024-03-06",
        "finished_by": {"id": "u3"}, "note": "n", "task_total": 5, "task_open": 2, "task_done": 3,
        "work_started": true, "allowed_actions": ["approve"], "blockers": ["parts"], "plan_note": "pn",
        "attachments": [{"id": "a1", "file": {"uploaded_by": {}, "created_at": "2024-03-05"},
                         "created_at": "2024-03-05"}]})"));
    EXPECT_EQ(s.track, "hardware");
    EXPECT_EQ(s.kind, "check");
    EXPECT_EQ(s.rule, "material_list");
    EXPECT_EQ(s.state, "waiting_check");
    EXPECT_EQ(s.needsCheck, true);
    EXPECT_TRUE(s.handedInAt);
    // checked_by is present while checked_at is not. The two are read independently, so a checker
    // does not imply a time of checking.
    EXPECT_FALSE(s.checkedAt);
    EXPECT_EQ(s.handedInBy->id, "u1");
    EXPECT_EQ(s.checkedBy->id, "u2");
    EXPECT_EQ(s.finishedBy->id, "u3");
    EXPECT_EQ(s.returnReason, "r");
    EXPECT_EQ(s.clientApprovedOn, QDate(2024, 3, 6));
    EXPECT_EQ(s.note, "n");
    EXPECT_EQ(s.planNote, "pn");
    EXPECT_EQ((QList<Int>{s.position, s.taskTotal, *s.taskOpen, s.taskDone}), (QList<Int>{2, 5, 2, 3}));
    EXPECT_TRUE(s.workStarted);
    EXPECT_EQ(s.allowedActions, QStringList{"approve"});
    EXPECT_EQ(s.blockers, QStringList{"parts"});
    EXPECT_EQ(s.attachments.at(0).id, "a1");

    const StepTemplate t = StepTemplate::fromJson(json(R"({"id": "t1", "position": 1, "name": "Design",
        "track": "software", "kind": "work", "rule": "", "needs_check": true, "default_on": true})"));
    EXPECT_EQ(t.track, "software");
    EXPECT_EQ(t.rule, "");
    EXPECT_TRUE(t.needsCheck && t.defaultOn);

    const PlanEvent e = PlanEvent::fromJson(json(R"({"type": "moved", "step": "s1", "step_name": "Wiring",
        "actor": {"id": "u1"}, "note": "n", "data": 5, "created_at": "2024-03-05T10:00:00Z"})"));
    EXPECT_EQ(e.type, "moved");
    EXPECT_EQ(e.step, "s1");
    EXPECT_EQ(e.stepName, "Wiring");
    EXPECT_EQ(e.actor->id, "u1");
    // The data of an event may be JSON of whatever type, here a bare number, and is kept as a
    // QJsonValue without being interpreted.
    EXPECT_EQ(e.data, QJsonValue(5));
}
