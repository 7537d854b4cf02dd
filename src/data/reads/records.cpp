// One step, meeting, task, purchase or quotation, by its identifier, and a task list by its path.
#include "data/reads/fetch.h"

#include "core/realtime.h"
#include "core/sync.h"

using namespace models;
using namespace reads;

namespace {

// The step's project is known only from its reply: its live topic and tick are taken then.
QCoro::Task<PlanStep> getStep(rx::Ref ref, std::shared_ptr<Api> api, QString id)
{
    // The task may resume long after it was started, because everything below runs only once the
    // reply is in. That is why ref has to be asked again whether it is still mounted.
    const QJsonValue reply = co_await api->get(under("/steps/", id));
    PlanStep step = one<PlanStep>(reply);
    // A superseded or disposed run takes nothing (a watch of a stale run would only make an
    // instance nobody holds).
    if (ref.mounted() && !step.project.isEmpty()) {
        // One text names both the live topic and the tick: a step of project 7 gives "project:7"
        // to each.
        const QString topic = "project:" + step.project;
        ref.watch(liveTopicProvider(topic));
        ref.watch(tickProvider(topic));
    }
    // The step is returned in either case; an unmounted ref or an empty project only skips the two
    // watches.
    co_return step;
}

} // namespace

// The lambda is a plain function: prepare runs at once, before the request, with the names known
// without the reply. getStep adds the project's own name later.
const FetchedFamily<PlanStep> stepProvider =
    rx::asyncFamily<PlanStep, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"projects", "tasks", "purchases"});
        // getStep takes ref, api and id by value, so the coroutine keeps its own copies while it
        // waits; the lambda's references need not outlive this call.
        return getStep(ref, api, id);
    });

// Meeting 5 is prepared under "meeting:5" and the general "projects".
const FetchedFamily<Meeting> meetingProvider =
    rx::asyncFamily<Meeting, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"meeting:" + id, "projects"});
        return getOne<Meeting>(api, under("/meetings/", id));
    });

// Takes the same two names as meetingProvider, so a meeting and its comments hang on the same
// keys.
const FetchedFamily<QList<MeetingComment>> meetingCommentsProvider =
    rx::asyncFamily<QList<MeetingComment>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"meeting:" + id, "projects"});
        return getMany<MeetingComment>(api, under("/meetings/", id, "comments/"));
    });

// The one provider here that gives prepare a third argument, the same "task:<id>" text as in its
// list.
const FetchedFamily<TaskDetail> taskProvider =
    rx::asyncFamily<TaskDetail, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"task:" + id}, "task:" + id);
        return getOne<TaskDetail>(api, under("/tasks/", id));
    });

// Events, comments and reminders share the "task:<id>" name with taskProvider; a change to that
// text has to be made in all four.
const FetchedFamily<QList<TaskEvent>> taskEventsProvider =
    rx::asyncFamily<QList<TaskEvent>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"task:" + id});
        return getMany<TaskEvent>(api, under("/tasks/", id, "events/"));
    });

// Read through getPaged with pageOf100, unlike the events and reminders, which take getMany.
const FetchedFamily<QList<Comment>> taskCommentsProvider =
    rx::asyncFamily<QList<Comment>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"task:" + id});
        return getPaged<Comment>(api, under("/tasks/", id, "comments/"), pageOf100);
    });

const FetchedFamily<QList<TaskReminder>> taskRemindersProvider =
    rx::asyncFamily<QList<TaskReminder>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"task:" + id});
        return getMany<TaskReminder>(api, under("/tasks/", id, "reminders/"));
    });

// Purchase 12 is prepared under "purchase:12" alone, with no general name beside it.
const FetchedFamily<PurchaseDetail> purchaseProvider =
    rx::asyncFamily<PurchaseDetail, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"purchase:" + id});
        return getOne<PurchaseDetail>(api, under("/purchases/", id));
    });

// Keyed by the same "purchase:<id>" as the purchase itself, not by a name of its own.
const FetchedFamily<QList<PurchaseEvent>> purchaseEventsProvider =
    rx::asyncFamily<QList<PurchaseEvent>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"purchase:" + id});
        return getMany<PurchaseEvent>(api, under("/purchases/", id, "events/"));
    });

// Names "projects" beside its own "quotation:<id>", as the meeting providers do.
const FetchedFamily<QuotationDetail> quotationProvider =
    rx::asyncFamily<QuotationDetail, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"quotation:" + id, "projects"});
        return getOne<QuotationDetail>(api, under("/quotations/", id));
    });

// The path already names everything, the organisation included: it does not watch it.
const FetchedFamily<QList<TaskCard>> taskListProvider =
    rx::asyncFamily<QList<TaskCard>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& path) {
        auto api = prepare(ref, {"tasks"});
        const QChar joint = path.contains(u'?') ? u'&' : u'?';
        return getPaged<TaskCard>(api, path + joint + pageSuffix);
    });
