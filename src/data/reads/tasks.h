#pragma once
// One task and what lies under it, by its identifier, and a list of tasks by its path.
#include "data/reads/common.h"
#include "api/models/tasks.h"

namespace data::reads {

extern const FetchedFamily<api::models::TaskDetail> taskProvider;
extern const FetchedFamily<QList<api::models::TaskEvent>> taskEventsProvider;
extern const FetchedFamily<QList<api::models::Comment>> taskCommentsProvider;
extern const FetchedFamily<QList<api::models::TaskReminder>> taskRemindersProvider;
// By a server path that begins with "/" and may carry a query ("/projects/<id>/tasks/?state=open");
// data/task_lists.h spells them.
extern const FetchedFamily<QList<api::models::TaskCard>> taskListProvider;

} // namespace data::reads
