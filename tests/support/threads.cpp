#include "support/threads.h"

#include <QDir>
#include <QFile>

#include "support/wait.h"

namespace test {

QStringList networkThreads()
{
    // Qt names a thread after its object name, cut to the system's 15 bytes.
    static const QByteArray name = QByteArrayLiteral("QNetworkAccessManager thread").left(15);
    QStringList found;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        const QByteArray thread = comm.readAll().trimmed();
        if (thread == name)
            found.append(QString::fromLatin1(thread) + QStringLiteral(" (") + task + u')');
    }
    return found;
}

bool noNetworkThreadWithin(int ms)
{
    return waitUntil([] { return networkThreads().isEmpty(); }, ms);
}

} // namespace test
