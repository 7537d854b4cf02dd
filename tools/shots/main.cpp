// Renders screens of the real application, light and dark, at 1280x720 and 800x600, to
// <folder>/<screen>-<light|dark>-<W>x<H>.png. The application runs against a loopback server
// that knows one signed-in user with one organisation.
// Usage: velmo-shots [folder] [screen...]   (default folder: shots; screens: signin, home,
// task-slide, task-dialog)
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

#include "app.h"
#include "core/api.h"
#include "core/prefs.h"
#include "core/theme.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "ui/foundation/animation.h"
#include "velmo_app.h"

namespace {

struct Shot {
    QString name;
    bool signedIn;
    QString push; // pushed after "/home"; empty: none
    QString expect;
    QList<QSize> sizes = {}; // empty: 1280x720 and 800x600
    // Run once the screen shows (open a panel, say); false: the shot failed.
    std::function<bool(QWidget& window)> then = {};
};

// Clicks the widget of that name in the window; false when there is none.
bool press(QWidget& window, const QString& name)
{
    auto* button = window.findChild<QAbstractButton*>(name);
    if (!button)
        return false;
    button->click();
    test::settle(200);
    return true;
}

const QList<QSize> frameSizes = {QSize(1000, 700), QSize(1280, 720), QSize(420, 860)};

const QList<Shot> shots = {
    {"signin", false, {}, "/signin"},
    {"home", true, {}, "/home"},
    {"task-slide", true, "/task/1", "/task/1"},
    {"task-dialog", true, "/task/new", "/task/new"},
    {"frame-home", true, {}, "/home", frameSizes},
    {"inbox-page", true, "/inbox", "/inbox", frameSizes},
    {"frame-inbox", true, {}, "/home", {QSize(1000, 700), QSize(1280, 720)},
     [](QWidget& w) { return press(w, "topBar.bell"); }},
    {"frame-search", true, {}, "/home", {QSize(1000, 700), QSize(1280, 720)},
     [](QWidget& w) { return press(w, "searchBox"); }},
};

void script(test::TestServer& server)
{
    const QString stamp = "2024-03-01T09:00:00Z";
    server.onFrame([](test::TestServer& s, int index, const QString& frame) {
        const QString type = QJsonDocument::fromJson(frame.toUtf8()).object().value("type").toString();
        if (type == "auth")
            s.send(QJsonObject{{"type", "ready"}}, index);
        else if (type == "ping")
            s.send(QJsonObject{{"type", "pong"}}, index);
    });
    server.on("GET", "/api/v1/me/",
              test::Reply::json(QJsonObject{{"id", "u1"}, {"email", "ann@example.com"}, {"full_name", "Ann Smith"},
                                            {"created_at", stamp}}));
    server.on("GET", "/api/v1/orgs/",
              test::Reply::json(QJsonArray{QJsonObject{{"id", "o1"}, {"name", "Acme Builders"}, {"my_role", "owner"},
                                                       {"created_at", stamp}},
                                           QJsonObject{{"id", "o2"}, {"name", "Acme Services"}, {"my_role", "member"},
                                                       {"created_at", stamp}}}));
    server.on("GET", "/api/v1/me/badges/",
              test::Reply::json(QJsonObject{{"notifications", 2}, {"to_approve", 3}, {"steps_to_check", 1},
                                            {"purchases_to_approve", 2}, {"expenses_to_pay", 1},
                                            {"join_requests", 1}, {"chat", 4}}));
    auto notice = [&](const char* id, const char* type, const char* title, const char* body, const char* target,
                      bool read) {
        return QJsonObject{{"id", id},       {"type", type},        {"title", title},
                           {"body", body},   {"target_type", target}, {"target_id", "1"},
                           {"is_read", read}, {"created_at", stamp}};
    };
    server.on("GET", "/api/v1/me/notifications/",
              test::Reply::json(QJsonObject{{"results", QJsonArray{
                  notice("n1", "task_returned", "Wiring check sent back", "Ravi: the junction box photo is missing",
                         "task", false),
                  notice("n2", "purchase_approved", "Cable order approved", "PR-0042 can be ordered now", "purchase",
                         false),
                  notice("n3", "task_overdue", "Site survey is late", "It was due yesterday", "task", true),
                  notice("n4", "join_requested", "Meera asks to join", "Open People to answer", "join_request", true),
              }}}));
}

// One run of the application in its own container and window; false when it did not get there.
bool render(const Shot& shot, const QString& mode, QSize size, const QString& base, const QString& file)
{
    QTemporaryDir dir;
    auto prefs = Prefs::openFile(dir.filePath("prefs.ini"));
    prefs->setString("theme", mode);
    auto store = shot.signedIn ? std::make_shared<test::MemoryTokenStore>("a1", "r1")
                               : std::make_shared<test::MemoryTokenStore>();
    rx::Container box({
        serverProvider.overrideWithValue(base),
        tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(store)),
        prefsProvider.overrideWithValue(prefs),
    });
    QWidget window;
    window.setWindowTitle("Velmo");
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new VelmoApp(box));
    window.resize(size);
    window.show();

    auto router = box.read(routerProvider);
    const QString first = shot.signedIn ? "/home" : shot.expect;
    bool ok = test::waitUntil([&] { return router->location() == first; });
    if (ok && !shot.push.isEmpty()) {
        router->push(shot.push);
        ok = test::waitUntil([&] { return router->location() == shot.expect; });
    }
    test::settle(60);
    if (ok && shot.then)
        ok = shot.then(window);
    if (!ok) {
        std::fprintf(stderr, "%s: stopped at %s\n", qPrintable(file), qPrintable(router->location()));
        return false;
    }
    if (!window.grab().save(file)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerFonts();
    kit::setAnimationsEnabled(false);
    const QStringList args = app.arguments().mid(1);
    const QString folder = args.value(0, "shots");
    const QStringList only = args.mid(1);
    QDir().mkpath(folder);

    test::TestServer server;
    script(server);

    int written = 0, failed = 0;
    for (const Shot& shot : shots) {
        if (!only.isEmpty() && !only.contains(shot.name))
            continue;
        for (const QString mode : {"light", "dark"}) {
            const QList<QSize> sizes = shot.sizes.isEmpty() ? QList<QSize>{QSize(1280, 720), QSize(800, 600)} : shot.sizes;
            for (QSize size : sizes) {
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(folder, shot.name, mode)
                                         .arg(size.width())
                                         .arg(size.height());
                if (render(shot, mode, size, server.base(), file))
                    ++written;
                else
                    ++failed;
            }
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(QDir(folder).absolutePath()));
    return written > 0 && failed == 0 ? 0 : 1;
}
