/*
 * Turns announced topics and live events into counter bumps that make providers fetch again. A
 * live event enters through onEvent, is mapped to topics unless it is an expected echo, and joins
 * the topics announced directly through changed; both wait in _pending until the gathering timer
 * runs _flush. Each topic has two counters, the due one raised at the announcement and the tick
 * one at the flush, and refreshOn compares them so that a fetch begun in between is not repeated.
 * The pop-up and the listeners get the event whether or not it announced topics.
 */
#include "core/sync.h"

#include "core/alarms.h"
#include "platform/time/timing.h"

#include <QDebug>
#include <QJsonObject>

#include <algorithm>

namespace core {

namespace {

// In milliseconds. A "task.changed" followed 30 ms later by a "comment.added" ends in a single
// bump of "tasks".
constexpr qint64 gatheringWindow = 80;

// "<prefix>:<id>" when the event carries the identifier under key.
void addKeyed(QStringList& topics, const LiveEvent& event, const char* prefix, const char* key)
{
    // An event without the identifier adds nothing here; the general topic still goes out.
    if (auto id = event.id(QString::fromLatin1(key)))
        topics.append(QString::fromLatin1(prefix) + QLatin1Char(':') + *id);
}

} // namespace

SyncHub::SyncHub(platform::state::Ref ref, const std::shared_ptr<Realtime>& realtime) : _ref(std::move(ref))
{
    // Each window is started by changed() when none is running; a repeating timer would go on
    // flushing empty lists.
    _gathering.setSingleShot(true);
    _gathering.setTimerType(Qt::PreciseTimer);
    connect(&_gathering, &QTimer::timeout, this, [this] { _flush(); });
    // Without a Realtime the hub still serves topics announced through changed(). The connection
    // is kept so that dispose() can cut it.
    if (realtime)
        _sub = connect(realtime.get(), &Realtime::events, this, [this](const LiveEvent& e) { onEvent(e); });
}

// dispose() may already have run through the provider's onDispose; stopping, clearing and
// disconnecting a second time change nothing.
SyncHub::~SyncHub() { dispose(); }

void SyncHub::changed(const QStringList& topics)
{
    for (const QString& topic : topics) {
        // A topic already waiting is skipped, so one coming bump raises the due counter once: with
        // the tick at 4 it reads 5, however often the topic is announced within the window.
        if (!_pendingSet.contains(topic)) {
            _pendingSet.insert(topic);
            _pending.append(topic);
            // The topic is already in _pending, so a failure here does not cost it its bump.
            try {
                _ref.read(dueTickProvider(topic).notifier)->setState(_ref.read(tickProvider(topic)) + 1);
            } catch (const std::exception& e) {
                qWarning().noquote() << "topic not marked as due:" << topic << e.what();
            }
        }
    }
    // The window runs from the first announcement: later ones join it without extending it.
    if (!_gathering.isActive())
        _gathering.start(platform::time::ms(gatheringWindow));
}

void SyncHub::_flush()
{
    _gathering.stop();
    // Both containers are emptied before any counter moves, so that a topic announced while the
    // bumps go out opens a window of its own and does not alter the list being walked.
    const QStringList topics = std::exchange(_pending, {});
    _pendingSet.clear();
    for (const QString& topic : topics) {
        try {
            const auto tick = _ref.read(tickProvider(topic).notifier);
            // The tick now reaches the value the due counter has held since the announcement.
            tick->setState(tick->state() + 1);
        } catch (const std::exception& e) {
            qWarning().noquote() << "topic not bumped:" << topic << e.what();
        }
    }
}

// The general topic comes first, then the keyed ones: "task.changed" with task 7 and project 3
// gives "tasks", "task:7", "project:3". A type not listed here gives an empty list and so
// announces nothing, though listeners still hear it.
QStringList SyncHub::topicsFor(const LiveEvent& event)
{
    const QString& type = event.type;
    QStringList topics;
    // Every refreshOn follows "all", so this one topic reaches each provider that uses it,
    // whatever it named.
    if (type == QLatin1String("resync")) {
        topics << QStringLiteral("all");
    } else if (type == QLatin1String("task.changed") || type == QLatin1String("task.deleted")
               || type == QLatin1String("comment.added")) {
        topics << QStringLiteral("tasks");
        addKeyed(topics, event, "task", "task_id");
        addKeyed(topics, event, "project", "project_id");
    } else if (type == QLatin1String("project.changed")) {
        topics << QStringLiteral("projects");
        addKeyed(topics, event, "project", "project_id");
    } else if (type == QLatin1String("purchase.changed")) {
        topics << QStringLiteral("purchases");
        addKeyed(topics, event, "purchase", "purchase_id");
        addKeyed(topics, event, "project", "project_id");
    } else if (type == QLatin1String("quotation.changed")) {
        topics << QStringLiteral("quotations");
        addKeyed(topics, event, "quotation", "quotation_id");
    } else if (type == QLatin1String("expense.changed")) {
        topics << QStringLiteral("expenses");
    } else if (type == QLatin1String("notification.new") || type == QLatin1String("notifications.read")) {
        topics << QStringLiteral("inbox");
    } else if (type == QLatin1String("chat.changed") || type == QLatin1String("chat.read")) {
        // Not "chat.message": a new message carries everything the room list and the badge
        // need, and the chat follower applies it without asking the server again.
        topics << QStringLiteral("chat");
    } else if (type == QLatin1String("membership.changed")) {
        topics << QStringLiteral("org");
    }
    return topics;
}

void SyncHub::expectEcho(const QString& type)
{
    // Ten seconds. Without a deadline, an echo that never arrives would later swallow a real
    // change of the same type.
    constexpr qint64 echoWindow = 10000;
    _echoes.emplace_back(type, QDeadlineTimer(platform::time::ms(echoWindow)));
}

// Asking uses the answer up: a match removes one entry, the oldest of its type, so two expected
// echoes cover two events. Expired entries go first and cannot match.
bool SyncHub::_isEcho(const QString& type)
{
    std::erase_if(_echoes, [](const auto& e) { return e.second.hasExpired(); });
    for (auto it = _echoes.begin(); it != _echoes.end(); ++it)
        if (it->first == type) {
            _echoes.erase(it);
            return true;
        }
    return false;
}

void SyncHub::onEvent(const LiveEvent& event)
{
    if (const QStringList topics = topicsFor(event); !topics.isEmpty() && !_isEcho(event.type))
        changed(topics);
    if (event.type == QLatin1String("notification.new"))
        _popUp(event);

    // A copy: listeners added meanwhile wait for the next event. One removed meanwhile is
    // skipped, since whoever removed it may be gone.
    const auto listeners = _listeners;
    // The entries are shared, not copied: a removal during the loop shows in the removed flag here
    // too, and the entry stays alive until the loop ends.
    for (const auto& entry : listeners) {
        if (entry->removed)
            continue;
        // A listener that throws is logged, and those after it still hear the event.
        try {
            entry->call(event);
        } catch (const std::exception& e) {
            qWarning().noquote() << "live event listener failed:" << e.what();
        } catch (...) {
            qWarning() << "live event listener failed";
        }
    }
}

void SyncHub::_popUp(const LiveEvent& event)
{
    const QJsonValue notification = event.data.value(QStringLiteral("notification"));
    // "pop" must be the JSON value true; a 1 or the text "true" shows nothing.
    if (event.data.value(QStringLiteral("pop")) != QJsonValue(true) || !notification.isObject())
        return;
    const QJsonObject n = notification.toObject();
    QString taskId;
    const QJsonValue target = n.value(QStringLiteral("target_id"));
    // The task identifier stays empty for any other kind of target.
    if (n.value(QStringLiteral("target_type")) == QJsonValue(QStringLiteral("task")) && target.isString())
        taskId = target.toString();
    // Not awaited: a pop-up that cannot be shown only reaches the debug output.
    popUp(live::textForm(n.value(QStringLiteral("title"))), live::textForm(n.value(QStringLiteral("body"))), taskId);
}

std::uint64_t SyncHub::addListener(Listener listener)
{
    // Identifiers start at 1 and count up, so 0 can stand for no listener.
    const std::uint64_t id = _nextId++;
    _listeners.push_back(std::make_shared<Entry>(Entry{id, std::move(listener)}));
    return id;
}

void SyncHub::removeListener(std::uint64_t id)
{
    for (auto it = _listeners.begin(); it != _listeners.end(); ++it) {
        if ((*it)->id == id) {
            (*it)->removed = true;
            _listeners.erase(it);
            return;
        }
    }
}

void SyncHub::dispose()
{
    _gathering.stop();
    _pending.clear();
    _pendingSet.clear();
    disconnect(_sub);
}

// ---- Providers

const platform::state::NotifierFamily<platform::state::StateNotifier<int>, QString> tickProvider =
    platform::state::notifierFamily<platform::state::StateNotifier<int>, QString>(
        platform::state::keepAlive,
        [](platform::state::Ref&, QString) { return std::make_shared<platform::state::StateNotifier<int>>(0); });

const platform::state::NotifierFamily<platform::state::StateNotifier<int>, QString> dueTickProvider =
    platform::state::notifierFamily<platform::state::StateNotifier<int>, QString>(
        platform::state::keepAlive,
        [](platform::state::Ref&, QString) { return std::make_shared<platform::state::StateNotifier<int>>(0); });

const platform::state::Provider<std::shared_ptr<SyncHub>> syncHubProvider =
    platform::state::provider<std::shared_ptr<SyncHub>>(platform::state::keepAlive, [](platform::state::Ref& ref) {
        // The dispose callback holds the hub too, so it still exists when that callback runs.
        auto hub = std::make_shared<SyncHub>(ref, ref.watch(realtimeProvider));
        ref.onDispose([hub] { hub->dispose(); });
        return hub;
    });

const platform::state::StreamProvider<LiveEvent> liveEventsProvider = platform::state::streamProvider<LiveEvent>(
    platform::state::keepAlive, [](platform::state::Ref& ref, platform::state::Emitter<LiveEvent> push) {
        const std::shared_ptr<Realtime> realtime = ref.watch(realtimeProvider);
        const auto c = QObject::connect(realtime.get(), &Realtime::events, realtime.get(),
                                        [push](const LiveEvent& e) { push(e); });
        ref.onDispose([c] { QObject::disconnect(c); });
    });

namespace SyncRef {

void refreshOn(const platform::state::Ref& ref, const QStringList& topics)
{
    // A run that starts while a topic's change is announced and not yet bumped fetches after
    // that change: the bump the gathering brings is not news to it, a later one is.
    auto follow = [&ref](const QString& topic) {
        // Read and not watched: a later announcement must not itself cause a fetch.
        const int due = ref.read(dueTickProvider(topic));
        // With tick 4 and due 5 the selected value is already 5, so the bump to 5 changes nothing
        // and the one to 6 fetches again. With nothing pending, due is not above the tick and the
        // next bump shows.
        ref.watch(tickProvider(topic).select([due](int tick) { return std::max(tick, due); }));
    };
    follow(QStringLiteral("all"));
    for (const QString& topic : topics)
        follow(topic);
}

} // namespace SyncRef

} // namespace core
