/*
 * Builds the segmented period switch from the shared list of periods and puts a tapped value into
 * the shared period.
 */
#include "screens/stats/period_switch.h"

#include "platform/state/state.h"
#include "screens/stats/rules.h"
#include "kit/inputs.h"

namespace screens::stats {

using namespace kit;

SegBase* periodSwitch(platform::state::ConsumerRef* ref, const QString& current)
{
    QList<std::pair<QString, QString>> items;
    for (const Period& p : periods())
        items.append({p.value, p.label});
    // The callback keeps the bare pointer, so the ref has to outlive the switch.
    auto* seg = new Seg<QString>({.items = items, .value = current, .onTap = [ref](const QString& v) {
                                      if (ref)
                                          ref->read(_period.notifier)->setState(v);
                                  }});
    seg->setObjectName(QStringLiteral("stats.period"));
    return seg;
}

} // namespace screens::stats
