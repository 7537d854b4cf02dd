#pragma once
// The notices the server keeps for the signed-in user, unread first ("New · n") then the read
// ones ("Earlier"), each in the server's order. A tap marks a notice read and opens what it is
// about. The same rows stand on the page "/inbox" (InboxScreen) and in the pop-over of the wide
// frame's bell (InboxPanel).
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "api/models/conversation.h"
#include "kit/foundation/icons.h"
#include "kit/loaded.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class LoadedBase;
}

namespace screens::inbox {

// The icon and tone word ("amber", "red", "green", "grey", "blue") of a notice type: the first
// rule that matches wins.
struct Look {
    kit::foundation::Icon icon = kit::foundation::Icon::none;
    QString tone;
    bool operator==(const Look&) const = default;
};
Look look(const QString& type);

// The application path a notice leads to, or none. Identifiers are server texts: each goes
// into the path as one encoded segment.
std::optional<QString> noticeTarget(const api::models::Notice& notice, bool owner);

// Marks every notice read; announces "inbox" after success, toasts the error's message after a
// failure.
QCoro::Task<> markAllRead(QWidget* context);

// The rows of the notices, shown through Loaded; `open` gets the path of a tapped notice.
class InboxRows : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(const QString& path)>;
    explicit InboxRows(Open open, QWidget* parent = nullptr);
    ~InboxRows() override;

    kit::Loaded<api::models::PagedNotice>* loaded() const { return _loaded; }
    // What a tap on the row of `notice` does: marks it read when unread, then opens its target.
    QCoro::Task<> openNotice(api::models::Notice notice);

private:
    void rebuild();
    QWidget* build(const api::models::PagedNotice& page);

    Open _open;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::Loaded<api::models::PagedNotice>* _loaded = nullptr;
};

class InboxScreen : public QWidget {
    Q_OBJECT
public:
    explicit InboxScreen(QWidget* parent = nullptr);
};

// The pop-over's content: "Inbox" with "Mark all read", then the rows, only as tall as they are.
class InboxPanel : public QWidget {
    Q_OBJECT
public:
    explicit InboxPanel(InboxRows::Open open, QWidget* parent = nullptr);
};

} // namespace screens::inbox
