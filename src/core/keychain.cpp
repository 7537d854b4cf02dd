#include "core/keychain.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace core::keychain {

namespace {

// Fires once, when the job has said how it ended.
class Ended final : public QObject {
    Q_OBJECT
signals:
    void came();
};

// What comes back: read and written only on the calling thread, kept alive by both sides.
struct Handoff {
    QPointer<Ended> ended;
    End end;
};

QObject* jobThread()
{
    static QThread* thread = nullptr;
    static QObject* context = nullptr;
    if (!thread) {
        thread = new QThread;
        thread->setObjectName(QStringLiteral("velmo-keychain"));
        context = new QObject;
        context->moveToThread(thread);
        thread->start();
        // A job still under way (an unlock prompt nobody answered) ends with the thread's loop.
        qAddPostRoutine([] {
            thread->quit();
            thread->wait();
            delete context;
            delete thread;
            context = nullptr;
            thread = nullptr;
        });
    }
    return context;
}

// On the job thread.
void startJob(Step step, const QString& service, const QString& key, const QString& text,
              std::shared_ptr<Handoff> handoff)
{
    QKeychain::Job* j = nullptr;
    switch (step) {
    case Step::read: j = new QKeychain::ReadPasswordJob(service); break;
    case Step::write: {
        auto* w = new QKeychain::WritePasswordJob(service);
        w->setTextData(text);
        j = w;
        break;
    }
    case Step::remove: j = new QKeychain::DeletePasswordJob(service); break;
    }
    j->setInsecureFallback(false);
    j->setKey(key);
    // The job deletes itself once it has said how it ended.
    QObject::connect(j, &QKeychain::Job::finished, j, [j, handoff = std::move(handoff)] {
        End end{j->error(), {}};
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j); read && end.error == QKeychain::NoError)
            end.text = read->textData();
        QMetaObject::invokeMethod(
            qApp,
            [handoff, end] {
                handoff->end = end;
                if (handoff->ended)
                    emit handoff->ended->came();
            },
            Qt::QueuedConnection);
    });
    j->start();
}

} // namespace

QCoro::Task<End> run(Step step, QString service, QString key, QString text)
{
    Ended ended;
    auto handoff = std::make_shared<Handoff>();
    handoff->ended = &ended;
    // Set up before the job can end.
    auto came = qCoro(&ended, &Ended::came);
    QMetaObject::invokeMethod(
        jobThread(), [step, service, key, text, handoff] { startJob(step, service, key, text, handoff); },
        Qt::QueuedConnection);
    co_await std::move(came);
    co_return handoff->end;
}

} // namespace core::keychain

#include "keychain.moc"
