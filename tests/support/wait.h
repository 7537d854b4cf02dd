#pragma once
// Bounded waiting for tests: drive the event loop until a condition holds, and run a coroutine
// to its end with its result or its exception kept (QCoro::waitFor never returns when the
// task throws).
//
//   #include "support/wait.h"
//   auto out = test::run(api.get("/me/"));
//   ASSERT_TRUE(out.done);
//   const ApiError* e = out.errorAs<ApiError>();
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace test {

// Processes events until pred() is true or ms have passed; returns pred()'s last value.
bool waitUntil(const std::function<bool()>& pred, int ms = 5000);

// Processes events for ms (to show that something does NOT happen). Keep ms small.
void settle(int ms = 50);

// What a helper throws when what it needs failed: the test ends there, reported, instead of
// running on to a null pointer (an ASSERT in a helper returns only from the helper).
struct HelperFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Records a failure naming `what` and throws HelperFailed unless `ok`.
void require(bool ok, const char* what);

template<typename T>
struct Outcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool done = false;          // the task finished (with a value or an exception)
    std::optional<Value> value; // set when it finished with a value
    std::exception_ptr error;   // set when it threw

    bool ok() const { return done && !error; }
    bool failed() const { return done && bool(error); }

    // The value; rethrows what the task threw.
    const Value& get() const
    {
        if (error)
            std::rethrow_exception(error);
        return *value;
    }

    // A copy of the exception when it is of type E.
    template<typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {}
        return std::nullopt;
    }
};

namespace detail {
template<typename T>
QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value.emplace();
        } else {
            out->value.emplace(co_await task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
} // namespace detail

// Starts awaiting `task` and drives the event loop until it is done or ms have passed.
// The returned outcome says which; the task keeps running after a time-out.
template<typename T>
Outcome<T> run(QCoro::Task<T> task, int ms = 5000)
{
    auto out = std::make_shared<Outcome<T>>();
    detail::keep<T>(std::move(task), out);
    waitUntil([&] { return out->done; }, ms);
    return *out;
}

// Starts awaiting `task` without waiting; the shared outcome fills in when it ends.
template<typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    detail::keep<T>(std::move(task), out);
    return out;
}

} // namespace test
