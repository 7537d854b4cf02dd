#pragma once
// The pictures velmo-shots takes. Each area lists its own in a file of its own:
//
//   SHOTS(auth) {
//       shots::add({.name = "signin"});
//       shots::add({.name = "join-code", .go = "/join", .then = [](shots::Run& run) {
//           run.type("join.email", "sam@mail.example");
//           return run.press("join.send") && run.waitFor([&] { return ...; });
//       }});
//   }
//
// A shot starts a fresh client against the demo server (signed in as `user`, or signed out),
// waits for the session's first screen, pushes `go` when given, waits for `expect`, runs
// `then` (type, press, open a panel) and grabs the window at each of its sizes, light and dark.
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

#include "support/wait.h"

namespace platform::state {
class Container;
}
namespace platform::router {
class Router;
}

namespace shots {

// How the client's session begins.
enum class Start {
    session,     // the demo server, with `user`'s tokens when a user is named
    unreachable, // `user`'s tokens, but no server answers at the address
    restoring,   // the secure store has not answered yet
    locked,      // the secure store is locked and stays so
    noKeyring,   // there is no secure store
};

struct Run {
    QWidget& window;
    platform::state::Container& box;
    platform::router::Router& router;

    // The widget with this objectName in the window, or nullptr.
    QWidget* find(const QString& name) const;
    // Types into the text field (a VeField or its editor) of that name; false when none.
    bool type(const QString& name, const QString& text) const;
    // Clicks the button of that name; false when none.
    bool press(const QString& name) const;
    bool waitFor(const std::function<bool()>& done, int ms = 5000) const { return test::waitUntil(done, ms); }
};

struct Shot {
    QString name;
    QString user = {}; // a demo sign-in's e-mail; empty: signed out
    Start start = Start::session;
    QString go = {};                     // pushed once the first screen shows
    QString expect = {};                 // empty: `go`, or else the session's first screen
    QList<QSize> sizes = {};             // empty: 1280x720 and 420x860
    std::function<bool(Run&)> then = {}; // false: the shot failed
};

void add(Shot shot);
const QList<Shot>& all();

struct Register {
    explicit Register(void (*fn)());
};

} // namespace shots

#define SHOTS(area)                                                                                                    \
    static void shotsOf_##area();                                                                                      \
    static const shots::Register shotsRegister_##area(&shotsOf_##area);                                                \
    static void shotsOf_##area()
