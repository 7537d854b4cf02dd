// Every key of every record type of people, tasks, projects and conversation, checked by the
// shape table; then failures deep inside, with the path they report.
#include "api/models/conversation.h"
#include "api/models/people.h"
#include "api/models/projects.h"
#include "api/models/tasks.h"
#include "table.h"

using namespace api::models;
using namespace recordtest;

namespace {

// Shared by TaskCard and TaskDetail, since the detail has the keys of the card plus its own. A key
// added to the card belongs here, so that both records are checked for it.
const QStringList taskCardKeys = {"id",
                                  "org",
                                  "project",
                                  "step",
                                  "quotation",
                                  "number",
                                  "title",
                                  "status",
                                  "priority",
                                  "assignee",
                                  "created_by",
                                  "needs_approval",
                                  "requires_proof",
                                  "hold_reason",
                                  "start_date",
                                  "due_date",
                                  "due_time",
                                  "due_at",
                                  "is_overdue",
                                  "is_declined",
                                  "revision_count",
                                  "checklist_total",
                                  "checklist_done",
                                  "comment_count",
                                  "attachment_count",
                                  "allowed_actions",
                                  "parts_total",
                                  "parts_sent",
                                  "take_part",
                                  "checklist_mode",
                                  "created_at",
                                  "updated_at"};

// Enough for a card to be read: in the bucket case at the end this object sits at tasks[0] and
// passes, while the copy without created_at at tasks[1] fails. The project may be an empty object,
// but it is present.
QJsonObject minimalTask()
{
    return {{"project", QJsonObject()},
            {"assignee", user()},
            {"created_by", user()},
            {"created_at", instant()},
            {"updated_at", instant()}};
}

// Serves by itself and inside an overview. Taking updated_at away makes the read fail, at
// project.updated_at when nested.
QJsonObject minimalProject() { return {{"manager", user()}, {"created_at", instant()}, {"updated_at", instant()}}; }

// Both lists have to be there even if they are empty objects. With the component list removed, an
// overview fails at lists.component.
QJsonObject minimalLists() { return {{"material", QJsonObject()}, {"component", QJsonObject()}}; }

// Base for the records that are given nothing but their creation time, such as Me, Organisation
// and the events.
QJsonObject created() { return {{"created_at", instant()}}; }

// Shared base of task comments, meeting comments and chat messages. Leaving out created_at or
// changeable_until is an error, which the nested cases below rely on.
QJsonObject authored() { return {{"author", user()}, {"created_at", instant()}, {"changeable_until", instant()}}; }

} // namespace

// Each check names a record type and passes a base object together with the keys of the record.
// The base carries what the record is not read without, so it has to grow when a field becomes
// required. For UserBrief it is empty, because a user reads even from {}.
TEST(RecordShapes, PeopleAndFiles)
{
    expectShape(shape<UserBrief>("UserBrief", {}, {"id", "email", "full_name", "avatar_url"}));
    // The base comes from file() and is not empty, because a stored file without its uploader is
    // refused.
    expectShape(shape<StoredFile>(
        "StoredFile", file(), {"id", "name", "size", "content_type", "is_image", "url", "uploaded_by", "created_at"}));
    expectShape(shape<Me>("Me", created(),
                          {"id", "email", "first_name", "last_name", "full_name", "phone", "job_title", "timezone",
                           "avatar_url", "created_at"}));
    expectShape(shape<Organisation>("Organisation", created(),
                                    {"id", "name", "timezone", "my_role", "member_count", "join_code", "created_at"}));
    expectShape(shape<Membership>("Membership", {{"user", user()}, {"created_at", instant()}},
                                  {"id", "user", "role", "created_at"}));
    // reviewed_by and reviewed_at are among the keys but not in the base, so a request that nobody
    // has reviewed yet can be read without them.
    expectShape(shape<JoinRequest>(
        "JoinRequest", {{"user", user()}, {"created_at", instant()}},
        {"id", "org", "org_name", "user", "status", "reviewed_by", "reviewed_at", "note", "created_at"}));
}

TEST(RecordShapes, Tasks)
{
    expectShape(shape<TaskCard>("TaskCard", minimalTask(), taskCardKeys));
    // Uses the same base as the card: none of the keys added for the detail is put in, so they may
    // be missing from a reply.
    expectShape(shape<TaskDetail>("TaskDetail", minimalTask(),
                                  taskCardKeys
                                      + QStringList{"description", "co_workers", "approvers", "approved_by",
                                                    "started_at", "submitted_at", "completed_at", "cancelled_at",
                                                    "held_at", "declined_at", "decline_reason", "return_reason",
                                                    "checklist", "attachments", "people", "join_deadline", "checker"}));
    expectShape(shape<TaskPerson>("TaskPerson", {{"user", user()}}, {"user", "state", "started_at", "submitted_at"}));
    // Two creation times are involved, one of the attachment and one inside the file, and the base
    // has to supply both.
    expectShape(shape<TaskAttachment>("TaskAttachment", {{"file", file()}, {"created_at", instant()}},
                                      {"id", "file", "is_proof", "created_at"}));
    expectShape(shape<ChecklistItem>("ChecklistItem", {},
                                     {"id", "text", "is_done", "done_by", "done_at", "position", "owner"}));
    // "data" is passed in a list of its own, apart from the other keys, as it is for PlanEvent and
    // Notice.
    expectShape(shape<TaskEvent>("TaskEvent", created(),
                                 {"id", "type", "actor", "from_status", "to_status", "note", "created_at"}, {"data"}));
    expectShape(shape<TaskReminder>("TaskReminder", {},
                                    {"id", "kind", "remind_at", "before_minutes", "note", "is_mine", "sent_at"}));
    expectShape(
        shape<Comment>("Comment", authored(), {"id", "author", "body", "edited_at", "created_at", "changeable_until"}));
    // A bucket reads from an empty object, which is what allows the work summary below to be built
    // out of empty objects.
    expectShape(shape<TaskBucket>("TaskBucket", {}, {"count", "tasks"}));
    expectShape(shape<MyWorkSummary>("MyWorkSummary", {}, {"overdue", "due_today"}));
    // This one list provides both the keys to check and the keys of the base, so the two cannot
    // drift apart.
    const QStringList work = {"todo",       "in_progress",    "on_hold",  "waiting_approval",
                              "to_approve", "assigned_by_me", "declined", "summary"};
    QJsonObject myWork;
    // Each part is present as an empty object, because a plain record that is absent or null is a
    // type error, while {} passes when the record requires no key.
    for (const QString& k : work)
        myWork.insert(k, QJsonObject());
    expectShape(shape<MyWork>("MyWork", myWork, work));
    // The base is empty: a badge count missing from the reply is no reason to refuse the rest.
    expectShape(shape<Badges>("Badges", {},
                              {"notifications", "to_do", "to_approve", "declined", "steps_to_check",
                               "purchases_to_approve", "expenses_to_pay", "join_requests", "chat"}));
}

TEST(RecordShapes, ProjectsAndPlans)
{
    // Beyond the manager and the two times, the keys are left out of the base. Among them are the
    // optional ones such as checker, quotation, my_job and closed_at.
    expectShape(shape<Project>("Project", minimalProject(),
                               {"id",
                                "org",
                                "kind",
                                "name",
                                "description",
                                "client",
                                "color",
                                "status",
                                "start_date",
                                "due_date",
                                "manager",
                                "helpers",
                                "checker",
                                "quotation",
                                "my_job",
                                "can_run",
                                "can_change_plan",
                                "progress",
                                "current_steps",
                                "steps_total",
                                "steps_done",
                                "steps_working",
                                "steps_waiting",
                                "working_steps",
                                "waiting_steps",
                                "task_total",
                                "task_open",
                                "task_done",
                                "task_overdue",
                                "po_state",
                                "warnings",
                                "closed_at",
                                "created_at",
                                "updated_at"}));
    expectShape(shape<ProjectRef>("ProjectRef", {}, {"id", "name", "color"}));
    // The steps, the last meeting and the meeting count are not in the base, so an overview can do
    // without them. The other four keys must hold objects, though tasks and purchases may be empty
    // ones.
    expectShape(
        shape<ProjectOverview>("ProjectOverview",
                               {{"project", minimalProject()},
                                {"tasks", QJsonObject()},
                                {"purchases", QJsonObject()},
                                {"lists", minimalLists()}},
                               {"project", "steps", "tasks", "purchases", "lists", "last_meeting", "meeting_count"}));
    // Checked by itself here, besides being part of the overview, so that a mistake in its keys
    // shows up under its own name.
    expectShape(shape<BothLists>("BothLists", minimalLists(), {"material", "component"}));
    expectShape(shape<ListFigures>("ListFigures", {}, {"lines", "not_requested", "received"}));
    expectShape(
        shape<TaskCounts>("TaskCounts", {}, {"todo", "in_progress", "on_hold", "waiting_approval", "done", "overdue"}));
    expectShape(shape<PurchaseCounts>("PurchaseCounts", {}, {"waiting_for_approval", "open"}));
    expectShape(shape<QuotationRef>("QuotationRef", {}, {"id", "number", "title"}));
    // The project of a step is a plain id and not a record, and the base is empty because a step
    // without a single key is valid.
    expectShape(shape<PlanStep>("PlanStep", {}, {"id",          "project",     "position",      "name",
                                                 "track",       "kind",        "rule",          "state",
                                                 "needs_check", "opened_at",   "handed_in_at",  "handed_in_by",
                                                 "checked_at",  "checked_by",  "return_reason", "client_approved_on",
                                                 "finished_at", "finished_by", "note",          "task_total",
                                                 "task_open",   "task_done",   "work_started",  "allowed_actions",
                                                 "blockers",    "plan_note",   "attachments"}));
    expectShape(shape<StepRef>("StepRef", {}, {"id", "position", "name", "track", "kind", "state"}));
    // Has the same base as a task's attachment, but there is no is_proof key for files of a step.
    expectShape(shape<StepAttachment>("StepAttachment", {{"file", file()}, {"created_at", instant()}},
                                      {"id", "file", "created_at"}));
    expectShape(shape<StepTemplate>("StepTemplate", {},
                                    {"id", "position", "name", "track", "kind", "rule", "needs_check", "default_on"}));
    // "data" takes JSON of whatever type, even a bare number, so unlike the other keys it has no
    // wrong type that could make the read fail.
    expectShape(shape<PlanEvent>("PlanEvent", created(),
                                 {"id", "type", "step", "step_name", "actor", "note", "created_at"}, {"data"}));
    // quantity and estimated_cost are texts here, and purchase is a raw object that is kept
    // unread. None of the three is in the base.
    expectShape(shape<MaterialLine>(
        "MaterialLine", {{"created_by", user()}, {"created_at", instant()}, {"updated_at", instant()}},
        {"id", "project", "kind", "position", "item", "specification", "quantity", "unit", "estimated_cost", "in_stock",
         "note", "state", "purchase", "created_by", "created_at", "updated_at"}));
}

TEST(RecordShapes, Conversation)
{
    // held_on is a calendar day and so comes from day(), not instant(). It is required, and a
    // meeting without it fails at held_on.
    expectShape(shape<Meeting>(
        "Meeting", {{"held_on", day()}, {"created_by", user()}, {"created_at", instant()}, {"updated_at", instant()}},
        {"id", "project", "kind", "held_on", "title", "attendees", "client_people", "place", "points", "decisions",
         "created_by", "can_edit", "comment_count", "created_at", "updated_at"}));
    // Shares its base with the task comment, but has is_mine where that one has edited_at.
    expectShape(shape<MeetingComment>("MeetingComment", authored(),
                                      {"id", "author", "body", "is_mine", "created_at", "changeable_until"}));
    // A room may have no last message, hence the empty base. A last message that is present has to
    // be complete, or the whole room fails to read.
    expectShape(shape<ChatRoom>("ChatRoom", {}, {"org", "project", "title", "unread", "last_message"}));
    // file and reply_to can be missing, yet when they are given they are read in full, and an
    // error inside them fails the message.
    expectShape(shape<ChatMessage>("ChatMessage", authored(),
                                   {"id", "org", "project", "author", "body", "file", "reply_to", "is_deleted",
                                    "edited_at", "created_at", "changeable_until"}));
    // The author is the one key a quoted message needs, and a reply holding just a body fails at
    // reply_to.author.
    expectShape(shape<ReplyRef>("ReplyRef", {{"author", user()}}, {"id", "author", "body"}));
    // The base is empty, so a page without results is accepted here. The paged reader for whole
    // replies is stricter and refuses one.
    expectShape(shape<MessagePage>("MessagePage", {}, {"results", "has_more"}));
    expectShape(shape<Notice>(
        "Notice", created(),
        {"id", "type", "title", "body", "org", "actor", "target_type", "target_id", "count", "is_read", "created_at"},
        {"data"}));
    // The notices are read as part of this record, next to the unread count, so an error in one of
    // them carries the path results[n].
    expectShape(shape<PagedNotice>("PagedNotice", {}, {"unread", "count", "next", "previous", "results"}));
    expectShape(shape<NotificationSettings>("NotificationSettings", {},
                                            {"push_enabled", "muted", "email_muted", "categories"}));
}

// A failure deep inside fails the reply's record, and says where it sits.
TEST(RecordShapes, NestedFailuresNameTheirPath)
{
    const QJsonObject task = minimalTask();
    // The nested file lacks its uploader, and the attachment built around it further down is
    // otherwise complete.
    const QJsonObject brokenFile = without(file(), "uploaded_by");
    // The sound attachment goes first in the array, so that the expected index is 1. With the
    // broken one in front, a path that always said [0] would pass unnoticed.
    const QJsonObject attachment = {{"file", file()}, {"created_at", instant()}};
    const QJsonObject brokenAttachment = {{"file", brokenFile}, {"created_at", instant()}};
    QJsonObject work;
    // The same eight parts as in the shape check for MyWork. With all of them present, the bucket
    // that a case replaces is the only cause of failure.
    for (const char* k :
         {"todo", "in_progress", "on_hold", "waiting_approval", "to_approve", "assigned_by_me", "declined", "summary"})
        work.insert(k, QJsonObject());
    // A complete overview, from which each of the overview cases changes or adds a single key.
    const QJsonObject overview = {{"project", minimalProject()},
                                  {"tasks", QJsonObject()},
                                  {"purchases", QJsonObject()},
                                  {"lists", minimalLists()}};

    // The lambdas have different types and are stored as std::function to fit in one array. Most
    // of them capture the objects above by reference, so those must live until the loop below has
    // finished.
    const struct {
        const char* what;
        std::function<void()> read;
        const char* path;
    } cases[] = {
        {"task file without uploader",
         [&] {
             // The path grows from the outside in: the key attachments, the second element, its
             // file, then the missing key, which gives attachments[1].file.uploaded_by.
             TaskDetail::fromJson(with(task, "attachments", QJsonArray{attachment, brokenAttachment}));
         },
         "attachments[1].file.uploaded_by"},
        {"card in a bucket",
         [&] {
             MyWork::fromJson(
                 with(work, "todo", QJsonObject{{"tasks", QJsonArray{task, without(task, "created_at")}}}));
         },
         "todo.tasks[1].created_at"},
        {"overview's project",
         [&] { ProjectOverview::fromJson(with(overview, "project", without(minimalProject(), "updated_at"))); },
         "project.updated_at"},
        {"overview's lists",
         [&] { ProjectOverview::fromJson(with(overview, "lists", without(minimalLists(), "component"))); },
         "lists.component"},
        {"overview's last meeting",
         [&] {
             // The last meeting may be left out altogether, but this one is present without its
             // held_on, and being optional does not excuse an incomplete record.
             ProjectOverview::fromJson(with(overview, "last_meeting", json(R"(
             {"created_by": {}, "created_at": "2024-03-05T10:00:00Z", "updated_at": "2024-03-05T10:00:00Z"})")));
         },
         "last_meeting.held_on"},
        {"room's last message",
         [&] {
             ChatRoom::fromJson({{"last_message", without(authored(), "created_at")}});
         },
         "last_message.created_at"},
        {"reply without author",
         [&] {
             // The message around it is valid, so the error can come from nowhere but the reply,
             // which has a body and no author.
             ChatMessage::fromJson(with(authored(), "reply_to", QJsonObject{{"body", "x"}}));
         },
         "reply_to.author"},
        {"file size as text", [&] { ChatMessage::fromJson(with(authored(), "file", with(file(), "size", "2048"))); },
         "file.size"},
        {"message in a page",
         [&] {
             MessagePage::fromJson({{"results", QJsonArray{without(authored(), "changeable_until")}}});
         },
         "results[0].changeable_until"},
        {"notice in a page",
         [&] {
             // An empty notice fails at created_at, its one required key.
             PagedNotice::fromJson({{"results", QJsonArray{QJsonObject()}}});
         },
         "results[0].created_at"},
        {"step file",
         [&] {
             // The attachment gets its created_at, so that the missing file is the one thing left
             // to report.
             PlanStep::fromJson({{"attachments", QJsonArray{QJsonObject{{"created_at", instant()}}}}});
         },
         "attachments[0].file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A required key that is missing counts as a type error, just like a value of the wrong
        // type such as the size "2048" given as text. Hence one kind fits the whole table.
        EXPECT_TRUE(throwsAt(c.read, QString::fromUtf8(c.path), RecordError::Kind::Type, true));
    }
}
