// One walk over the whole demo, as its owner and as a member, through the client's own readers:
// every list, every record a list links to, every stored file a record names, and every count
// against the records it counts. A reply that does not read, or two replies that disagree, fail
// naming the route and the field. Whatever is added to the seed is walked too.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <optional>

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

// Its own namespace: the contract's files share one unit.
namespace whole_walk {
namespace {

// agree prints the two values it compares, so a type passed to it needs an overload of text here;
// without one the call does not compile.
std::string text(const QString& s) { return s.toStdString(); }
// Whole hundredths, so sums can be compared exactly. The rounding matters: 0.29 times 100 is a
// hair under 29 as a double, and a plain cast would give 28. A text that is no number counts as 0.
qint64 paiseOf(const QString& amount) { return qint64(std::llround(amount.toDouble() * 100)); }
template<class T>
std::string text(const std::optional<T>& v)
{
    if (!v)
        return "(none)";
    // if constexpr compiles just the branch that fits T; std::to_string has no form for a QDate,
    // so an ordinary if would not build.
    if constexpr (std::is_same_v<T, QDate>)
        return v->toString(Qt::ISODate).toStdString();
    else
        return std::to_string(*v);
}
std::string text(qint64 v) { return std::to_string(v); }
std::string text(int v) { return std::to_string(v); }
std::string text(bool v) { return v ? "true" : "false"; }
std::string text(const QStringList& v) { return v.join(", ").toStdString(); }

// walk sets _who and _api and empties the two sets before it calls the other helpers, which rely
// on them. Failures are added without stopping, so one run reports as many disagreements as it can
// reach; a helper whose record could not be read returns early, since read has already reported
// it.
class Walk : public DemoWorld {
protected:
    // The reply of `route` read by `reader`; none (and a failure naming the route) when it
    // cannot be had or does not read.
    template<class T>
    std::optional<T> read(Api& api, const QString& route, const std::function<T(const QJsonValue&)>& reader)
    {
        QString path = route;
        QJsonObject query;
        // Routes are written as one text and taken apart here, as the query is passed to get as an
        // object: /tasks/x/comments/?page_size=100 becomes the path /tasks/x/comments/ and
        // page_size with the text 100. A key given twice keeps its last value.
        if (const qsizetype mark = path.indexOf(u'?'); mark >= 0) {
            for (const auto& [key, value] : QUrlQuery(path.mid(mark + 1)).queryItems(QUrl::FullyDecoded))
                query.insert(key, value);
            path = path.left(mark);
        }
        const auto out = test::run(api.get(path, query));
        if (!out.ok()) {
            const auto e = out.errorAs<ApiError>();
            ADD_FAILURE() << _who << ": GET " << text(route) << " answered " << (e ? e->status : 0);
            return std::nullopt;
        }
        // The readers throw RecordError for a reply they cannot take. Catching it here turns it
        // into one named failure and lets the walk go on.
        try {
            return reader(out.get());
        } catch (const RecordError& e) {
            ADD_FAILURE() << _who << ": GET " << text(route) << " does not read: " << e.what();
            return std::nullopt;
        }
    }
    template<class T>
    std::optional<T> one(Api& api, const QString& route)
    {
        // The full name is needed, since inside the class a plain one means this method. T is
        // spelled out for read because it cannot be deduced from a lambda.
        return read<T>(api, route, [](const QJsonValue& v) { return api::models::one<T>(v); });
    }
    template<class T>
    std::optional<QList<T>> many(Api& api, const QString& route)
    {
        return read<QList<T>>(api, route, [](const QJsonValue& v) { return api::models::many<T>(v); });
    }
    template<class T>
    std::optional<QList<T>> paged(Api& api, const QString& route)
    {
        // One request and one page: nothing here asks for the next, so a size taken from the
        // result is the size of that page. Hence the page_size=100 in routes whose rows are
        // counted.
        return read<QList<T>>(api, route, [](const QJsonValue& v) { return api::models::paged<T>(v); });
    }
    // The status of a GET the reader may be refused.
    int status(Api& api, const QString& path)
    {
        // Unlike read, this adds no failure, so a refusal can be an expected answer. Any success
        // counts as 200, and a failure that is not an ApiError as 0.
        const auto out = test::run(api.get(path));
        if (out.ok())
            return 200;
        const auto e = out.errorAs<ApiError>();
        return e ? e->status : 0;
    }

    // Two replies' figures for one thing agree.
    template<class A, class B>
    void agree(const QString& routeA, const char* fieldA, const A& a, const QString& routeB, const char* fieldB,
               const B& b)
    {
        // Asks for operator== alone, so A and B may differ in type. An absent optional does not
        // equal a number and is printed as (none). Where a refusal or an empty result is the
        // expected answer, the caller passes "the rule" as the second route.
        if (!(a == b))
            ADD_FAILURE() << _who << ": " << text(routeA) << " " << fieldA << " = " << text(a) << ", but "
                          << text(routeB) << " " << fieldB << " = " << text(b);
    }

    // A stored file a record names: it must come.
    void file(const QString& route, const std::optional<QString>& url)
    {
        if (!url || url->isEmpty() || _files.contains(*url))
            return;
        // Marked before the fetch, so a file that does not come is reported once in a walk, under
        // the first route that named it.
        _files.insert(*url);
        if (!test::run(_api->bytes(*url)).ok())
            ADD_FAILURE() << _who << ": " << text(*url) << " (named by " << text(route) << ") does not come";
    }
    void person(const QString& route, const UserBrief& p) { file(route, p.avatarUrl); }

    // Called for each list a task turns up in. The card is compared with the record every time, as
    // each list could disagree on its own; files, events, comments and reminders are read on the
    // first visit alone, behind _tasks.
    void walkTask(const TaskCard& card, const QString& listRoute)
    {
        const QString route = "/tasks/" + card.id + "/";
        const auto t = one<TaskDetail>(*_api, route);
        if (!t)
            return;
        agree(listRoute, "status", card.status, route, "status", t->status);
        agree(listRoute, "due_date", card.dueDate, route, "due_date", t->dueDate);
        agree(listRoute, "is_overdue", card.isOverdue, route, "is_overdue", t->isOverdue);
        agree(listRoute, "checklist_total", card.checklistTotal, route, "checklist_total", t->checklistTotal);
        agree(listRoute, "checklist_done", card.checklistDone, route, "checklist_done", t->checklistDone);
        agree(listRoute, "project", card.project.id, route, "project", t->project.id);
        int done = 0;
        for (const ChecklistItem& c : t->checklist)
            done += c.isDone ? 1 : 0;
        // Here the record is held against itself: three items with two ticked must give
        // checklist_total 3 and checklist_done 2.
        agree(route, "checklist_total", t->checklistTotal, route, "checklist", Int(t->checklist.size()));
        agree(route, "checklist_done", t->checklistDone, route, "checklist (ticked)", Int(done));
        // Needing approval with nobody to give it is allowed on a done or cancelled task and on no
        // other.
        if (t->needsApproval && t->status != QLatin1String("done") && t->status != QLatin1String("cancelled")
            && t->approvers.isEmpty())
            ADD_FAILURE() << _who << ": " << text(route) << " needs_approval, but approvers names nobody";
        if (_tasks.contains(card.id))
            return;
        _tasks.insert(card.id);
        for (const TaskAttachment& a : t->attachments)
            file(route, a.file.url);
        // The three reads after this drop their results on purpose: read reports a reply that
        // fails, and nothing else is compared.
        person(route, t->assignee);
        (void)many<TaskEvent>(*_api, route + "events/");
        (void)paged<Comment>(*_api, route + "comments/?page_size=100");
        (void)many<TaskReminder>(*_api, route + "reminders/");
    }

    void walkTasks(const QString& route)
    {
        if (const auto cards = paged<TaskCard>(*_api, route))
            for (const TaskCard& c : *cards)
                walkTask(c, route);
    }

    // Holds the project's own record against four sources in turn: the row it was listed by, its
    // steps, its tasks and its overview. Steps and tasks are fetched separately and either may be
    // missing, so each check below runs when what it needs was read.
    void walkProject(const Project& row, const QString& listRoute)
    {
        const QString route = "/projects/" + row.id + "/";
        const auto p = one<Project>(*_api, route);
        if (!p)
            return;
        agree(listRoute, "status", row.status, route, "status", p->status);
        agree(listRoute, "steps_total", row.stepsTotal, route, "steps_total", p->stepsTotal);
        agree(listRoute, "steps_done", row.stepsDone, route, "steps_done", p->stepsDone);
        agree(listRoute, "steps_working", row.stepsWorking, route, "steps_working", p->stepsWorking);
        agree(listRoute, "steps_waiting", row.stepsWaiting, route, "steps_waiting", p->stepsWaiting);
        agree(listRoute, "task_open", row.taskOpen, route, "task_open", p->taskOpen);
        agree(listRoute, "task_done", row.taskDone, route, "task_done", p->taskDone);
        agree(listRoute, "task_overdue", row.taskOverdue, route, "task_overdue", p->taskOverdue);

        // The plan the counts count.
        const auto steps = many<PlanStep>(*_api, route + "steps/");
        const auto all = paged<TaskCard>(*_api, route + "tasks/?page_size=100");
        if (steps) {
            Int total = 0, finished = 0, waiting = 0;
            QStringList waitingNames;
            for (const PlanStep& s : *steps) {
                // A step left out of the plan is in none of the counts, and neither its own record
                // nor its task_total is checked. Five steps with one left_out, two finished and
                // one waiting_check give steps_total 4, steps_done 2 and steps_waiting 1.
                if (s.state == QLatin1String("left_out"))
                    continue;
                ++total;
                finished += s.state == QLatin1String("finished") ? 1 : 0;
                if (s.state == QLatin1String("waiting_check")) {
                    ++waiting;
                    // Kept in the order of the steps reply. QStringList compares by position, so
                    // waiting_steps must give the same names in the same order.
                    waitingNames << s.name;
                }
                const QString stepRoute = "/steps/" + s.id + "/";
                // this-> is needed because the new variable one already hides the method of that
                // name in its own initialiser.
                if (const auto one = this->one<PlanStep>(*_api, stepRoute)) {
                    agree(route + "steps/", "state", s.state, stepRoute, "state", one->state);
                    agree(route + "steps/", "task_total", s.taskTotal, stepRoute, "task_total", one->taskTotal);
                    for (const StepAttachment& a : one->attachments)
                        file(stepRoute, a.file.url);
                }
                if (all) {
                    // Counts the tasks on the step whatever their status, done and cancelled ones
                    // included, so task_total has to count them too.
                    Int onStep = 0;
                    for (const TaskCard& t : *all)
                        onStep += t.step && t.step->id == s.id ? 1 : 0;
                    agree(route + "steps/", qPrintable("task_total of " + s.id), s.taskTotal, route + "tasks/",
                          "tasks on the step", onStep);
                }
            }
            agree(route, "steps_total", p->stepsTotal, route + "steps/", "steps (not left out)", total);
            agree(route, "steps_done", p->stepsDone, route + "steps/", "steps finished", finished);
            agree(route, "steps_waiting", p->stepsWaiting, route + "steps/", "steps waiting_check", waiting);
            agree(route, "waiting_steps", p->waitingSteps, route + "steps/", "names waiting_check", waitingNames);
        }
        if (all) {
            Int open = 0, done = 0, late = 0;
            for (const TaskCard& t : *all) {
                // A task's step must be among the project's steps; left_out ones count as present
                // here, since the whole reply is searched. A task without a step passes.
                if (t.step && steps && std::none_of(steps->begin(), steps->end(), [&](const PlanStep& s) {
                        return s.id == t.step->id;
                    }))
                    ADD_FAILURE() << _who << ": " << text(route) << "tasks/ " << text(t.id) << " stands on step "
                                  << text(t.step->id) << ", which " << text(route) << "steps/ does not hold";
                // Cancelled tasks fall in neither count. With four tasks, one done, one cancelled
                // and two in work of which one is overdue, the project must say task_open 2,
                // task_done 1 and task_overdue 1. A done task flagged overdue is not counted as
                // late.
                const bool isOpen = t.status != QLatin1String("done") && t.status != QLatin1String("cancelled");
                open += isOpen ? 1 : 0;
                done += t.status == QLatin1String("done") ? 1 : 0;
                late += isOpen && t.isOverdue ? 1 : 0;
                walkTask(t, route + "tasks/");
            }
            agree(route, "task_open", p->taskOpen, route + "tasks/", "tasks open", open);
            agree(route, "task_done", p->taskDone, route + "tasks/", "tasks done", done);
            agree(route, "task_overdue", p->taskOverdue, route + "tasks/", "tasks open and late", late);
        }
        if (const auto o = one<ProjectOverview>(*_api, route + "overview/")) {
            agree(route, "steps_total", p->stepsTotal, route + "overview/", "project.steps_total",
                  o->project.stepsTotal);
            agree(route, "task_open", p->taskOpen, route + "overview/", "project.task_open", o->project.taskOpen);
        }
        (void)paged<PlanEvent>(*_api, route + "plan-events/?page_size=100");
        (void)many<MaterialLine>(*_api, route + "materials/");
        (void)paged<Meeting>(*_api, route + "meetings/?page_size=100");
        if (const auto chat = one<MessagePage>(*_api, route + "chat/messages/"))
            for (const ChatMessage& m : chat->results)
                if (m.file)
                    file(route + "chat/messages/", m.file->url);
        // Money may be closed to this person, so the status is asked first and anything but 200
        // passes over it without a failure. At 200 the reply is fetched again and has to read.
        if (status(*_api, route + "finance/") == 200)
            if (const auto money = one<FinanceDetail>(*_api, route + "finance/")) {
                if (money->poFile)
                    file(route + "finance/", money->poFile->url);
                if (money->quotationFile)
                    file(route + "finance/", money->quotationFile->url);
            }
    }

    void walk(const QString& user, const QString& company, bool owner)
    {
        _who = text(user + " in " + company);
        _api = signedIn(user);
        // Emptied for each person, because what one may open another may be refused; a file
        // fetched as the owner proves nothing about the member.
        _tasks.clear();
        _files.clear();
        const QString org = "/orgs/" + company;
        // The one check that ends a walk. It leaves this function alone, so the walks after it in
        // the test still run.
        ASSERT_TRUE(one<Me>(*_api, "/me/"));
        (void)many<Organisation>(*_api, "/orgs/");

        for (const char* state : {"active", "on_hold", "closed"}) {
            const QString route = org + "/projects/?status=" + state + "&page_size=100";
            if (const auto list = paged<Project>(*_api, route))
                for (const Project& p : *list)
                    walkProject(p, route);
        }
        if (const auto general = one<Project>(*_api, org + "/general-project/"))
            walkProject(*general, org + "/general-project/");

        for (const QString& route :
             {org + "/tasks/?state=open&page_size=100", org + "/tasks/?page_size=100",
              QStringLiteral("/me/tasks/?page_size=100"), QStringLiteral("/me/tasks/?bucket=to_approve&page_size=100"),
              QStringLiteral("/me/tasks/?bucket=assigned_by_me&page_size=100")})
            walkTasks(route);

        const QString purchases = org + "/purchases/?page_size=100";
        if (const auto list = paged<PurchaseCard>(*_api, purchases))
            for (const PurchaseCard& card : *list) {
                const QString route = "/purchases/" + card.id + "/";
                const auto p = one<PurchaseDetail>(*_api, route);
                if (!p)
                    continue;
                agree(purchases, "status", card.status, route, "status", p->status);
                agree(purchases, "estimated_cost", card.estimatedCost, route, "estimated_cost", p->estimatedCost);
                // The sizes are compared as optionals, so a card without its count fails instead
                // of being passed over.
                agree(purchases, "line_count", card.lineCount, route, "lines", std::optional<Int>(p->lines.size()));
                agree(purchases, "attachment_count", card.attachmentCount, route, "attachments",
                      std::optional<Int>(p->attachments.size()));
                // Lines of 900.00 and 640.50 add up to 154050, which the request's own
                // estimated_cost must give as well.
                qint64 lines = 0;
                for (const PurchaseLine& l : p->lines)
                    lines += paiseOf(l.estimatedCost);
                agree(route, "estimated_cost", paiseOf(p->estimatedCost), route, "lines' estimated_cost", lines);
                for (const PurchaseAttachment& a : p->attachments)
                    file(route, a.file.url);
                (void)many<PurchaseEvent>(*_api, route + "events/");
            }

        const QString quotations = org + "/quotations/?page_size=100";
        if (owner) {
            if (const auto list = paged<QuotationCard>(*_api, quotations))
                for (const QuotationCard& card : *list) {
                    const QString route = "/quotations/" + card.id + "/";
                    const auto q = one<QuotationDetail>(*_api, route);
                    if (!q)
                        continue;
                    agree(quotations, "status", card.status, route, "status", q->status);
                    agree(quotations, "file_count", card.fileCount, route, "files", Int(q->files.size()));
                    for (const QuotationFile& f : q->files)
                        file(route, f.file.url);
                    // open_tasks on the card is checked by asking for the tasks themselves,
                    // narrowed to this quotation and to open ones.
                    const QString tasks = org + "/tasks/?quotation=" + card.id + "&state=open&page_size=100";
                    if (const auto open = paged<TaskCard>(*_api, tasks))
                        agree(quotations, "open_tasks", card.openTasks, tasks, "tasks", Int(open->size()));
                }
        } else {
            // Quotations are the owner's, on both sides.
            agree(quotations, "status", status(*_api, quotations), QString("the rule"), "for a member", 403);
        }

        const QString expenses = org + "/expenses/?page_size=100";
        const auto rows = paged<Expense>(*_api, expenses);
        const auto summary = one<ExpenseSummary>(*_api, org + "/expenses/summary/");
        if (rows && summary) {
            qint64 waiting = 0, mine = 0;
            Int count = 0;
            for (const Expense& e : *rows) {
                for (const ExpenseReceipt& r : e.receipts)
                    file(expenses, r.file.url);
                if (e.status != QLatin1String("submitted"))
                    continue;
                const qint64 paise = paiseOf(e.amount);
                waiting += paise;
                // my_waiting is summed from the person's own submitted rows and checked for owner
                // and member alike; the company's totals are checked for the owner alone.
                // Submitted amounts of 640.50 by the owner and 100.00 by someone else give
                // my_waiting 64050 and waiting 74050.
                mine += e.user.id == user ? paise : 0;
                ++count;
            }
            agree(org + "/expenses/summary/", "my_waiting", paiseOf(summary->myWaiting), expenses,
                  "submitted amounts of mine", mine);
            if (owner) {
                agree(org + "/expenses/summary/", "waiting", paiseOf(summary->waiting), expenses, "submitted amounts",
                      waiting);
                agree(org + "/expenses/summary/", "waiting_count", summary->waitingCount, expenses, "submitted", count);
            }
        }

        QSet<QString> members;
        if (const auto list = many<Membership>(*_api, org + "/members/"))
            for (const Membership& m : *list) {
                members.insert(m.user.id);
                person(org + "/members/", m.user);
            }
        if (owner) {
            if (const auto o = one<OrgOverview>(*_api, org + "/overview/")) {
                // One way only: the overview may leave a member out, but may not name somebody who
                // is none.
                for (const OverviewPerson& p : o->people)
                    if (!members.contains(p.user.id))
                        ADD_FAILURE() << _who << ": " << text(org) << "/overview/ people names " << text(p.user.id)
                                      << ", who is not of " << text(org) << "/members/";
                if (const auto open = paged<TaskCard>(*_api, org + "/tasks/?state=open&page_size=100"))
                    agree(org + "/overview/", "tasks.open", o->tasks.open, org + "/tasks/?state=open", "tasks",
                          std::optional<Int>(open->size()));
                if (const auto toApprove = paged<PurchaseCard>(*_api, org + "/purchases/?to_approve=true"))
                    agree(org + "/overview/", "purchases.waiting_for_approval", o->purchases.waitingForApproval,
                          org + "/purchases/?to_approve=true", "requests", std::optional<Int>(toApprove->size()));
                if (const auto preparing = paged<QuotationCard>(*_api, org + "/quotations/?status=preparing"))
                    agree(org + "/overview/", "quotations.preparing", o->quotations.preparing,
                          org + "/quotations/?status=preparing", "quotations", std::optional<Int>(preparing->size()));
            }
        } else {
            // A member must be refused with exactly 403; a failure without a status gives 0 and
            // fails as well.
            agree(org + "/overview/", "status", status(*_api, org + "/overview/"), QString("the rule"), "for a member",
                  403);
        }

        // Search has to read for both, but just the member's result is held to a rule: no
        // quotation may turn up in it.
        if (const auto found = one<SearchResults>(*_api, org + "/search/?q=a"); found && !owner)
            agree(org + "/search/?q=a", "quotations", Int(found->quotations.size()), QString("the rule"),
                  "for a member", Int(0));
        if (const auto chat = one<MessagePage>(*_api, org + "/chat/messages/"))
            for (const ChatMessage& m : chat->results)
                if (m.file)
                    file(org + "/chat/messages/", m.file->url);
        (void)many<ChatRoom>(*_api, "/me/chat/rooms/?org=" + company);
        (void)one<PagedNotice>(*_api, "/me/notifications/?page_size=100");
        (void)one<MyWork>(*_api, "/me/work/?org=" + company);
        (void)one<Badges>(*_api, "/me/badges/?org=" + company);
        (void)many<StepTemplate>(*_api, org + "/step-template/");
    }

    std::string _who;
    std::shared_ptr<Api> _api;
    QSet<QString> _tasks;
    QSet<QString> _files;
};

// A failure in one walk leaves the others running, and _who tells whose walk it came from. The
// last argument decides which rules apply, such as quotations being listed or refused, so it must
// match the person's real part in that company.
TEST_F(Walk, TheWholeDemoReadsAndAgreesWithItselfForTheOwnerAndAMember)
{
    walk("u-anita", "o-brightline", true);
    walk("u-rahul", "o-brightline", false);
    // The second company, as its owner and as the person who works for both.
    walk("u-meera", "o-harbour", true);
    walk("u-priya", "o-harbour", false);
}

} // namespace
} // namespace whole_walk
