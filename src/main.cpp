// Entry point of the application library, called by the engine once the QApplication exists.
#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QTextLayout>

#include <memory>
#include <stdexcept>
#include <thread>

#include "core/api.h"
#include "core/files.h"
#include "core/prefs.h"
#include "core/services.h"
#include "core/session.h"
#include "kit/foundation/animation.h"
#include "kit/theme.h"
#include "kit/toast.h"
#include "kit/sheets.h"
#include "app.h"
#include "velmo_app.h"

#include <QTimer>

namespace app {

using namespace core;
using namespace kit;

namespace {

std::unique_ptr<platform::state::Container> g_container;
QPointer<VelmoApp> g_root;
// Joined by stop(), else at exit.
struct FontThread {
    std::thread thread;
    void join()
    {
        if (thread.joinable())
            thread.join();
    }
    ~FontThread() { join(); }
} g_fonts;

// The embedded fonts register on a thread of their own while the first frame is made, which
// draws no text (the starting page is a spinner). Every page with text comes after the
// session's restore, so the restore is held until they are in. Each weight of the house face
// is shaped once there too: the font database keeps the fallback families it looked up for
// every thread, and the first page no longer waits for that on this one.
void registerFontsAside()
{
    holdRestore();
    g_fonts.thread = std::thread([] {
        registerFonts();
        for (const int weight : {400, 600, 700}) {
            QFont font;
            font.setFamilies(fontFamilies());
            font.setStyleHint(QFont::SansSerif);
            font.setPixelSize(15);
            font.setWeight(QFont::Weight(weight));
            QTextLayout layout(QStringLiteral("Sign in"), font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
        }
        QMetaObject::invokeMethod(
            qApp, [] { releaseRestore(); }, Qt::QueuedConnection);
    });
}

// A downloaded file that can run programs is opened only when the person says so.
QCoro::Task<bool> askBeforeRunning(QString name)
{
    QWidget* over = QApplication::activeWindow() ? QApplication::activeWindow() : g_root.data();
    if (!over)
        co_return false;
    sheets::ConfirmOptions options;
    options.about = name;
    options.danger = true;
    const QString title = QStringLiteral("This file can run programs on your computer. Open it anyway?");
    co_return co_await sheets::confirm(over, QStringLiteral("Open anyway"), title, options);
}

// Said once, where the person is, at the first setting that could not be written.
void sayPrefsNotSaved()
{
    QWidget* over = QApplication::activeWindow() ? QApplication::activeWindow() : g_root.data();
    kit::toast(over, QStringLiteral("Velmo could not save your settings, so changes last only until it closes."));
}

} // namespace

QWidget* main()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::logic_error("the application needs a QApplication");
    if (g_container)
        throw std::logic_error("the application is already running");
    // The fonts' thread first: a thread is not made while another loads a library, as the
    // keychain layer's does at its first read.
    registerFontsAside();
    // Before the keychain layer's thread loads its library: the spinner's timer would wait for it.
    kit::foundation::prepareAnimationTimer();
    // The keychain layer's read starts now, on its own thread, while the first frames are made.
    auto store = std::make_shared<SecureTokenStore>(secureStoreService());
    store->readAhead();
    try {
        files::setRunsCodeQuestion(&askBeforeRunning);
        // Once the loop runs: yesterday's copies of opened files go.
        QTimer::singleShot(0, qApp, [] { files::removeOldCopies(); });
        // The one wait before the first frame: the preferences are read here, in full.
        std::shared_ptr<Prefs> prefs = Prefs::open();
        prefs->onCannotSave = &sayPrefsNotSaved;
        g_container = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            prefsProvider.overrideWithValue(prefs),
            tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(std::move(store)))});
        g_root = new VelmoApp(*g_container);
    } catch (...) {
        g_container.reset();
        g_fonts.join(); // no stop() follows a start that failed
        throw;
    }
    return g_root;
}

void stop()
{
    g_fonts.join();
    // A sign-in the secure store never held is lost with the run: its server session ends
    // with it.
    if (g_container) {
        try {
            g_container->read(sessionProvider.notifier)->closeUnkeptSession(3000);
        } catch (const std::exception& e) {
            qWarning("The server session could not be closed (%s)", e.what());
        }
    }
    // The root lets go of its watches before the services go, and its coroutines find it gone
    // when the requests they wait for end.
    delete g_root.data();
    if (g_container) {
        try {
            closeServices(*g_container);
        } catch (const std::exception& e) {
            qWarning("The services did not close cleanly (%s)", e.what());
        }
    }
    g_container.reset();
}

} // namespace app

extern "C" __attribute__((visibility("default"))) void* velmo_app_start(int argc, const char* const* argv)
{
    (void)argc;
    (void)argv; // the application reads no arguments
    try {
        return app::main();
    } catch (const std::exception& e) {
        qCritical("The application could not start: %s", e.what());
    } catch (...) {
        qCritical("The application could not start");
    }
    return nullptr;
}

extern "C" __attribute__((visibility("default"))) void velmo_app_stop()
{
    try {
        app::stop();
    } catch (...) {
        qCritical("The application did not stop cleanly");
    }
}
