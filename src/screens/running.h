#pragma once
// What the money and quotation screens run from a tap: a task whose unexpected failure becomes
// the general toast, and opening a stored file with its failure as a toast. Both hold only a
// QPointer to the screen, so the screen may go while they run.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "api/models/common.h"

namespace rx {
class ConsumerRef;
}

namespace screens {

// A link to the container of its own, for changes that announce after the screen went; null
// without a container.
std::shared_ptr<rx::ConsumerRef> detachedRef();

// Awaits `task`; anything it throws is logged and shown as "Something went wrong.".
QCoro::Task<> guarded(QPointer<QWidget> at, QCoro::Task<> task);

// Opens the file with its application through kit::attempt, without a success toast.
QCoro::Task<> openFile(QPointer<QWidget> at, models::StoredFile file);

} // namespace screens
