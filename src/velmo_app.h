#pragma once
// The root of the application: the widget that stays at the top of everything it shows. It
// keeps the services alive, puts the router's pages in the window with the chosen theme,
// refreshes everything when the application comes back to the foreground, opens the task of
// a clicked pop-up once the session allows it, and takes Ctrl+K for the search.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/run.h"
#include "platform/state/state.h"

class QKeyEvent;
namespace core {
enum class ThemeMode;
}

namespace platform::router {
class Navigator;
}

namespace app {

// The root widget. Make one per window, in a container that outlives it.
class VelmoApp : public QWidget {
    Q_OBJECT
public:
    explicit VelmoApp(platform::state::Container& container, QWidget* parent = nullptr);
    ~VelmoApp() override;

    platform::state::Container& container() const { return _container; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initState();
    void build();
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    void dispose();

    void _openTaskWhenReady(const QString& taskId);
    bool _onKey(const QKeyEvent& event);

    void _rebuild();
    void _pushTask(const QString& taskId);
    // Runs `then` once a frame has been drawn in this window (the next one when `ask`, which
    // also asks for one), on the turn after it; not at all when this widget is gone by then.
    void _afterFrame(std::function<void()> then, bool ask);
    // Ends this root's hold on the session's restore (see holdRestore); once only.
    void _releaseRestore();

    platform::state::Container& _container;
    platform::state::ContainerScope _scope;
    platform::state::ConsumerRef _ref;
    QPointer<platform::router::Navigator> _placed;
    std::vector<std::function<void()>> _frameWaiters;
    // Pending _openTaskWhenReady calls: each listens to the session until its first ready state.
    std::map<int, platform::state::Subscription> _waiting;
    int _nextWaiting = 0;
    bool _filtering = false;
    bool _holdingRestore = false;
    std::optional<core::ThemeMode> _mode; // installed last
};

} // namespace app
