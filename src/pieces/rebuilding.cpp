/*
 * Ties a widget's rebuild function to the run's state container and to changes of the window's
 * layout, and swaps the screen a widget shows. Rebuilds caused by the layout run inside
 * keep::around.
 */
#include "pieces/rebuilding.h"

#include <QLayout>

#include "platform/state/run.h"
#include "platform/state/state.h"
#include "kit/kit_base.h"
#include "kit/foundation/metrics.h"
#include "kit/keep.h"
#include "pieces/screen.h"
#include "kit/wide.h"

namespace pieces {

using namespace kit;
using namespace kit::foundation;

namespace scaffold {

// Gives null when there is no run container, so callers must check.
std::unique_ptr<rx::ConsumerRef> link(QObject* owner, std::function<void()> onChange)
{
    if (rx::Container* box = rx::runContainer())
        return std::make_unique<rx::ConsumerRef>(*box, owner, std::move(onChange));
    return nullptr;
}

std::shared_ptr<rx::ConsumerRef> detached()
{
    if (rx::Container* box = rx::runContainer())
        return std::make_shared<rx::ConsumerRef>(*box, nullptr, [] {});
    return nullptr;
}

std::unique_ptr<rx::ConsumerRef> rebuilding(QWidget* owner, const QString& name, std::function<void()> rebuild)
{
    owner->setObjectName(name);
    bareColumn(owner);
    // This lambda copies rebuild, so it must come before the move into link().
    kit::followWide(owner, [owner, rebuild](bool) { keep::around(owner, rebuild); });
    return link(owner, std::move(rebuild));
}

void followFull(QWidget* owner, std::function<void()> rebuild)
{
    if (WindowMetrics* metrics = WideContext::metrics(owner))
        QObject::connect(metrics, &WindowMetrics::fullChanged, owner,
                         [owner, rebuild = std::move(rebuild)] { keep::around(owner, rebuild); });
}

// next must be a new screen: passing the one shown would schedule it for deletion. The owner needs
// a layout already.
void replaceScreen(QWidget* owner, QPointer<Screen>& shown, Screen* next)
{
    if (shown) {
        owner->layout()->removeWidget(shown);
        shown->hide();
        // Deferred, as the call may come from the old screen's own handler.
        shown->deleteLater();
    }
    shown = next;
    owner->layout()->addWidget(next);
}

} // namespace scaffold

} // namespace pieces
  // namespace scaffold
