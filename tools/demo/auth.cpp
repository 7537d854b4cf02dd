// Signing in and out, token renewal, one-time codes, registration and a new password.
#include "records.h"

namespace demo::auth {
namespace {

const QString minPassword = QStringLiteral("Use at least 8 characters.");

QJsonObject tokensJson(const World::Tokens& t) { return QJsonObject{{"access", t.access}, {"refresh", t.refresh}}; }

// Shared ending for login, registration and password change: it issues tokens for the person's id
// and answers with the user and both tokens. The status is a parameter because registration
// answers 201 where the others answer 200.
Reply signedIn(World& w, const QJsonObject& person, int status = 200)
{
    const World::Tokens t = w.issue(person.value("id").toString());
    return Reply::json(QJsonObject{{"user", meJson(w, person)}, {"tokens", tokensJson(t)}}, status);
}

// Only the send route asks this. The two words are also the keys under which the register and
// reset routes look up their codes, so a new purpose needs a route that consumes it.
bool knownPurpose(const QString& p) { return p == QLatin1String("register") || p == QLatin1String("reset"); }

} // namespace

DEMO_AREA(auth)
{
    routes.post(
        "/auth/login/",
        [](Call& c) {
            // The email is trimmed but the password is taken exactly as typed, since spaces can be
            // part of it. Both empty fields are collected before answering, so a form sent blank
            // gets two messages at once.
            const QString email = c.text("email").trimmed();
            const QString password = c.text("password");
            QJsonObject fields;
            if (email.isEmpty())
                fields.insert("email", QJsonArray{"Enter your email address."});
            if (password.isEmpty())
                fields.insert("password", QJsonArray{"Enter your password."});
            if (!fields.isEmpty())
                return Reply::fields(fields);
            // An unknown address and a wrong password share one answer, so the reply does not tell
            // which of the two was wrong.
            const QJsonObject* person = c.world.personByEmail(email);
            if (!person || person->value("password").toString() != password)
                return Reply::error(400, "The email or password is not right.", {}, "invalid_credentials");
            c.world.log("signed in: " + email);
            return signedIn(c.world, *person);
        },
        Access::open);

    routes.post(
        "/auth/refresh/",
        [](Call& c) {
            // The result is empty when the refresh token cannot be renewed, and the 401 then sends
            // the user back to signing in. On success only a new access token is returned, so the
            // client keeps the refresh token it has.
            const auto access = c.world.renew(c.text("refresh"));
            if (!access)
                return Reply::error(401, "Please sign in again.", {}, "token_not_valid");
            c.world.log("renewed an access token");
            return Reply::json(QJsonObject{{"access", *access}});
        },
        Access::open);

    routes.post(
        "/auth/logout/",
        [](Call& c) {
            c.world.revoke(c.text("refresh"));
            return Reply::ok();
        },
        Access::open);

    routes.post(
        "/auth/otp/send/",
        [](Call& c) {
            const QString email = c.text("email").trimmed();
            const QString purpose = c.text("purpose");
            if (!looksLikeEmail(email))
                return Reply::field("email", "Enter a valid email address.");
            if (!knownPurpose(purpose))
                return Reply::field("purpose", "Unknown purpose.");
            // A known address ends a registration with an error just below, so past that point
            // "register" means a new address, while "reset" can still be either.
            const bool known = c.world.personByEmail(email) != nullptr;
            if (purpose == QLatin1String("register") && known)
                return Reply::field("email", "An account with this email exists already. Sign in instead.");
            // A reset answers the same whether or not the address has an account.
            if (purpose == QLatin1String("register") || known)
                c.world.sendCode(email, purpose);
            return Reply::ok();
        },
        Access::open);

    routes.post(
        "/auth/otp/verify/",
        [](Call& c) {
            const QString email = c.text("email").trimmed();
            const QString purpose = c.text("purpose");
            const QString code = c.text("code");
            if (code.isEmpty())
                return Reply::field("code", "Type the code from the email.");
            if (!c.world.codeMatches(email, purpose, code))
                return Reply::field("code", "This code is wrong or has expired.");
            // Registration does not receive the code again; it asks isVerified for the same email
            // and "register", so this mark has to be made first.
            c.world.markVerified(email, purpose);
            return Reply::ok();
        },
        Access::open);

    routes.post(
        "/auth/register/",
        [](Call& c) {
            World& w = c.world;
            const QString email = c.text("email").trimmed();
            const QString password = c.text("password");
            const QString first = c.text("first_name").trimmed();
            const QString last = c.text("last_name").trimmed();
            const QString joinCode = c.text("join_code").trimmed();
            const QString orgName = c.text("org_name").trimmed();
            // Problems are gathered across the whole form and sent together. The email checks form
            // a chain, so one address gives at most one message, and a missing confirmation is
            // reported under "code" only when the address is well formed and free.
            QJsonObject fields;
            if (!looksLikeEmail(email))
                fields.insert("email", QJsonArray{"Enter a valid email address."});
            else if (w.personByEmail(email))
                fields.insert("email", QJsonArray{"An account with this email exists already. Sign in instead."});
            else if (!w.isVerified(email, "register"))
                fields.insert("code", QJsonArray{"Confirm your email with the code first."});
            if (first.isEmpty())
                fields.insert("first_name", QJsonArray{"Tell us your name."});
            if (password.size() < 8)
                fields.insert("password", QJsonArray{minPassword});
            // Stays null when no join code was typed. A typed code that matches nothing is an
            // error, so after the checks a non-null org means a real company to ask.
            QJsonObject* org = nullptr;
            if (!joinCode.isEmpty() && !(org = orgByCode(w, joinCode)))
                fields.insert("join_code", QJsonArray{"No company has this code."});
            if (!fields.isEmpty())
                return Reply::fields(fields);

            const QJsonObject person = w.insert("people",
                                                QJsonObject{{"email", email},
                                                            {"password", password},
                                                            {"first_name", first},
                                                            {"last_name", last},
                                                            {"phone", ""},
                                                            {"job_title", ""},
                                                            {"timezone", "Asia/Kolkata"}},
                                                "u");
            // Done only once the account exists: a refused form returns earlier and leaves the
            // confirmation in place for another try. The order of the next steps matters too, as
            // joining or creating a company needs the new person's id. A join code wins over a
            // company name when both are given.
            w.forgetCode(email, "register");
            const QString id = person.value("id").toString();
            w.log("registered: " + email);
            if (org)
                askToJoin(w, id, *org);
            else if (!orgName.isEmpty())
                createOrg(w, id, orgName);
            return signedIn(w, person, 201);
        },
        Access::open);

    routes.post(
        "/auth/password/reset/",
        [](Call& c) {
            World& w = c.world;
            const QString email = c.text("email").trimmed();
            const QString code = c.text("code");
            const QString password = c.text("new_password");
            // This points at the stored record, so the insert below changes the account itself. A
            // missing account gets the same message as a wrong code, in line with the silence of
            // the send route.
            QJsonObject* person = w.personByEmail(email);
            if (!person || !w.codeMatches(email, "reset", code))
                return Reply::field("code", "This code is wrong or has expired.");
            // Checked after the code but before forgetCode, so a password of 7 characters is
            // refused without using up the code.
            if (password.size() < 8)
                return Reply::field("new_password", minPassword);
            person->insert("password", password);
            w.forgetCode(email, "reset");
            w.log("new password for " + email);
            return Reply::ok();
        },
        Access::open);

    // Registered without Access::open, unlike the other routes here, because it works on c.userId.
    // The old password must match before the new one is looked at, and the reply carries newly
    // issued tokens.
    routes.post("/auth/password/change/", [](Call& c) {
        World& w = c.world;
        QJsonObject* person = w.person(c.userId);
        if (!person)
            return Reply::notFound();
        if (person->value("password").toString() != c.text("old_password"))
            return Reply::field("old_password", "This is not your current password.");
        if (c.text("new_password").size() < 8)
            return Reply::field("new_password", minPassword);
        person->insert("password", c.text("new_password"));
        return signedIn(w, *person);
    });
}

} // namespace demo::auth
