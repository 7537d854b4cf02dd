// One task and what lies under it, by its identifier, and a list of tasks by its path.
#include "data/reads/tasks.h"

#include "data/reads/fetch.h"

namespace data::reads {

using namespace api::models;

const FetchedFamily<TaskDetail> taskProvider = platform::state::asyncFamily<TaskDetail, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"task:" + id}, "task:" + id);
        return getOne<TaskDetail>(api, under("/tasks/", id));
    });

const FetchedFamily<QList<TaskEvent>> taskEventsProvider = platform::state::asyncFamily<QList<TaskEvent>, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"task:" + id});
        return getMany<TaskEvent>(api, under("/tasks/", id, "events/"));
    });

const FetchedFamily<QList<Comment>> taskCommentsProvider = platform::state::asyncFamily<QList<Comment>, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
        auto api = prepare(ref, {"task:" + id});
        return getPaged<Comment>(api, under("/tasks/", id, "comments/"), pageOf100);
    });

const FetchedFamily<QList<TaskReminder>> taskRemindersProvider =
    platform::state::asyncFamily<QList<TaskReminder>, QString>(
        platform::state::autoDispose, [](platform::state::Ref& ref, const QString& id) {
            auto api = prepare(ref, {"task:" + id});
            return getMany<TaskReminder>(api, under("/tasks/", id, "reminders/"));
        });

// The path already names everything, the organisation included, except the signed-in
// person's own lists ("/me/tasks/"): those name the chosen organisation as "org", so that a
// person of two companies sees the chosen one's tasks only.
const FetchedFamily<QList<TaskCard>> taskListProvider = platform::state::asyncFamily<QList<TaskCard>, QString>(
    platform::state::autoDispose, [](platform::state::Ref& ref, const QString& path) {
        auto api = prepare(ref, {"tasks"});
        const QChar joint = path.contains(u'?') ? u'&' : u'?';
        QString asked = path + joint + pageSuffix;
        if (path.startsWith(QLatin1String("/me/")))
            asked += u'&' + request::entry(QStringLiteral("org"), chosenOrg(ref));
        return getPaged<TaskCard>(api, asked);
    });

} // namespace data::reads
