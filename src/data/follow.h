#pragma once
// Where a task went after an action: an open task list listens to it to follow the task into
// its new bucket. Written by task_widgets::taskAct; absent until the first action.
#include "platform/state/state.h"

#include <QString>

#include <optional>

namespace data {

struct TaskFollow {
    QString taskId;
    QString state; // "done", "cancelled" or "open"
    bool operator==(const TaskFollow&) const = default;
};

using TaskFollowController = platform::state::StateNotifier<std::optional<TaskFollow>>;

// Keeps its last pair for the whole run; every action with a status reply sets it again.
extern const platform::state::NotifierProvider<TaskFollowController> taskFollowProvider;

} // namespace data
