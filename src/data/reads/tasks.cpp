// One task and what lies under it, by its identifier, and a list of tasks by its path.
#include "data/reads/tasks.h"

#include "data/reads/fetch.h"

namespace data::reads {

using namespace models;

const FetchedFamily<TaskDetail> taskProvider =
    rx::asyncFamily<TaskDetail, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"task:" + id}, "task:" + id);
        return getOne<TaskDetail>(api, under("/tasks/", id));
    });

const FetchedFamily<QList<TaskEvent>> taskEventsProvider =
    rx::asyncFamily<QList<TaskEvent>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"task:" + id});
        return getMany<TaskEvent>(api, under("/tasks/", id, "events/"));
    });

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

// The path already names everything, the organisation included: it does not watch it.
const FetchedFamily<QList<TaskCard>> taskListProvider =
    rx::asyncFamily<QList<TaskCard>, QString>(rx::autoDispose, [](rx::Ref& ref, const QString& path) {
        auto api = prepare(ref, {"tasks"});
        const QChar joint = path.contains(u'?') ? u'&' : u'?';
        return getPaged<TaskCard>(api, path + joint + pageSuffix);
    });

} // namespace data::reads
