/*
 * Ties widgets to the run's state container: each link is a ConsumerRef made on that container,
 * and rebuilding() adds the column and the rebuild on width changes.
 */
#include "scaffold/rebuilding.h"

#include <QLayout>

#include "platform/state/run.h"
#include "platform/state/state.h"
#include "kit/base.h"
#include "kit/foundation/metrics.h"
#include "kit/keep.h"
#include "scaffold/bars.h"
#include "kit/wide.h"

namespace scaffold {

using namespace kit;
using namespace kit::foundation;

std::unique_ptr<platform::state::ConsumerRef> link(QObject* owner, std::function<void()> onChange)
{
    if (platform::state::Container* box = platform::state::runContainer())
        return std::make_unique<platform::state::ConsumerRef>(*box, owner, std::move(onChange));
    return nullptr;
}

// With no owner and an empty callback nothing here reacts to changes; the link lasts until its
// last holder lets go.
std::shared_ptr<platform::state::ConsumerRef> detached()
{
    if (platform::state::Container* box = platform::state::runContainer())
        return std::make_shared<platform::state::ConsumerRef>(*box, nullptr, [] {});
    return nullptr;
}

std::unique_ptr<platform::state::ConsumerRef> rebuilding(QWidget* owner, const QString& name,
                                                         std::function<void()> rebuild)
{
    owner->setObjectName(name);
    bareColumn(owner);
    // The handler copies rebuild, since link() below takes the original by move; moving it first
    // would leave nothing reliable to copy.
    kit::followWide(owner, [owner, rebuild](bool) { keep::around(owner, rebuild); });
    return link(owner, std::move(rebuild));
}

void followFull(QWidget* owner, std::function<void()> rebuild)
{
    kit::followFull(owner, [owner, rebuild = std::move(rebuild)](bool) { keep::around(owner, rebuild); });
}

} // namespace scaffold
  // namespace scaffold
