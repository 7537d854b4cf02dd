#pragma once
// What the secure store's state means for staying signed in, above whatever page the person is
// on, with a way to ask the store again once they unlocked it. Hidden while the store works.
// While it says the keyring is locked, an unlock made in the system's own tool is heard and the
// store asked again as "Try again" does.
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
namespace platform::keyring {
class CollectionWatch;
}

namespace scaffold {

class KeyringNote : public QWidget {
    Q_OBJECT
public:
    explicit KeyringNote(QWidget* parent = nullptr);
    ~KeyringNote() override;

    // The note for the state; empty when there is nothing to say.
    static QString textFor(const core::SessionState& state);

private:
    void _show(const core::SessionState& state);
    QCoro::Task<> _askAgain();
    // The Secret Service said a collection changed: asked again once its default one is open.
    QCoro::Task<> _heard();

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    std::unique_ptr<platform::keyring::CollectionWatch> _watch; // while the note says locked
    bool _asking = false;
    bool _heardWhileAsking = false;
    QHBoxLayout* _row = nullptr;
    kit::InfoBox* _box = nullptr;
    QString _text;
};

} // namespace scaffold
