// My numbers and everyone's numbers, signed in as the owner.
#include "shots.h"

SHOTS(stats)
{
    const QList<QSize> sizes = {{420, 860}, {1000, 700}, {1280, 720}};
    // The `then` function is stored in the shot and called later, so it captures none of this
    // function's locals.
    shots::add(
        {.name = "stats-me",
         .user = "anita@brightline.example",
         .go = "/stats/me",
         .sizes = sizes,
         .then = [](shots::Run& run) { return run.waitFor([&] { return run.find("stats.tiles") != nullptr; }); }});
    shots::add({.name = "stats-people",
                .user = "anita@brightline.example",
                .go = "/stats/people",
                .sizes = {{420, 860}, {1000, 700}, {1280, 720}, {1600, 900}},
                .then = [](shots::Run& run) {
                    // The inner lambda looks both names up again on each poll, so a widget created
                    // late is still found; the first of the two to exist ends the wait.
                    return run.waitFor([&] {
                        return run.find("peopleStats.body") != nullptr || run.find("peopleStats.table") != nullptr;
                    });
                }});
}
