/*
 * Shows a note with a "Try again" button while the session reports a keyring that is not open.
 * Session changes reach _show(), which swaps the text box, sets the visibility and keeps a
 * CollectionWatch only while the keyring is locked. The watch calls _heard(), the button
 * _askAgain(); both may ask the session again, and `_asking` keeps a change heard meanwhile from
 * starting a second round. The coroutines may outlive the widget, so they test a QPointer after a
 * wait before touching members.
 */
#include "scaffold/keyring_note.h"

#include <QHBoxLayout>
#include <QPointer>

#include "core/session.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/chips.h"
#include "kit/foundation/icons.h"
#include "scaffold/rebuilding.h"
#include "platform/keyring/collection_watch.h"
#include "platform/keyring/secret_service.h"

namespace scaffold {

using core::SessionState;
using namespace kit;
using namespace kit::foundation;

using platform::keyring::KeyringState;

KeyringNote::KeyringNote(QWidget* parent) : QWidget(parent), _ref(scaffold::link(this, [] {}))
{
    setObjectName(QStringLiteral("keyring.note"));
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(16, 10, 16, 10);
    _row->setSpacing(12);
    auto* again = new ActionButton({.label = QStringLiteral("Try again"),
                                    .onPressed = [this]() -> QCoro::Task<> { return _askAgain(); },
                                    .kind = Btn::outline,
                                    .height = 40});
    again->setObjectName(QStringLiteral("keyring.again"));
    _row->addWidget(again, 0, Qt::AlignVCenter);
    hide();
    if (_ref)
        _ref->listen(
            core::sessionProvider, [this](const SessionState& state) { _show(state); }, true);
}

KeyringNote::~KeyringNote() = default;

QCoro::Task<> KeyringNote::_askAgain()
{
    const QPointer<KeyringNote> self(this);
    // A local shared pointer keeps the controller alive across the waits, even when the widget and
    // its `_ref` are gone.
    const std::shared_ptr<core::SessionController> session = _ref->read(core::sessionProvider.notifier);
    _asking = true;
    _heardWhileAsking = false;
    co_await session->askKeyringAgain();
    // An unlock heard while the store was being asked may have come after its answer.
    while (self && _heardWhileAsking && _watch) {
        // Cleared before asking, so a change during the wait sets it again and earns another turn.
        // The loop ends when nothing more was heard, the keyring is not open, _show() dropped the
        // watch or the widget is gone.
        _heardWhileAsking = false;
        if (co_await platform::keyring::askSecretService() != KeyringState::unlocked || !self)
            break;
        co_await session->askKeyringAgain();
    }
    if (self)
        _asking = false;
}

QCoro::Task<> KeyringNote::_heard()
{
    if (_asking) {
        _heardWhileAsking = true;
        co_return;
    }
    const QPointer<KeyringNote> self(this);
    // Every change is heard, a lock or a new item as well: only an open keyring is read again,
    // so that no unlock prompt comes of it.
    const KeyringState now = co_await platform::keyring::askSecretService();
    // Checked again after the wait: meanwhile the note may be gone, the watch dropped, or a press
    // of the button already asking.
    if (self && _watch && !_asking && now == KeyringState::unlocked)
        co_await _askAgain();
}

QString KeyringNote::textFor(const SessionState& state)
{
    switch (state.keyring) {
    case KeyringState::unlocked: return {};
    case KeyringState::locked:
        if (state.status == core::SessionStatus::signedOut)
            return QStringLiteral("The keyring is locked, so Velmo cannot read your sign-in. Unlock it to go on.");
        return QStringLiteral("The keyring is locked, so Velmo cannot keep your sign-in. Unlock it to go on.");
    case KeyringState::missing:
    case KeyringState::refusing: break;
    }
    return QStringLiteral("Velmo cannot use this computer's keyring, so you stay signed in only until you close "
                          "Velmo.");
}

void KeyringNote::_show(const SessionState& state)
{
    const QString text = textFor(state);
    // The starting page has nothing to say yet: the store is still being asked.
    const bool visible = !text.isEmpty() && state.status != core::SessionStatus::starting;
    // A locked keyring has its own texts, so the icon can change only when the text does, and the
    // box can stay while the text is the same.
    if (text != _text) {
        _text = text;
        delete _box;
        _box = nullptr;
        if (!text.isEmpty()) {
            const Icon icon = state.keyring == KeyringState::locked ? Icon::lock : Icon::info;
            _box = new InfoBox({.icon = icon, .text = text, .tone = QStringLiteral("amber")});
            _box->setObjectName(QStringLiteral("keyring.text"));
            _row->insertWidget(0, _box, 1);
        }
    }
    setVisible(visible);
    // Follows the keyring alone, not the visibility, so a change is heard during the starting page
    // too.
    if (state.keyring != KeyringState::locked)
        _watch.reset();
    else if (!_watch)
        _watch = std::make_unique<platform::keyring::CollectionWatch>([this] { _heard(); });
}

} // namespace scaffold
