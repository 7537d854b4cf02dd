/*
 * Ties handles to the shared core that does the work. The container owns the core, while
 * subscriptions and refs reach it through weak pointers, so they may outlive it. Ref and
 * ConsumerRef then throw on lock, whereas closing a subscription still succeeds.
 */
#include "platform/state/container.h"

#include <QDebug>

namespace platform::state {

void Subscription::close()
{
    if (!_listener || !_listener->active)
        return;
    // With the core gone there is no list to leave, so clearing the flag is enough; it also makes
    // a second close return early.
    if (auto core = _core.lock())
        core->removeListener(_listener);
    else
        _listener->active = false;
}

std::shared_ptr<detail::Core> Ref::lock() const
{
    auto core = _run ? _run->core.lock() : nullptr;
    if (!core)
        throw std::logic_error("the container of this Ref is gone");
    return core;
}

void Ref::onDispose(std::function<void()> cb) const
{
    if (_run->current) {
        _run->disposers.push_back(std::move(cb));
        return;
    }
    // The run is over already: release at once what the late callback guards.
    try {
        cb();
    } catch (const std::exception& e) {
        qWarning("onDispose after the end of its run failed: %s", e.what());
    } catch (...) {
        qWarning("onDispose after the end of its run failed");
    }
}

Container::Container(std::vector<Override> overrides)
{
    detail::Core::Overrides table;
    for (auto& o : overrides)
        table[o._decl] = std::move(o._body);
    _core = std::make_shared<detail::Core>(std::move(table));
}

Container::~Container() { _core->teardown(); }

ConsumerRef::ConsumerRef(Container& container, QObject* owner, std::function<void()> rebuild)
    : _state(std::make_shared<detail::ConsumerState>())
{
    _state->core = container._core;
    _state->owner = owner;
    _state->owned = owner != nullptr;
    _state->rebuild = std::move(rebuild);
    container._core->addConsumer(*_state);
    if (owner) {
        // A strong capture would let the connection keep the state alive for as long as the owner
        // lives.
        std::weak_ptr<detail::ConsumerState> weak = _state;
        _state->ownerGone = QObject::connect(owner, &QObject::destroyed, [weak] {
            if (auto state = weak.lock())
                state->release();
        });
    }
}

// Release may already have run through the owner's destruction, so it must tolerate a second call.
ConsumerRef::~ConsumerRef() { _state->release(); }

std::shared_ptr<detail::Core> ConsumerRef::lock() const
{
    auto core = _state->core.lock();
    if (!core)
        throw std::logic_error("the container of this ConsumerRef is gone");
    return core;
}

} // namespace platform::state
