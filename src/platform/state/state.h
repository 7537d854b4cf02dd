#pragma once
// The reactive state container. UI thread only.
//
// Declare providers once, at namespace scope (`extern const` in a header, defined in a .cpp):
//
//   const auto apiProvider = platform::state::provider<std::shared_ptr<Api>>(platform::state::keepAlive,
//       [](platform::state::Ref& ref) { return std::make_shared<Api>(ref.watch(serverProvider)); });
//
//   const auto tickProvider = platform::state::notifierFamily<platform::state::StateNotifier<int>, QString>(platform::state::keepAlive,
//       [](platform::state::Ref&, QString) { return std::make_shared<platform::state::StateNotifier<int>>(0); });
//
//   const auto taskProvider = platform::state::asyncFamily<TaskDetail, QString>(platform::state::autoDispose,
//       [](platform::state::Ref& ref, QString id) -> QCoro::Task<TaskDetail> {
//           ref.watch(tickProvider("task:" + id));
//           auto api = ref.read(apiProvider);
//           co_return TaskDetail::fromJson(co_await api->get("/tasks/" + id + "/"));
//       });
//
//   const auto eventsProvider = platform::state::streamProvider<Event>(platform::state::keepAlive,
//       [](platform::state::Ref& ref, platform::state::Emitter<Event> send) {
//           auto c = QObject::connect(source, &Source::event, [send](const Event& e) { send(e); });
//           ref.onDispose([c] { QObject::disconnect(c); });
//       });
//
// Kinds: provider/family (a value), notifierProvider/notifierFamily (a StateNotifier
// controller), asyncProvider/asyncFamily (an Async<T> from a QCoro::Task<T> body),
// streamProvider (events pushed through an Emitter). Each takes platform::state::keepAlive or
// platform::state::autoDispose first. Types for `extern` declarations: platform::state::Provider<T>,
// platform::state::ProviderFamily<T, Arg>, platform::state::NotifierProvider<C>, platform::state::NotifierFamily<C, Arg>,
// platform::state::AsyncProvider<T>, platform::state::AsyncFamily<T, Arg>, platform::state::StreamProvider<T>. A family argument is
// anything with == and a qHash (or std::hash): QString, std::pair<QString, QString>, a struct.
//
// main and each test make one platform::state::Container, optionally with overrides:
//   platform::state::Container c({prefsProvider.overrideWithValue(settings),
//                    clockProvider.overrideWith([](platform::state::Ref&) { return fixedClock(); })});
// A component watches through an platform::state::ConsumerRef tied to its QObject (see container.h).
// A test waiting for an auto-dispose value keeps it alive with a listen while it waits:
//   auto sub = c.listen(taskProvider("7"), [](const platform::state::Async<TaskDetail>&) {});
//   QTest::qWaitFor([&] { return !c.read(taskProvider("7")).isLoading(); });
//
// Use them through a Ref (inside bodies), a ConsumerRef (components) or the Container:
//
//   ref.watch(p)            value, and a re-run when it changes (a component: one rebuild)
//   ref.read(p)             value, no dependency
//   ref.watch(p.select(f))  f(value); counts as a change only when f(new) != f(old)
//   ref.read(p.notifier)    the controller of a notifier provider (watch(p) gives its state)
//   ref.listen(p, cb)       cb(next) or cb(prev, next) on each change; fireImmediately = true
//                           also calls it now, with an empty prev
//   ref.invalidate(p)       run p again, keeping its value while reloading
//   ref.onDispose(cb)       when this run ends
//
// Rules the rest of the code may rely on:
// - An instance is made on first use and runs its body at once. Watches are collected anew on
//   every run; an auto-dispose instance that nobody watches or listens to any more is disposed
//   at the end of the event-loop turn, so letting go and taking up again in one turn keeps it.
//   Disposal ends the run (its onDispose callbacks, its listens), then lets go of what it
//   watched. A later watcher gets a new instance and a new run. Keep-alive instances go only
//   with the container.
// - onDispose callbacks belong to the run that added them: they run before the next run of the
//   same instance starts, and at disposal; in the order they were added.
// - A change marks dependants dirty; each re-runs once, later in the same turn (a queued call),
//   however many of its dependencies changed. Listeners are called at once, on every change.
// - A plain provider counts a new value as a change only when it differs (==) where its type
//   can be compared; notifiers, asynchronous values and streams count every new state/event.
// - A watched selection is judged at the end of the turn against what the watcher last got:
//   changing and changing back within one turn costs no re-run. A listened selection is
//   judged at each change. A listener is not called while a plain provider is failing.
// - A stream's watch/read gives the latest event (Async, loading before the first); a listener
//   gets every later event and none from before it listened (fireImmediately gives the latest).
// - A Ref is cheap to copy (controllers keep one). Once its run is over, watch acts as read,
//   listen gives a closed Subscription and onDispose calls back at once (see ref.h).
// - Asynchronous values (Async<T>): each run is a generation; only the current run settles
//   the value. A superseded or disposed run's reply, error or late watch goes nowhere. Watches
//   made after a co_await by the current run count. Re-runs keep the value and the error,
//   flagged as reloading; an error keeps the value.
// - A body's exception is its error: in Async<T> for asynchronous and stream providers;
//   rethrown to whoever watches or reads a plain or notifier provider. Nothing retries.
// - Coroutine bodies may take their argument by value or by const reference and may capture:
//   each run keeps its Ref, argument and body alive until the body finishes.
// - A dependency cycle is a programming error: the watch that closes it throws
//   std::logic_error (logged with qCritical).
#include "platform/state/container.h"
