// More, the profile, people, chat and meeting notes, as the owner and as a member.
#include "shots.h"

namespace {
// Pairs each route with the name of a widget that has to exist before the picture is taken. The
// accounts and waitFor() are shared by the shots below, and chat alone writes its own step because
// either of two widgets will do.
const QString kOwner = QStringLiteral("anita@brightline.example");
const QString kMember = QStringLiteral("rahul@brightline.example");

// The name is captured by value because the returned function runs long after this call has ended.
// The inner lambda can capture by reference, as it is used only while run.waitFor() is running.
std::function<bool(shots::Run&)> waitFor(QString name)
{
    return [name](shots::Run& run) { return run.waitFor([&] { return run.find(name) != nullptr; }); };
}
} // namespace

SHOTS(conversation)
{
    const QList<QSize> sizes = {{420, 860}, {1000, 700}, {1280, 720}};
    const QList<QSize> wideToo = {{420, 860}, {1000, 700}, {1280, 720}, {1600, 900}};
    shots::add({.name = "more-owner", .user = kOwner, .go = "/more", .sizes = sizes, .then = waitFor("more.company")});
    shots::add(
        {.name = "more-member", .user = kMember, .go = "/more", .sizes = sizes, .then = waitFor("more.profile")});
    shots::add(
        {.name = "profile", .user = kOwner, .go = "/profile", .sizes = sizes, .then = waitFor("profile.pushes")});
    shots::add({.name = "people-owner",
                .user = kOwner,
                .go = "/people",
                .sizes = wideToo,
                .then = waitFor("people.codeCard")});
    shots::add({.name = "chat", .user = kOwner, .go = "/chat", .sizes = wideToo, .then = [](shots::Run& run) {
                    // One step serves all four sizes, so it accepts whichever of the two widgets
                    // the page shows.
                    return run.waitFor(
                        [&] { return run.find("chat.list") != nullptr || run.find("chat.rooms") != nullptr; });
                }});
    shots::add({.name = "chat-room",
                .user = kOwner,
                .go = "/chat/proj-kapoor-villa",
                .sizes = {{420, 860}},
                .then = waitFor("chat.list")});
    shots::add({.name = "meetings",
                .user = kOwner,
                .go = "/project/proj-kapoor-villa/meetings",
                .sizes = sizes,
                .then = waitFor("meeting:mt-1")});
    shots::add(
        {.name = "meeting", .user = kOwner, .go = "/meeting/mt-1", .sizes = sizes, .then = waitFor("meeting.facts")});
}
