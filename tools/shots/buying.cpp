// Buying: the list with its pane, a request in each stage, the ask-to-buy form, a project's
// purchase tab and its lists.
#include "shots.h"

// Photographs the purchase pages by opening routes directly, as the owner or as a member. Reaching
// a route does not mean its content is there, so each step waits for a named widget of the page
// before the picture is taken. Two steps on the ask-to-buy form also act on it first, by typing an
// item or by pressing send.
SHOTS(buying)
{
    const QString owner = QStringLiteral("anita@brightline.example");
    const QString member = QStringLiteral("rahul@brightline.example");
    // Replaces the default pair of sizes, so a shot using it gives eight pictures: four sizes,
    // each light and dark.
    const QList<QSize> list = {{420, 860}, {1000, 700}, {1280, 720}, {1600, 900}};
    shots::add({.name = "buying", .user = owner, .go = "/buying", .sizes = list, .then = [](shots::Run& run) {
                    return run.waitFor([&] { return run.find("purchases.loaded") != nullptr; });
                }});
    shots::add(
        {.name = "buying-member",
         .user = member,
         .go = "/buying",
         .sizes = {{420, 860}, {1280, 720}, {1600, 900}},
         .then = [](shots::Run& run) { return run.waitFor([&] { return run.find("purchases.loaded") != nullptr; }); }});
    // One shot per stage: the pair "returned" and "pr-302" becomes purchase-returned at
    // /purchase/pr-302. With the two default sizes and two themes, the six pairs give 24 pictures.
    for (const auto& [name, id] : QList<std::pair<QString, QString>>{{"requested", "pr-301"},
                                                                     {"returned", "pr-302"},
                                                                     {"approved", "pr-303"},
                                                                     {"ordered", "pr-304"},
                                                                     {"received", "pr-305"},
                                                                     {"rejected", "pr-306"}})
        shots::add({.name = "purchase-" + name, .user = owner, .go = "/purchase/" + id, .then = [](shots::Run& run) {
                        return run.waitFor([&] { return run.find("purchase.statusCard") != nullptr; });
                    }});
    // The same request as purchase-returned, seen from the other account and at the phone size
    // only.
    shots::add({.name = "purchase-returned-member",
                .user = member,
                .go = "/purchase/pr-302",
                .sizes = {{420, 860}},
                .then = [](shots::Run& run) {
                    return run.waitFor([&] { return run.find("purchase.statusCard") != nullptr; });
                }});
    // The query is part of the route: render() waits until the router's location equals this whole
    // string, project included.
    shots::add(
        {.name = "ask-to-buy", .user = member, .go = "/buy?project=proj-kapoor-villa", .then = [](shots::Run& run) {
             run.type("ask.itemName", "Plywood 18 mm");
             return run.waitFor([&] { return run.find("ask.pick") != nullptr; });
         }});
    // Sent empty from the foot of the form: the first message is brought into sight.
    shots::add({.name = "ask-to-buy-refused",
                .user = member,
                .go = "/buy?project=proj-kapoor-villa",
                .then = [](shots::Run& run) {
                    // The order matters, and the first part to time out ends the shot as failed,
                    // with no picture saved: the button exists, it is pressed, then the error
                    // appears.
                    if (!run.waitFor([&] { return run.find("ask.send") != nullptr; }) || !run.press("ask.send")
                        || !run.waitFor([&] { return run.find("ask.linesError") != nullptr; }))
                        return false;
                    // The wait above ends as soon as the error exists, which can be before the
                    // form has finished moving to it.
                    test::settle(300); // after the message is brought into sight
                    return true;
                }});
    shots::add({.name = "project-purchase",
                .user = owner,
                .go = "/project/proj-kapoor-villa?tab=purchase",
                .then = [](shots::Run& run) {
                    return run.waitFor([&] { return run.find("purchaseTab.group:waiting") != nullptr; });
                }});
    shots::add(
        {.name = "project-lists",
         .user = member,
         .go = "/project/proj-kapoor-villa/lists",
         .sizes = {{1280, 720}, {420, 860}, {1600, 900}},
         .then = [](shots::Run& run) { return run.waitFor([&] { return run.find("lists.summary") != nullptr; }); }});
    // Another project, opened by the owner; the page is recognised by the same lists.summary
    // widget.
    shots::add(
        {.name = "project-lists-closed",
         .user = owner,
         .go = "/project/proj-mehta-cafe/lists",
         .sizes = {{1280, 720}},
         .then = [](shots::Run& run) { return run.waitFor([&] { return run.find("lists.summary") != nullptr; }); }});
}
