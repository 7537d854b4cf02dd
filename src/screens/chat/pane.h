#pragma once
// The conversation of one chat room: the oldest loaded message at the top, the newest at the
// bottom, "Older messages" above them while the server holds more, the message menu on a right
// click, and the composer that sends text, a photo, a video or a file.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/conversation.h"
#include "core/api.h"

namespace rx {
class ConsumerRef;
}
#include <QScrollArea>
class MessageField;
class QVBoxLayout;
class VeButton;
class TextController;
class BarButton;
namespace screens {
class Holder;
}

namespace chat {
// Whether a message opens a new day, and whether it shows its author line, judged against the
// message just before it (none for the oldest loaded one).
struct Flags {
    bool dayBreak = false;
    bool authorLine = false;
    bool operator==(const Flags&) const = default;
};
Flags flagsFor(const models::ChatMessage* older, const models::ChatMessage& message);
// The header over a bubble: "<first name> · <time>" for others, the time alone for one's own,
// " · edited" after either; empty when another person's message shows no author line.
QString header(const models::ChatMessage& message, bool own, bool authorLine);
// The message menu's entries by value ("copy", "edit", "delete", "late"), in order.
QStringList menuEntries(const models::ChatMessage& message, const QString& myId, const QDateTime& now);
} // namespace chat

class ChatPane : public QWidget {
    Q_OBJECT
public:
    ChatPane(QString room, QString title, qreal bubbleWidth, QWidget* parent = nullptr);
    ~ChatPane() override;

    const QString& room() const { return _room; }
    MessageField* composer() const { return _field; }
    QScrollArea* messageList() const { return _scroll; }
    bool isSending() const { return _sending; }
    // How many of the newest loaded messages have their bubble built.
    int builtCount() const { return _built; }

    QCoro::Task<> send(bool withFile = false);
    QCoro::Task<> menu(models::ChatMessage message);

private:
    void rebuild();
    void showList(const QList<models::ChatMessage>& messages, bool hasMore, const QString& myId);
    QWidget* bubble(const models::ChatMessage& m, chat::Flags flags, bool own);
    // onlyOlder: the list is unchanged and only older bubbles are added in front.
    void layoutBubbles(bool onlyOlder = false);
    void dropList();
    // The reader's place: at the newest message, or a bubble and its distance from the top.
    void remember();
    void restore();
    // Builds older bubbles while the reader is near the top.
    void grow();
    qsizetype indexOf(const QString& id) const;
    static QString lookOf(const models::ChatMessage& m, chat::Flags flags, bool own);
    QCoro::Task<std::optional<UploadFile>> chooseAttachment();
    void setSending(bool sending);

    QString _room;
    QString _title;
    qreal _bubbleWidth;
    std::unique_ptr<rx::ConsumerRef> _ref;
    screens::Holder* _area = nullptr;
    QPointer<QScrollArea> _scroll;
    TextController* _text = nullptr;
    MessageField* _field = nullptr;
    BarButton* _attach = nullptr;
    BarButton* _sendButton = nullptr;
    bool _sending = false;
    // What the list shows now, to keep the reader's place when it changes.
    QString _firstId;
    QString _lastId;
    int _shownCount = -1;
    // Bubbles are built for the newest `_built` messages only, more as the reader scrolls up.
    static constexpr int kFirstBuilt = 30;
    static constexpr int kChunk = 20;
    struct Built {
        QString look;
        QPointer<QWidget> widget;
    };
    QList<models::ChatMessage> _all;
    bool _hasMore = false;
    QString _myId;
    int _built = 0;
    QWidget* _content = nullptr;
    QVBoxLayout* _column = nullptr;
    VeButton* _older = nullptr;
    QHash<QString, Built> _bubbles;
    QStringList _shownIds; // in the list's order
    bool _stickBottom = true;
    QString _anchor; // a message id: its bubble may be built anew
    int _anchorOffset = 0;
    bool _placing = false;
};
