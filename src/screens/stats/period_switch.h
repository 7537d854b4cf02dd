#pragma once
// The period switch of the statistics screens: the three periods with the current one chosen;
// a choice goes into the shared period, which every statistics screen follows.
#include <QString>

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class SegBase;
}

namespace screens::stats {

// `ref` may be null (no state container): the switch then only shows.
kit::SegBase* periodSwitch(platform::state::ConsumerRef* ref, const QString& current);

} // namespace screens::stats
