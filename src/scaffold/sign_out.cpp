#include "scaffold/sign_out.h"

#include <QPointer>
#include <QWidget>

#include "core/session.h"
#include "scaffold/rebuilding.h"
#include "kit/sheets.h"

namespace scaffold {

using core::sessionProvider;
using namespace kit;
using namespace kit::foundation;
using kit::sheets::confirm;

QCoro::Task<> confirmSignOut(QWidget* context)
{
    const bool yes = co_await confirm(context, QStringLiteral("Sign out"), QStringLiteral("Sign out?"));
    if (!yes)
        co_return;
    // The session is read once here, not followed; it outlives the screen that asked.
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    if (!ref)
        co_return;
    co_await ref->read(sessionProvider.notifier)->signOut();
}

} // namespace scaffold
