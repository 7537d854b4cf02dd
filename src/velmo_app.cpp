#include "velmo_app.h"

#include "kit/foundation/metrics.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <stdexcept>

#include "app.h"
#include "core/alarms.h"
#include "core/push.h"
#include "core/realtime.h"
#include "core/session.h"
#include "core/sync.h"
#include "core/theme_mode.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "platform/state/run.h"
#include "platform/time/timing.h"
#include "kit/appearance.h"
#include "kit/foundation/animation.h"
#include "kit/scroll_bars.h"
#include "scaffold/keyring_note.h"
#include "scaffold/search.h"
#include "scaffold/warm_up.h"
#include "scaffold/update_dialog.h"

namespace app {

using core::holdRestore;
using core::pushLaunchTask;
using core::releaseRestore;
using namespace kit;
using namespace kit::foundation;

namespace {

// The kit shows the theme of the brightness the user chose, or follows the system's.
std::optional<Brightness> chosenBrightness(core::ThemeMode mode)
{
    switch (mode) {
    case core::ThemeMode::light: return Brightness::light;
    case core::ThemeMode::dark: return Brightness::dark;
    case core::ThemeMode::system: break;
    }
    return std::nullopt;
}

// The panel's task runs to its end on its own; nothing waits for it here.
void startSearchFrom(QWidget* context) { scaffold::openSearch(context); }

bool updatesSupported() { return core::updates::updatesSupported(); }
// The check runs to its end on its own and swallows its own failures.
void checkUpdatesOnStart(std::function<QWidget*()> context)
{
    scaffold::update_dialog::checkUpdatesOnStart(std::move(context));
}

QCoro::Task<> openLaunchTask(QWidget* context, std::function<void(const QString&)> open)
{
    const QPointer<QWidget> at(context);
    try {
        const std::optional<QString> task = co_await pushLaunchTask();
        if (task && at)
            open(*task);
    } catch (const std::exception& e) {
        qWarning("The task that started the application could not be read: %s", e.what());
    } catch (...) {
        qWarning("The task that started the application could not be read");
    }
}

// The window as it looked under the old theme, fading out over the new one.
class ThemeFade : public QWidget {
public:
    ThemeFade(QWidget* window, QPixmap before) : QWidget(window), _before(std::move(before))
    {
        setObjectName(QStringLiteral("themeFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        raise();
        show();
        auto* fade = new QVariantAnimation(this);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(platform::time::msInt(200));
        fade->setEasingCurve(QEasingCurve::Linear);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            _opacity = v.toReal();
            update();
        });
        connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
        fade->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(_opacity);
        p.drawPixmap(0, 0, _before);
    }

private:
    QPixmap _before;
    qreal _opacity = 1;
};

bool inWindow(QObject* watched, const QWidget* window)
{
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window;
}

} // namespace

VelmoApp::VelmoApp(platform::state::Container& container, QWidget* parent)
    : QWidget(parent), _container(container), _scope(container), _ref(container, this, [this] { _rebuild(); })
{
    setObjectName(QStringLiteral("velmoApp"));
    setWindowTitle(QStringLiteral("Velmo"));
    // The window around the root follows this through its layout.
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    initState();
    // Above every page: what the secure store's state means for staying signed in. Made after
    // the hold on the session's restore, which its watch of the session starts.
    layout->addWidget(new scaffold::KeyringNote(this));
    build();
}

VelmoApp::~VelmoApp() { dispose(); }

void VelmoApp::initState()
{
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &VelmoApp::didChangeAppLifecycleState);

    // Ctrl+K: an application-wide filter sees the key before the focused widget does.
    qApp->installEventFilter(this);
    _filtering = true;

    // Nothing waits on D-Bus before the first frame: the session's first read of the secure
    // store is held until this window has drawn. A root nobody shows draws nothing, so then
    // the hold ends on the first turn.
    holdRestore();
    _holdingRestore = true;
    _afterFrame([this] { _releaseRestore(); }, false);
    QTimer::singleShot(0, this, [this] {
        if (!window()->isVisible())
            _releaseRestore();
    });
    // Once the first page (not "/starting") is up: what the next screens pay on first use.
    scaffold::warm_up::afterFirstPage(
        this, [this] { return _container.read(sessionStatusProvider) != core::SessionStatus::starting; });
    if (updatesSupported()) {
        _afterFrame(
            [this] {
                const auto router = _container.read(routerProvider);
                QPointer<platform::router::Navigator> root = router ? router->root() : nullptr;
                if (!root)
                    return; // no navigator at the first frame: no check in this run
                checkUpdatesOnStart([root] { return static_cast<QWidget*>(root.data()); });
            },
            false);
    }

    if (core::popupsSupported()) {
        QPointer<VelmoApp> self(this);
        core::onPopUpTap = [self](const QString& taskId) {
            if (self)
                self->_openTaskWhenReady(taskId);
        };
    }

    QPointer<VelmoApp> self(this);
    openLaunchTask(this, [self](const QString& taskId) {
        if (self)
            self->_openTaskWhenReady(taskId);
    });
}

void VelmoApp::build()
{
    // The hub first: it brings up the live connection and the server client, and lives as long
    // as the application.
    _ref.watch(core::syncHubProvider);
    const VeTheme light = veTheme(Brightness::light);
    const VeTheme dark = veTheme(Brightness::dark);
    const core::ThemeMode mode = _ref.watch(core::themeModeProvider);
    // The router listens to the session's status, which creates the session and starts its
    // restore.
    const std::shared_ptr<platform::router::Router> router = _ref.watch(routerProvider);

    platform::router::Navigator* root = router ? router->root() : nullptr;
    if (root != _placed) {
        if (_placed)
            layout()->removeWidget(_placed);
        if (root)
            layout()->addWidget(root);
        _placed = root;
    }
    const Brightness before = theme::current().brightness;
    QPixmap shot;
    // A change of theme cross-fades over 200 ms.
    if (_mode && mode != *_mode && kit::foundation::animationsEnabled() && window()->isVisible())
        shot = window()->grab();
    theme::install(light, dark, chosenBrightness(mode));
    kit::useThinScrollBars();
    if (!shot.isNull() && theme::current().brightness != before)
        new ThemeFade(window(), shot);
    _mode = mode;
}

void VelmoApp::_rebuild()
{
    try {
        build();
    } catch (const std::exception& e) {
        qWarning("The application could not be rebuilt: %s", e.what());
    } catch (...) {
        qWarning("The application could not be rebuilt");
    }
}

void VelmoApp::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        return;
    try {
        if (_container.read(core::sessionProvider).status != core::SessionStatus::ready)
            return;
        _container.read(core::realtimeProvider)->wake();
        _container.read(core::syncHubProvider)->changed({QStringLiteral("all")});
    } catch (const std::exception& e) {
        qWarning("Coming back to the foreground failed: %s", e.what());
    } catch (...) {
        qWarning("Coming back to the foreground failed");
    }
}

void VelmoApp::dispose()
{
    if (_filtering) {
        qApp->removeEventFilter(this);
        _filtering = false;
    }
    disconnect(qApp, &QGuiApplication::applicationStateChanged, this, &VelmoApp::didChangeAppLifecycleState);
    _waiting.clear();
    _frameWaiters.clear();
    if (_holdingRestore) {
        // On a later turn: the restore it resumes must not run inside this destructor.
        _holdingRestore = false;
        QTimer::singleShot(0, qApp, [] { releaseRestore(); });
    }
}

void VelmoApp::_releaseRestore()
{
    if (!_holdingRestore)
        return;
    _holdingRestore = false;
    releaseRestore();
}

void VelmoApp::_openTaskWhenReady(const QString& taskId)
{
    try {
        if (_container.read(core::sessionProvider).status == core::SessionStatus::ready) {
            _pushTask(taskId);
            return;
        }
        // Each call waits on its own for the first ready state, however many others come first.
        const int key = _nextWaiting++;
        _waiting[key] = _ref.listen(core::sessionProvider, [this, key, taskId](const core::SessionState& state) {
            if (state.status != core::SessionStatus::ready)
                return;
            auto it = _waiting.find(key);
            if (it == _waiting.end())
                return;
            it->second.close();
            _waiting.erase(it);
            _afterFrame([this, taskId] { _pushTask(taskId); }, true);
        });
    } catch (const std::exception& e) {
        qWarning("The task could not be opened: %s", e.what());
    } catch (...) {
        qWarning("The task could not be opened");
    }
}

void VelmoApp::_pushTask(const QString& taskId)
{
    try {
        const auto router = _container.read(routerProvider);
        if (!router)
            return;
        // The router follows a change of status on a later turn; let it leave the gate screen
        // first, so that the task opens above the screen the status allows and not above
        // "/starting".
        router->refresh();
        router->push(app::taskPath(taskId));
    } catch (const std::exception& e) {
        qWarning("The task could not be opened: %s", e.what());
    } catch (...) {
        qWarning("The task could not be opened");
    }
}

void VelmoApp::_afterFrame(std::function<void()> then, bool ask)
{
    _frameWaiters.push_back(std::move(then));
    if (!ask)
        return;
    if (window()->isVisible())
        window()->update();
    else
        QTimer::singleShot(0, this, [this] {
            // A hidden window draws nothing: go on without the frame.
            auto waiters = std::exchange(_frameWaiters, {});
            for (auto& f : waiters)
                f();
        });
}

bool VelmoApp::_onKey(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    if (event.key() != Qt::Key_K)
        return false;
    if (!(event.modifiers() & Qt::ControlModifier))
        return false;
    // Only the width counts here, not the height.
    const int width = isVisible() ? window()->width() : 0;
    if (width < 900)
        return false;
    if (_container.read(core::sessionProvider).status != core::SessionStatus::ready)
        return false;
    const auto router = _container.read(routerProvider);
    if (QWidget* context = router ? router->root() : nullptr)
        startSearchFrom(context);
    return true;
}

bool VelmoApp::eventFilter(QObject* watched, QEvent* event)
{
    try {
        switch (event->type()) {
        case QEvent::KeyPress: return _onKey(*static_cast<QKeyEvent*>(event));
        case QEvent::Paint:
            if (!_frameWaiters.empty() && inWindow(watched, window())) {
                // After the frame is drawn: the paint is still under way here.
                QTimer::singleShot(0, this, [waiters = std::exchange(_frameWaiters, {})] {
                    for (auto& f : waiters)
                        f();
                });
            }
            return false;
        default: return false;
        }
    } catch (const std::exception& e) {
        qWarning("A key or frame could not be handled: %s", e.what());
    } catch (...) {
        qWarning("A key or frame could not be handled");
    }
    return false;
}

} // namespace app
