#pragma once
// Provider declarations: the four kinds (plain, notifier, asynchronous, stream), families of
// them, selections, and overrides. See state.h for how they are used.
#include "platform/state/async.h"
#include "platform/state/notifier.h"
#include "platform/state/ref.h"

#include <QCoro/QCoroTask>
#include <source_location>
#include <stdexcept>

namespace platform::state {

template<class T>
class Emitter;

namespace detail {
template<class N>
class Single;
template<class N, class A>
class Family;
} // namespace detail

// Replaces a provider's body (or value) in one container; made by a provider's overrideWith
// or overrideWithValue and handed to the Container's constructor.
class Override {
private:
    template<class N>
    friend class detail::Single;
    template<class N, class A>
    friend class detail::Family;
    friend class Container;
    Override(const void* decl, std::shared_ptr<const void> body) : _decl(decl), _body(std::move(body)) {}
    const void* _decl;
    std::shared_ptr<const void> _body;
};

namespace detail {

inline std::string label(const std::source_location& where)
{
    std::string file = where.file_name();
    if (auto slash = file.find_last_of("/\\"); slash != std::string::npos)
        file = file.substr(slash + 1);
    return file + ":" + std::to_string(where.line());
}

template<class T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

// ---- Instances of each kind ----

// A value computed by a synchronous body. Dependants hear of a new value only when it differs
// (by ==) from the last one, where T can be compared; otherwise of every new value.
template<class T>
class PlainNode final : public NodeBase {
public:
    using Value = T;
    using Result = T;
    using Body = std::function<T(Ref&)>;
    static Body valueBody(T value)
    {
        return [value = std::move(value)](Ref&) { return value; };
    }

    PlainNode(Core& core, Lifetime lifetime, std::string name, std::shared_ptr<const Body> body)
        : NodeBase(core, lifetime, std::move(name)), _body(std::move(body))
    {}

    void execute(Ref& ref) override
    {
        try {
            _staged.emplace((*_body)(ref));
        } catch (...) {
            _stagedError = std::current_exception();
        }
    }

    void commit() override
    {
        bool notify = true;
        if (_stagedError) {
            _value.reset();
            _error = std::exchange(_stagedError, nullptr);
        } else if (_staged) {
            if constexpr (std::equality_comparable<T>)
                notify = _error || !_value || !(*_value == *_staged);
            _error = nullptr;
            _value = std::move(_staged);
            _staged.reset();
        } else {
            return;
        }
        if (notify)
            changed();
    }

    void teardown() override { _value.reset(); }

    // A failed body's error is thrown to whoever watches or reads it.
    const T& value() const
    {
        if (_error)
            std::rethrow_exception(_error);
        if (!_value)
            throw std::logic_error(name + " has no value");
        return *_value;
    }

private:
    std::shared_ptr<const Body> _body;
    std::optional<T> _value, _staged;
    std::exception_ptr _error, _stagedError;
};

// A controller (a StateNotifier) made by the body. Watching gives its state; every setState
// notifies. A re-run makes a new controller and unmounts the old one.
template<class C>
class NotifierNode final : public NodeBase {
public:
    using State = typename C::State;
    using Value = State;
    using Result = std::shared_ptr<C>;
    using Body = std::function<std::shared_ptr<C>(Ref&)>;

    NotifierNode(Core& core, Lifetime lifetime, std::string name, std::shared_ptr<const Body> body)
        : NodeBase(core, lifetime, std::move(name)), _body(std::move(body))
    {}

    void execute(Ref& ref) override
    {
        try {
            _staged = (*_body)(ref);
            if (!_staged)
                throw std::logic_error(name + ": the body made no controller");
        } catch (...) {
            _staged.reset();
            _stagedError = std::current_exception();
        }
    }

    void commit() override
    {
        const bool replaced = _controller || _error;
        detach();
        if (_stagedError) {
            _controller.reset();
            _error = std::exchange(_stagedError, nullptr);
        } else {
            _controller = std::move(_staged);
            _error = nullptr;
            NotifierBase& hook = *_controller;
            hook._onChange = [this] { changed(); };
            hook._mounted = true;
        }
        if (replaced)
            changed();
    }

    void teardown() override
    {
        detach();
        _controller.reset();
    }

    const std::shared_ptr<C>& controller() const
    {
        if (_error)
            std::rethrow_exception(_error);
        return _controller;
    }
    const State& value() const { return controller()->state(); }

private:
    void detach()
    {
        if (_controller) {
            NotifierBase& hook = *_controller;
            hook._onChange = nullptr;
            hook._mounted = false;
        }
    }

    std::shared_ptr<const Body> _body;
    std::shared_ptr<C> _controller, _staged;
    std::exception_ptr _error, _stagedError;
};

// An Async<T> filled by a coroutine body. Each run is a generation: only the current run may
// settle the value; a superseded or disposed run's reply or error goes nowhere.
template<class T>
class AsyncNode final : public NodeBase {
public:
    using Value = Async<T>;
    using Result = QCoro::Task<T>;
    using Body = std::function<QCoro::Task<T>(Ref&)>;
    static Body valueBody(T value)
    {
        return [value = std::move(value)](Ref&) { return ready(value); };
    }

    AsyncNode(Core& core, Lifetime lifetime, std::string name, std::shared_ptr<const Body> body)
        : NodeBase(core, lifetime, std::move(name)), _body(std::move(body))
    {}

    void begin() override
    {
        if (!_value.isLoading()) {
            _value = _value.reloading();
            changed();
        }
    }

    void execute(Ref& ref) override { static_cast<void>(drive(ref, _body)); }

    void commit() override
    {
        if (_staged) {
            _value = std::move(*_staged);
            _staged.reset();
            changed();
        }
    }

    void teardown() override { _value = Async<T>(); }

    const Async<T>& value() const { return _value; }

    // The value changed in place, as if fetched: f gives the new value, or nothing when it
    // leaves it as it is. Nothing happens while there is no value yet.
    template<class F>
    bool patch(F&& f)
    {
        if (!_value.hasValue())
            return false;
        std::optional<T> next = std::forward<F>(f)(_value.value());
        if (!next)
            return false;
        _value = _value.withValueKept(std::move(*next));
        changed();
        return true;
    }

private:
    void settle(std::optional<T> value, std::exception_ptr error)
    {
        Async<T> next = value ? _value.withValue(std::move(*value)) : _value.withError(std::move(error));
        if (running) { // finished before its first suspension: commit() publishes it
            _staged = std::move(next);
            return;
        }
        _value = std::move(next);
        changed();
    }

    // Owns, in its frame, the Ref and the body that the run uses, so both outlive every
    // suspension of the body, however the run ends.
    static QCoro::Task<> drive(Ref ref, std::shared_ptr<const Body> body)
    {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(co_await (*body)(ref));
        } catch (...) {
            error = std::current_exception();
        }
        const auto& ctx = RefAccess::run(ref);
        if (!ctx->current || !ctx->node)
            co_return;
        static_cast<AsyncNode&>(*ctx->node).settle(std::move(value), std::move(error));
    }

    std::shared_ptr<const Body> _body;
    Async<T> _value;
    std::optional<Async<T>> _staged;
};

// Events pushed by the body through an Emitter. Listeners hear every event, equal or not; an
// event is never replayed to a listener that comes later. Watching gives the latest event.
template<class T>
class StreamNode final : public NodeBase {
public:
    using Value = Async<T>;
    using Body = std::function<void(Ref&, Emitter<T>)>;

    StreamNode(Core& core, Lifetime lifetime, std::string name, std::shared_ptr<const Body> body)
        : NodeBase(core, lifetime, std::move(name)), _body(std::move(body))
    {}

    void begin() override
    {
        if (!_value.isLoading()) {
            _value = _value.reloading();
            changed();
        }
    }

    void execute(Ref& ref) override;

    void commit() override
    {
        auto events = std::exchange(_buffer, {});
        for (auto& e : events) {
            _value = _value.withValue(std::move(e));
            changed();
        }
        if (_stagedError) {
            _value = _value.withError(std::exchange(_stagedError, nullptr));
            changed();
        }
    }

    void teardown() override { _value = Async<T>(); }

    const Async<T>& value() const { return _value; }

    void push(T event)
    {
        if (running) {
            _buffer.push_back(std::move(event));
            return;
        }
        _value = _value.withValue(std::move(event));
        changed();
    }

private:
    std::shared_ptr<const Body> _body;
    Async<T> _value;
    std::vector<T> _buffer;
    std::exception_ptr _stagedError;
};

// ---- Views: what watch/read/listen take ----

template<class N>
struct ValueGet {
    using Node = N;
    using Value = typename N::Value;
    static constexpr bool compares = false;
    const Value& extract(NodeBase& node) const { return static_cast<N&>(node).value(); }
};

template<class C>
struct ControllerGet {
    using Value = std::shared_ptr<C>;
    static constexpr bool compares = true; // only a new controller counts
    Value extract(NodeBase& node) const { return static_cast<NotifierNode<C>&>(node).controller(); }
};

template<class Base, class F>
struct SelectGet {
    using Value = std::decay_t<std::invoke_result_t<const F&, const typename Base::Value&>>;
    static_assert(std::equality_comparable<Value>, "a selection must give a value that can be compared with ==");
    static constexpr bool compares = true;
    Base base;
    F f;
    Value extract(NodeBase& node) const { return f(base.extract(node)); }
};

template<class D>
struct SingleLoc {
    const D* decl;
    NodeBase& locate(Core& core) const { return decl->instance(core); }
    NodeBase* find(Core& core) const { return core.findSingle(decl); }
};

template<class F>
struct MemberLoc {
    const F* family;
    typename F::Arg arg;
    NodeBase& locate(Core& core) const { return family->instance(core, arg); }
    NodeBase* find(Core& core) const { return core.findMember(family, arg); }
};

template<class Loc, class Get>
struct View {
    using Value = typename Get::Value;
    static constexpr bool compares = Get::compares;
    Loc loc;
    Get get;

    // Watchers and listeners of the selection hear of a change only when f(new) != f(old).
    template<class F>
    auto select(F f) const
    {
        return View<Loc, SelectGet<Get, F>>{loc, SelectGet<Get, F>{get, std::move(f)}};
    }
};

template<class Loc, class N>
struct Watchable : View<Loc, ValueGet<N>> {
    explicit Watchable(Loc loc) : View<Loc, ValueGet<N>>{std::move(loc), {}} {}
};

// A notifier provider also offers `.notifier`: the controller itself.
template<class Loc, class C>
struct Watchable<Loc, NotifierNode<C>> : View<Loc, ValueGet<NotifierNode<C>>> {
    explicit Watchable(Loc loc) : View<Loc, ValueGet<NotifierNode<C>>>{loc, {}}, notifier{std::move(loc), {}} {}
    View<Loc, ControllerGet<C>> notifier;
};

// ---- Declarations ----

template<class N>
class Single : public Watchable<SingleLoc<Single<N>>, N> {
public:
    using Body = typename N::Body;

    Single(Lifetime lifetime, Body body, std::source_location where = std::source_location::current())
        : Watchable<SingleLoc<Single>, N>(SingleLoc<Single>{this}), _lifetime(lifetime),
          _body(std::make_shared<const Body>(std::move(body))), _name(label(where))
    {}
    Single(const Single&) = delete;
    Single& operator=(const Single&) = delete;

    Override overrideWith(Body body) const { return Override(this, std::make_shared<const Body>(std::move(body))); }

    template<class V>
    requires requires(V v) { N::valueBody(std::move(v)); }
    Override overrideWithValue(V value) const
    {
        return Override(this, std::make_shared<const Body>(N::valueBody(std::move(value))));
    }

    NodeBase& instance(Core& core) const
    {
        return core.single(this, [&]() -> std::unique_ptr<NodeBase> {
            auto body = _body;
            if (auto replaced = core.overrideFor(this))
                body = std::static_pointer_cast<const Body>(replaced);
            return std::make_unique<N>(core, _lifetime, _name, std::move(body));
        });
    }

private:
    Lifetime _lifetime;
    std::shared_ptr<const Body> _body;
    std::string _name;
};

template<class N, class A>
class Family {
public:
    using Arg = A;
    using Body = std::function<typename N::Result(Ref&, const Arg&)>;
    using Member = Watchable<MemberLoc<Family>, N>;

    Family(Lifetime lifetime, Body body, std::source_location where = std::source_location::current())
        : _lifetime(lifetime), _body(std::make_shared<const Body>(std::move(body))), _name(label(where))
    {}
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;

    // The instance for one argument; equal arguments share one instance.
    Member operator()(Arg arg) const { return Member(MemberLoc<Family>{this, std::move(arg)}); }

    Override overrideWith(Body body) const { return Override(this, std::make_shared<const Body>(std::move(body))); }

    NodeBase& instance(Core& core, const Arg& arg) const
    {
        return core.member(this, arg, [&]() -> std::unique_ptr<NodeBase> {
            auto body = _body;
            if (auto replaced = core.overrideFor(this))
                body = std::static_pointer_cast<const Body>(replaced);
            // The argument lives in the bound body, which each run keeps alive.
            auto bound = std::make_shared<const typename N::Body>([body, arg](Ref& ref) { return (*body)(ref, arg); });
            return std::make_unique<N>(core, _lifetime, _name + "(" + describe(arg) + ")", std::move(bound));
        });
    }

private:
    Lifetime _lifetime;
    std::shared_ptr<const Body> _body;
    std::string _name;
};

} // namespace detail

// Pushes events into a stream provider; ignored once its run is over.
template<class T>
class Emitter {
public:
    void operator()(T event) const
    {
        if (_run->current && _run->node)
            static_cast<detail::StreamNode<T>&>(*_run->node).push(std::move(event));
    }
    bool active() const { return _run->current && _run->node; }

private:
    friend class detail::StreamNode<T>;
    explicit Emitter(std::shared_ptr<detail::RunCtx> run) : _run(std::move(run)) {}
    std::shared_ptr<detail::RunCtx> _run;
};

template<class T>
void detail::StreamNode<T>::execute(Ref& ref)
{
    try {
        (*_body)(ref, Emitter<T>(RefAccess::run(ref)));
    } catch (...) {
        _stagedError = std::current_exception();
    }
}

// ---- The types to declare providers with ----

template<class T>
using Provider = detail::Single<detail::PlainNode<T>>;
template<class C>
using NotifierProvider = detail::Single<detail::NotifierNode<C>>;
template<class T>
using AsyncProvider = detail::Single<detail::AsyncNode<T>>;
template<class T>
using StreamProvider = detail::Single<detail::StreamNode<T>>;

template<class T, class Arg>
using ProviderFamily = detail::Family<detail::PlainNode<T>, Arg>;
template<class C, class Arg>
using NotifierFamily = detail::Family<detail::NotifierNode<C>, Arg>;
template<class T, class Arg>
using AsyncFamily = detail::Family<detail::AsyncNode<T>, Arg>;

template<class T>
Provider<T> provider(Lifetime lifetime, typename Provider<T>::Body body,
                     std::source_location where = std::source_location::current())
{
    return Provider<T>(lifetime, std::move(body), where);
}

template<class T, class Arg>
ProviderFamily<T, Arg> family(Lifetime lifetime, typename ProviderFamily<T, Arg>::Body body,
                              std::source_location where = std::source_location::current())
{
    return ProviderFamily<T, Arg>(lifetime, std::move(body), where);
}

template<class C>
NotifierProvider<C> notifierProvider(Lifetime lifetime, typename NotifierProvider<C>::Body body,
                                     std::source_location where = std::source_location::current())
{
    return NotifierProvider<C>(lifetime, std::move(body), where);
}

template<class C, class Arg>
NotifierFamily<C, Arg> notifierFamily(Lifetime lifetime, typename NotifierFamily<C, Arg>::Body body,
                                      std::source_location where = std::source_location::current())
{
    return NotifierFamily<C, Arg>(lifetime, std::move(body), where);
}

template<class T>
AsyncProvider<T> asyncProvider(Lifetime lifetime, typename AsyncProvider<T>::Body body,
                               std::source_location where = std::source_location::current())
{
    return AsyncProvider<T>(lifetime, std::move(body), where);
}

template<class T, class Arg>
AsyncFamily<T, Arg> asyncFamily(Lifetime lifetime, typename AsyncFamily<T, Arg>::Body body,
                                std::source_location where = std::source_location::current())
{
    return AsyncFamily<T, Arg>(lifetime, std::move(body), where);
}

template<class T>
StreamProvider<T> streamProvider(Lifetime lifetime, typename StreamProvider<T>::Body body,
                                 std::source_location where = std::source_location::current())
{
    return StreamProvider<T>(lifetime, std::move(body), where);
}

} // namespace platform::state
