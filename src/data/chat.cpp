#include "data/chat.h"

#include "api/models/replies.h"
#include "core/realtime.h"
#include "core/session.h"
#include "core/sync.h"
#include "data/reads/mine.h"
#include "platform/time/timing.h"

#include <QDebug>
#include <QGuiApplication>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace data {

using namespace core;
using namespace data::reads;
using api::models::ChatMessage;
using api::models::MessagePage;

namespace {

const QString orgKey = QStringLiteral("org");

// While live messages keep coming, the room is marked read at most this often.
constexpr qint64 markPause = 2000;

// An identifier joined into a path can add no segment, query or fragment of its own.
QString segment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

std::uint64_t newRewrite()
{
    static std::uint64_t last = 0;
    return ++last;
}

// A page arrives newest first; the room holds its messages oldest first.
QList<ChatMessage> oldestFirst(const QList<ChatMessage>& page)
{
    return QList<ChatMessage>(page.crbegin(), page.crend());
}

void warn(const char* what, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning("chat: %s failed: %s", what, e.what());
    } catch (...) {
        qWarning("chat: %s failed", what);
    }
}

} // namespace

ChatController::ChatController(platform::state::Ref ref, QString key)
    : platform::state::StateNotifier<ChatState>(ChatState{}), _ref(std::move(ref)), _key(std::move(key)),
      _markTimer(std::make_unique<QTimer>())
{
    _markTimer->setSingleShot(true);
    QObject::connect(_markTimer.get(), &QTimer::timeout, _markTimer.get(), [this] {
        if (!_disposed)
            _startMarkRead(false);
    });
    // The person looks elsewhere: what they saw is read now, not at the end of the pause.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::applicationStateChanged, _markTimer.get(),
                         [this](Qt::ApplicationState s) {
                             if (s != Qt::ApplicationActive)
                                 _markNowIfDue();
                         });
}

ChatController::~ChatController() = default;

void ChatController::dispose()
{
    if (_disposed)
        return;
    // Leaving the room: a live message still waiting for its read mark gets it now.
    _markNowIfDue();
    _disposed = true;
}

std::shared_ptr<Api> ChatController::_api() const { return _ref.read(apiProvider); }

QString ChatController::_org() const { return _ref.read(orgIdProvider); }

QString ChatController::_base() const
{
    if (_key == orgKey)
        return "/orgs/" + segment(_org()) + "/chat";
    return "/projects/" + segment(_key) + "/chat";
}

void ChatController::_announce()
{
    // Runs after a change succeeded: a failure here must not turn it into an error.
    try {
        _ref.read(syncHubProvider)->changed({QStringLiteral("chat")});
    } catch (...) {
        warn("announcing \"chat\"", std::current_exception());
    }
}

QCoro::Task<> ChatController::_quietly(QCoro::Task<> task, const char* what)
{
    try {
        co_await task;
    } catch (...) {
        warn(what, std::current_exception());
    }
}

void ChatController::_startLoad() { static_cast<void>(_quietly(load(), "loading the room")); }

void ChatController::_startMarkRead(bool afterLoad)
{
    if (_disposed)
        return;
    _markTimer->stop();
    _lastMark.start();
    try {
        static_cast<void>(_quietly(_mark(_api(), _base() + "/read/", _ref, _key, afterLoad), "marking the room read"));
    } catch (...) {
        warn("marking the room read", std::current_exception()); // the services are gone: the run ends
    }
}

void ChatController::_markSoon()
{
    if (_disposed || _markTimer->isActive())
        return; // one is due already
    const qint64 pause = platform::time::ms(markPause).count();
    const qint64 since = _lastMark.isValid() ? _lastMark.elapsed() : pause;
    if (since >= pause)
        _startMarkRead(false);
    else
        _markTimer->start(int(pause - since));
}

void ChatController::_markNowIfDue()
{
    if (!_disposed && _markTimer->isActive())
        _startMarkRead(false);
}

QCoro::Task<> ChatController::_mark(std::shared_ptr<Api> api, QString path, platform::state::Ref ref, QString key,
                                    bool afterLoad)
{
    // The server tells every session of the user about the mark; this one has its answer
    // from the reply already. Said first: the notice may overtake the reply.
    ref.read(syncHubProvider)->expectEcho(QStringLiteral("chat.read"));
    try {
        const QJsonObject empty;
        co_await api->post(path, empty);
    } catch (const ApiError&) {
        co_return;
    }
    // Runs also when the room has closed meanwhile: the server took the mark either way.
    ref.read(chatFollowerProvider)->roomRead(key, afterLoad);
}

QCoro::Task<> ChatController::load()
{
    if (_disposed)
        co_return;
    const std::weak_ptr<char> life = _life;
    const std::shared_ptr<Api> api = _api();
    QJsonValue reply;
    std::optional<QString> failure;
    try {
        reply = co_await api->get(_base() + "/messages/");
    } catch (const ApiError& e) {
        failure = e.message;
    }
    if (life.expired() || _disposed)
        co_return;
    if (failure) {
        ++_generation;
        setState(
            ChatState{.messages = {}, .loading = false, .hasMore = false, .error = failure, .rewrite = newRewrite()});
        co_return;
    }
    const MessagePage page = api::models::one(reply, &MessagePage::fromJson);
    ++_generation;
    setState(ChatState{.messages = oldestFirst(page.results),
                       .loading = false,
                       .hasMore = page.hasMore,
                       .error = std::nullopt,
                       .rewrite = newRewrite()});
    _startMarkRead(true);
}

QCoro::Task<> ChatController::older()
{
    if (_disposed)
        co_return;
    const ChatState& now = state();
    if (now.messages.isEmpty() || !now.hasMore || _olderFor == _generation)
        co_return;
    const std::uint64_t generation = _generation;
    const QString before = now.messages.first().id;
    const std::weak_ptr<char> life = _life;

    _olderFor = generation;
    std::optional<MessagePage> page;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<Api> api = _api();
        QJsonObject query;
        query.insert(QStringLiteral("before"), before);
        const QJsonValue reply = co_await api->get(_base() + "/messages/", query);
        page = api::models::one(reply, &MessagePage::fromJson);
    } catch (...) {
        failure = std::current_exception();
    }
    // However it ended, the way is free again for the next older page of the same list.
    if (!life.expired() && _olderFor == generation)
        _olderFor.reset();
    if (failure)
        std::rethrow_exception(failure);
    if (life.expired() || _disposed || generation != _generation) // gone, or a load replaced the list
        co_return;

    const ChatState& current = state();
    QSet<QString> held;
    held.reserve(current.messages.size());
    for (const ChatMessage& m : current.messages)
        held.insert(m.id);
    QList<ChatMessage> messages;
    messages.reserve(page->results.size() + current.messages.size());
    for (const ChatMessage& m : oldestFirst(page->results))
        if (!held.contains(m.id))
            messages.append(m);
    messages.append(current.messages);
    setState(ChatState{.messages = std::move(messages),
                       .loading = false,
                       .hasMore = page->hasMore,
                       .error = std::nullopt,
                       .rewrite = current.rewrite});
}

QCoro::Task<> ChatController::send(QString text, std::optional<UploadFile> file)
{
    if (_disposed)
        co_return;
    const std::weak_ptr<char> life = _life;
    const std::shared_ptr<Api> api = _api();
    const QString path = _base() + "/messages/";
    QJsonValue reply;
    if (file) {
        QJsonObject fields;
        if (!text.isEmpty())
            fields.insert(QStringLiteral("body"), text);
        reply = co_await api->upload(path, *file, QStringLiteral("file"), fields);
    } else {
        QJsonObject body;
        body.insert(QStringLiteral("body"), text);
        reply = co_await api->post(path, body);
    }
    if (life.expired() || _disposed)
        co_return;
    _add(api::models::one(reply, &ChatMessage::fromJson));
    _announce();
}

QCoro::Task<> ChatController::edit(ChatMessage message, QString text)
{
    if (_disposed)
        co_return;
    const std::weak_ptr<char> life = _life;
    const std::shared_ptr<Api> api = _api();
    QJsonObject body;
    body.insert(QStringLiteral("body"), text);
    const QJsonValue reply = co_await api->patch("/chat/messages/" + segment(message.id) + "/", body);
    if (life.expired() || _disposed)
        co_return;
    _put(api::models::one(reply, &ChatMessage::fromJson));
}

QCoro::Task<> ChatController::remove(ChatMessage message)
{
    if (_disposed)
        co_return;
    const std::weak_ptr<char> life = _life;
    const std::shared_ptr<Api> api = _api();
    co_await api->delete_("/chat/messages/" + segment(message.id) + "/");
    if (life.expired() || _disposed)
        co_return;
    _put(message.removedCopy());
}

QCoro::Task<> ChatController::markRead()
{
    if (_disposed)
        co_return;
    _markTimer->stop();
    _lastMark.start();
    co_await _mark(_api(), _base() + "/read/", _ref, _key, false);
}

void ChatController::_onLive(const LiveEvent& event)
{
    if (_disposed)
        return;
    if (event.type == QLatin1String("resync")) {
        _startLoad();
        return;
    }
    const bool added = event.type == QLatin1String("chat.message");
    if (!added && event.type != QLatin1String("chat.changed"))
        return;

    const std::optional<QString> project = event.id(QStringLiteral("project_id"));
    if (_key == orgKey) {
        if (project || event.id(QStringLiteral("org_id")) != std::optional<QString>(_org()))
            return;
    } else if (project != _key) {
        return;
    }

    const QJsonValue raw = event.data.value(QLatin1String("message"));
    if (!raw.isObject())
        return;
    std::optional<ChatMessage> message;
    try {
        message = ChatMessage::fromJson(raw.toObject());
    } catch (const std::exception&) {
        return; // an unreadable message changes nothing
    }
    if (added) {
        _add(*message);
        _markSoon(); // also for the echo of a message already shown
    } else {
        _put(*message);
    }
}

void ChatController::_add(const ChatMessage& message)
{
    const QList<ChatMessage>& held = state().messages;
    // An echo is of a message sent a moment ago: looked for from the newest end.
    for (qsizetype i = held.size() - 1; i >= 0; --i)
        if (held[i].id == message.id)
            return;
    // Appended where it is: a room of thousands is not copied for every message that comes in.
    updateState([&](ChatState& s) {
        s.messages.append(message);
        s.loading = false;
        s.error.reset();
    });
}

void ChatController::_put(const ChatMessage& message)
{
    const ChatState& now = state();
    QList<ChatMessage> messages = now.messages;
    for (ChatMessage& m : messages)
        if (m.id == message.id)
            m = message;
    setState(ChatState{.messages = std::move(messages),
                       .loading = false,
                       .hasMore = now.hasMore,
                       .error = std::nullopt,
                       .rewrite = newRewrite()});
}

std::shared_ptr<ChatController> openChatRoom(platform::state::Ref& ref, const QString& key)
{
    // A project's room holds that project's live topic while it is open; the organisation's
    // notices come with the session's own topic.
    if (key != orgKey)
        ref.watch(liveTopicProvider("project:" + key));

    auto controller = std::make_shared<ChatController>(ref, key);
    const std::weak_ptr<ChatController> weak = controller;
    const std::shared_ptr<ChatFollower> follower = ref.read(chatFollowerProvider);
    follower->opened(key);
    ref.listen(liveEventsProvider, [weak](const platform::state::Async<LiveEvent>& next) {
        // Only a new event: a stream that restarts or fails repeats its last value.
        if (next.isLoading() || next.hasError() || !next.hasValue())
            return;
        const std::shared_ptr<ChatController> c = weak.lock();
        if (!c)
            return;
        try {
            c->_onLive(next.value());
        } catch (...) {
            warn("a live notice", std::current_exception());
        }
    });
    ref.onDispose([weak, follower, key] {
        follower->closed(key);
        if (const auto c = weak.lock())
            c->dispose();
    });
    controller->_startLoad();
    return controller;
}

const platform::state::NotifierFamily<ChatController, QString> chatProvider =
    platform::state::notifierFamily<ChatController, QString>(
        platform::state::autoDispose,
        [](platform::state::Ref& ref, const QString& key) { return openChatRoom(ref, key); });

} // namespace data
