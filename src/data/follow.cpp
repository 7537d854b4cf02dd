/*
 * Defines the kept-alive provider of the last followed task, which starts with no value at all.
 */
#include "data/follow.h"

namespace data {

const platform::state::NotifierProvider<TaskFollowController> taskFollowProvider =
    platform::state::notifierProvider<TaskFollowController>(platform::state::keepAlive, [](platform::state::Ref&) {
        return std::make_shared<TaskFollowController>(std::nullopt);
    });

} // namespace data
