/*
 * Shows an amber note with a "Try again" button while the keyring's state affects staying signed
 * in. The constructor lays out the button, hides the note and listens to the session; for each
 * state _show() takes the wording from textFor() and sets the box and the visibility. The button
 * only asks the session controller to try again: the note changes when a new state reaches the
 * listener.
 */
#include "pieces/keyring_note.h"

#include <QHBoxLayout>

#include "core/session.h"
#include "kit/kit.h"
#include "pieces/rebuilding.h"

namespace pieces {

using namespace core;
using namespace kit;
using namespace kit::foundation;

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
            sessionProvider, [this](const SessionState& state) { _show(state); }, true);
}

QCoro::Task<> KeyringNote::_askAgain()
{
    // Held by the coroutine, so the controller lives until the request has ended.
    const std::shared_ptr<SessionController> session = _ref->read(sessionProvider.notifier);
    co_await session->askKeyringAgain();
}

QString KeyringNote::textFor(const SessionState& state)
{
    switch (state.keyring) {
    case KeyringState::unlocked: return {};
    case KeyringState::locked:
        // Signed out, a stored sign-in could not be read; in other states the current one cannot
        // be stored.
        if (state.status == SessionStatus::signedOut)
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
    const bool visible = !text.isEmpty() && state.status != SessionStatus::starting;
    // The text alone decides whether to make a new box. The icon needs no check, since the locked
    // texts differ from the other one.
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
}

} // namespace pieces
