#pragma once
// The open-file dialog a picker shows, driven as a person does: its folder, then the name typed
// (selectFile alone leaves the choice empty while the name field has the focus).
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>

#include "support/wait.h"

namespace test {

// The dialog once it is shown; null when none came within the wait.
inline QFileDialog* shownFileDialog()
{
    QFileDialog* dialog = nullptr;
    test::waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialog = d;
        return dialog != nullptr;
    });
    return dialog;
}

// Chooses `path` in `dialog` and accepts it; false when there is no dialog to choose in.
inline bool chooseIn(QFileDialog* dialog, const QString& path)
{
    if (!dialog)
        return false;
    const QFileInfo file(path);
    dialog->setDirectory(file.absolutePath());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    name->setText(file.absoluteFilePath());
    static_cast<QDialog*>(dialog)->accept();
    return true;
}

inline bool chooseFile(const QString& path) { return chooseIn(shownFileDialog(), path); }

} // namespace test
