#pragma once
// The value of an asynchronous provider: loading, a value, an error, or a mix of them while a
// later run is under way. Immutable; the container makes a new one on every transition.
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace platform::state {

template<class T>
class Async {
public:
    // Loading, with nothing from an earlier run.
    Async() = default;
    static Async data(T value) { return Async().withValue(std::move(value)); }
    static Async failure(std::exception_ptr error) { return Async().withError(std::move(error)); }

    // True during every run, the first one and re-runs alike.
    bool isLoading() const { return _loading; }
    // Loading again while something from an earlier run (a value or an error) is still shown.
    bool isReloading() const { return _loading && (_value || _error); }

    bool hasValue() const { return _value.has_value(); }
    // The latest value, also while reloading and after a failed re-run.
    const T& value() const&
    {
        if (!_value)
            throw std::logic_error("Async::value() without a value");
        return *_value;
    }
    // From a temporary (`ref.watch(p).value()`): a copy, so that binding it to a reference
    // cannot dangle.
    T value() &&
    {
        if (!_value)
            throw std::logic_error("Async::value() without a value");
        return std::move(*_value);
    }
    T valueOr(T fallback) const { return _value ? *_value : std::move(fallback); }

    bool hasError() const { return bool(_error); }
    // The error of the latest finished run, kept while a re-run is under way.
    const std::exception_ptr& error() const { return _error; }
    // A copy of the error when it is an E (or derives from it), for telling error kinds apart.
    template<class E>
    std::optional<E> errorAs() const
    {
        if (!_error)
            return std::nullopt;
        try {
            std::rethrow_exception(_error);
        } catch (const E& e) {
            return e;
        } catch (...) {}
        return std::nullopt;
    }

    // Transitions, used by the container.
    Async reloading() const
    {
        Async next = *this;
        next._loading = true;
        return next;
    }
    Async withValue(T value) const
    {
        Async next;
        next._value = std::move(value);
        next._loading = false;
        return next;
    }
    // The same flags (loading, error) around another value.
    Async withValueKept(T value) const
    {
        Async next = *this;
        next._value = std::move(value);
        return next;
    }
    Async withError(std::exception_ptr error) const
    {
        Async next = *this;
        next._error = std::move(error);
        next._loading = false;
        return next;
    }

private:
    std::optional<T> _value;
    std::exception_ptr _error;
    bool _loading = true;
};

} // namespace platform::state
