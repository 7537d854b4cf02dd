#include "data/follow.h"

namespace data {

const rx::NotifierProvider<TaskFollowController> taskFollowProvider = rx::notifierProvider<TaskFollowController>(
    rx::keepAlive, [](rx::Ref&) { return std::make_shared<TaskFollowController>(std::nullopt); });

} // namespace data
