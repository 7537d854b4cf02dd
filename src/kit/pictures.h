#pragma once
// The start of a program that draws the app's widgets to PNG files, "program [folder] [name...]":
// the offscreen platform unless another is named, the app's fonts, no animations, and the
// folder made.
#include <QApplication>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

namespace kit {

class PictureRun {
public:
    PictureRun(int& argc, char** argv, const QString& defaultFolder);
    ~PictureRun();

    const QString& folder() const { return _folder; }
    // Named on the command line, or nothing named there.
    bool wanted(const QString& name) const { return _only.isEmpty() || _only.contains(name); }
    // "<folder>/<name>-<mode>-<W>x<H>.png"
    QString file(const QString& name, const QString& mode, QSize size) const;

private:
    std::unique_ptr<QApplication> _app;
    QString _folder;
    QStringList _only;
};

} // namespace kit
