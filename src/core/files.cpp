#include "core/files.h"

#include "platform/state/state.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <memory>

namespace files {

namespace {

const QString anyLabel = QStringLiteral("All Files (*.*)");
const QString anyPatterns = QStringLiteral("*.*");

FileFilter listed(const QString& label, const QStringList& extensions)
{
    return {label + QStringLiteral(" (*.") + extensions.join(QStringLiteral(",*.")) + ')',
            QStringLiteral("*.") + extensions.join(QStringLiteral(";*."))};
}

#ifdef Q_OS_WIN
// The mark of the web: Windows then warns before it runs a downloaded program.
void markAsDownloaded(const QString& path)
{
    QFile zone(path + QStringLiteral(":Zone.Identifier"));
    if (zone.open(QIODevice::WriteOnly | QIODevice::Truncate))
        zone.write("[ZoneTransfer]\r\nZoneId=3\r\n");
}
#endif

} // namespace

FileFilter filterFor(const std::optional<QStringList>& extensions)
{
    if (!extensions)
        return {anyLabel, anyPatterns};
    return listed(QStringLiteral("Files"), *extensions);
}

FileFilter filterFor(MediaKind kind)
{
    if (kind == MediaKind::image)
        return {QStringLiteral("Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png)"),
                QStringLiteral("*.bmp;*.gif;*.jpeg;*.jpg;*.png")};
    return {QStringLiteral("Videos (*.avi,*.flv,*.mkv,*.mov,*.mp4,*.mpeg,*.webm,*.wmv)"),
            QStringLiteral("*.avi;*.flv;*.mkv;*.mov;*.mp4;*.mpeg;*.webm;*.wmv")};
}

QString dialogFilter(const FileFilter& filter)
{
    QStringList patterns = filter.patterns.split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns)
        if (p == anyPatterns)
            p = QStringLiteral("*");
    return filter.label + QStringLiteral(" (") + patterns.join(' ') + ')';
}

QString safeName(const QString& name)
{
    QString out = name;
    for (QChar& ch : out) {
        switch (ch.unicode()) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            ch = '_';
            break;
        default:
            break;
        }
    }
    if (out.isEmpty() || out == QLatin1String("."))
        return QStringLiteral("_");
    if (out == QLatin1String(".."))
        return QStringLiteral("__");
    return out;
}

QString localName(const models::StoredFile& file)
{
    return safeName(file.id.left(8) + '-' + file.name);
}

QString privateTempFolder(const QString& name)
{
#ifdef Q_OS_UNIX
    // The temporary folder is shared on Linux: the folder carries our id and must be ours.
    const QString path = QDir(QDir::tempPath()).filePath(name + '-' + QString::number(::getuid()));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("The folder for local copies could not be made.");
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw std::runtime_error("The folder for local copies is not this user's own.");
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw std::runtime_error("The folder for local copies could not be closed to others.");
#else
    const QString path = QDir(QDir::tempPath()).filePath(name);
    if (!QDir().mkpath(path))
        throw std::runtime_error("The folder for local copies could not be made.");
#endif
    return QFileInfo(path).canonicalFilePath();
}

QString pathInside(const QString& folder, const QString& name)
{
    const QFileInfo info(QDir(folder).filePath(name));
    if (name.isEmpty() || QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
        throw std::runtime_error("A file name left its folder.");
    return QDir::cleanPath(info.absoluteFilePath());
}

QCoro::Task<> openStoredFile(const rx::ConsumerRef& ref, models::StoredFile file)
{
    const std::shared_ptr<Api> api = ref.read(apiProvider); // before the reference can go
    const QByteArray bytes = co_await api->bytes(file.url);

    const QString path = pathInside(privateTempFolder(QStringLiteral("velmo-files")), localName(file));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw std::runtime_error("The file could not be saved: " + out.errorString().toStdString());
    // A copy never runs by itself: no execute permission, and on Windows the web's mark.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#ifdef Q_OS_WIN
    markAsDownloaded(path);
#endif
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw ApiError(0, QStringLiteral("No app on this device can open ") + file.name + '.');
}

} // namespace files

