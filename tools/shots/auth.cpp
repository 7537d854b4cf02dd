// The screens before the shell: signing in, a new account and a new password in both stages,
// waiting for a company (a pending and a refused request), starting and offline.
#include "shots.h"

#include "platform/router/router.h"
#include "screens/auth.h"
#include "kit/foundation/text.h"
#include "kit/inputs.h"

using namespace kit;

// Lists the states met before a session is ready, one shots::add per picture. An entry without a
// user is expected at /signin unless .expect names another route, and .go is pushed only once
// /signin is reached. A .then step acts on the screen and waits for the change it causes, so the
// picture is not taken halfway.
SHOTS(auth)
{
    using shots::Run;
    shots::add({.name = "signin"});
    shots::add({.name = "signin-error", .then = [](Run& run) {
                    // Nothing is typed, so the form is submitted as it opens; the password's
                    // visible error text marks the end of the attempt.
                    auto* password = qobject_cast<VeField*>(run.find("signIn.password"));
                    return password && run.press("signIn.submit")
                        && run.waitFor([&] { return password->errorText()->isVisible(); });
                }});
    shots::add({.name = "join", .go = "/join"});
    shots::add({.name = "join-code", .go = "/join", .then = [](Run& run) {
                    run.type("join.name", "Sam Fernandes");
                    run.type("join.email", "sam@mail.example");
                    // The screen itself is fetched because its codeSent() tells the second stage
                    // from the first.
                    auto* screen = qobject_cast<screens::auth::JoinScreen*>(run.find("JoinScreen"));
                    return screen && run.press("join.send") && run.waitFor([&] { return screen->codeSent(); });
                }});
    shots::add({.name = "reset", .go = "/reset"});
    shots::add({.name = "reset-code", .go = "/reset", .then = [](Run& run) {
                    run.type("reset.email", "rahul@brightline.example");
                    auto* screen = qobject_cast<screens::auth::ResetPasswordScreen*>(run.find("ResetPasswordScreen"));
                    return screen && run.press("reset.send") && run.waitFor([&] { return screen->codeSent(); });
                }});
    // A user alone would make render() wait for /home; .expect replaces that, as this account is
    // held at /waiting.
    shots::add({.name = "waiting-pending", .user = "kiran@mail.example", .expect = "/waiting"});
    shots::add({.name = "waiting-refused", .user = "divya@mail.example", .expect = "/waiting"});
    shots::add({.name = "starting", .start = shots::Start::restoring, .expect = "/starting"});
    shots::add({.name = "keyring-locked", .start = shots::Start::locked});
    shots::add(
        {.name = "keyring-missing-home", .start = shots::Start::noKeyring, .expect = "/signin", .then = [](Run& run) {
             run.type("signIn.email", "anita@brightline.example");
             run.type("signIn.password", "velmo-demo");
             // This store fails writes as well as reads, so reaching /home must not depend on the
             // tokens being saved.
             return run.press("signIn.submit")
                 && run.waitFor([&] { return run.router.location() == QStringLiteral("/home"); }, 10000);
         }});
    shots::add({.name = "offline",
                .user = "anita@brightline.example",
                .start = shots::Start::unreachable,
                .expect = "/offline"});
}
