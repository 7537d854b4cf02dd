// The wide frame around home at a wide and a full width and on the phone, with the inbox's
// pop-over and the search panel open.
#include "shots.h"

using namespace kit;

// Photographs home inside its frame, then the same page with the inbox or the search panel opened
// by a press, and last the inbox as a page of its own. The panels are opened at the two wide sizes
// only.
SHOTS(frame)
{
    using shots::Run;
    const QString owner = "anita@brightline.example";
    const QList<QSize> wide = {QSize(1000, 700), QSize(1280, 720)};
    shots::add({.name = "frame-home",
                .user = owner,
                .expect = "/home",
                .sizes = {QSize(1000, 700), QSize(1280, 720), QSize(420, 860)}});
    shots::add({.name = "frame-inbox", .user = owner, .expect = "/home", .sizes = wide, .then = [](Run& run) {
                    return run.press("topBar.bell");
                }});
    shots::add({.name = "frame-inbox-read", .user = owner, .expect = "/home", .sizes = wide, .then = [](Run& run) {
                    // The notice is awaited first so that the inbox is filled before everything is
                    // marked as read. The picture then waits until inbox.unread is gone, which
                    // shows that the press took effect.
                    return run.press("topBar.bell") && run.waitFor([&] { return run.find("notice:n-1") != nullptr; })
                        && run.press("inbox.markAll")
                        && run.waitFor([&] { return run.find("inbox.unread") == nullptr; });
                }});
    shots::add({.name = "frame-search", .user = owner, .expect = "/home", .sizes = wide, .then = [](Run& run) {
                    return run.press("searchBox");
                }});
    shots::add({.name = "inbox-page",
                .user = owner,
                .go = "/inbox",
                .sizes = {QSize(1000, 700), QSize(1280, 720), QSize(420, 860)}});
}
