#pragma once
// What a provider's body receives: Ref, and the Subscription that listen returns.
#include "platform/state/graph.h"

namespace platform::state {

namespace detail {
struct RefAccess;
}

// A listening made with listen(). Closing it stops the callbacks (and lets an auto-dispose
// instance go once nothing else watches it). Dropping the handle does not close it; a listen
// made through a Ref closes when that run ends, one made through a ConsumerRef with it.
class Subscription {
public:
    Subscription() = default;
    void close();
    bool active() const { return _listener && _listener->active; }

private:
    friend class Ref;
    friend class Container;
    friend class ConsumerRef;
    Subscription(std::shared_ptr<detail::Listener> listener, std::weak_ptr<detail::Core> core)
        : _listener(std::move(listener)), _core(std::move(core))
    {}
    std::shared_ptr<detail::Listener> _listener;
    std::weak_ptr<detail::Core> _core;
};

// The reference a body works with; one per run. Cheap to copy: a controller made by a
// notifier body keeps a copy to read other providers later.
//
// Once its run is superseded (the instance re-ran) or its instance disposed, the Ref is stale:
// watch() acts as read() and records nothing, listen() returns a closed Subscription,
// onDispose() calls its callback at once. read() works while the container exists; after
// that every call throws std::logic_error.
class Ref {
public:
    explicit Ref(std::shared_ptr<detail::RunCtx> run) : _run(std::move(run)) {}

    // The current value; a change of it runs this body again.
    template<class W>
    typename W::Value watch(const W& w) const
    {
        auto core = lock();
        detail::NodeBase& node = core->locate(w);
        if (_run->current && _run->node)
            core->addWatch(*_run->node, node, core->changeFilter(w, node));
        return w.get.extract(node);
    }

    // The current value, without depending on it.
    template<class W>
    typename W::Value read(const W& w) const
    {
        auto core = lock();
        return w.get.extract(core->locate(w));
    }

    // cb(next) or cb(prev, next) on each change, prev being std::optional (empty on the
    // immediate call); closed when this run ends.
    template<class W, class F>
    Subscription listen(const W& w, F&& cb, bool fireImmediately = false) const
    {
        auto core = lock();
        if (!_run->current)
            return {};
        auto listener = core->listen(w, std::forward<F>(cb), fireImmediately);
        _run->listens.push_back(listener);
        return Subscription(listener, core);
    }

    // Runs that instance again (queued, once per turn), keeping its value while reloading.
    // Does nothing when it does not exist.
    template<class W>
    void invalidate(const W& w) const
    {
        auto core = lock();
        if (detail::NodeBase* node = w.loc.find(*core))
            core->markDirty(*node);
    }

    // An asynchronous provider's value made anew by f (const T& -> std::optional<T>, nothing
    // for no change) from the one it holds, for a change learnt without asking the server; its
    // watchers hear of it as of a fetch. Gives whether it changed: nothing happens when the
    // instance does not exist or holds no value yet. A run under way still settles over it.
    template<class W, class F>
    bool patch(const W& w, F&& f) const
    {
        auto core = lock();
        detail::NodeBase* node = w.loc.find(*core);
        return node && static_cast<typename decltype(w.get)::Node&>(*node).patch(std::forward<F>(f));
    }

    // Called when this run ends: before the instance's next run starts, or when the instance
    // is disposed. Callbacks run in the order they were added.
    void onDispose(std::function<void()> cb) const;

    // True while this run is the current run of a live instance.
    bool mounted() const { return _run && _run->current && _run->node; }

private:
    friend struct detail::RefAccess;
    std::shared_ptr<detail::Core> lock() const;
    std::shared_ptr<detail::RunCtx> _run;
};

namespace detail {
struct RefAccess {
    static const std::shared_ptr<RunCtx>& run(const Ref& ref) { return ref._run; }
};
} // namespace detail

} // namespace platform::state
