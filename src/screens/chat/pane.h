#pragma once
// The conversation of one chat room: the oldest loaded message at the top, the newest at the
// bottom, "Older messages" above them while the server holds more, the message menu on a right
// click, and the composer that sends text, a photo, a video or a file.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "api/models/conversation.h"
#include "core/api.h"

namespace platform::state {
class ConsumerRef;
}
namespace data {
struct ChatState;
}
#include <QScrollArea>
namespace kit::foundation {
class LazyColumn;
}
namespace kit {
class MessageField;
class VeButton;
class TextController;
class Holder;
} // namespace kit
namespace scaffold {
class BarButton;
} // namespace scaffold

namespace screens::chat {

// Whether a message opens a new day, and whether it shows its author line, judged against the
// message just before it (none for the oldest loaded one).
struct Flags {
    bool dayBreak = false;
    bool authorLine = false;
    bool operator==(const Flags&) const = default;
};
Flags flagsFor(const api::models::ChatMessage* older, const api::models::ChatMessage& message);
// The flags of every message of a list, oldest first; the same as flagsFor one by one.
std::vector<Flags> flagsForAll(const QList<api::models::ChatMessage>& messages);
// The header over a bubble: "<first name> · <time>" for others, the time alone for one's own,
// " · edited" after either; empty when another person's message shows no author line.
QString header(const api::models::ChatMessage& message, bool own, bool authorLine);
// The message menu's entries by value ("copy", "edit", "delete", "late"), in order.
QStringList menuEntries(const api::models::ChatMessage& message, const QString& myId, const QDateTime& now);

class ChatPane : public QWidget {
    Q_OBJECT
public:
    ChatPane(QString room, QString title, qreal bubbleWidth, QWidget* parent = nullptr);
    ~ChatPane() override;

    const QString& room() const { return _room; }
    kit::MessageField* composer() const { return _field; }
    QScrollArea* messageList() const { return _scroll; }
    bool isSending() const { return _sending; }
    // How many messages have their bubble made now: those near the view only.
    int madeCount() const;
    // The bubble of a loaded message while it is made, else nullptr.
    QWidget* messageWidget(const QString& id) const;

    QCoro::Task<> send(bool withFile = false);
    QCoro::Task<> menu(api::models::ChatMessage message);

private:
    void rebuild();
    void showList(const data::ChatState& state, const QString& myId);
    void makeList();
    void dropList();
    QWidget* bubble(const api::models::ChatMessage& m, chat::Flags flags, bool own);
    QWidget* bubbleAt(int index);
    // The item's height before it is made, worked out from the message alone.
    int estimate(int index, int width) const;
    bool isOwn(const api::models::ChatMessage& m) const { return !_myId.isEmpty() && m.author.id == _myId; }
    static QString lookOf(const api::models::ChatMessage& m, chat::Flags flags, bool own);
    void showOlder();
    QCoro::Task<std::optional<core::UploadFile>> chooseAttachment();
    void setSending(bool sending);

    QString _room;
    QString _title;
    qreal _bubbleWidth;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::Holder* _area = nullptr;
    QPointer<QScrollArea> _scroll;
    kit::TextController* _text = nullptr;
    kit::MessageField* _field = nullptr;
    scaffold::BarButton* _attach = nullptr;
    scaffold::BarButton* _sendButton = nullptr;
    bool _sending = false;
    // Item i of the list is message i, oldest first, as the room's state holds them. Its own
    // list once messages come in, so that neither side copies the room for each one.
    QList<api::models::ChatMessage> _all;
    std::uint64_t _rewrite = 0; // of the state _all was taken from
    std::vector<chat::Flags> _flags;
    bool _hasMore = false;
    QString _myId;
    kit::foundation::LazyColumn* _list = nullptr;
    kit::VeButton* _older = nullptr;
    // The oldest loaded message has been in view: "Older messages" is offered from then on.
    bool _reachedOldest = false;
};

} // namespace screens::chat
