#pragma once
// The Container that holds the instances, and ConsumerRef, through which a component watches.
#include "platform/state/providers.h"

namespace platform::state {

// Holds every instance. Made once by main (and by each test), with overrides; destroying it
// disposes every instance, dependants before what they depend on. UI thread only.
class Container {
public:
    explicit Container(std::vector<Override> overrides = {});
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    template<class W>
    typename W::Value read(const W& w)
    {
        return w.get.extract(_core->locate(w));
    }

    // Whether the instance exists already; never makes it.
    template<class W>
    bool holds(const W& w) const
    {
        return w.loc.find(*_core) != nullptr;
    }

    // Stays open until closed (or until the container goes), so keep the handle.
    template<class W, class F>
    [[nodiscard]] Subscription listen(const W& w, F&& cb, bool fireImmediately = false)
    {
        return Subscription(_core->listen(w, std::forward<F>(cb), fireImmediately), _core);
    }

    template<class W>
    void invalidate(const W& w)
    {
        if (detail::NodeBase* node = w.loc.find(*_core))
            _core->markDirty(*node);
    }

    // See Ref::patch.
    template<class W, class F>
    bool patch(const W& w, F&& f)
    {
        detail::NodeBase* node = w.loc.find(*_core);
        return node && static_cast<typename decltype(w.get)::Node&>(*node).patch(std::forward<F>(f));
    }

private:
    friend class ConsumerRef;
    std::shared_ptr<detail::Core> _core;
};

// A component's link to the container. Every change of something it watched asks for one
// rebuild per event-loop turn, through `rebuild`. Watches are collected anew on each rebuild:
// what the rebuild does not watch again is let go (an auto-dispose instance then goes at the
// end of the turn unless someone takes it up meanwhile). Everything is let go when the owner
// is destroyed or this object is; after that nothing is called.
//
//   class TaskPage : public QWidget {
//       platform::state::ConsumerRef _ref{container, this, [this] { rebuild(); }};
//       void rebuild() { auto task = _ref.watch(taskProvider(_id)); ... }
//   };
class ConsumerRef {
public:
    // `owner` may be null: then only the destruction of this object ends the watches.
    ConsumerRef(Container& container, QObject* owner, std::function<void()> rebuild);
    ~ConsumerRef();
    ConsumerRef(const ConsumerRef&) = delete;
    ConsumerRef& operator=(const ConsumerRef&) = delete;

    template<class W>
    typename W::Value watch(const W& w)
    {
        auto core = lock();
        detail::NodeBase& node = core->locate(w);
        if (!_state->released)
            core->addWatch(*_state, node, core->changeFilter(w, node));
        return w.get.extract(node);
    }

    template<class W>
    typename W::Value read(const W& w) const
    {
        return w.get.extract(lock()->locate(w));
    }

    // Open until closed or until this consumer goes. Not collected per rebuild: listen once
    // (e.g. when the component is made), not in rebuild.
    template<class W, class F>
    Subscription listen(const W& w, F&& cb, bool fireImmediately = false)
    {
        auto core = lock();
        if (_state->released)
            return {};
        auto listener = core->listen(w, std::forward<F>(cb), fireImmediately);
        _state->listens.push_back(listener);
        return Subscription(listener, core);
    }

    template<class W>
    void invalidate(const W& w) const
    {
        auto core = lock();
        if (detail::NodeBase* node = w.loc.find(*core))
            core->markDirty(*node);
    }

    // Lets go of everything now; the owner's destruction does the same.
    void release() { _state->release(); }

private:
    std::shared_ptr<detail::Core> lock() const;
    std::shared_ptr<detail::ConsumerState> _state;
};

} // namespace platform::state
