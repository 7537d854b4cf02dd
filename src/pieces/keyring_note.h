#pragma once
// What the secure store's state means for staying signed in, above whatever page the person is
// on, with a way to ask the store again once they unlocked it. Hidden while the store works.
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>

#include "platform/state/state.h"

namespace core {
struct SessionState;
}
class QHBoxLayout;
namespace kit {
class InfoBox;
class ActionButton;
} // namespace kit

namespace pieces {

class KeyringNote : public QWidget {
    Q_OBJECT
public:
    explicit KeyringNote(QWidget* parent = nullptr);

    // The note for the state; empty when there is nothing to say.
    static QString textFor(const core::SessionState& state);

private:
    void _show(const core::SessionState& state);
    QCoro::Task<> _askAgain();

    std::unique_ptr<rx::ConsumerRef> _ref;
    QHBoxLayout* _row = nullptr;
    kit::InfoBox* _box = nullptr;
    QString _text;
};

} // namespace pieces
