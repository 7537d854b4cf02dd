#include "kit/pictures.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

#include "kit/theme.h"
#include "kit/foundation/animation.h"

namespace kit {

using namespace foundation;

namespace {

// The platform is chosen when the application is made, so this runs first.
int& offscreen(int& argc)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

} // namespace

PictureRun::PictureRun(int& argc, char** argv, const QString& defaultFolder)
    : _app(std::make_unique<QApplication>(offscreen(argc), argv))
{
    registerFonts();
    kit::foundation::setAnimationsEnabled(false);
    const QStringList args = _app->arguments().mid(1);
    // An option is not a folder: "--help" would otherwise fill a folder of that name.
    if (args.value(0).startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: %s [folder] [picture...]\n",
                     qPrintable(QFileInfo(_app->arguments().value(0)).fileName()));
        std::exit(2);
    }
    _folder = args.value(0, defaultFolder);
    _only = args.mid(1);
    QDir().mkpath(_folder);
}

PictureRun::~PictureRun() = default;

QString PictureRun::file(const QString& name, const QString& mode, QSize size) const
{
    return QStringLiteral("%1/%2-%3-%4x%5.png").arg(_folder, name, mode).arg(size.width()).arg(size.height());
}

} // namespace kit
