/*
 * Shows a centred spinner on the page colour and takes its first paint as the signal to build the
 * sign-in page ahead, provided the session is still starting and no refresh token is known.
 */
#include "screens/auth/starting.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/session.h"
#include "kit/theme.h"
#include "kit/buttons.h"
#include "platform/state/run.h"
#include "platform/state/state.h"
#include "screens/auth/sign_in.h"

namespace screens::auth {

using namespace core;
using namespace kit;

StartingScreen::StartingScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartingScreen"));
    auto* column = new QVBoxLayout(this);
    auto* spinner = new Spinner({.size = 36, .stroke = 3.5});
    spinner->setObjectName(QStringLiteral("starting.spinner"));
    column->addWidget(spinner, 0, Qt::AlignCenter);
}

void StartingScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), VeContext::c(this).page);
    // paintEvent() can run many times, and the flag lets only the first run queue the work.
    if (!_drawn) {
        _drawn = true;
        // Once this frame is out.
        QTimer::singleShot(0, this, [this] { _prepareSignIn(); });
    }
}

void StartingScreen::_prepareSignIn()
{
    platform::state::Container* container = platform::state::runContainer();
    if (!container)
        return;
    try {
        // Known tokens lead elsewhere; the page is built only while the store has not answered.
        if (container->read(sessionProvider).status != SessionStatus::starting
            || container->read(apiProvider)->refreshToken())
            return;
        SignInScreen::prepare(this);
    } catch (const std::exception& e) {
        // Building ahead only saves time, so a failure is logged and the start goes on;
        // SignInScreen::make() then builds a new page.
        qWarning("The sign-in page could not be built ahead: %s", e.what());
    }
}

} // namespace screens::auth
