#include "screens/auth/sign_in.h"

#include <QPainter>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

#include "core/session.h"
#include "kit/theme.h"
#include "kit/foundation/keys.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/chips.h"
#include "kit/inputs.h"
#include "platform/router/router.h"
#include "kit/wide.h"
#include "kit/base.h"
#include "kit/foundation/icons.h"
#include "scaffold/rebuilding.h"
#include "platform/state/run.h"

namespace screens::auth {

using core::SessionState;
using core::SessionStatus;
using core::sessionProvider;
using namespace kit;
using namespace kit::foundation;

namespace {

void push(QWidget* from, const QString& path)
{
    if (auto* router = wide::routerOf(from))
        router->push(path);
}

// The page built ahead, and the container it is linked to.
struct Prepared {
    QPointer<SignInScreen> screen;
    platform::state::Container* container = nullptr;
};

Prepared& prepared()
{
    static Prepared p;
    return p;
}

} // namespace

SignInScreen::SignInScreen(QWidget* parent)
    : auth::AuthForm(parent), _ref(scaffold::link(this, [] {})), _email(new TextController({}, this)),
      _password(new TextController({}, this))
{
    if (!_ref)
        throw std::logic_error("SignInScreen needs the state container");
    setObjectName(QStringLiteral("SignInScreen"));

    auto* logo = new VelmoLogo;
    auto* title = auth::themedText(QStringLiteral("Sign in"), {.size = 30, .height = 38, .weight = 600});
    auto* lead = auth::themedText(QStringLiteral("Use the email you joined your company with."), {.size = 15}, true);
    auto* texts = new Col({.gap = 6, .children = {title, lead}});
    // Why the person is here, when it was not their own doing. What the keyring's state means
    // for staying signed in the root's note says, above every page.
    auto* endedNote = new InfoBox({.icon = Icon::info,
                                   .text = QStringLiteral("You were signed out. Sign in again to go on."),
                                   .tone = QStringLiteral("blue")});
    endedNote->setObjectName(QStringLiteral("signIn.endedByServer"));
    auto* head = new Col({.gap = 18, .children = {logo, texts, endedNote}});
    auto showNote = [endedNote](const SessionState& state) {
        endedNote->setVisible(state.status == SessionStatus::signedOut && state.endedByServer);
    };
    _ref->listen(sessionProvider, showNote, true);

    _emailField = new VeField({.label = QStringLiteral("Email"),
                               .controller = _email,
                               .keyboardType = KeyboardKind::email,
                               .autofocus = true,
                               .textInputAction = InputAction::next});
    _emailField->setObjectName(QStringLiteral("signIn.email"));
    _passwordField = new VeField({.label = QStringLiteral("Password"), .controller = _password, .obscure = true});
    _passwordField->setObjectName(QStringLiteral("signIn.password"));
    auto* fields = new Col({.gap = 16, .children = {_emailField, _passwordField}});

    auto* signIn = new ActionButton({.label = QStringLiteral("Sign in"),
                                     .onPressed = [this]() -> QCoro::Task<> { return _signIn(); },
                                     .kind = Btn::primary});
    signIn->setObjectName(QStringLiteral("signIn.submit"));
    auto* forgot = new VeButton({.label = QStringLiteral("I forgot my password"),
                                 .onPressed = [this] { push(this, QStringLiteral("/reset")); },
                                 .kind = Btn::text,
                                 .height = 44});
    forgot->setObjectName(QStringLiteral("signIn.forgot"));
    auto* actions = new Col({.gap = 8, .children = {signIn, forgot}});

    auto* newHere = auth::themedText(QStringLiteral("New here?"), {.size = 16, .weight = 600});
    auto* newNote = auth::themedText(QStringLiteral("Create your account, then ask to join your company with the code "
                                                    "your CEO gives you."),
                                     {.size = 15}, true);
    auto* create = new VeButton({.label = QStringLiteral("Create an account"),
                                 .onPressed = [this] { push(this, QStringLiteral("/join")); },
                                 .kind = Btn::outline});
    create->setObjectName(QStringLiteral("signIn.create"));
    auto* newcomers = new Col({.gap = 8, .children = {newHere, newNote, create}});

    kit::foundation::pressOnEnter(this, signIn);
    _frame = new auth::AuthFrame(std::nullopt, {head, fields, actions, new Divider, newcomers}, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_frame);
}

void SignInScreen::prepare(QWidget* holder)
{
    Prepared& p = prepared();
    platform::state::Container* container = platform::state::runContainer();
    if (!holder || !container || (p.screen && p.container == container))
        return;
    delete p.screen.data();
    // A child made after its parent is shown stays hidden until it is shown itself.
    auto* screen = new SignInScreen(holder);
    p = Prepared{screen, container};
    // Its parts were made before they had a window: they take this one's size class now.
    kit::settleSizeClasses(screen);
    // What the showing would do first: the style's polish (style sheets included) and the
    // text layouts at the page's width.
    screen->resize(holder->size());
    screen->ensurePolished();
    screen->_frame->layOutAhead(holder->size());
}

SignInScreen* SignInScreen::make()
{
    Prepared& p = prepared();
    QPointer<SignInScreen> ready = std::exchange(p.screen, nullptr);
    if (ready && p.container == platform::state::runContainer()) {
        ready->setParent(nullptr); // the router gives it its page
        return ready;
    }
    delete ready.data();
    return new SignInScreen;
}

void SignInScreen::showError()
{
    _emailField->setError(fieldError(QStringLiteral("email")));
    _passwordField->setError(fieldError(QStringLiteral("password")));
}

QCoro::Task<> SignInScreen::_signIn()
{
    // Read now: the fields may change while the request runs.
    const QString email = _email->text();
    const QString password = _password->text();
    const auto session = _ref->read(sessionProvider.notifier);
    kit::Action send = [session, email, password]() -> QCoro::Task<> { return session->signIn(email, password); };
    // Nothing more on success: the new status moves the router on.
    return _guard(std::move(send));
}

} // namespace screens::auth
