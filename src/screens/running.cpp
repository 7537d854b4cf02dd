/*
 * Runs coroutines started from a tap and turns their failures into toasts. The screen is held
 * through a QPointer, which becomes null when the widget is destroyed, so guarded tests it again
 * after the wait.
 */
#include "screens/running.h"

#include "core/files.h"
#include "platform/state/state.h"
#include "ui/avatar.h"
#include "ui/kit_toast.h"

namespace screens {

std::shared_ptr<rx::ConsumerRef> detachedRef()
{
    rx::Container* box = kit::stateContainer();
    if (!box)
        return nullptr;
    return std::make_shared<rx::ConsumerRef>(*box, nullptr, [] {});
}

QCoro::Task<> guarded(QPointer<QWidget> at, QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning("An action failed: %s", e.what());
        if (at)
            kit::toast(at, QString::fromLatin1(kit::kSomethingWentWrong));
    }
}

QCoro::Task<> openFile(QPointer<QWidget> at, models::StoredFile file)
{
    const std::shared_ptr<rx::ConsumerRef> ref = detachedRef();
    if (!at || !ref)
        co_return;
    const models::StoredFile chosen = file;
    // The captures belong to the closure, not to the coroutine it starts, so the closure has to
    // outlive that coroutine.
    kit::Action open = [ref, chosen]() -> QCoro::Task<> { co_await files::openStoredFile(*ref, chosen); };
    co_await kit::attempt(at, open);
}

} // namespace screens
