// One contract for both sides: every request the client sends (its fetching providers and the
// writes of its screens and kit), filled with the seed's ids, asked of the real demo server over
// loopback through the client's own Api, once as the owner and once as a member. None may be
// answered 404 or 5xx, and each answer must read with the client's own records. Then who may
// do what: each write as the owner, a member who may, a member who may not and a person of
// another company, with the status each must get.
#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

#include "api/models/buying.h"
#include "api/models/conversation.h"
#include "api/models/money.h"
#include "api/models/people.h"
#include "api/models/projects.h"
#include "api/models/replies.h"
#include "api/models/search.h"
#include "api/models/tasks.h"
#include "core/api.h"
#include "whole/demo/demo_world.h"
#include "support/wait.h"

using namespace core;
using namespace api::models;

namespace {

// The seed's people and records the requests name.
const QString kOrg = QStringLiteral("o-brightline");
// These ids are plain strings that the seed must hold. A renamed record does not break the build;
// it shows up below as a 404 or another wrong status.
const QString kOwner = QStringLiteral("u-anita");
const QString kMember = QStringLiteral("u-rahul"); // also the manager of kProject
const QString kProject = QStringLiteral("proj-kapoor-villa");
const QString kStep = QStringLiteral("st-kapoor-villa-1");
// The rules below depend on who holds this task, not just on its existence: the member gave it and
// the owner does it. Pointing it at another task would change the expected statuses.
const QString kTask = QStringLiteral("t-101");
const QString kMeeting = QStringLiteral("mt-1");
const QString kPurchase = QStringLiteral("pr-301");
const QString kQuotation = QStringLiteral("q-101");
// The member's own expense: the rules let the member change it and refuse the owner, who may
// reject or pay it instead.
const QString kExpense = QStringLiteral("e-311");
const QString kStranger = QStringLiteral("u-meera"); // the owner of another company
const QString kNobody = QStringLiteral("u-divya");   // of no company

// An upload is a POST too, but it goes through another call of the Api, with a file and a named
// part, so it has a value of its own.
enum class Method { get, post, patch, del, upload };

// Whose answer must be a success (beside "never 404 or 5xx" for everyone).
enum class Ok { both, owner, member, either };

using ReadFn = std::function<void(const QJsonValue&)>;

// One request as plain data, so the same list can be sent by different people and judged by
// different tests. The helpers below fill it by position, so reordering or inserting members here
// means changing them as well.
struct Ask {
    Method method;
    // A query is split off for GET requests alone; in another method's path it would be sent on as
    // part of the path.
    QString path; // after "/api/v1", with its query
    // The JSON body of a POST or PATCH, or the form fields that go beside an upload's file. GET
    // and DELETE leave it unread.
    QJsonObject body = {};
    ReadFn read = {}; // the client's reader of the answer; none: any JSON
    // With "either", nobody's success is demanded: a refusal passes as long as it is not a 404 or
    // a 5xx. That suits writes the record's present state may turn down.
    Ok ok = Ok::both;
    QString field = QStringLiteral("file"); // the upload's part
};

// Makes a reader that is run for its exception alone: the record is built and dropped, and a
// RecordError tells the test that the client could not read the answer.
template<class T>
ReadFn one()
{
    // The full qualification is needed. A bare one<T>(v) would find the factory around it, which
    // takes no argument.
    return [](const QJsonValue& v) { (void)api::models::one<T>(v); };
}
// The same for an answer that is a list of records.
template<class T>
ReadFn many()
{
    return [](const QJsonValue& v) { (void)api::models::many<T>(v); };
}
// The same for a page of records, for the routes asked with page_size.
template<class T>
ReadFn paged()
{
    return [](const QJsonValue& v) { (void)api::models::paged<T>(v); };
}
// Writes whose answer the client reads only for the new record's id.
ReadFn idOnly()
{
    // The id may be text or a number. A missing id, or an answer that is not an object, gives an
    // undefined value here and so throws the same RecordError the model readers do.
    return [](const QJsonValue& v) {
        const QJsonValue id = v.toObject().value(QLatin1String("id"));
        if (!id.isString() && !id.isDouble())
            throw RecordError(RecordError::Kind::Type, QStringLiteral("id"), "text");
    };
}

// A date relative to the day the test runs, so that due dates do not age: day(2) is the day after
// tomorrow and day(-1) yesterday, across month ends too.
QString day(int fromToday) { return QDate::currentDate().addDays(fromToday).toString(Qt::ISODate); }

// The reader has no default, so a GET cannot be listed without saying how its answer is read. Mind
// the order: here the reader comes before ok, in post and patch after it.
Ask get(QString path, ReadFn read, Ok ok = Ok::both) { return {Method::get, std::move(path), {}, std::move(read), ok}; }
// The reader comes last because few writes have one. Without it an answer of whatever JSON passes,
// though the status is still checked.
Ask post(QString path, QJsonObject body = {}, Ok ok = Ok::both, ReadFn read = {})
{
    return {Method::post, std::move(path), std::move(body), std::move(read), ok};
}
// Unlike post, the body has no default, so a change has to say what it changes.
Ask patch(QString path, QJsonObject body, Ok ok = Ok::both, ReadFn read = {})
{
    return {Method::patch, std::move(path), std::move(body), std::move(read), ok};
}
// Takes neither body nor reader, so a removal is judged by its status alone.
Ask del(QString path, Ok ok = Ok::both) { return {Method::del, std::move(path), {}, {}, ok}; }
// The part's name comes before the form fields, so fields cannot be given without naming the part.
// Receipts and avatars use other part names than "file".
Ask upload(QString path, QString field = QStringLiteral("file"), QJsonObject fields = {}, Ok ok = Ok::both)
{
    return {Method::upload, std::move(path), std::move(fields), {}, ok, std::move(field)};
}

// The list both tests walk: the first sends each entry as the owner and as the member, the second
// sends those on the organisation's records as outsiders. An entry meets a freshly seeded world
// each time, so it may rely on the seed but not on an entry above it, and contradictory writes
// such as approve and reject can stand side by side.
std::vector<Ask> asks()
{
    const QString org = "/orgs/" + kOrg;
    const QString project = "/projects/" + kProject + "/";
    const QString task = "/tasks/" + kTask + "/";
    const QString purchase = "/purchases/" + kPurchase + "/";
    const QString quotation = "/quotations/" + kQuotation + "/";
    const QString step = "/steps/" + kStep + "/";
    const QString meeting = "/meetings/" + kMeeting + "/";
    // From the first of this month to today; on the first of a month both ends are the same day.
    // It starts with "?", so it can follow only a path that has no query yet.
    const QString month = "?from="
        + QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).toString(Qt::ISODate) + "&to=" + day(0);
    // The Ok mark states whose success is required, not who is allowed. An entry marked for the
    // owner does not fail when the member succeeds; exact permissions are the business of rules().
    // An entry without a mark must succeed for both people.
    std::vector<Ask> out = {
        // ---- What the session reads at its start
        get("/me/", one<Me>()),
        get("/orgs/", many<Organisation>()),
        get("/orgs/my-join-requests/", many<JoinRequest>()),

        // ---- Organisation-wide providers
        get(org + "/projects/?status=active&page_size=100", paged<Project>()),
        get(org + "/projects/?status=on_hold&page_size=100", paged<Project>()),
        get(org + "/projects/?status=closed&page_size=100", paged<Project>()),
        get(org + "/purchases/?mine=true&page_size=100", paged<PurchaseCard>()),
        get(org + "/purchases/?to_approve=true&page_size=100", paged<PurchaseCard>()),
        get(org + "/purchases/?project=" + kProject + "&page_size=100", paged<PurchaseCard>()),
        get(org + "/purchases/?&page_size=100", paged<PurchaseCard>()),
        get(org + "/quotations/?status=preparing&page_size=100", paged<QuotationCard>(), Ok::owner),
        get(org + "/quotations/?status=approved&page_size=100", paged<QuotationCard>(), Ok::owner),
        get(org + "/expenses/?status=submitted&page_size=100", paged<Expense>()),
        get(org + "/expenses/?user=" + kMember + "&page_size=100", paged<Expense>()),
        get(org + "/expenses/summary/", one<ExpenseSummary>()),
        get(org + "/finance/?page_size=100", paged<FinanceRow>(), Ok::owner),
        get(org + "/finance/summary/", one<FinanceSummary>(), Ok::owner),
        get(org + "/general-project/", one<Project>()),
        get(org + "/members/", many<Membership>()),
        get(org + "/step-template/", many<StepTemplate>()),
        get(org + "/join-requests/?status=pending&page_size=100", paged<JoinRequest>(), Ok::owner),
        get(org + "/overview/", one<OrgOverview>(), Ok::owner),
        get(org + "/search/?q=kap", one<SearchResults>()),
        get(org + "/search/?q=" + QUrl::toPercentEncoding("C++ & more"), one<SearchResults>()),
        get(org + "/stats/me/" + month, one<PersonStats>()),
        get(org + "/stats/people/" + kMember + "/" + month, one<PersonStats>(), Ok::owner),
        get(org + "/stats/people/" + month, one<PeopleStats>(), Ok::owner),

        // ---- One project
        get(project, one<Project>()),
        get(project + "overview/", one<ProjectOverview>()),
        get(project + "steps/", many<PlanStep>()),
        get(project + "plan-events/?page_size=100", paged<PlanEvent>()),
        get(project + "materials/", many<MaterialLine>()),
        get(project + "finance/", one<FinanceDetail>()), // the member manages it
        get(project + "meetings/?page_size=100", paged<Meeting>()),
        get(project + "tasks/?state=open&page_size=100", paged<TaskCard>()),
        get(project + "chat/messages/", one<MessagePage>()),

        // ---- One step, meeting, task, purchase or quotation
        get(step, one<PlanStep>()),
        get(meeting, one<Meeting>()),
        get(meeting + "comments/", many<MeetingComment>()),
        get(task, one<TaskDetail>()),
        get(task + "events/", many<TaskEvent>()),
        get(task + "comments/?page_size=100", paged<Comment>()),
        get(task + "reminders/", many<TaskReminder>()),
        get(purchase, one<PurchaseDetail>()),
        get(purchase + "events/", many<PurchaseEvent>()),
        get(quotation, one<QuotationDetail>(), Ok::owner),

        // ---- Task lists by path
        get("/me/tasks/?bucket=to_approve&page_size=100", paged<TaskCard>()),
        get("/me/tasks/?bucket=assigned_by_me&page_size=100", paged<TaskCard>()),
        get("/me/tasks/?state=open&page_size=100", paged<TaskCard>()),
        get("/me/tasks/?status=done&ordering=updated&page_size=100", paged<TaskCard>()),
        get("/me/tasks/?page_size=100", paged<TaskCard>()),
        get(org + "/tasks/?state=open&page_size=100", paged<TaskCard>()),
        get(org + "/tasks/?quotation=" + kQuotation + "&page_size=100", paged<TaskCard>()),

        // ---- The signed-in user's
        get("/me/work/?org=" + kOrg, one<MyWork>()),
        get("/me/badges/?org=" + kOrg, one<Badges>()),
        get("/me/notifications/?page_size=100", one<PagedNotice>()),
        get("/me/notification-settings/", one<NotificationSettings>()),
        get("/me/chat/rooms/?org=" + kOrg, many<ChatRoom>()),
        get(org + "/chat/messages/", one<MessagePage>()),

        // ---- Tasks: the form, the screen's footer, notes, reminders, ticks, files
        post(org + "/tasks/",
             {{"title", "Check the hinges"},
              {"assignee_id", kMember},
              {"priority", "normal"},
              {"project_id", kProject},
              {"due_date", day(2)}},
             Ok::both, idOnly()),
        post(project + "tasks/",
             {{"title", "Fix the hall light"}, {"assignee_id", kOwner}, {"step_id", kStep}, {"due_date", day(3)}},
             Ok::both, idOnly()),
        patch(task, {{"title", "Measure the kitchen wall again"}}, Ok::member),
        post(task + "reassign/", {{"assignee_id", "u-priya"}}, Ok::member),
        post(task + "checklist/", {{"text", "Note the window"}, {"position", 3}, {"owner_id", QJsonValue::Null}},
             Ok::member, idOnly()),
        patch(task + "checklist/c-1011/", {{"is_done", true}}),
        patch(task + "checklist/c-1012/", {{"text", "Mark the plumbing points"}, {"position", 0}}),
        del(task + "checklist/c-1013/", Ok::member),
        post(task + "start/", {}, Ok::either),
        post(task + "submit/", {}, Ok::owner),
        post(task + "hold/", {{"reason", "Waiting for the tiles"}}, Ok::owner),
        post("/tasks/t-102/approve/", {}, Ok::member),
        post("/tasks/t-102/return/", {{"reason", "Show the vents"}}, Ok::member),
        post("/tasks/t-102/remind-missing/", {}, Ok::member),
        post("/tasks/t-102/leave/", {}, Ok::owner),
        post("/tasks/t-104/decline/", {{"reason", "On leave"}}, Ok::either),
        post("/tasks/t-104/cancel/", {{"reason", "Not needed"}}, Ok::owner),
        post("/tasks/t-104/resume/", {}, Ok::either),
        post("/tasks/t-104/reopen/", {{"reason", "Needed after all"}}, Ok::either),
        del("/tasks/t-104/", Ok::owner),
        post(task + "comments/", {{"body", "The wall is 3.2 m wide."}}, Ok::both, one<Comment>()),
        del("/tasks/t-105/comments/k-1053/", Ok::owner), // the owner's own note, still fresh
        post(task + "reminders/", {{"before_minutes", 30}}, Ok::both, one<TaskReminder>()),
        post(task + "reminders/", {{"remind_at", QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate)}},
             Ok::both, one<TaskReminder>()),
        del(task + "reminders/r-1011/", Ok::either),
        upload(task + "attachments/", "file", {{"is_proof", "false"}}),

        // ---- Buying
        post(org + "/purchases/",
             {{"kind", "project"},
              {"project_id", kProject},
              {"vendor", "Shah Timber Mart"},
              {"description", ""},
              {"needed_by", day(5)},
              {"lines",
               QJsonArray{QJsonObject{
                   {"item", "Plywood"}, {"quantity", "10"}, {"unit", "sheets"}, {"estimated_cost", "12000.00"}}}}},
             Ok::both, idOnly()),
        patch(purchase,
              {{"kind", "project"},
               {"project_id", kProject},
               {"vendor", "Gupta Hardware"},
               {"description", ""},
               {"needed_by", day(6)},
               {"lines",
                QJsonArray{QJsonObject{
                    {"item", "Laminate"}, {"quantity", "12"}, {"unit", "sheets"}, {"estimated_cost", "14000.00"}}}}},
              Ok::member),
        upload(purchase + "attachments/", "file", {{"is_bill", "false"}}),
        post(purchase + "approve/", {}, Ok::owner),
        post(purchase + "return/", {{"reason", "Add the sizes"}}, Ok::owner),
        post(purchase + "reject/", {{"reason", "Not now"}}, Ok::owner),
        post(purchase + "cancel/", {{"reason", "Bought elsewhere"}}),
        post("/purchases/pr-302/resend/", {}, Ok::member),
        // Another person's approved request: the owner orders it, or has it here already.
        post("/purchases/pr-303/order/", {{"vendor", "Hafele"}, {"order_reference", "PO-77"}, {"expected_on", day(4)}},
             Ok::owner),
        post("/purchases/pr-303/receive/", {{"actual_cost", "5400.00"}}, Ok::owner),
        post("/purchases/pr-304/receive/", {}),
        del("/purchases/pr-306/", Ok::owner),
        patch("/materials/ml-kapoor-villa-1/", {{"quantity", "12"}}, Ok::either),
        del("/materials/ml-kapoor-villa-2/", Ok::either),
        post(project + "materials/", {{"list", "material"}, {"item", "Edge band"}, {"quantity", "40"}, {"unit", "m"}},
             Ok::either),

        // ---- Quotations and starting a project
        post(org + "/quotations/",
             {{"client", "Rao family"}, {"title", "Flat interiors"}, {"requirement_notes", ""}, {"prepare_by", day(7)}},
             Ok::owner, one<QuotationDetail>()),
        patch(quotation, {{"title", "Labelling machine guarding, revised"}}, Ok::either),
        upload(quotation + "files/", "file", {}, Ok::either),
        post(quotation + "send/", {{"amount", "250000.00"}}, Ok::either),
        post("/quotations/q-103/approve/", {}, Ok::either),
        post("/quotations/q-103/reject/", {{"reason", "Too costly"}}, Ok::either),
        post("/quotations/q-103/rework/", {{"note", "Cheaper steel"}, {"prepare_by", day(3)}}, Ok::either),
        post("/quotations/q-108/reopen/", {}, Ok::either),
        del("/quotations/q-102/", Ok::either),
        post("/quotations/q-106/start-project/",
             {{"name", "Kitchen and utility refit"},
              {"client", "Joshi family"},
              {"manager_id", kMember},
              {"helper_ids", QJsonArray{"u-arjun"}},
              {"checker_id", "u-priya"},
              {"po_not_needed", false},
              {"steps", QJsonArray{QJsonObject{{"template", "tpl-survey"}}, QJsonObject{{"template", "tpl-close"}}}}},
             Ok::owner, idOnly()),
        post(org + "/projects/",
             {{"kind", "internal"},
              {"name", "Studio shelves"},
              {"steps_needed", false},
              {"manager_id", kMember},
              {"helper_ids", QJsonArray{}}},
             Ok::owner, idOnly()),

        // ---- A project's menu, people, plan, lists, money and meetings
        patch(project, {{"name", "Kapoor villa interiors"}}, Ok::owner),
        post(project + "kind/", {{"kind", "project"}, {"client", "Kapoor family"}}, Ok::either),
        post(project + "reopen/", {}, Ok::either),
        post(project + "steps/", {{"name", "Snag list"}, {"kind", "task"}, {"track", "main"}}, Ok::both),
        patch(step, {{"name", "Site survey and measurements"}}, Ok::both),
        post(step + "finish/", {}, Ok::either), // finished already
        post("/steps/st-kapoor-villa-5/finish/", {}),
        post("/steps/st-kapoor-villa-4/hand-in/", {}),
        post("/steps/st-kapoor-villa-3/approve/", {}, Ok::either),
        post(step + "reopen/", {{"reason", "Measure again"}}, Ok::either),
        upload(step + "attachments/", "file", {}, Ok::either),
        del("/steps/st-kapoor-villa-11/", Ok::either),
        patch(project + "finance/", {{"po_number", "PO-2231"}, {"po_amount", "1250000.00"}}, Ok::owner),
        post(project + "finance/payments/",
             {{"label", "Second instalment"},
              {"amount", "50000.00"},
              {"received_on", day(0)},
              {"due_date", QJsonValue::Null},
              {"reference", ""}},
             Ok::owner),
        upload(project + "finance/po-file/", "file", {}, Ok::owner),
        post(project + "finance/po-file/to-quotation/", {}, Ok::either),
        post(project + "meetings/",
             {{"kind", "client"}, {"held_on", day(0)}, {"title", "Site walk"}, {"points", "Checked the ceiling."}}),
        patch(meeting, {{"title", "Design review"}}, Ok::either),
        post(meeting + "comments/", {{"body", "Samples arrive Monday."}}),
        del(meeting + "comments/mc-2/", Ok::either), // changeable for a while only
        del("/meetings/mt-3/", Ok::either),
        post(project + "chat/messages/", {{"body", "On site at ten."}}, Ok::both, one<ChatMessage>()),
        post(project + "chat/read/", {}),

        // ---- Expenses
        post(org + "/expenses/",
             {{"amount", "640.50"},
              {"spent_on", day(0)},
              {"category", "travel"},
              {"description", "Auto to the site"},
              {"project_id", kProject}}),
        upload(org + "/expenses/", "receipt",
               {{"amount", "120.00"}, {"spent_on", day(0)}, {"category", "food"}, {"description", "Tea"}}),
        patch("/expenses/" + kExpense + "/",
              {{"amount", "480.00"}, {"spent_on", day(-1)}, {"description", "Site travel"}}, Ok::member),
        upload("/expenses/" + kExpense + "/receipts/", "file", {}, Ok::member),
        post("/expenses/" + kExpense + "/reject/", {{"reason", "No bill"}}, Ok::owner),
        del("/expenses/e-312/", Ok::member),
        post(org + "/expenses/pay/", {{"ids", QJsonArray{kExpense, "e-312"}}, {"paid_how", "UPI"}}, Ok::owner),

        // ---- People and the organisation
        post(org + "/join-code/rotate/", {}, Ok::owner),
        post(org + "/join-requests/jr-kiran/approve/", {}, Ok::owner),
        post(org + "/join-requests/jr-kiran/reject/", {}, Ok::owner),
        del(org + "/members/m-priya/", Ok::owner),
        post(org + "/transfer/", {{"membership_id", "m-rahul"}}, Ok::owner),
        get(org + "/step-template/", many<StepTemplate>()),
        post(org + "/step-template/",
             {{"name", "Polishing"}, {"track", "common"}, {"needs_check", false}, {"default_on", true}}, Ok::owner),
        patch(org + "/step-template/tpl-survey/", {{"name", "Site survey"}}, Ok::owner),
        del(org + "/step-template/tpl-lighting/", Ok::owner),
        del(org + "/step-template/tpl-close/", Ok::either), // a step of every project stays

        // ---- The user's own
        post("/me/notifications/read/", {{"ids", QJsonArray{"n-1", "n-4"}}}),
        post("/me/notifications/read/", {{"all", true}}),
        patch("/me/notification-settings/", {{"muted", QJsonArray{"chat"}}}),
        patch("/me/", {{"job_title", "Director"}}),
        upload("/me/avatar/", "avatar"),
        del("/me/avatar/"),
        post("/auth/password/change/", {{"old_password", "velmo-demo"}, {"new_password", "velmo-demo-2"}}),
        post(org + "/chat/messages/", {{"body", "Good morning"}}, Ok::both, one<ChatMessage>()),
        upload(org + "/chat/messages/", "file", {{"body", "The drawing"}}),
        post(org + "/chat/read/", {}),

        // ---- Signing in and out (open routes, asked with the token all the same)
        post("/auth/login/", {{"email", "anita@brightline.example"}, {"password", "velmo-demo"}}),
        post("/auth/otp/send/", {{"email", "new.person@example.com"}, {"purpose", "register"}}),
        post("/auth/otp/send/", {{"email", "rahul@brightline.example"}, {"purpose", "reset"}}),
        post("/orgs/join/", {{"code", "NOPE-0000"}}, Ok::either),
        post("/orgs/", {{"name", "Second studio"}}, Ok::either),
        post("/me/delete/", {{"password", "velmo-demo"}}, Ok::either),
        post("/auth/logout/", {{"refresh", "not-a-token"}}),
    };
    return out;
}

// The word for a request in failure messages. An upload reads as "POST (file)" so that it can be
// told from a JSON POST to the same path, as with expenses and chat messages.
const char* methodName(Method m)
{
    // There is no default case, which lets a compiler warn when a new Method has no name here.
    switch (m) {
    case Method::get: return "GET";
    case Method::post: return "POST";
    case Method::patch: return "PATCH";
    case Method::del: return "DELETE";
    case Method::upload: return "POST (file)";
    }
    // Reached only by a value outside the enum; it keeps the function from ending without a
    // result.
    return "?";
}

// A fresh world for every request, so that no write changes what the next one finds.
struct Demo {
    // Members are destroyed in reverse order, so the server goes before the world it was started
    // with. Keep the world declared first.
    std::unique_ptr<demo::World> world;
    demo::ServerPtr server;
    // The status of the newest reply the server gave, to whomever it went. Tests set it to 0
    // before the request they judge, so that an older status cannot be taken for its answer.
    int lastStatus = 0;

    Demo()
    {
        demo::Options options;
        // The handler keeps a pointer to this object, so a Demo has to stay where it was built:
        // moved elsewhere, it would leave the server writing to the old place. The status is taken
        // at the server because a successful answer reaches the test as JSON without one.
        options.onReply = [this](const QByteArray&, const QString&, int status) { lastStatus = status; };
        // Fills in both pointers, which are null until then; as() dereferences them without a
        // check.
        test::startDemo(world, server, std::move(options));
    }

    // Can be called for several people on one Demo. They then share the same records, which lets
    // one person make a message or a file and another ask for it.
    std::shared_ptr<Api> as(const QString& user) { return test::signedInto(*world, *server, user); }
};

// The fixture for requests described as data. It holds what stays the same between requests, a
// small picture on disk and the way an Ask becomes a call of the client's Api, while the tests
// build a Demo of their own for the server side. The usual order is: build a Demo, sign a person
// in, set lastStatus to 0, send, then compare lastStatus and, where a record is expected, read the
// outcome.
class Contract : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so uploads are not tried
        // without their file.
        ASSERT_TRUE(_files.isValid());
        _picture = _files.filePath("site.png");
        // The file is closed when f goes out of scope at the end of SetUp, so its bytes are on
        // disk before the first upload reads them.
        QFile f(_picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="));
    }

    // Sends one Ask and waits for it with the default limit of test::run. A refusal does not throw
    // here: the exception is kept in the outcome, and the callers look at that or at the server's
    // status. After a time-out the outcome comes back with done still false.
    test::Outcome<QJsonValue> send(Api& api, const Ask& a)
    {
        QString path = a.path;
        // Holds one value for a key, so a repeated key would keep its last value. The empty pair
        // in "?&page_size=100" is dropped below, leaving page_size alone.
        QJsonObject query;
        // "/search/?q=kap" becomes the path "/search/" and the query q = "kap". Values are decoded
        // on the way: "C%2B%2B%20%26%20more" is handed over as "C++ & more", since passing on the
        // encoded text would ask for the percent signs themselves. The "&" inside it does not
        // split the query, because the parts are separated before they are decoded.
        if (const qsizetype mark = path.indexOf(u'?'); mark >= 0 && a.method == Method::get) {
            // The Api adds the query itself, as the providers hand it over.
            for (const auto& [key, value] : QUrlQuery(path.mid(mark + 1)).queryItems(QUrl::FullyDecoded))
                if (!key.isEmpty())
                    query.insert(key, value);
            // Cut only after the loop has read the part behind the mark.
            path = path.left(mark);
        }
        switch (a.method) {
        case Method::get: return test::run(api.get(path, query));
        case Method::post: return test::run(api.post(path, a.body));
        case Method::patch: return test::run(api.patch(path, a.body));
        case Method::del: return test::run(api.delete_(path));
        // The same picture serves as every upload, whether receipt, drawing or avatar; what
        // differs is the part's name and the fields sent with it.
        case Method::upload: return test::run(api.upload(path, UploadFile{"site.png", _picture}, a.field, a.body));
        }
        // For a value outside the enum: an empty outcome with done false, which counts as neither
        // a success nor a refusal.
        return {};
    }

    // The directory and the picture in it are removed when the fixture is destroyed, after the
    // test body has ended.
    QTemporaryDir _files;
    QString _picture;
};

TEST_F(Contract, EveryRequestOfTheClientIsAnsweredAndReads)
{
    int tried = 0;
    for (const Ask& a : asks()) {
        for (const QString& user : {kOwner, kMember}) {
            // Built inside the inner loop, so the owner and the member also get a world each.
            // Otherwise the owner's cancel or delete would be what the member's request runs into.
            Demo d;
            auto api = d.as(user);
            // Set after signing in, so that a status left from that step is not taken for the
            // answer.
            d.lastStatus = 0;
            const auto out = send(*api, a);
            ++tried;
            const std::string what =
                std::string(methodName(a.method)) + " " + a.path.toStdString() + " as " + user.toStdString();
            // A request that does not finish ends the whole test. The checks after it only record
            // a failure and go on, so one run can report many wrong answers.
            ASSERT_TRUE(out.done) << what;
            const int status = d.lastStatus;
            EXPECT_NE(status, 404) << what;
            EXPECT_LT(status, 500) << what;
            // For an entry marked for the owner this is true as the owner and false as the member,
            // whose 403 then passes while a 404 or a 500 still fails.
            const bool mustSucceed =
                a.ok == Ok::both || (a.ok == Ok::owner && user == kOwner) || (a.ok == Ok::member && user == kMember);
            if (mustSucceed) {
                // Empty when the task ended with another kind of exception; the message then stops
                // after the status.
                const auto e = out.errorAs<ApiError>();
                EXPECT_TRUE(out.ok())
                    << what << " answered " << status << ": "
                    << (e ? (e->message + u' ' + e->firstFieldMessage().value_or(QString())).toStdString()
                          : std::string());
            }
            // A permitted refusal has no record to read, and get() would rethrow its error.
            // Entries without a reader are done at this point.
            if (!out.ok() || !a.read)
                continue;
            try {
                // The record itself is discarded. What matters is that the client's own model
                // accepts the answer, so a field renamed on one side fails here even with status
                // 200.
                a.read(out.get());
            } catch (const RecordError& e) {
                ADD_FAILURE() << what << " does not read: " << e.what();
            }
        }
    }
    // Twice the length of the list when nothing ended the test early, which shows that the loop
    // really ran.
    std::printf("contract: %d requests tried\n", tried);
    std::fflush(stdout);
}

// ---- Who may do what

// One write and the status each person must get; a column without a person is not asked.
struct Rule {
    // Its ok and read members play no part in the rules: the status numbers beside it decide.
    Ask ask;
    // The owner is asked in every rule, so this has no "not asked" value; a write the owner may
    // not make carries 403.
    int owner;
    QString may = {};
    int mayStatus = 0;
    QString mayNot = {};
    int mayNotStatus = 403;
    // A write made first (as `madeBy`), whose new record's id stands for "{made}" in the path.
    Ask make = {};
    // This name, not the content of make, decides whether something is made first. A rule that
    // fills in make but leaves this empty would send "{made}" as it stands.
    QString madeBy = {};
};

// The table of permissions, with exact statuses: 201 where a record is added, 200 or 204 elsewhere
// as the route answers. A row such as {..., 200, rahul, 200, priya} makes four requests: the owner
// and the first person get 200, the second person the default 403, and the stranger 403. A row
// with {} and 0 in the middle has no second person who may, and makes three.
std::vector<Rule> rules()
{
    // The last of these is refused where the one before her may act, in the rows on a project's
    // work. The pair is what tells a helper of the project from a mere member of the organisation.
    const QString rahul = kMember, priya = "u-priya", neha = "u-neha";
    const QString task = "/tasks/" + kTask + "/";
    const QString project = "/projects/" + kProject + "/";
    const QString org = "/orgs/" + kOrg;
    // Sent by the member before the request under test, in the same world. The message gets its id
    // only then, so the paths below carry "{made}" in its place.
    const Ask message = post(org + "/chat/messages/", {{"body", "On my way"}});
    // The rows name the person by their part in the record, so a change to the seed's givers,
    // doers, managers or helpers has to be followed here. The same person may act in one row and
    // be refused in the next.
    return {
        // t-101: given by the member, done by the owner; Priya has nothing to do with it.
        {patch(task, {{"title", "Measure it twice"}}), 200, rahul, 200, priya},
        {post(task + "reassign/", {{"assignee_id", priya}}), 200, rahul, 200, priya},
        {post(task + "checklist/", {{"text", "Note the window"}}), 201, rahul, 201, priya},
        {del(task + "checklist/c-1013/"), 200, rahul, 200, priya},
        {patch(task + "checklist/c-1011/", {{"is_done", true}}), 200, rahul, 200, priya},
        {patch(task + "checklist/c-1012/", {{"text", "Mark the points"}}), 200, rahul, 200, priya},
        {upload(task + "attachments/"), 201, rahul, 201, priya},
        {post(task + "comments/", {{"body", "Seen it."}}), 201, priya, 201},
        // t-104: the owner's, done by Vikram; the member may do nothing with it.
        {patch("/tasks/t-104/", {{"title", "Order the tiles"}}), 200, {}, 0, rahul},
        {post("/tasks/t-104/reassign/", {{"assignee_id", rahul}}), 200, {}, 0, rahul},
        {del("/tasks/t-104/"), 204, {}, 0, rahul},
        // Reminders and notes are their own person's.
        {del(task + "reminders/r-1011/"), 204, {}, 0, rahul},
        {del("/tasks/t-105/reminders/r-1051/"), 403, rahul, 204, priya},
        {del("/tasks/t-105/comments/k-1053/"), 204, {}, 0, rahul},
        // Chat messages: only their writer changes or removes them.
        {patch("/chat/messages/{made}/", {{"body", "Late"}}), 403, rahul, 200, priya, 403, message, rahul},
        {del("/chat/messages/{made}/"), 403, rahul, 200, priya, 403, message, rahul},
        // The member's purchase request and expenses.
        {patch("/purchases/" + kPurchase + "/",
               {{"kind", "project"},
                {"project_id", kProject},
                {"vendor", "Gupta Hardware"},
                {"description", ""},
                {"needed_by", day(6)},
                {"lines",
                 QJsonArray{QJsonObject{
                     {"item", "Laminate"}, {"quantity", "12"}, {"unit", "sheets"}, {"estimated_cost", "14000.00"}}}}}),
         403, rahul, 200, priya},
        {upload("/purchases/" + kPurchase + "/attachments/", "file", {{"is_bill", "false"}}), 201, rahul, 201, priya},
        {post("/purchases/pr-301/approve/"), 200, {}, 0, rahul},
        {patch("/expenses/" + kExpense + "/",
               {{"amount", "480.00"}, {"spent_on", day(-1)}, {"description", "Site travel"}}),
         403, rahul, 200, priya},
        {del("/expenses/e-312/"), 403, rahul, 204, priya},
        {post("/expenses/" + kExpense + "/reject/", {{"reason", "No bill"}}), 200, {}, 0, rahul},
        {post(org + "/expenses/pay/", {{"ids", QJsonArray{kExpense}}, {"paid_how", "UPI"}}), 200, {}, 0, rahul},
        // The project: the owner's; its plan also the manager's, its work also the helpers'.
        {patch(project, {{"name", "Kapoor villa"}}), 200, {}, 0, rahul},
        {patch(project + "finance/", {{"po_number", "PO-9"}, {"po_amount", "1250000.00"}}), 200, {}, 0, rahul},
        {post(project + "steps/", {{"name", "Snag list"}, {"track", "common"}}), 201, rahul, 201, priya},
        {patch("/steps/" + kStep + "/", {{"name", "Survey"}}), 200, rahul, 200, priya},
        {del("/steps/st-kapoor-villa-11/"), 204, rahul, 204, priya},
        {post("/steps/st-kapoor-villa-5/finish/"), 200, priya, 200, neha},
        {patch("/materials/ml-kapoor-villa-1/", {{"quantity", "12"}}), 200, priya, 200, neha},
        {post(project + "materials/", {{"list", "material"}, {"item", "Edge band"}, {"quantity", "40"}, {"unit", "m"}}),
         201, priya, 201, neha},
        {patch("/meetings/" + kMeeting + "/",
               {{"held_on", day(0)}, {"title", "Design review"}, {"points", "Samples."}}),
         200, rahul, 200, priya},
        {del("/meetings/mt-3/"), 200, {}, 0, rahul},
        // Quotations and the organisation are the owner's.
        {post(org + "/quotations/",
              {{"client", "Rao"}, {"title", "Flat"}, {"requirement_notes", ""}, {"prepare_by", day(7)}}),
         201,
         {},
         0,
         rahul},
        {post(org + "/join-code/rotate/"), 200, {}, 0, rahul},
        {del(org + "/members/m-priya/"), 200, {}, 0, rahul},
        {post(org + "/step-template/",
              {{"name", "Polishing"}, {"track", "common"}, {"needs_check", false}, {"default_on", true}}),
         201,
         {},
         0,
         rahul},
    };
}

// Every request of the contract that names a record of the organisation.
bool namesTheOrganisation(const QString& path)
{
    // Matches the start of the path only: "/tasks/t-101/" counts, "/me/tasks/" does not, since
    // that is the asker's own list and an outsider may have one too. The first entry repeats the
    // id in kOrg and has to change with it. "/orgs/join/" and "/orgs/" stay out because they name
    // no organisation.
    for (const char* start : {"/orgs/o-brightline/", "/projects/", "/tasks/", "/steps/", "/purchases/", "/materials/",
                              "/meetings/", "/expenses/", "/quotations/"})
        if (path.startsWith(QLatin1String(start)))
            return true;
    // Signing in, the user's own routes and joining or founding an organisation end up here;
    // outsiders may rightly use these.
    return false;
}

TEST_F(Contract, WhoMayDoWhatIsTheRecordsOwn)
{
    int tried = 0;
    // One case of the table in a world of its own. The ASSERT inside returns from this lambda and
    // not from the test, so a record that could not be made costs one case and the rest still run.
    auto expect = [&](const Ask& a, const QString& user, int status, const Ask& make = {}, const QString& madeBy = {}) {
        Demo d;
        // A copy, because the path is filled in below while the rule is used again for the next
        // person.
        Ask asked = a;
        // The record is made by its own author in this same world, so its id is valid for the
        // request that follows. With an id of "5", "/chat/messages/{made}/" becomes
        // "/chat/messages/5/".
        if (!madeBy.isEmpty()) {
            const auto made = send(*d.as(madeBy), make);
            ASSERT_TRUE(made.ok()) << make.path.toStdString();
            asked.path.replace("{made}", made.get().toObject().value("id").toString());
        }
        // Signed in after the making, so the person asked may differ from the one who made the
        // record.
        auto api = d.as(user);
        // The making has left its own status here, perhaps a success; without the reset it could
        // hide a request that got no reply.
        d.lastStatus = 0;
        (void)send(*api, asked);
        ++tried;
        // The status is compared exactly and the outcome is dropped: a refusal is often the right
        // answer, and it arrives as an exception kept in the outcome.
        EXPECT_EQ(d.lastStatus, status) << methodName(a.method) << " " << asked.path.toStdString() << " as "
                                        << user.toStdString();
    };
    for (const Rule& r : rules()) {
        expect(r.ask, kOwner, r.owner, r.make, r.madeBy);
        // An empty name leaves the column out; its status of 0 is then not compared with anything.
        if (!r.may.isEmpty())
            expect(r.ask, r.may, r.mayStatus, r.make, r.madeBy);
        if (!r.mayNot.isEmpty())
            expect(r.ask, r.mayNot, r.mayNotStatus, r.make, r.madeBy);
        // Asked for every rule, whatever its other columns say: owning another company gives no
        // right to these records.
        expect(r.ask, kStranger, 403, r.make, r.madeBy);
    }
    // Every other write of the contract on the organisation's records: refused to a person of
    // another company and to one of none; its reads find nothing.
    for (const Ask& a : asks()) {
        // Outsiders may get an honest success from the paths left out here, so no refusal can be
        // expected of them.
        if (!namesTheOrganisation(a.path))
            continue;
        // Two kinds of outsider are needed: one has rights of her own, but in another company, and
        // the other has none anywhere.
        for (const QString& user : {kStranger, kNobody}) {
            // A read may be refused or told that nothing is there, so two statuses pass, and
            // expect() takes only one. That is why this branch repeats its steps and its count.
            if (a.method == Method::get) {
                Demo d;
                auto api = d.as(user);
                (void)send(*api, a);
                ++tried;
                EXPECT_TRUE(d.lastStatus == 403 || d.lastStatus == 404)
                    << a.path.toStdString() << " as " << user.toStdString() << " answered " << d.lastStatus;
            } else {
                // A write must get 403 whatever state the record is in. Finishing a step that is
                // finished already, or approving what cannot be approved, must be refused for the
                // person and not for the state, so the answer gives nothing away about the record.
                expect(a, user, 403);
            }
        }
    }
    // Counts requests, not rules: a rule with both optional people adds four, one with neither
    // adds two.
    std::printf("access table: %d cases tried\n", tried);
    std::fflush(stdout);
}

// Stored files follow the rules of the records they belong to: a member of the company owning
// the record gets the bytes; anyone else, and any name no record holds, is told it is not there.
TEST_F(Contract, AStoredFileIsServedByItsRecordsRule)
{
    // She stands for an ordinary colleague: allowed where membership is enough, refused where the
    // money of a project or a quotation is concerned.
    const QString neha = "u-neha"; // a member on none of the records below
    // One file and the status each of five people must get for it. A refusal is 404 and not 403,
    // the same answer as for a name that does not exist, so asking does not reveal which files
    // there are.
    struct Case {
        const char* what;
        // The full path from "/api/", handed to bytes() as it stands, unlike the paths of an Ask,
        // which begin after "/api/v1".
        QString path; // "{made}": the file the upload below made
        // In the order in which the loop below pairs them with people; swapping two would quietly
        // test the wrong person.
        int owner, member, other, stranger, nobody;
        Ask make = {};
        QString madeBy = {};
    };
    const QString org = "/orgs/" + kOrg;
    // The rows differ by the record behind the file. For the PO file of kProject the member gets
    // 200 as its manager and the colleague 404, while for another's project the member gets 404
    // too. The last four rows name no record, and there even the owner must get 404.
    const Case cases[] = {
        {"a task's file", "/api/media/task-files/f-1031", 200, 200, 200, 404, 404},
        {"a step's file", "/api/media/step-files/sf-1", 200, 200, 200, 404, 404},
        {"a receipt", "/api/media/expense-files/er-1", 200, 200, 200, 404, 404},
        {"a purchase's file", "/api/media/purchase-files/pf-301", 200, 200, 200, 404, 404},
        {"a PO file, for who sees the money", "/api/media/po-files/pf-kapoor-1", 200, 200, 404, 404, 404},
        {"a PO file of another's project", "/api/media/po-files/pf-mehta-1", 200, 404, 404, 404, 404},
        {"a quotation's PDF, the owner's", "/api/media/quotation-files/qf-103-1", 200, 404, 404, 404, 404},
        {"the PDF of the quotation behind a project's money", "/api/media/quotation-files/qf-107-2", 200, 200, 404, 404,
         404},
        {"a colleague's photo", "/api/media/avatars/u-rahul.png", 200, 200, 200, 404, 404},
        {"a chat file just sent", "{made}", 200, 200, 200, 404, 404,
         upload(org + "/chat/messages/", "file", {{"body", "The drawing"}}), kOwner},
        {"a task file just added", "{made}", 200, 200, 200, 404, 404, upload("/tasks/" + kTask + "/attachments/"),
         kMember},
        {"an unknown task file", "/api/media/task-files/f-9999", 404, 404, 404, 404, 404},
        {"a made-up purchase file", "/api/media/purchase-files/anything.pdf", 404, 404, 404, 404, 404},
        {"an unknown receipt", "/api/media/expense-files/er-99", 404, 404, 404, 404, 404},
        {"an unknown chat file", "/api/media/chat-files/cf-1-x.pdf", 404, 404, 404, 404, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One world serves all five people of a case, since a file made below has to be there for
        // each of them and fetching it is only a read.
        Demo d;
        QString path = c.path;
        // Only the rows with "{made}" name a maker. Their files show that a new upload falls under
        // the same rule as the seeded ones at once.
        if (!c.madeBy.isEmpty()) {
            const auto made = send(*d.as(c.madeBy), c.make);
            ASSERT_TRUE(made.ok());
            const QJsonObject reply = made.get().toObject();
            // The server chooses the stored name, so the address is taken from its reply, from
            // "url" inside "file".
            path = reply.value("file").toObject().value("url").toString();
            // A reply without the address gives an empty path and stops here, instead of showing
            // up as five puzzling statuses. This ASSERT stands in the test itself, so it ends the
            // remaining cases as well.
            ASSERT_TRUE(path.startsWith("/api/media/")) << path.toStdString();
        }
        const std::pair<QString, int> people[] = {
            {kOwner, c.owner}, {kMember, c.member}, {neha, c.other}, {kStranger, c.stranger}, {kNobody, c.nobody}};
        for (const auto& [user, status] : people) {
            // Here the reset comes before signing in. The status read below is still that of the
            // file, as its request is the last one made.
            d.lastStatus = 0;
            (void)test::run(d.as(user)->bytes(path));
            // Only the status is compared, not the bytes that came back.
            EXPECT_EQ(d.lastStatus, status) << path.toStdString() << " as " << user.toStdString();
        }
    }
}

} // namespace
