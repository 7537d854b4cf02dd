#pragma once
// Opening a stored file from a tap, with its failure as a toast. It holds only a QPointer to
// the screen, so the screen may go while it runs.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "api/models/common.h"

namespace pieces {

// Opens the file with its application through kit::attempt, without a success toast.
QCoro::Task<> openFile(QWidget* context, api::models::StoredFile file);

} // namespace pieces
