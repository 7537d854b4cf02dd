#include "ui/sign_out.h"

#include <QPointer>
#include <QWidget>

#include "core/session.h"
#include "ui/avatar.h"
#include "ui/sheets.h"

namespace sheets {

QCoro::Task<> confirmSignOut(QWidget* context)
{
    const bool yes = co_await confirm(context, QStringLiteral("Sign out"), QStringLiteral("Sign out?"));
    if (!yes)
        co_return;
    // The session is read once here, not followed; it outlives the screen that asked.
    rx::Container* box = kit::stateContainer();
    if (!box)
        co_return;
    co_await box->read(sessionProvider.notifier)->signOut();
}

} // namespace sheets
