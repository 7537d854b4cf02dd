#pragma once
// The container's engine: instances, the watches between them, listeners, and the flush that
// runs once per event-loop turn. Nothing here is meant to be used directly; see state.h.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <concepts>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform::state {

class Ref;

// Whether an instance outlives its last watcher.
enum class Lifetime { keepAlive, autoDispose };
inline constexpr Lifetime keepAlive = Lifetime::keepAlive;
inline constexpr Lifetime autoDispose = Lifetime::autoDispose;

namespace detail {

class Core;
class NodeBase;
struct Dependent;

// One watch: a dependant (an instance or a component) depends on an instance. A plain watch
// counts every change. A selection keeps what it selected when the dependant watched; a change
// of the instance only asks the dependant to check, and at the flush it re-runs when some
// selection now gives something else. So a selection that changes and changes back within
// one turn costs nothing.
struct Edge {
    Dependent* from = nullptr;
    NodeBase* to = nullptr;
    std::uint64_t round = 0; // the dependant's run or build that last made this watch
    bool always = false;
    std::vector<std::function<bool()>> selections; // each: true when it now selects otherwise

    bool selectionChanged() const;
};

// Something that watches: an instance's body or a component.
struct Dependent {
    virtual ~Dependent() = default;
    // `certain`: a plain watch saw a change; otherwise only a selection may have changed.
    virtual void dependencyChanged(bool certain) = 0;
    virtual NodeBase* asNode() { return nullptr; }

    std::vector<std::unique_ptr<Edge>> deps;
    std::uint64_t round = 0;
    bool running = false; // inside its body or its rebuild, collecting watches
};

// A callback on every change of one instance.
struct Listener {
    NodeBase* node = nullptr;
    std::function<void()> onChange;
    bool active = true;
};

// One run of a body. A Ref points here; once the run is superseded or its instance disposed,
// it is no longer current and nothing it does reaches the instance any more.
struct RunCtx {
    std::weak_ptr<Core> core;
    NodeBase* node = nullptr; // null once the instance is disposed
    bool current = true;
    std::vector<std::function<void()>> disposers;
    std::vector<std::shared_ptr<Listener>> listens;
};

class NodeBase : public Dependent {
public:
    NodeBase(Core& core, Lifetime lifetime, std::string name) : core(core), lifetime(lifetime), name(std::move(name)) {}

    // Before a re-run (not the first run): e.g. an asynchronous value turns to reloading.
    virtual void begin() {}
    // Runs the body; keeps what it produced for commit().
    virtual void execute(Ref& ref) = 0;
    // After the body's synchronous part: publishes the result and notifies.
    virtual void commit() {}
    // At disposal: lets go of the value.
    virtual void teardown() {}

    void dependencyChanged(bool certain) override;
    NodeBase* asNode() override { return this; }
    // The value changed: mark dependants, call listeners.
    void changed();
    std::size_t watchers() const { return dependents.size() + listeners.size(); }

    Core& core;
    const Lifetime lifetime;
    const std::string name;
    std::vector<Edge*> dependents;
    std::vector<std::shared_ptr<Listener>> listeners;
    std::shared_ptr<RunCtx> run;
    std::function<std::unique_ptr<NodeBase>()> unlink; // takes the node out of its table
    std::uint64_t seq = 0;
    bool dirty = false;
    bool check = false; // a selection it watched may give something else
    bool disposed = false;
    bool candidate = false;
};

// A component's watches (see ConsumerRef).
struct ConsumerState final : Dependent, std::enable_shared_from_this<ConsumerState> {
    std::weak_ptr<Core> core;
    QPointer<QObject> owner;
    bool owned = false;
    std::function<void()> rebuild;
    std::vector<std::shared_ptr<Listener>> listens;
    QMetaObject::Connection ownerGone;
    bool pending = false;
    bool check = false;
    bool released = false;

    void dependencyChanged(bool certain) override;
    void release();
};

// Hash of a family argument: Qt's qHash where there is one, std::hash otherwise.
template<class Arg>
struct ArgHash {
    std::size_t operator()(const Arg& arg) const
    {
        if constexpr (requires {
                          {
                              qHash(arg)
                              } -> std::convertible_to<std::size_t>;
                      })
            return qHash(arg);
        else
            return std::hash<Arg>{}(arg);
    }
};

struct FamilyTableBase {
    virtual ~FamilyTableBase() = default;
};
template<class Arg>
struct FamilyTable final : FamilyTableBase {
    std::unordered_map<Arg, std::unique_ptr<NodeBase>, ArgHash<Arg>> nodes;
};

// A readable name for a family argument, for messages.
template<class Arg>
std::string describe(const Arg& arg)
{
    if constexpr (std::is_convertible_v<const Arg&, QString>)
        return QString(arg).toStdString();
    else if constexpr (std::is_arithmetic_v<Arg>)
        return std::to_string(arg);
    else if constexpr (requires {
                           arg.first;
                           arg.second;
                       })
        return describe(arg.first) + ", " + describe(arg.second);
    else
        return "...";
}

// Reads what a view selects from an instance; nothing when the instance failed.
template<class Get>
std::optional<typename Get::Value> tryExtract(const Get& get, NodeBase& node)
{
    try {
        return get.extract(node);
    } catch (...) {
        return std::nullopt;
    }
}

class Core : public std::enable_shared_from_this<Core> {
public:
    using Overrides = std::unordered_map<const void*, std::shared_ptr<const void>>;
    using Make = std::function<std::unique_ptr<NodeBase>()>;

    explicit Core(Overrides overrides);
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Disposes every instance, dependants before what they depend on.
    void teardown();

    std::shared_ptr<const void> overrideFor(const void* decl) const;
    NodeBase* findSingle(const void* decl) const;
    NodeBase& single(const void* decl, const Make& make);

    template<class Arg>
    NodeBase* findMember(const void* decl, const Arg& arg) const
    {
        auto t = _families.find(decl);
        if (t == _families.end())
            return nullptr;
        auto& nodes = static_cast<FamilyTable<Arg>&>(*t->second).nodes;
        auto it = nodes.find(arg);
        return it == nodes.end() ? nullptr : it->second.get();
    }

    template<class Arg>
    NodeBase& member(const void* decl, const Arg& arg, const Make& make)
    {
        if (NodeBase* found = findMember(decl, arg))
            return *found;
        refuseWhileTearingDown();
        auto& slot = _families[decl];
        if (!slot)
            slot = std::make_unique<FamilyTable<Arg>>();
        auto* table = static_cast<FamilyTable<Arg>*>(slot.get());
        std::unique_ptr<NodeBase> owned = make();
        NodeBase& node = *owned;
        node.unlink = [table, arg]() {
            auto it = table->nodes.find(arg);
            std::unique_ptr<NodeBase> out = std::move(it->second);
            table->nodes.erase(it);
            return out;
        };
        table->nodes.emplace(arg, std::move(owned));
        adopt(node);
        return node;
    }

    // Brings an instance up to date: a dirty one runs now. Watching or reading an instance
    // whose body is running is a cycle.
    void ensureFresh(NodeBase& node);
    void markDirty(NodeBase& node);
    void markCheck(NodeBase& node);
    void run(NodeBase& node);

    void addWatch(Dependent& from, NodeBase& to, std::function<bool()> filter);
    // Drops the watches that the dependant's latest run or build did not make again.
    void endRound(Dependent& dependent);
    void dropWatches(Dependent& dependent);

    std::shared_ptr<Listener> addListener(NodeBase& node, std::function<void()> onChange);
    void removeListener(const std::shared_ptr<Listener>& listener);

    // Ends a run: its onDispose callbacks, then its listens.
    void endRun(RunCtx& run);

    void addConsumer(ConsumerState& consumer) { _consumers.insert(&consumer); }
    void removeConsumer(ConsumerState& consumer) { _consumers.erase(&consumer); }
    void requestRebuild(ConsumerState& consumer, bool certain);

    bool tearingDown() const { return _tearingDown; }

    // Generic operations on views (a provider, a family member, a selection, a notifier).
    template<class W>
    NodeBase& locate(const W& w)
    {
        NodeBase& node = w.loc.locate(*this);
        ensureFresh(node);
        return node;
    }

    template<class W>
    std::function<bool()> changeFilter(const W& w, NodeBase& node)
    {
        if constexpr (!W::compares) {
            return {};
        } else {
            return [get = w.get, n = &node, seen = tryExtract(w.get, node)]() {
                auto now = tryExtract(get, *n);
                return !(seen && now && *seen == *now);
            };
        }
    }

    // Calls cb(prev, next) on every change of what the view gives (for a selection or a
    // notifier's controller, only when that differs).
    template<class W, class F>
    std::shared_ptr<Listener> listen(const W& w, F&& cb, bool fireImmediately)
    {
        using V = typename W::Value;
        NodeBase& node = locate(w);
        auto call = std::make_shared<std::decay_t<F>>(std::forward<F>(cb));
        auto invoke = [call](const std::optional<V>& prev, const V& next) {
            if constexpr (std::is_invocable_v<std::decay_t<F>&, const V&>)
                (*call)(next);
            else
                (*call)(prev, next);
        };
        std::optional<V> current = tryExtract(w.get, node);
        auto onChange = [get = w.get, n = &node, last = current, invoke]() mutable {
            std::optional<V> next = tryExtract(get, *n);
            if (!next)
                return;
            if constexpr (W::compares) {
                if (last && *last == *next)
                    return;
            }
            std::optional<V> prev = std::exchange(last, next);
            invoke(prev, *next);
        };
        auto listener = addListener(node, std::move(onChange));
        if (fireImmediately && current)
            invoke(std::nullopt, *current);
        return listener;
    }

private:
    void adopt(NodeBase& node);
    void released(NodeBase& node);
    void refuseWhileTearingDown() const;
    void schedule();
    void flush();
    void dispose(NodeBase& node);
    void rebuildConsumer(ConsumerState& consumer);
    bool selectionsChanged(Dependent& dependent);
    [[noreturn]] void cycle(const NodeBase& node) const;

    Overrides _overrides;
    std::unordered_map<const void*, std::unique_ptr<NodeBase>> _singles;
    std::unordered_map<const void*, std::unique_ptr<FamilyTableBase>> _families;
    std::unordered_set<NodeBase*> _live;
    std::unordered_set<ConsumerState*> _consumers;
    std::deque<NodeBase*> _dirty;
    std::vector<NodeBase*> _candidates;
    std::vector<std::weak_ptr<ConsumerState>> _rebuilds;
    std::vector<std::unique_ptr<NodeBase>> _graveyard;
    std::unique_ptr<QObject> _ticker; // context of the queued flush; dies with the container
    std::uint64_t _seq = 0;
    bool _flushScheduled = false;
    bool _flushing = false;
    bool _tearingDown = false;
};

} // namespace detail
} // namespace platform::state
