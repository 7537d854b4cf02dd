// The project menu behind "More": ways out to the project's other pages for everyone, and the
// owner's changes to the project itself.
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

#include "core/api.h"
#include "core/session.h"
#include "data/doing.h"
#include "data/writes/projects.h"
#include "platform/router/router.h"
#include "screens/projects/actions.h"
#include "screens/projects/rules.h"
#include "pieces/ask_form.h"
#include "scaffold/avatar.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "api/models/projects.h"
#include "scaffold/rebuilding.h"
#include "kit/sheets.h"
#include "kit/wide.h"

namespace screens::projects {

using namespace core;
namespace Doing = data::Doing;
namespace writes = data::writes;
using namespace kit;

namespace {

// What a change is announced under: the projects as a whole and this one, so id 7 gives "projects"
// and "project:7".
QStringList topicsOf(const QString& id) { return {QStringLiteral("projects"), QStringLiteral("project:") + id}; }

// Picks the write that send makes, so that one coroutine can serve all the menu's changes.
enum class Method { kind, change, reopen, close };

// One change and its announcement. A named coroutine: what it needs is copied into its frame,
// so it may outlive the sheet that started it.
QCoro::Task<> send(std::shared_ptr<Api> api, std::shared_ptr<platform::state::ConsumerRef> ref, QString id,
                   Method method, QJsonObject body)
{
    // The kind and change writes take the body whole, reopen takes only its "reason" text, and
    // close ignores it.
    switch (method) {
    case Method::kind: co_await writes::projects::changeKind(api, id, body); break;
    case Method::change: co_await writes::projects::change(api, id, body); break;
    case Method::reopen:
        co_await writes::projects::reopen(api, id, body.value(QStringLiteral("reason")).toString());
        break;
    case Method::close: co_await writes::projects::close(api, id); break;
    }
    // Reached only when the awaited write did not throw. A failed write announces nothing, and its
    // exception goes on to whoever awaits this task.
    Doing::changed(*ref, topicsOf(id));
}

} // namespace

// Shows the entries that menuEntries allows for this project and viewer, then runs the one branch
// that matches the chosen value; a value without a branch does nothing. The project is taken by
// value, so the coroutine keeps its own copy through all the waiting, and later branches work on
// the project as it was when the menu opened.
QCoro::Task<> openMenu(QWidget* context, api::models::Project p)
{
    // The widget may be destroyed while a sheet is open. The guarded pointer then reads as null,
    // and it is tested after each question that has more work behind it.
    QPointer<QWidget> at = context;
    // Shared ownership: this coroutine, the change lambda and the frame of send each hold the ref,
    // so it lasts until the last of them is done.
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    if (!ref || !at)
        co_return;
    const bool owner = ref->read(isOwnerProvider);
    QList<sheets::Choice<QString>> choices;
    for (const MenuEntry& e : menuEntries(p, owner))
        choices.append(
            {e.value, e.label, e.sub, new IconTile({.icon = e.icon, .tone = QStringLiteral("grey"), .size = 36})});
    // Options are named locals, never temporaries inside an awaited call.
    sheets::PickOneOptions<QString> pickOptions;
    const std::optional<QString> chosen = co_await sheets::pickOne<QString>(at, choices, p.name, pickOptions);
    // An empty answer means no entry was chosen.
    if (!chosen || !at)
        co_return;

    const QString id = p.id;
    const std::shared_ptr<Api> api = Doing::api(*ref);
    // Not a coroutine itself: it passes its captures as arguments to send, whose frame keeps them,
    // so this lambda and its copies may be destroyed while a request still runs.
    auto change = [api, ref, id](Method method, QJsonObject body) {
        return send(api, ref, id, method, std::move(body));
    };
    // Does nothing when no router is found for the widget.
    auto push = [at](const QString& path) {
        if (platform::router::Router* router = wide::routerOf(at))
            router->push(path);
    };
    const QString& v = *chosen;
    // The id is encoded to stay one path segment: "a/b" becomes "a%2Fb" and cannot add a level to
    // the route.
    const QString route = QStringLiteral("/project/") + QString::fromLatin1(QUrl::toPercentEncoding(id));

    if (v == QLatin1String("meetings")) {
        push(route + QStringLiteral("/meetings"));
    } else if (v == QLatin1String("lists")) {
        push(route + QStringLiteral("/lists"));
    } else if (v == QLatin1String("history")) {
        push(route + QStringLiteral("/history"));
    } else if (v == QLatin1String("people")) {
        co_await changePeople(at, p);
    } else if (v == QLatin1String("kind") && p.kind == QLatin1String("internal")) {
        // The "kind" entry works in both directions. An internal project needs a client and a PO
        // answer, so it gets a form here; any other kind falls to the next branch, which needs
        // only a yes.
        pieces::Submit submit = [change](QJsonObject answers) {
            return change(Method::kind,
                          QJsonObject{{"kind", "project"},
                                      {"client", answers.value("client").toString().trimmed()},
                                      {"po_needed", answers.value("po_needed").toBool()}});
        };
        QList<pieces::Ask> fields;
        fields.append({.key = QStringLiteral("client"), .label = QStringLiteral("Client"), .initial = p.client});
        fields.append({.key = QStringLiteral("po_needed"),
                       .label = QStringLiteral("Client’s PO needed"),
                       .kind = pieces::AskKind::toggle,
                       .initial = true,
                       .note = QStringLiteral("You are reminded until the PO is entered")});
        pieces::AskFormOptions formOptions;
        co_await pieces::askForm(at, QStringLiteral("Make it a client project"), fields, submit,
                                 QStringLiteral("Make it a client project"), formOptions);
    } else if (v == QLatin1String("kind")) {
        sheets::ConfirmOptions about;
        about.about = QStringLiteral("The PO and money are hidden (kept, not deleted) and PO reminders stop. Tasks, "
                                     "plan, chat and history stay as they are.");
        const bool yes = co_await sheets::confirm(at, QStringLiteral("Make internal"),
                                                  QStringLiteral("Make %1 internal?").arg(p.name), about);
        if (!yes || !at)
            co_return;
        // A QCoro task starts running as soon as it is created, so the call is wrapped in a
        // function; calling change here directly would send the request before attempt had taken
        // charge of it.
        kit::Action act = [change] { return change(Method::kind, QJsonObject{{"kind", "internal"}}); };
        co_await kit::attempt(at, act, QStringLiteral("Now an internal project"));
    } else if (v == QLatin1String("close")) {
        sheets::ConfirmOptions about;
        about.about = QStringLiteral("Every task must be closed first. You can open it again later.");
        const bool yes = co_await sheets::confirm(at, QStringLiteral("Close the project"),
                                                  QStringLiteral("Close the project?"), about);
        if (!yes || !at)
            co_return;
        // The body is empty because send does not read it for a close.
        kit::Action act = [change] { return change(Method::close, {}); };
        co_await kit::attempt(at, act, QStringLiteral("The project is closed"));
    } else if (v == QLatin1String("rename")) {
        // An internal project is not asked for a client, and its request has no "client" key at
        // all, rather than an empty one. For a client project, the answers " Shed " and "Ann" are
        // sent as name "Shed" and client "Ann".
        const bool internal = p.kind == QLatin1String("internal");
        QList<pieces::Ask> fields;
        fields.append({.key = QStringLiteral("name"), .label = QStringLiteral("Project name"), .initial = p.name});
        if (!internal)
            fields.append({.key = QStringLiteral("client"), .label = QStringLiteral("Client"), .initial = p.client});
        pieces::Submit submit = [change, internal](QJsonObject answers) {
            QJsonObject body{{"name", answers.value("name").toString().trimmed()}};
            if (!internal)
                body.insert("client", answers.value("client").toString().trimmed());
            return change(Method::change, body);
        };
        pieces::AskFormOptions formOptions;
        co_await pieces::askForm(at, QStringLiteral("Save"), fields, submit,
                                 internal ? QStringLiteral("Name") : QStringLiteral("Name and client"), formOptions);
    } else if (v == QLatin1String("pause") || v == QLatin1String("run")) {
        // Both directions share this branch: "pause" sends the status "on_hold" and "run" sends
        // "active", and the message shown follows the same flag.
        const bool pause = v == QLatin1String("pause");
        kit::Action act = [change, pause] {
            return change(Method::change,
                          QJsonObject{{"status", pause ? QStringLiteral("on_hold") : QStringLiteral("active")}});
        };
        const QString done =
            pause ? QStringLiteral("The project is on hold") : QStringLiteral("The project is running again");
        co_await kit::attempt(at, act, done);
    } else if (v == QLatin1String("reopen")) {
        sheets::AskTextOptions textOptions;
        const std::optional<QString> reason =
            co_await sheets::askText(at, QStringLiteral("Open again"), QStringLiteral("Why?"),
                                     QStringLiteral("Open the project again"), textOptions);
        if (!reason || !at)
            co_return;
        // The trimmed text is copied into the action and travels under "reason", the key send
        // reads it back from.
        kit::Action act = [change, r = reason->trimmed()] {
            return change(Method::reopen, QJsonObject{{"reason", r}});
        };
        co_await kit::attempt(at, act, QStringLiteral("The project is open again"));
    }
}

// The bridge from a plain tap handler, which cannot await, to the coroutines above. A null context
// starts nothing. The task from attempt is left to run on its own, and the action holds a copy of
// the project because the caller's reference may be gone before the request ends.
void start(QWidget* context, QCoro::Task<> (*what)(QWidget*, api::models::Project), const api::models::Project& project)
{
    if (!context)
        return;
    kit::attempt(context, [context, what, project] { return what(context, project); });
}

} // namespace screens::projects
