#pragma once
// The system's open-file dialog: one file, as an UploadFile to send. The filters are
// core/files.h's.
#include "core/api.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>
#include <stdexcept>

class QWidget;

namespace pieces {

// A failure of the platform's picker (not an ApiError).
class PickerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system's open-file dialog for one file, over the window of `context`. None when the
// user cancels.
QCoro::Task<std::optional<core::UploadFile>> pickFile(QWidget* context,
                                                      std::optional<QStringList> extensions = std::nullopt);
QCoro::Task<std::optional<core::UploadFile>> pickPhoto(QWidget* context);
QCoro::Task<std::optional<core::UploadFile>> pickVideo(QWidget* context);
// There is no camera on this system: always fails with a PickerError.
QCoro::Task<std::optional<core::UploadFile>> takePhoto(QWidget* context);

} // namespace pieces
