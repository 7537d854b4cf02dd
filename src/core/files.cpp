#include "core/files.h"

#include "platform/state/state.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <memory>

namespace core {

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
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|': ch = '_'; break;
        default: break;
        }
    }
    if (out.isEmpty() || out == QLatin1String("."))
        return QStringLiteral("_");
    if (out == QLatin1String(".."))
        return QStringLiteral("__");
    return out;
}

QString fitName(const QString& name, int maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    // An extension is what follows the last dot, when short enough to be one.
    const qsizetype dot = name.lastIndexOf('.');
    QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    if (extension.toUtf8().size() + 4 > maxBytes)
        extension.clear(); // no room for a character before it: what fits of the name instead
    QString stem = name.left(name.size() - extension.size());
    const qsizetype room = maxBytes - extension.toUtf8().size();
    qsizetype bytes = 0;
    qsizetype cut = 0;
    while (cut < stem.size()) {
        const qsizetype width = stem[cut].isHighSurrogate() && cut + 1 < stem.size() ? 2 : 1;
        const qsizetype size = stem.mid(cut, width).toUtf8().size();
        if (bytes + size > room)
            break;
        bytes += size;
        cut += width;
    }
    return stem.left(cut) + extension;
}

QString localName(const api::models::StoredFile& file, int maxBytes)
{
    return fitName(safeName(file.id.left(8) + '-' + file.name), maxBytes);
}

bool runsCode(const QString& name)
{
    static const QStringList risky{
        QStringLiteral("desktop"),     QStringLiteral("sh"),        QStringLiteral("bash"),
        QStringLiteral("zsh"),         QStringLiteral("csh"),       QStringLiteral("ksh"),
        QStringLiteral("fish"),        QStringLiteral("command"),   QStringLiteral("run"),
        QStringLiteral("bin"),         QStringLiteral("py"),        QStringLiteral("pyw"),
        QStringLiteral("pyc"),         QStringLiteral("pl"),        QStringLiteral("rb"),
        QStringLiteral("php"),         QStringLiteral("lua"),       QStringLiteral("tcl"),
        QStringLiteral("jar"),         QStringLiteral("appimage"),  QStringLiteral("flatpakref"),
        QStringLiteral("deb"),         QStringLiteral("rpm"),       QStringLiteral("snap"),
        QStringLiteral("exe"),         QStringLiteral("com"),       QStringLiteral("scr"),
        QStringLiteral("pif"),         QStringLiteral("msi"),       QStringLiteral("msp"),
        QStringLiteral("bat"),         QStringLiteral("cmd"),       QStringLiteral("ps1"),
        QStringLiteral("psm1"),        QStringLiteral("vbs"),       QStringLiteral("vbe"),
        QStringLiteral("js"),          QStringLiteral("jse"),       QStringLiteral("mjs"),
        QStringLiteral("wsf"),         QStringLiteral("wsh"),       QStringLiteral("hta"),
        QStringLiteral("cpl"),         QStringLiteral("lnk"),       QStringLiteral("url"),
        QStringLiteral("reg"),         QStringLiteral("inf"),       QStringLiteral("scf"),
        QStringLiteral("application"), QStringLiteral("appref-ms"), QStringLiteral("gadget"),
        QStringLiteral("msc"),         QStringLiteral("app"),       QStringLiteral("pkg"),
        QStringLiteral("dmg"),         QStringLiteral("workflow"),  QStringLiteral("apk"),
        QStringLiteral("elf"),         QStringLiteral("out"),       QStringLiteral("so"),
        QStringLiteral("dll"),         QStringLiteral("sys"),       QStringLiteral("action"),
        QStringLiteral("vb"),
    };
    // Trailing dots and spaces are dropped by some systems: "x.exe." runs as "x.exe".
    QString trimmed = name;
    while (!trimmed.isEmpty() && (trimmed.endsWith('.') || trimmed.endsWith(' ')))
        trimmed.chop(1);
    const qsizetype dot = trimmed.lastIndexOf('.');
    return dot >= 0 && risky.contains(trimmed.mid(dot + 1).toLower());
}

namespace {
RunsCodeQuestion& runsCodeQuestion()
{
    static RunsCodeQuestion question;
    return question;
}
constexpr char copiesFolder[] = "velmo-files";

// An open copy that takes fewer bytes than it is given is out of room: a full disk or quota, or
// a file past the size limit (Qt reports such a short write with no reason of its own).
const QString noRoom = QStringLiteral("There is no room left for a copy of this file.");
} // namespace

bool isPicture(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // A picture too large to decode is no avatar either.
    if (!reader.canRead() || reader.size().width() * qint64(reader.size().height()) > qint64(100'000'000))
        return false;
    return !reader.read().isNull();
}

void setRunsCodeQuestion(RunsCodeQuestion question) { runsCodeQuestion() = std::move(question); }

void removeOldCopies()
{
    try {
        const QString folder = privateTempFolder(QLatin1String(copiesFolder));
        const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& info : entries)
            if (info.lastModified().toUTC() < dayAgo)
                QFile::remove(info.absoluteFilePath());
    } catch (const std::exception& e) {
        qWarning("The old local copies could not be removed (%s)", e.what());
    }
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

bool fetchable(const api::models::StoredFile& file)
{
    return file.url.startsWith(QLatin1String("/api/")) && !file.url.contains(QLatin1String(".."))
        && !file.url.contains(u'\\');
}

QCoro::Task<> openStoredFile(const platform::state::ConsumerRef& ref, api::models::StoredFile file)
{
    const std::shared_ptr<Api> api = ref.read(apiProvider); // before the reference can go
    QString folder;
    try {
        folder = privateTempFolder(QLatin1String(copiesFolder));
    } catch (const std::runtime_error& e) {
        throw ApiError(0, QString::fromUtf8(e.what())); // shown as it stands
    }
    int maxName = 255;
#ifdef Q_OS_UNIX
    if (const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX); limit > 0)
        maxName = int(std::min<long>(limit, 255));
#endif
    const QString path = pathInside(folder, localName(file, maxName));
    {
        // Straight to the disk; an unfinished copy never replaces a finished one, and one that
        // is not whole is removed with `out` (an uncommitted QSaveFile takes its file with it).
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw ApiError(0, QStringLiteral("A copy of this file could not be made: ") + out.errorString());
        bool written = true;
        try {
            co_await api->download(file.url, &out);
        } catch (const ApiError&) {
            throw;
        } catch (const std::runtime_error&) {
            written = false; // the disk refused a part
        }
        // commit() reports success when the last flush fails, so the flush is checked first,
        // and the file must hold every byte it was given.
        written = written && out.flush() && out.size() == out.pos();
        if (!written || !out.commit())
            throw ApiError(0, noRoom);
    }
    // A copy never runs by itself: no execute permission, and on Windows the web's mark.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#ifdef Q_OS_WIN
    markAsDownloaded(path);
#endif
    if (runsCode(file.name) || runsCode(path)) {
        const RunsCodeQuestion question = runsCodeQuestion();
        if (!question) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
            co_return;
        }
        if (!co_await question(file.name))
            co_return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw ApiError(0, QStringLiteral("No app on this device can open ") + file.name + '.');
}

} // namespace files

} // namespace core
