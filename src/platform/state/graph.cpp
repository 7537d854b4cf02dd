/*
 * Carries a change from one instance to everything that depends on it. A changed instance marks
 * its dependants, the first mark posts a single flush, and the flush drains three queues in order:
 * marked instances, component rebuilds, disposal candidates. Each run or rebuild raises the
 * dependant's round and stamps the watches it makes, so that those with an older stamp can be
 * dropped afterwards. The queues hold raw instance pointers, which is why disposed instances stay
 * in a graveyard until the queues are empty. Once teardown has begun, marking, scheduling and the
 * making of instances are all refused.
 */
#include "platform/state/graph.h"

#include "platform/state/hook.h"
#include "platform/state/ref.h"

#include <QDebug>
#include <algorithm>
#include <stdexcept>

namespace platform::state {

namespace {
RebuildHook& hookSlot()
{
    static RebuildHook hook;
    return hook;
}

// The components whose hook said "not now": their watches stay until they are woken.
std::unordered_set<const void*>& heldConsumers()
{
    // Keyed by address and shared by all containers. Release and teardown erase the entry,
    // otherwise a later component at the same address would be taken for a held one.
    static std::unordered_set<const void*> held;
    return held;
}
} // namespace

void setRebuildHook(RebuildHook hook) { hookSlot() = std::move(hook); }

} // namespace platform::state

namespace platform::state::detail {

namespace {
const RebuildHook& rebuildHook() { return hookSlot(); }
} // namespace

namespace {

// Logs what f throws and carries on, so one failing callback cannot break off a flush, or leave
// `running` set in the callers that clear it afterwards.
template<class F>
void guarded(const char* what, const std::string& name, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("%s of %s failed: %s", what, name.c_str(), e.what());
    } catch (...) {
        qWarning("%s of %s failed", what, name.c_str());
    }
}

// Does not keep the order: the last item fills the hole, so erasing B from A, B, C, D leaves A, D,
// C. An absent item changes nothing.
template<class T>
void eraseOne(std::vector<T>& v, const T& item)
{
    auto it = std::find(v.begin(), v.end(), item);
    if (it != v.end()) {
        *it = std::move(v.back());
        v.pop_back();
    }
}

// Whether `target` can be reached from `start` by following watches.
bool reaches(NodeBase& start, const NodeBase& target)
{
    std::vector<NodeBase*> stack{&start};
    std::unordered_set<NodeBase*> seen;
    while (!stack.empty()) {
        NodeBase* n = stack.back();
        stack.pop_back();
        if (n == &target)
            return true;
        // An instance reached along two paths is expanded once only.
        if (!seen.insert(n).second)
            continue;
        for (auto& e : n->deps)
            stack.push_back(e->to);
    }
    return false;
}

} // namespace

// One differing selection is enough. A comparison that throws counts as a change, so the dependant
// runs again and meets the error itself.
bool Edge::selectionChanged() const
{
    for (const auto& changed : selections) {
        try {
            if (changed())
                return true;
        } catch (...) {
            return true;
        }
    }
    return false;
}

void NodeBase::dependencyChanged(bool certain)
{
    if (certain)
        core.markDirty(*this);
    else
        core.markCheck(*this);
}

void NodeBase::changed()
{
    if (core.tearingDown())
        return;
    for (std::size_t i = 0; i < dependents.size(); ++i) {
        Edge* e = dependents[i];
        // A dependant in the middle of its run that has not watched this yet in that run
        // will read the new value when it does: no need to run it again.
        if (e->from->running && e->round != e->from->round)
            continue;
        // A plain watch passes true and makes the dependant dirty; an edge with selections only
        // passes false, and they are compared later.
        e->from->dependencyChanged(e->always);
    }
    if (listeners.empty())
        return;
    // A callback may add or close listeners. The copy keeps the loop valid and the listeners
    // alive, and the `active` test skips those closed by an earlier callback.
    const auto snapshot = listeners;
    for (const auto& l : snapshot) {
        if (l->active)
            guarded("a listener", name, [&] { l->onChange(); });
    }
}

void ConsumerState::dependencyChanged(bool certain)
{
    if (auto c = core.lock())
        c->requestRebuild(*this, certain);
}

void ConsumerState::release()
{
    if (released)
        return;
    // Set before anything is let go, so from here on requestRebuild ignores this component and a
    // second release returns at once.
    released = true;
    heldConsumers().erase(this);
    QObject::disconnect(ownerGone);
    if (auto c = core.lock()) {
        c->removeConsumer(*this);
        for (auto& l : listens)
            c->removeListener(l);
        c->dropWatches(*this);
    }
    listens.clear();
}

Core::Core(Overrides overrides) : _overrides(std::move(overrides)), _ticker(std::make_unique<QObject>()) {}

// Does nothing more if teardown was called earlier.
Core::~Core() { teardown(); }

std::shared_ptr<const void> Core::overrideFor(const void* decl) const
{
    auto it = _overrides.find(decl);
    return it == _overrides.end() ? nullptr : it->second;
}

// Null when the instance was never made, and again after disposal, since unlinking takes it out of
// the table.
NodeBase* Core::findSingle(const void* decl) const
{
    auto it = _singles.find(decl);
    return it == _singles.end() ? nullptr : it->second.get();
}

NodeBase& Core::single(const void* decl, const Make& make)
{
    if (NodeBase* found = findSingle(decl))
        return *found;
    refuseWhileTearingDown();
    std::unique_ptr<NodeBase> owned = make();
    NodeBase& node = *owned;
    node.unlink = [this, decl]() {
        auto it = _singles.find(decl);
        std::unique_ptr<NodeBase> out = std::move(it->second);
        _singles.erase(it);
        return out;
    };
    // Must come before adopt, which runs the body: a body that asks for its own declaration then
    // finds this node, and ensureFresh reports the cycle. Otherwise it would make a second
    // instance, and so on without end.
    _singles.emplace(decl, std::move(owned));
    adopt(node);
    return node;
}

// Reached only when an instance would have to be made; existing ones can still be found during
// teardown.
void Core::refuseWhileTearingDown() const
{
    if (_tearingDown)
        throw std::logic_error("the container is being destroyed");
}

void Core::adopt(NodeBase& node)
{
    // Numbers the making, not the dependency order: when A's body makes B, A gets 1 and B gets 2,
    // although A depends on B.
    node.seq = ++_seq;
    _live.insert(&node);
    // An instance nobody ends up watching (made by a read) goes at the end of the turn.
    if (node.lifetime == Lifetime::autoDispose) {
        node.candidate = true;
        _candidates.push_back(&node);
        schedule();
    }
    run(node);
}

// Logged as well as thrown, because the exception may be caught on its way out of a body.
[[noreturn]] void Core::cycle(const NodeBase& node) const
{
    const std::string message = "dependency cycle through " + node.name;
    qCritical("%s", message.c_str());
    throw std::logic_error(message);
}

// A dirty node runs; one marked only for checking runs if a selection differs. If it selected
// `count > 0` and count went from 3 to 5, the selection is still true and the body is not run.
void Core::ensureFresh(NodeBase& node)
{
    if (node.running)
        cycle(node);
    if (node.disposed || _tearingDown) // at teardown, callbacks read what is left as it is
        return;
    if (!node.dirty && node.check) {
        node.check = false;
        // Refreshing what it selects from may mark it dirty meanwhile; keep that.
        if (selectionsChanged(node))
            node.dirty = true;
    }
    if (node.dirty)
        run(node);
}

// Refreshes each selected-from instance before comparing, which recurses up through ensureFresh.
// Plain watches are skipped, since their changes arrive as dirty marks.
bool Core::selectionsChanged(Dependent& dependent)
{
    for (std::size_t i = 0; i < dependent.deps.size(); ++i) {
        Edge& e = *dependent.deps[i];
        if (e.always || e.selections.empty())
            continue;
        ensureFresh(*e.to); // judge by its up-to-date value
        if (e.selectionChanged())
            return true;
    }
    return false;
}

void Core::markDirty(NodeBase& node)
{
    if (node.dirty || node.disposed || _tearingDown)
        return;
    node.dirty = true;
    // A check mark has queued the node already; this only makes the mark stronger.
    if (!node.check)
        _dirty.push_back(&node);
    schedule();
}

void Core::markCheck(NodeBase& node)
{
    if (node.dirty || node.check || node.disposed || _tearingDown)
        return;
    node.check = true;
    _dirty.push_back(&node);
    schedule();
}

void Core::run(NodeBase& node)
{
    // Cleared first: the old run's onDispose and the reloading notice call out, and whoever
    // reads this instance meanwhile must not start a second run of it.
    node.dirty = node.check = false;
    const bool rerun = bool(node.run);
    // The old run stops being current before its disposers are called, so nothing done through its
    // Ref reaches the instance any more.
    if (auto old = node.run) {
        old->current = false;
        endRun(*old);
    }
    if (rerun)
        node.begin();
    // A mark made meanwhile is served by this run, which reads everything afresh.
    node.dirty = node.check = false;
    auto ctx = std::make_shared<RunCtx>();
    // Weak, so a Ref that outlives the container does not keep it alive.
    ctx->core = weak_from_this();
    ctx->node = &node;
    node.run = ctx;
    // Makes every existing watch out of date until the body makes it again.
    ++node.round;
    Ref ref(ctx);
    node.running = true;
    guarded("the body", node.name, [&] { node.execute(ref); });
    node.running = false;
    // Watches of the previous run that this one did not make again before its first
    // suspension go now; released instances wait for the end of the turn, so nothing flaps.
    endRound(node);
    // Comes after `running` is cleared, so a callback set off by publishing can read this instance
    // without being taken for a cycle.
    node.commit();
}

// Keeps one edge for each pair, however often the dependant watches. The first watch in a new
// round resets the edge; later ones in that round add to it.
void Core::addWatch(Dependent& from, NodeBase& to, std::function<bool()> filter)
{
    Edge* edge = nullptr;
    for (auto& e : from.deps) {
        if (e->to == &to) {
            edge = e.get();
            break;
        }
    }
    if (!edge) {
        // Tested before the edge exists, so the graph stays free of cycles. If A watches B and B
        // now watches A, B is reachable from A and this throws. Components cannot be watched, so
        // they need no test.
        if (NodeBase* self = from.asNode(); self && (self == &to || reaches(to, *self)))
            cycle(to);
        auto owned = std::make_unique<Edge>();
        owned->from = &from;
        owned->to = &to;
        owned->round = from.round;
        edge = owned.get();
        from.deps.push_back(std::move(owned));
        // A bare pointer to an edge owned by `deps`: it has to leave this list before the edge is
        // destroyed.
        to.dependents.push_back(edge);
    } else if (edge->round != from.round) {
        edge->round = from.round;
        edge->always = false;
        // The old filters compare with values seen in an earlier round.
        edge->selections.clear();
    }
    if (filter)
        edge->selections.push_back(std::move(filter));
    else
        edge->always = true;
}

void Core::endRound(Dependent& dependent)
{
    std::vector<NodeBase*> lost;
    auto& deps = dependent.deps;
    for (std::size_t i = 0; i < deps.size();) {
        if (deps[i]->round == dependent.round) {
            ++i;
            continue;
        }
        NodeBase* to = deps[i]->to;
        eraseOne(to->dependents, deps[i].get());
        // The last edge moves into this slot, so `i` stays put to examine it too. With round 3,
        // stamps 3, 2, 3 become 3, 3.
        deps[i] = std::move(deps.back());
        deps.pop_back();
        lost.push_back(to);
    }
    for (NodeBase* n : lost)
        released(*n);
}

void Core::dropWatches(Dependent& dependent)
{
    // Taken out whole, so the edges live until both loops are done and all links are cut before
    // any instance is reported as released.
    auto deps = std::exchange(dependent.deps, {});
    for (auto& e : deps)
        eraseOne(e->to->dependents, e.get());
    for (auto& e : deps)
        released(*e->to);
}

std::shared_ptr<Listener> Core::addListener(NodeBase& node, std::function<void()> onChange)
{
    auto listener = std::make_shared<Listener>();
    listener->node = &node;
    listener->onChange = std::move(onChange);
    node.listeners.push_back(listener);
    return listener;
}

// Closing twice is harmless. Clearing `node` keeps a handle that is still held from pointing at a
// freed instance.
void Core::removeListener(const std::shared_ptr<Listener>& listener)
{
    if (!listener->active)
        return;
    listener->active = false;
    NodeBase* node = std::exchange(listener->node, nullptr);
    if (!node)
        return;
    eraseOne(node->listeners, listener);
    released(*node);
}

void Core::endRun(RunCtx& run)
{
    const std::string name = run.node ? run.node->name : std::string("a disposed instance");
    // Emptied before the calls, so a callback that leads back here cannot run a disposer twice.
    auto disposers = std::exchange(run.disposers, {});
    for (auto& d : disposers)
        guarded("onDispose", name, d);
    auto listens = std::exchange(run.listens, {});
    for (auto& l : listens)
        removeListener(l);
}

// Only nominates the instance; flush counts its watchers again. If one page lets go and another
// starts watching in the same turn, it survives.
void Core::released(NodeBase& node)
{
    if (node.lifetime != Lifetime::autoDispose || node.disposed || node.candidate || _tearingDown)
        return;
    if (node.watchers() != 0)
        return;
    node.candidate = true;
    _candidates.push_back(&node);
    schedule();
}

void Core::requestRebuild(ConsumerState& consumer, bool certain)
{
    if (consumer.released || _tearingDown)
        return;
    // Queued once for both kinds of request; a certain one arriving after a check just sets
    // `pending`.
    const bool queued = consumer.pending || consumer.check;
    if (certain)
        consumer.pending = true;
    else
        consumer.check = true;
    if (!queued) {
        _rebuilds.push_back(consumer.weak_from_this());
        schedule();
    }
}

void Core::schedule()
{
    // A flush in progress loops until its queues are empty, so it picks up new work without
    // another being posted.
    if (_flushScheduled || _flushing || _tearingDown)
        return;
    _flushScheduled = true;
    QMetaObject::invokeMethod(
        _ticker.get(), [this] { flush(); }, Qt::QueuedConnection);
}

void Core::flush()
{
    _flushScheduled = false;
    if (_flushing || _tearingDown)
        return;
    _flushing = true;
    for (;;) {
        if (!_dirty.empty()) {
            NodeBase* n = _dirty.front();
            _dirty.pop_front();
            // The instance may have been read, and so run, since it was queued.
            if ((!n->dirty && !n->check) || n->disposed)
                continue;
            // Nobody watches it and it goes at the end of the turn: no point running it. It
            // stays dirty, so a watcher that comes back meanwhile runs it first.
            if (n->lifetime == Lifetime::autoDispose && n->watchers() == 0)
                continue;
            ensureFresh(*n);
            continue;
        }
        if (!_rebuilds.empty()) {
            // Taken out first, as a rebuild can queue further ones. Those wait for the next pass,
            // after any newly marked instances.
            auto batch = std::exchange(_rebuilds, {});
            for (auto& weak : batch) {
                if (auto consumer = weak.lock())
                    rebuildConsumer(*consumer);
            }
            continue;
        }
        if (!_candidates.empty()) {
            auto batch = std::exchange(_candidates, {});
            for (NodeBase* n : batch) {
                // Cleared before disposal so that the instance can be nominated again. Disposing A
                // may release B, which only A watched; B then goes in this batch or a later one.
                n->candidate = false;
                if (!n->disposed && n->watchers() == 0)
                    dispose(*n);
            }
            continue;
        }
        break;
    }
    _graveyard.clear();
    _flushing = false;
}

void Core::rebuildConsumer(ConsumerState& consumer)
{
    if ((!consumer.pending && !consumer.check) || consumer.released)
        return;
    if (!consumer.pending) {
        consumer.check = false;
        // Refreshing what it selects from can set `pending` through a plain watch, hence the
        // second look.
        if (!selectionsChanged(consumer) && !consumer.pending)
            return;
    }
    // Cleared before the rebuild, so a change made during it queues another one.
    consumer.pending = consumer.check = false;
    if (consumer.owned && !consumer.owner) {
        consumer.release();
        return;
    }
    // Held back already: its wake brings it back, with whatever changed meanwhile.
    if (heldConsumers().count(&consumer))
        return;
    const RebuildHook& hook = rebuildHook();
    if (hook.ready && consumer.owner) {
        std::weak_ptr<ConsumerState> weak = consumer.weak_from_this();
        auto wake = [weak] {
            auto state = weak.lock();
            // Does nothing unless the component is held, so a repeated wake is ignored. It asks
            // with certainty because the marks were cleared before holding.
            if (!state || heldConsumers().erase(state.get()) == 0)
                return;
            if (auto c = state->core.lock())
                c->requestRebuild(*state, true);
        };
        // Stays true if the hook throws, so the rebuild goes ahead.
        bool ready = true;
        guarded("a rebuild's hook", "a component", [&] { ready = hook.ready(consumer.owner, wake); });
        if (!ready) {
            heldConsumers().insert(&consumer);
            return;
        }
    }
    ++consumer.round;
    consumer.running = true;
    if (hook.around && consumer.owner)
        guarded("a rebuild", "a component", [&] { hook.around(consumer.owner, consumer.rebuild); });
    else
        guarded("a rebuild", "a component", [&] { consumer.rebuild(); });
    consumer.running = false;
    // A component released during its own rebuild has dropped its watches already.
    if (!consumer.released)
        endRound(consumer);
}

void Core::dispose(NodeBase& node)
{
    // Set first: from here on marks, refreshes and nominations pass this instance by.
    node.disposed = true;
    node.dirty = node.check = false;
    _live.erase(&node);
    if (auto ctx = node.run) {
        ctx->current = false;
        endRun(*ctx);
        // Left until the disposers have run, since endRun takes the instance's name from it.
        ctx->node = nullptr;
    }
    node.teardown();
    for (auto& l : node.listeners) {
        l->active = false;
        l->node = nullptr;
    }
    node.listeners.clear();
    dropWatches(node);
    // Ownership moves from the table to the graveyard, so the next request for the same key makes
    // a new instance.
    _graveyard.push_back(node.unlink());
}

void Core::teardown()
{
    if (_tearingDown)
        return;
    _tearingDown = true;
    for (ConsumerState* c : std::vector<ConsumerState*>(_consumers.begin(), _consumers.end())) {
        c->released = true;
        heldConsumers().erase(c);
        QObject::disconnect(c->ownerGone);
        for (auto& l : c->listens)
            removeListener(l);
        c->listens.clear();
        dropWatches(*c);
    }
    _consumers.clear();
    for (NodeBase* n : _live) {
        for (auto& l : n->listeners) {
            l->active = false;
            l->node = nullptr;
        }
        n->listeners.clear();
    }
    // Dependants first: an instance goes once nothing watches it any more.
    while (!_live.empty()) {
        // With A watching B and B watching C, three passes dispose A, then B, then C.
        std::vector<NodeBase*> ready;
        for (NodeBase* n : _live) {
            if (n->dependents.empty())
                ready.push_back(n);
        }
        // Should no instance be free of dependants, all go together, so the loop still ends.
        if (ready.empty())
            ready.assign(_live.begin(), _live.end());
        std::sort(ready.begin(), ready.end(), [](NodeBase* a, NodeBase* b) { return a->seq > b->seq; });
        for (NodeBase* n : ready) {
            if (!n->disposed)
                dispose(*n);
        }
    }
    // The queues point at instances that the graveyard is about to free.
    _dirty.clear();
    _candidates.clear();
    _rebuilds.clear();
    _graveyard.clear();
    _singles.clear();
    _families.clear();
}

} // namespace platform::state::detail
