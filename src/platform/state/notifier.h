#pragma once
// A controller with a current state, behind a notifier provider. Every setState notifies,
// even with an equal state; watchers that care about one part select it.
#include <functional>
#include <utility>

namespace platform::state {

namespace detail {
template<class C>
class NotifierNode;
}

class NotifierBase {
public:
    NotifierBase() = default;
    NotifierBase(const NotifierBase&) = delete;
    NotifierBase& operator=(const NotifierBase&) = delete;
    virtual ~NotifierBase() = default;

    // True while this controller is the current one of a live instance: false once the
    // instance is disposed or its body has made a newer controller. Guard late work with it.
    bool mounted() const { return _mounted; }

protected:
    void notifyChanged()
    {
        // A copy: a listener may make the instance replace this controller meanwhile.
        if (auto onChange = _onChange)
            onChange();
    }

private:
    template<class C>
    friend class detail::NotifierNode;
    std::function<void()> _onChange;
    bool _mounted = false;
};

template<class S>
class StateNotifier : public NotifierBase {
public:
    using State = S;
    explicit StateNotifier(S initial = S{}) : _state(std::move(initial)) {}

    const S& state() const { return _state; }
    void setState(S next)
    {
        _state = std::move(next);
        notifyChanged();
    }
    // A small change made where the state is, for a large state of implicitly shared parts:
    // whoever holds a copy keeps it as it was (the shared part is copied for the change then).
    template<class F>
    void updateState(F&& change)
    {
        change(_state);
        notifyChanged();
    }

private:
    S _state;
};

} // namespace platform::state
