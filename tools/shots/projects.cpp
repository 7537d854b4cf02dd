// The Projects tab, signed in as the owner: the running list and the closed one.
#include "shots.h"

SHOTS(projects)
{
    const QList<QSize> sizes = {{420, 860}, {1000, 700}, {1280, 720}, {1600, 900}};
    shots::add({.name = "projects",
                .user = "anita@brightline.example",
                .go = "/projects",
                .sizes = sizes,
                .then = [](shots::Run& run) {
                    return run.waitFor([&] { return run.find("projects.generalRow") != nullptr; });
                }});
}
