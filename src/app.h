#pragma once
// The route table: every location of the application, the screen it builds with the values it
// takes from the path and the query, how it opens in a wide window, and the redirect that
// keeps the user on the screens that the session's status allows; and the entry point.
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/session.h"
#include "platform/router/router.h"
#include "platform/state/state.h"
#include "kit/wide.h"

namespace app {

// Counts the changes of the session's status; the router runs its redirect again after each.
class RefreshCounter : public QObject {
    Q_OBJECT
public:
    int value() const { return _value; }
    void bump();

signals:
    void changed(int value);

private:
    int _value = 0;
};

// The session's status alone: it changes when the status does, not when another field of the
// session does. The route table follows it.
extern const platform::state::Provider<core::SessionStatus> sessionStatusProvider;

// The one router of the run. Built once (its body watches nothing): it listens to
// sessionStatusProvider and runs its redirect again after every change of status (on the next
// turn of the event loop, so that no page is built inside the container's update). The
// router's refresh counter is its child named "refreshCounter".
extern const platform::state::Provider<std::shared_ptr<platform::router::Router>> routerProvider;

// The entry point (main.cpp): registers the fonts, opens the preferences store, makes the
// container whose one override is prefsProvider with that store, and gives the root. The
// caller puts the root in the window; stop() ends the run. Needs the QApplication; throws on
// failure.
QWidget* main();
// Destroys the root, then the container. Safe to call when nothing was started.
void stop();

// Where a location (its path, without the query) goes for a session status; none to stay.
std::optional<QString> statusRedirect(core::SessionStatus status, const QString& path);

// Every route, in order (the first that matches wins): six default pages before the shell,
// the shell's five branches, then the pages that open above the shell.
QList<platform::router::RouteEntry> table();

// A router over the table that starts at `initial` and asks `status` whenever it redirects.
// Locations that match no route show a page that says so, with a way to "/home".
std::shared_ptr<platform::router::Router> makeRouter(std::function<core::SessionStatus()> status,
                                                     const QString& initial = QStringLiteral("/home"));

// The page of a route, chosen from the size of the navigator's window at the moment the page
// is built (later resizes don't change it). Wide: `how` dialog gives a DialogPage at most
// `width` wide, slide a SlideOverPage, page or pane a page without transition. Narrow: the
// standard page whatever `how` says.
platform::router::Page* _open(const platform::router::RouteState& state, QWidget* screen,
                              kit::PaneKind how = kit::PaneKind::page, qreal width = 720);

// Whoever puts a server's identifier or a server path into a location encodes it with these,
// so that it stays one segment or one value and cannot add query values of its own.
QString pathSegment(const QString& text);
// `path` and the query of the values given, each encoded; absent values are left out.
QString withQuery(const QString& path, const QList<std::pair<QString, std::optional<QString>>>& values);
// "/task/<id>".
QString taskPath(const QString& id);

} // namespace app
