#pragma once
// The messages of one chat room, held and changed in place: the newest page on opening, older
// pages on request, the user's own sends, edits and deletions, and the room's live notices
// merged as they come. Messages are told apart by their id only; the list is oldest first and
// never sorted by time.
//
//   auto state = _ref.watch(chatProvider(key));          // key: "org" or a project's id
//   co_await _ref.read(chatProvider(key).notifier)->send(text, std::nullopt);
#include "api/models/conversation.h"
#include "core/api.h"
#include "platform/state/state.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace core {
struct LiveEvent;
}
class QTimer;

namespace data {

// Immutable by convention: every change makes a new one.
struct ChatState {
    QList<api::models::ChatMessage> messages; // oldest first
    bool loading = true;                      // only in the initial state
    bool hasMore = false;                     // the server holds messages older than the first one
    std::optional<QString> error;             // the message of the ApiError of a failed load
    // A new stamp, unique in the run, for every change to messages already held (an edit, a
    // removal, a load replacing the list); new messages at the end and an older page in front
    // keep it. Lets a reader that keeps its own copy take over only what was added.
    std::uint64_t rewrite = 0;
};

class ChatController final : public platform::state::StateNotifier<ChatState> {
public:
    // `key`: "org" for the organisation's room, else a project's identifier. Starts in the
    // initial state; chatProvider hooks it to the live events and starts the first load.
    ChatController(platform::state::Ref ref, QString key);
    ~ChatController() override;

    const QString& key() const { return _key; }

    // The newest page replaces the list as a whole, then the room is marked read. An ApiError
    // becomes the failed state (no messages, `error` set) instead of reaching the caller;
    // any other failure leaves the state as it was and is thrown.
    QCoro::Task<> load();
    // The page before the oldest message, put in front. Sends nothing when the list is empty,
    // nothing older exists, or an older page is already on its way. A page that comes back
    // after a load replaced the list is dropped, and so are its messages already in the list.
    // Failures are thrown; the state then stays as it was.
    QCoro::Task<> older();
    // The text as it is (may be empty), with a file when given; the created message is added
    // and "chat" announced. Failures are thrown; nothing is added then.
    QCoro::Task<> send(QString text, std::optional<core::UploadFile> file = std::nullopt);
    // Failures are thrown.
    QCoro::Task<> edit(api::models::ChatMessage message, QString text);
    // The message stays in its place as a deleted one. Failures are thrown.
    QCoro::Task<> remove(api::models::ChatMessage message);
    // Tells the server the room is read, then clears the room's unread count in the room list
    // and the badge (the chat follower). An ApiError is ignored (and nothing changes then).
    QCoro::Task<> markRead();

    // The room was closed: replies that arrive later change nothing. Done by chatProvider.
    void dispose();

private:
    friend std::shared_ptr<ChatController> openChatRoom(platform::state::Ref& ref, const QString& key);

    void _onLive(const core::LiveEvent& event);
    void _add(const api::models::ChatMessage& message);
    void _put(const api::models::ChatMessage& message);
    std::shared_ptr<core::Api> _api() const;
    QString _base() const;
    QString _org() const;
    void _announce();
    // The fire-and-forget forms: whatever they throw is logged, never lost in a task.
    void _startLoad();
    void _startMarkRead(bool afterLoad);
    static QCoro::Task<> _quietly(QCoro::Task<> task, const char* what);
    // The read mark for live messages: at once when none went out for a while, else once at
    // the end of the pause; a pending one goes when the room closes or the window loses focus.
    void _markSoon();
    void _markNowIfDue();
    static QCoro::Task<> _mark(std::shared_ptr<core::Api> api, QString path, platform::state::Ref ref, QString key,
                               bool afterLoad);

    platform::state::Ref _ref;
    QString _key;
    // Bumped whenever a load replaces the list: an older page asked for before belongs to a
    // list that is gone.
    std::uint64_t _generation = 0;
    std::optional<std::uint64_t> _olderFor; // the generation an older page is on its way for
    bool _disposed = false;
    std::unique_ptr<QTimer> _markTimer;                     // runs while a live message waits for its read mark
    QElapsedTimer _lastMark;                                // since the last read mark went out
    std::shared_ptr<char> _life = std::make_shared<char>(); // gone with this object: checked after waits
};

// One controller per open room, by room key; disposed when nothing shows the room any more
// (it then stops hearing live events and lets go of the project's live topic).
extern const platform::state::NotifierFamily<ChatController, QString> chatProvider;

} // namespace data
