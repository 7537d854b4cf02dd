#pragma once
// Helpers for the container's tests: replies that a test hands to waiting bodies, and turns
// of the event loop.
#include "platform/state/state.h"

#include <QCoreApplication>
#include <QTest>
#include <coroutine>
#include <stdexcept>

namespace statetest {

// Each next() is one pending reply; the test resolves or fails it by index, in any order.
template<class T>
class Replies {
public:
    struct Slot {
        std::coroutine_handle<> waiter;
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
    };
    struct Awaiter {
        std::shared_ptr<Slot> slot;
        bool await_ready() const noexcept { return slot->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { slot->waiter = h; }
        T await_resume()
        {
            if (slot->error)
                std::rethrow_exception(slot->error);
            return *slot->value;
        }
    };

    Awaiter next()
    {
        _slots.push_back(std::make_shared<Slot>());
        return Awaiter{_slots.back()};
    }
    std::size_t count() const { return _slots.size(); }
    void resolve(std::size_t i, T value)
    {
        auto& s = _slots.at(i);
        s->value = std::move(value);
        finish(*s);
    }
    void fail(std::size_t i, const std::string& message)
    {
        auto& s = _slots.at(i);
        s->error = std::make_exception_ptr(std::runtime_error(message));
        finish(*s);
    }
    void reset() { _slots.clear(); }
    // Fails every reply still awaited, so that no body stays suspended after its test (a
    // suspended body's frame holds its Ref, and the Ref the container's core).
    void failPending()
    {
        for (auto& s : _slots)
            if (!s->done && s->waiter)
                fail_(*s);
    }

private:
    static void fail_(Slot& s)
    {
        s.error = std::make_exception_ptr(std::runtime_error("the test ended"));
        finish(s);
    }
    static void finish(Slot& s)
    {
        s.done = true;
        if (auto h = std::exchange(s.waiter, {}))
            h.resume();
    }
    std::vector<std::shared_ptr<Slot>> _slots;
};

// Lets the container finish the current turn (its queued flush).
inline void turn()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

using Counter = platform::state::StateNotifier<int>;

// Adds one to a counter, through its controller (the way a writer bumps a topic).
template<class W>
void bump(platform::state::Container& c, const W& notifier)
{
    auto counter = c.read(notifier);
    counter->setState(counter->state() + 1);
}

} // namespace statetest
