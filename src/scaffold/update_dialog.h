#pragma once
// The user's side of self-update: the check once per run after the first frame, the check on
// request, and the "Update available" dialog with what is new, why the previous update did
// not go in, and the download's progress.
#include "core/updates.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
namespace kit::foundation {
class ColLayout;
class VText;
} // namespace kit::foundation
namespace kit {
class VeButton;
}

namespace scaffold {

namespace update_dialog {

// Once per process: reads the last update's problem, asks the feed and offers a newer release
// in the context `context()` gives at that moment. Silent on every failure; nothing where
// updates are not supported.
QCoro::Task<> checkUpdatesOnStart(std::function<QWidget*()> context);

// Shows the dialog over the window of `context` and completes when it has closed.
QCoro::Task<> offerUpdate(QWidget* context, core::updates::Release release, QString current,
                          std::optional<QString> problem = std::nullopt);

// The check the user asks for: toasts what it finds or offers the release. Never fails.
QCoro::Task<> checkUpdatesNow(QWidget* context);

// The notes as shown: one entry per non-blank line, trimmed, a leading "-" or "*" as "•".
QStringList noteLines(const QString& notes);

// Tests: lets the check at start run again in this process.
void resetStartCheck();

// The dialog's content: idle with its buttons, or busy with the download's progress.
class UpdateBox : public QWidget {
    Q_OBJECT
public:
    UpdateBox(core::updates::Release release, QString runningVersion, std::optional<QString> problem,
              QWidget* parent = nullptr);

    std::optional<double> progress() const { return _progress; }
    const std::optional<QString>& error() const { return _error; }
    bool isBusy() const { return _progress.has_value(); }
    // The state as the dialog shows it; the gallery and tests set it directly.
    void setProgress(std::optional<double> progress);
    void setError(std::optional<QString> error);
    // What the busy form says: "Downloading… n%" or "Installing…".
    static QString busyText(double progress);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void restyle();
    void refresh();
    void startInstall();
    QCoro::Task<> install(core::updates::Release release);

    core::updates::Release _release;
    QString _running;
    std::optional<QString> _problem;
    std::optional<double> _progress;
    std::optional<QString> _error;

    kit::foundation::ColLayout* _column = nullptr;
    kit::foundation::VText* _title = nullptr;
    kit::foundation::VText* _version = nullptr;
    QWidget* _notes = nullptr;
    kit::foundation::VText* _notesTitle = nullptr;
    QList<kit::foundation::VText*> _noteLines;
    QWidget* _idle = nullptr;
    kit::foundation::VText* _message = nullptr;
    kit::VeButton* _now = nullptr;
    kit::VeButton* _later = nullptr;
    QWidget* _busy = nullptr;
    kit::foundation::VText* _status = nullptr;
    QWidget* _bar = nullptr;
};

} // namespace update_dialog

} // namespace scaffold
  // namespace update_dialog
