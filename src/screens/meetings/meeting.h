#pragma once
// One set of meeting notes: kind and day, title, facts, what was said and decided, and the
// comments with a composer. Whoever may change the notes also gets a preview and the notes menu.
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/conversation.h"
#include "kit/foundation/icons.h"

class QTimer;
namespace kit {
class TextController;
}

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class Holder;
}

namespace screens::meetings {

class MeetingScreen : public QWidget {
    Q_OBJECT
public:
    // id: the meeting
    explicit MeetingScreen(QString id, QWidget* parent = nullptr);
    ~MeetingScreen() override;

    const QString& id() const { return _id; }
    bool inPreview() const { return _preview; }
    kit::TextController* composer() const { return _text; }

    QCoro::Task<> send();
    QCoro::Task<> menu();

private:
    void rebuild();
    void frame(const QString& title, int actions);
    void setPreview(bool preview);
    QWidget* body(const api::models::Meeting& m);
    QWidget* fact(kit::foundation::Icon icon, const QString& label, const QString& value);
    QWidget* bubble(const api::models::MeetingComment& c, const QString& myId);
    void changed(const QString& projectId);
    void removeComment(QString commentId);

    QString _id;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::TextController* _text = nullptr;
    QPointer<QWidget> _composerRow;
    QPointer<QWidget> _screen;
    kit::Holder* _content = nullptr;
    QTimer* _tick = nullptr;
    bool _preview = false;
    bool _sending = false;
    bool _framed = false;
    QString _title;
    int _actions = -1;
    std::optional<api::models::Meeting> _meeting;
    QList<api::models::MeetingComment> _comments;
    QString _myId;
};

} // namespace screens::meetings
