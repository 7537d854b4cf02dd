// The yardstick for a first page that waits for the secure store: the text window, shown only
// once the store has answered a read of one key it does not hold. The read goes through the
// keychain library as any program links it, started as early as a program can (right after the
// application object, on a thread of its own, while the window is built), so that what it takes
// is the store's and the library's alone.
#include "first_frame.h"

#include <QThread>

#include <qt6keychain/keychain.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QThread reader;
    QObject context;
    context.moveToThread(&reader);
    reader.start();
    FirstFrameWindow w;
    QMetaObject::invokeMethod(
        &context,
        [&w] {
            auto* job = new QKeychain::ReadPasswordJob(QStringLiteral("velmo-yardstick"));
            job->setInsecureFallback(false);
            job->setKey(QStringLiteral("absent"));
            QObject::connect(job, &QKeychain::Job::finished, job, [job, &w] {
                job->deleteLater();
                QMetaObject::invokeMethod(
                    &w, [&w] { w.show(); }, Qt::QueuedConnection);
            });
            job->start();
        },
        Qt::QueuedConnection);

    fillTextWindow(w, "keyed text");
    const int code = app.exec();
    reader.quit();
    reader.wait();
    return code;
}
