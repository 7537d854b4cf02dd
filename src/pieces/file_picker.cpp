/*
 * Opens a file dialog without blocking and turns the user's choice into an UploadFile. The public
 * pickers that offer files differ only in the filter they hand to pick(), which opens the dialog,
 * suspends until DialogEnd signals, and then reads the selection. takePhoto opens nothing and
 * fails.
 */
#include "pieces/file_picker.h"

#include "core/files.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace pieces {

using core::UploadFile;
using namespace kit;
using namespace kit::foundation;

namespace {

// Ends once, when the dialog finishes or is taken down with its window.
class DialogEnd final : public QObject {
    Q_OBJECT
public:
    explicit DialogEnd(QDialog* dialog)
    {
        connect(dialog, &QDialog::finished, this, &DialogEnd::ended);
        // Deletion counts as a rejection, so the coroutine waiting in pick() resumes even when no
        // finished signal comes.
        connect(dialog, &QObject::destroyed, this, [this] { emit ended(QDialog::Rejected); });
    }
signals:
    void ended(int result);
};

QCoro::Task<std::optional<UploadFile>> pick(QWidget* context, core::files::FileFilter filter)
{
    QPointer<QFileDialog> dialog = new QFileDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("filePicker"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(core::files::dialogFilter(filter));
    dialog->setWindowModality(Qt::WindowModal);
    DialogEnd end(dialog);
    auto ended = qCoro(&end, &DialogEnd::ended);
    dialog->open();
    const int result = co_await std::move(ended);
    // The dialog may be deleted with its parent window during the wait; then there is nothing left
    // to read.
    if (!dialog)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    const QString path = chosen.first();
    // For /home/a/plan.pdf the name is plan.pdf and the path stays whole.
    co_return UploadFile{QFileInfo(path).fileName(), path};
}

} // namespace

QCoro::Task<std::optional<UploadFile>> pickFile(QWidget* context, std::optional<QStringList> extensions)
{
    return pick(context, core::files::filterFor(extensions));
}

QCoro::Task<std::optional<UploadFile>> pickPhoto(QWidget* context)
{
    return pick(context, core::files::filterFor(core::files::MediaKind::image));
}

QCoro::Task<std::optional<UploadFile>> pickVideo(QWidget* context)
{
    return pick(context, core::files::filterFor(core::files::MediaKind::video));
}

QCoro::Task<std::optional<UploadFile>> takePhoto(QWidget* context)
{
    (void)context;
    throw PickerError("There is no camera on this device.");
    // Never reached, but it makes this function a coroutine, so the error arrives where the task
    // is awaited.
    co_return std::nullopt;
}

} // namespace pieces

#include "file_picker.moc"
