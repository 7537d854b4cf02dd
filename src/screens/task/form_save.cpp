/*
 * Turns the state of the task form into server requests and, once they have succeeded, tells the
 * rest of the program which topics changed. Creating is a single request whose reply yields the
 * identifier. Editing compares the shared form state with its baseline, step by step, and suspends
 * at each request, so the form can change in between. For that reason the checklist is read from a
 * copy, while identifiers and baseline entries are written back to the live state. Topics are
 * announced last, so an exception from a request skips the announcement.
 */
#include "screens/task/form_save.h"

#include "core/api.h"
#include "core/sync.h"
#include "data/writes/tasks.h"

#include <QSet>

namespace screens::task {

using namespace core;
namespace Doing = data::Doing;
namespace writes = data::writes;
using namespace kit;

namespace {

void announce(const Doing::Taken& doing, const QStringList& topics)
{
    if (doing.announce)
        doing.announce(topics);
}

// The identifier of a created record: a text, or a number written as one.
std::optional<QString> idOf(const QJsonValue& reply)
{
    // A reply that is no object, or has no "id", gives an undefined value here and falls through
    // to nullopt, as an empty text does.
    const QJsonValue id = reply.toObject().value("id");
    if (id.isString() && !id.toString().isEmpty())
        return id.toString();
    // The number goes through qint64 so that it is written in plain digits: 1234567 becomes
    // "1234567", where formatting the double directly could give "1.23457e+06".
    if (id.isDouble())
        return QString::number(qint64(id.toDouble()));
    return std::nullopt;
}

} // namespace

QCoro::Task<QString> postNewTask(Doing::Taken doing, QString orgId, std::optional<QString> place, QJsonObject body,
                                 std::optional<QString> projectId)
{
    std::shared_ptr<Api> api = doing.api;
    const QJsonValue reply = co_await writes::tasks::create(std::move(api), std::move(orgId), std::move(place), body);
    QStringList topics{QStringLiteral("tasks")};
    if (projectId)
        topics.append("project:" + *projectId);
    announce(doing, topics);
    // A reply without a usable identifier still counts as a created task; the caller then gets an
    // empty string.
    co_return idOf(reply).value_or(QString());
}

QCoro::Task<> sendChanges(Doing::Taken doing, std::shared_ptr<State> s)
{
    const std::shared_ptr<Api> api = doing.api;
    const api::models::TaskDetail task = *s->task;
    // This reference stays valid across the waits because the coroutine holds its own shared
    // pointer to the state.
    Baseline& b = s->baseline;

    const QString first = s->people.value(0);
    if (first != b.assigneeId) {
        co_await writes::tasks::reassign(api, task.id, first);
        b.assigneeId = first;
    }

    // Built after the reassignment, so it is worked out against a baseline that already has the
    // new assignee.
    const QJsonObject body = patchBody(*s);
    co_await writes::tasks::change(api, task.id, body);
    if (body.contains("step_id"))
        b.stepId = body.value("step_id").toString();
    if (body.contains("needs_approval"))
        b.needsApproval = body.value("needs_approval").toBool();

    // The lines as they stand when saving starts; what is typed meanwhile waits for the next save.
    const QList<Item> lines = s->items;
    const bool perPersonNow = perPerson(*s);
    QSet<QString> kept;
    for (const Item& line : lines)
        if (line.id)
            kept.insert(*line.id);

    // A copy is walked because the loop removes entries from the baseline's own list.
    const QList<SavedLine> before = b.checklist;
    for (const SavedLine& saved : before) {
        if (kept.contains(saved.id))
            continue;
        co_await writes::tasks::removeItem(api, task.id, saved.id);
        b.checklist.removeIf([&](const SavedLine& l) { return l.id == saved.id; });
    }

    // The index is the position sent. If A, B, C stood at 0, 1, 2 and B was removed, A needs no
    // request and C sends only position 1.
    for (int i = 0; i < lines.size(); ++i) {
        const Item& line = lines[i];
        const std::optional<QString> owner = perPersonNow ? line.ownerId : std::nullopt;
        if (!line.id) {
            QJsonObject created;
            created.insert(QStringLiteral("text"), line.text);
            created.insert(QStringLiteral("position"), i);
            created.insert(QStringLiteral("owner_id"), orNull(owner));
            const QJsonValue reply = co_await writes::tasks::addItem(api, task.id, created);
            if (const std::optional<QString> id = idOf(reply)) {
                // Matched by key, since the line has no identifier yet and may have moved or gone
                // from the live list during the wait.
                for (Item& live : s->items)
                    if (live.key == line.key)
                        live.id = id;
                b.checklist.append({*id, line.text, i, owner});
            }
            continue;
        }
        auto saved =
            std::find_if(b.checklist.begin(), b.checklist.end(), [&](const SavedLine& l) { return l.id == *line.id; });
        if (saved == b.checklist.end())
            continue;
        QJsonObject change;
        if (line.text != saved->text)
            change.insert("text", line.text);
        if (i != saved->position)
            change.insert("position", i);
        const std::optional<QString> oldOwner = perPersonNow ? saved->ownerId : std::nullopt;
        if (perPersonNow && owner != oldOwner)
            change.insert("owner_id", orNull(owner));
        if (change.isEmpty())
            continue;
        const QString id = *line.id;
        co_await writes::tasks::changeItem(api, task.id, id, change);
        // Looked up again by identifier after the wait instead of reusing the iterator found
        // before it. The values recorded are those sent, so text typed meanwhile still differs
        // from the baseline.
        for (SavedLine& l : b.checklist)
            if (l.id == id) {
                l.text = line.text;
                l.position = i;
                if (change.contains("owner_id"))
                    l.ownerId = owner;
            }
    }

    const QStringList topics{QStringLiteral("tasks"), "task:" + task.id, "project:" + task.project.id};
    announce(doing, topics);
}

QString savedText(const QString& done, const QStringList& refused)
{
    if (refused.isEmpty())
        return done;
    return done + QStringLiteral(". Reminder not set: ") + refused.first();
}

} // namespace screens::task
