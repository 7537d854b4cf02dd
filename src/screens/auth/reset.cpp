/*
 * Builds the two-stage form for a forgotten password and runs its requests. _sendCode asks for a
 * code and sets _codeSent, from which applyStage decides what shows; _save then sets the new
 * password with that code and signs in with it. Both run through _guard, which keeps an ApiError
 * for showError to put under the fields.
 */
#include "screens/auth/reset.h"

#include <QJsonObject>
#include <QVBoxLayout>

#include <stdexcept>

#include "core/session.h"
#include "data/doing.h"
#include "data/writes/auth.h"
#include "kit/foundation/keys.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/inputs.h"
#include "scaffold/rebuilding.h"

namespace screens::auth {

using core::sessionProvider;
namespace Doing = data::Doing;
namespace writes = data::writes;
using namespace kit;
using namespace kit::foundation;

ResetPasswordScreen::ResetPasswordScreen(QWidget* parent)
    : auth::AuthForm(parent), _ref(scaffold::link(this, [] {})), _email(new TextController({}, this)),
      _code(new TextController({}, this)), _password(new TextController({}, this))
{
    // Both actions dereference _ref, so its absence has to surface while the screen is built.
    if (!_ref)
        throw std::logic_error("ResetPasswordScreen needs the state container");
    setObjectName(QStringLiteral("ResetPasswordScreen"));

    _emailField = new VeField({.label = QStringLiteral("Email"),
                               .controller = _email,
                               .keyboardType = KeyboardKind::email,
                               .autofocus = true});
    _emailField->setObjectName(QStringLiteral("reset.email"));
    _send = new ActionButton({.label = QStringLiteral("Send me a code"),
                              .onPressed = [this]() -> QCoro::Task<> { return _guard([this] { return _sendCode(); }); },
                              .kind = Btn::primary});
    _send->setObjectName(QStringLiteral("reset.send"));
    // This block stays in both stages and loses only its button, so the address can still be
    // changed when the code is entered.
    auto* first = new Col({.gap = 16, .children = {_emailField, _send}});

    _codeField = new VeField(
        {.label = QStringLiteral("Code from the email"), .controller = _code, .keyboardType = KeyboardKind::number});
    _codeField->setObjectName(QStringLiteral("reset.code"));
    _passwordField = new VeField({.label = QStringLiteral("New password"),
                                  .controller = _password,
                                  .hint = QStringLiteral("At least 8 characters"),
                                  .obscure = true});
    _passwordField->setObjectName(QStringLiteral("reset.password"));
    auto* save =
        new ActionButton({.label = QStringLiteral("Save the new password"),
                          .onPressed = [this]() -> QCoro::Task<> { return _guard([this] { return _save(); }); },
                          .kind = Btn::primary});
    save->setObjectName(QStringLiteral("reset.save"));
    // One column holds the whole second stage, so a single setHidden switches all of it.
    _stageTwo = new Col({.gap = 16, .children = {_codeField, _passwordField, save}});

    // Enter is given both main buttons; applyStage leaves just one of them showing at a time.
    kit::foundation::pressOnEnter(this, {QPointer<QAbstractButton>(_send), QPointer<QAbstractButton>(save)});
    auto* frame = new auth::AuthFrame(QStringLiteral("New password"), {first, _stageTwo}, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame);
    // Needs the widgets of both stages, so it comes last; with _codeSent still false it hides the
    // second stage.
    applyStage();
}

// Has to run after each change of _codeSent, as nothing else brings the widgets in line with the
// flag.
void ResetPasswordScreen::applyStage()
{
    _send->setHidden(_codeSent);
    _stageTwo->setHidden(!_codeSent);
    // Says nothing about whether the address has an account.
    _emailField->setNote(_codeSent ? std::optional<QString>(
                             QStringLiteral("If this email has an account, a 6-digit code is on its way."))
                                   : std::nullopt);
}

// The password's key here is new_password, not the password key of the sign-up form; a message
// under another key would not reach this field. Each field is set on every call, so one without a
// message loses its old one.
void ResetPasswordScreen::showError()
{
    _emailField->setError(fieldError(QStringLiteral("email")));
    _codeField->setError(fieldError(QStringLiteral("code")));
    _passwordField->setError(fieldError(QStringLiteral("new_password")));
}

QCoro::Task<> ResetPasswordScreen::_sendCode()
{
    // The screen may be gone when the request returns, and the members below must then be left
    // alone.
    const QPointer<ResetPasswordScreen> self(this);
    const auto api = Doing::api(*_ref);
    co_await writes::auth::sendCode(api, _email->text().trimmed(), QStringLiteral("reset"));
    if (!self)
        co_return;
    // Taken before the flag changes: false becomes true only on the first success, and only then
    // does the focus move.
    const bool moved = !_codeSent;
    _codeSent = true;
    applyStage();
    // The button that was pressed has gone with its stage: the next one starts at its code.
    if (moved)
        kit::foundation::focusFirstField(_stageTwo);
}

// Two requests in a fixed order: the sign-in works only once the new password is set. If the reset
// throws, for a wrong code say, the sign-in is not tried and the error goes to _guard.
QCoro::Task<> ResetPasswordScreen::_save()
{
    // The session is fetched before the first wait, so nothing after it reaches into the screen.
    const auto api = Doing::api(*_ref);
    const auto session = _ref->read(sessionProvider.notifier);
    // The address and the password as they stand now, for both requests.
    const QString email = _email->text();
    // Kept exactly as typed: spaces can be part of a password, so it is not trimmed like the
    // address or stripped like the code.
    const QString password = _password->text();
    // A code pasted as " 12 34 56" is sent as "123456".
    co_await writes::auth::resetPassword(api, email.trimmed(), auth::withoutSpaces(_code->text()), password);
    // The password has changed; a failing sign-in from here is reported like any other.
    co_await session->signIn(email, password);
}

} // namespace screens::auth
