// Renders screens of the real application against the demo server (run in this process), light
// and dark, to <folder>/<shot>-<light|dark>-<W>x<H>.png. The shots are listed per area in this
// folder's other files (see shots.h).
// Usage: velmo-shots [folder] [shot...]   (default folder: shots; default: every shot)
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

#include <cstdio>
#include <memory>

#include "app.h"
#include "core/api.h"
#include "core/prefs.h"
#include "core/session.h"
#include "kit/theme.h"
#include "demo.h"
#include "platform/router/router.h"
#include "shots.h"
#include "support/memory_token_store.h"
#include "kit/foundation/animation.h"
#include "kit/inputs.h"
#include "kit/pictures.h"
#include "velmo_app.h"

using namespace core;
using namespace kit;

namespace shots {

namespace {

// Holds the shots that the areas register and turns them into pictures. A Register calls its
// function while it is constructed, and main() only reads the list, so it must be filled
// beforehand. main() loads one demo world, serves it on a loopback port and calls render() per
// shot, theme and size. render() builds its own preferences, token store, container and window,
// brings the router to the shot's route, runs the shot's step through Run and saves the grab.
// World and server are shared by all renders in a run.
QList<Shot>& registry()
{
    // Built on first use, so add() finds a list ready even when called during static
    // initialisation, whose order across files is not fixed.
    static QList<Shot> list;
    return list;
}

// A secure store that has not answered yet: the session stays on its first screen until open().
class SlowStore final : public TokenStore {
public:
    SlowStore() { _gate.setSingleShot(true); }
    void open() { _gate.start(0); }
    QCoro::Task<std::optional<TokenPair>> read() override
    {
        // Suspends until open() starts the zero-length timer and the event loop fires it; the
        // answer is then that no tokens are stored.
        co_await qCoro(&_gate, &QTimer::timeout);
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> clear() override { co_return; }

private:
    QTimer _gate;
};

// A loopback port where nothing listens.
QString deadAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Port 0 let the system choose a free port; its number has to be read before close().
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

struct Demo {
    demo::World& world;
    QString base;
    QString dead;
};

// What the screen asked for has come: no reply under way for a moment, so that a reply that
// leads to the next request counts too. Bounded, for a screen that keeps asking (offline).
void awaitAnswers(platform::state::Container& box)
{
    const std::shared_ptr<Api> api = box.read(apiProvider);
    if (!api)
        return;
    QElapsedTimer quiet;
    quiet.start();
    test::waitUntil(
        [&] {
            // Any reply under way restarts the clock. If one ends at 240 ms and the next request
            // starts at 300 ms, only 60 ms were quiet, so the wait goes on.
            if (api->holding().replies > 0)
                quiet.restart();
            return quiet.elapsed() >= 100;
        },
        5000);
}

// Makes one picture and returns whether it was saved. Once a step fails the later ones are
// skipped, and the route where it stopped is printed.
bool render(Demo& demo, const Shot& shot, const QString& mode, QSize size, const QString& file)
{
    // A fresh folder per picture keeps settings from carrying over; the theme is written before
    // the app is built on them.
    QTemporaryDir dir;
    auto prefs = Prefs::openFile(dir.filePath("prefs.ini"));
    prefs->setString("theme", mode);
    std::shared_ptr<TokenStore> store;
    std::shared_ptr<SlowStore> slow;
    // The start state is tested before the user, so a restoring or failing store never receives
    // the user's tokens. slow keeps the concrete type for open() at the end and stays null
    // otherwise.
    if (shot.start == Start::restoring) {
        store = slow = std::make_shared<SlowStore>();
    } else if (shot.start == Start::locked || shot.start == Start::noKeyring) {
        auto failing = std::make_shared<test::MemoryTokenStore>();
        failing->failReads = failing->failWrites = true;
        failing->failingAs = shot.start == Start::locked ? platform::keyring::KeyringState::locked
                                                         : platform::keyring::KeyringState::missing;
        store = failing;
    } else if (!shot.user.isEmpty()) {
        const QJsonObject* person = demo.world.personByEmail(shot.user);
        if (!person) {
            std::fprintf(stderr, "%s: no demo user %s\n", qPrintable(file), qPrintable(shot.user));
            return false;
        }
        const auto tokens = demo.world.issue(person->value("id").toString());
        store = std::make_shared<test::MemoryTokenStore>(tokens.access, tokens.refresh);
    } else {
        store = std::make_shared<test::MemoryTokenStore>();
    }
    platform::state::Container box({
        serverProvider.overrideWithValue(shot.start == Start::unreachable ? demo.dead : demo.base),
        tokenStoreProvider.overrideWithValue(store),
        prefsProvider.overrideWithValue(prefs),
    });
    bool ok = false;
    {
        // This block destroys the window, and the app it owns through the layout, while box still
        // exists.
        QWidget window;
        window.setWindowTitle("Velmo");
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new app::VelmoApp(box));
        window.resize(size);
        window.show();

        auto router = box.read(app::routerProvider);
        const QString landing = shot.user.isEmpty() ? QStringLiteral("/signin") : QStringLiteral("/home");
        // .expect wins over .go, and .go over the landing route. For a user with .go "/buying",
        // /home must be reached first, then /buying is pushed and awaited.
        const QString target = !shot.expect.isEmpty() ? shot.expect : !shot.go.isEmpty() ? shot.go : landing;
        ok = true;
        if (!shot.go.isEmpty()) {
            ok = test::waitUntil([&] { return router->location() == landing; });
            if (ok)
                router->push(shot.go);
        }
        ok = ok && test::waitUntil([&] { return router->location() == target; });
        Run run{window, box, *router};
        if (ok && shot.then)
            ok = shot.then(run);
        if (ok)
            awaitAnswers(box);
        test::settle(150); // what the answers set in motion: layouts, fades
        if (!ok)
            std::fprintf(stderr, "%s: stopped at %s\n", qPrintable(file), qPrintable(router->location()));
        else if (!window.grab().save(file)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            ok = false;
        }
    }
    if (slow) {
        // Let the waiting restore end before its session goes.
        slow->open();
        test::waitUntil([&] { return box.read(sessionProvider).status != SessionStatus::starting; }, 2000);
    }
    return ok;
}

} // namespace

void add(Shot shot) { registry().append(std::move(shot)); }
const QList<Shot>& all() { return registry(); }
Register::Register(void (*fn)()) { fn(); }

// Searches all descendants by object name and returns null when none matches; a hidden widget
// counts as found.
QWidget* Run::find(const QString& name) const { return window.findChild<QWidget*>(name); }

// Sets the text at once without waiting, and returns false when the name is missing or belongs to
// neither kind of field.
bool Run::type(const QString& name, const QString& text) const
{
    QWidget* w = find(name);
    if (auto* field = qobject_cast<VeField*>(w)) {
        field->setText(text);
        return true;
    }
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setText(text);
        return true;
    }
    return false;
}

bool Run::press(const QString& name) const
{
    // A screen's frame may still be coming when its route is reached.
    QAbstractButton* button = nullptr;
    if (!test::waitUntil([&] { return (button = qobject_cast<QAbstractButton*>(find(name))) != nullptr; }))
        return false;
    // True means that the button was found and clicked, not that anything followed; callers wait
    // for the result themselves.
    button->click();
    return true;
}

} // namespace shots

int main(int argc, char** argv)
{
    PictureRun run(argc, argv, QStringLiteral("shots"));

    demo::Options options;
    options.seedDir = QStringLiteral(VELMO_DEMO_SEED);
    options.quiet = true;
    demo::World world(options);
    QString why;
    if (!world.load(&why)) {
        std::fprintf(stderr, "velmo-shots: %s\n", qPrintable(why));
        return 1;
    }
    auto server = demo::startServer(world, 0, &why);
    if (!server) {
        std::fprintf(stderr, "velmo-shots: %s\n", qPrintable(why));
        return 1;
    }
    shots::Demo demo{world, QStringLiteral("http://127.0.0.1:%1").arg(demo::portOf(*server)), shots::deadAddress()};

    int written = 0, failed = 0;
    for (const shots::Shot& shot : shots::all()) {
        if (!run.wanted(shot.name))
            continue;
        // A shot without sizes gets a wide and a phone window, so it makes four pictures over the
        // two themes.
        const QList<QSize> sizes = shot.sizes.isEmpty() ? QList<QSize>{{1280, 720}, {420, 860}} : shot.sizes;
        for (const QString mode : {"light", "dark"}) {
            for (QSize size : sizes) {
                const QString file = run.file(shot.name, mode, size);
                if (shots::render(demo, shot, mode, size, file))
                    ++written;
                else
                    ++failed;
            }
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(QDir(run.folder()).absolutePath()));
    // Writing nothing counts as failure too, so a run whose names match no shot exits with 1.
    return written > 0 && failed == 0 ? 0 : 1;
}
