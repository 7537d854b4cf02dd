/*
 * Builds the two-stage sign-up form and runs its requests. Two flags, one for a code having been
 * sent and one for joining rather than starting a company, decide what shows; applyStage turns
 * them into shown and hidden widgets and has to run after either changes. The buttons run their
 * work through _guard, so an ApiError comes back through showError as messages under the fields.
 * _sendCode opens the second stage, and _create has the code checked before it asks the session
 * for the account.
 */
#include "screens/auth/join.h"

#include <QJsonObject>
#include <QVBoxLayout>

#include <stdexcept>

#include "core/session.h"
#include "data/doing.h"
#include "data/writes/auth.h"
#include "kit/foundation/keys.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "scaffold/rebuilding.h"

namespace screens::auth {

using core::SessionController;
using core::sessionProvider;
namespace Doing = data::Doing;
namespace writes = data::writes;
using namespace kit;
using namespace kit::foundation;

JoinScreen::JoinScreen(QWidget* parent)
    : auth::AuthForm(parent), _ref(scaffold::link(this, [] {})), _name(new TextController({}, this)),
      _email(new TextController({}, this)), _code(new TextController({}, this)),
      _password(new TextController({}, this)), _company(new TextController({}, this))
{
    // Both actions dereference _ref, so a missing container has to stop the screen here and not at
    // the first press.
    if (!_ref)
        throw std::logic_error("JoinScreen needs the state container");
    setObjectName(QStringLiteral("JoinScreen"));

    _nameField = new VeField({.label = QStringLiteral("Your name"),
                              .controller = _name,
                              .autofocus = true,
                              .textInputAction = InputAction::next});
    _nameField->setObjectName(QStringLiteral("join.name"));
    _emailField =
        new VeField({.label = QStringLiteral("Email"), .controller = _email, .keyboardType = KeyboardKind::email});
    _emailField->setObjectName(QStringLiteral("join.email"));
    // The outer lambda is no coroutine: it only hands on the task that _guard returns, so nothing
    // reads its captures once it has returned.
    _send = new ActionButton({.label = QStringLiteral("Send me a code"),
                              .onPressed = [this]() -> QCoro::Task<> { return _guard([this] { return _sendCode(); }); },
                              .kind = Btn::primary});
    _send->setObjectName(QStringLiteral("join.send"));
    auto* first = new Col({.gap = 16, .children = {_nameField, _emailField, _send}});

    _codeField = new VeField(
        {.label = QStringLiteral("Code from the email"), .controller = _code, .keyboardType = KeyboardKind::number});
    _codeField->setObjectName(QStringLiteral("join.code"));
    _passwordField = new VeField({.label = QStringLiteral("Choose a password"),
                                  .controller = _password,
                                  .hint = QStringLiteral("At least 8 characters"),
                                  .obscure = true});
    _passwordField->setObjectName(QStringLiteral("join.password"));
    auto* secrets = new Col({.gap = 16, .children = {_codeField, _passwordField}});

    // The pill selected at the start has to match the initial value of _joining (true), because
    // applyStage reads the flag and not the pills.
    auto* pills = new Pills<bool>(
        {.items = {{true, QStringLiteral("Join my company")}, {false, QStringLiteral("Start a new company")}},
         .selected = {true},
         .title = QStringLiteral("Your company")});
    // The flag is set before applyStage, which derives the company fields and the button's label
    // from it.
    pills->setOnTap([this, pills](const bool& joining) {
        _joining = joining;
        pills->setSelected({joining});
        applyStage();
    });
    pills->setObjectName(QStringLiteral("join.pills"));
    _pills = pills;

    // One text for both: switching keeps what was typed.
    _joinCodeField = new VeField({.label = QStringLiteral("Company code"),
                                  .controller = _company,
                                  .note = QStringLiteral("Ask your CEO for it.")});
    _joinCodeField->setObjectName(QStringLiteral("join.joinCode"));
    _orgNameField = new VeField({.label = QStringLiteral("Company name"),
                                 .controller = _company,
                                 .note = QStringLiteral("You become the CEO of this company.")});
    _orgNameField->setObjectName(QStringLiteral("join.orgName"));
    _ceoBox = new InfoBox(
        {.icon = Icon::schedule, .text = QStringLiteral("The CEO lets you in"), .tone = QStringLiteral("blue")});
    _ceoBox->setObjectName(QStringLiteral("join.ceoBox"));
    auto* company = new Col({.gap = 16, .children = {_joinCodeField, _orgNameField, _ceoBox}});

    _createButton =
        new ActionButton({.label = QStringLiteral("Ask to join"),
                          .onPressed = [this]() -> QCoro::Task<> { return _guard([this] { return _create(); }); },
                          .kind = Btn::primary});
    _createButton->setObjectName(QStringLiteral("join.create"));
    auto* again =
        new ActionButton({.label = QStringLiteral("Send the code again"),
                          .onPressed = [this]() -> QCoro::Task<> { return _guard([this] { return _sendCode(); }); },
                          .done = QStringLiteral("A new code is on its way."),
                          .kind = Btn::text,
                          .height = 44});
    again->setObjectName(QStringLiteral("join.resend"));
    auto* actions = new Col({.gap = 8, .children = {_createButton, again}});

    // These four blocks show and hide together. The first block is not among them: only its button
    // goes, so the name and the email can still be corrected after the code was sent.
    _stageTwo = {secrets, pills, company, actions};
    QList<QWidget*> children{first};
    children.append(_stageTwo);
    // One main button shows at a time: "Send me a code", then "Ask to join" or "Create my company".
    kit::foundation::pressOnEnter(this, {QPointer<QAbstractButton>(_send), QPointer<QAbstractButton>(_createButton)});
    auto* frame = new auth::AuthFrame(QStringLiteral("Create an account"), children, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame);
    // Last, since it reaches into widgets of both stages; it also gives the screen its starting
    // look, with the second stage hidden.
    applyStage();
}

// Sets every stage-dependent property from the two flags, whatever was shown before, so repeated
// calls do no harm. With _codeSent true and _joining false, the send button, the company code and
// the CEO box are hidden, the company name shows, and the main button reads "Create my company".
void JoinScreen::applyStage()
{
    _send->setHidden(_codeSent);
    for (QWidget* w : _stageTwo)
        w->setHidden(!_codeSent);
    // Both branches need one common type, hence the explicit optional; nullopt takes the note away
    // again.
    _emailField->setNote(_codeSent ? std::optional<QString>(
                             QStringLiteral("We sent a 6-digit code to this email. It works for 10 minutes."))
                                   : std::nullopt);
    _joinCodeField->setHidden(!_joining);
    _ceoBox->setHidden(!_joining);
    _orgNameField->setHidden(_joining);
    _createButton->setLabel(_joining ? QStringLiteral("Ask to join") : QStringLiteral("Create my company"));
}

// The keys are the server's field names, which differ from the names used here: the full name's
// message comes under first_name. Both company fields are set though only one shows, so neither
// keeps a message from an earlier try.
void JoinScreen::showError()
{
    _nameField->setError(fieldError(QStringLiteral("first_name")));
    _emailField->setError(fieldError(QStringLiteral("email")));
    _codeField->setError(fieldError(QStringLiteral("code")));
    _passwordField->setError(fieldError(QStringLiteral("password")));
    _joinCodeField->setError(fieldError(QStringLiteral("join_code")));
    _orgNameField->setError(fieldError(QStringLiteral("org_name")));
}

// Serves the first sending and "Send the code again" alike. When the request throws, the lines
// after it are skipped and the stage stays as it was.
QCoro::Task<> JoinScreen::_sendCode()
{
    // The screen can be destroyed while the request runs; members may be touched after the wait
    // only if this pointer is still set.
    const QPointer<JoinScreen> self(this);
    const auto api = Doing::api(*_ref);
    co_await writes::auth::sendCode(api, _email->text().trimmed(), QStringLiteral("register"));
    if (!self)
        co_return;
    // Has to be read before the flag is set. On the first sending it is true and the focus moves
    // to the code; on a resend it is false and the focus stays where the person left it.
    const bool moved = !_codeSent;
    _codeSent = true; // for as long as the screen lives
    applyStage();
    // The button that was pressed has gone with its stage: the next one starts at its code.
    if (moved)
        kit::foundation::focusFirstField(_codeField);
}

// Reads all it needs from the fields before the first wait, so later typing cannot mix two
// versions of the form. After that it uses only locals, so it needs no check that the screen still
// exists.
QCoro::Task<> JoinScreen::_create()
{
    const auto api = Doing::api(*_ref);
    const auto session = _ref->read(sessionProvider.notifier);
    const QString email = _email->text();
    const bool joining = _joining;
    const QString company = _company->text();
    // Exactly one of joinCode and orgName is filled. Both come from the same text: "Acme" goes out
    // as orgName when _joining is false, and as joinCode when it is true.
    SessionController::Registration form{
        .email = email,
        .password = _password->text(),
        .fullName = _name->text(),
        .joinCode = joining ? std::optional<QString>(company) : std::nullopt,
        .orgName = joining ? std::nullopt : std::optional<QString>(company),
    };
    // White space inside the code is dropped too, so "123 456" is checked as "123456".
    co_await writes::auth::checkCode(api, email.trimmed(), QStringLiteral("register"),
                                     auth::withoutSpaces(_code->text()));
    // A refused code has thrown already: no account is asked for.
    co_await session->register_(std::move(form));
    // The new session's status moves the router on.
}

} // namespace screens::auth
