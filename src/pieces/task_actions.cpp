/*
 * Runs a task's actions against the server and words its due date and lamp for display. The
 * overloads that take a ref first gather what they need into a `Taken`, then hand over to the
 * overloads that work from it alone. Sending back asks for a reason, then goes through the same
 * `taskAct` as other actions, so announcing and follow state are handled in one place. The due
 * text and the lamp are worked out from the card without any waiting.
 */
#include "pieces/task_actions.h"

#include "core/api.h"
#include "core/format.h"
#include "core/sync.h"
#include "data/doing.h"
#include "data/follow.h"
#include "data/writes/tasks.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "kit/toast.h"
#include "kit/sheets.h"

#include <QJsonValue>
#include <QPointer>
#include <QtDebug>

namespace pieces {

using core::ApiError;
namespace format = core::format;
using namespace kit;
using namespace kit::foundation;

namespace task_widgets {

data::Doing::Taken doingOf(const platform::state::ConsumerRef& ref)
{
    // The lambda shares ownership of the controller, so it still works after the ref is gone. If
    // the read throws, the action can go on without this follow link.
    data::Doing::Taken d = data::Doing::take(ref);
    try {
        std::shared_ptr<data::TaskFollowController> follow = ref.read(data::taskFollowProvider.notifier);
        d.follow = [follow](const QString& id, const QString& state) { follow->setState(data::TaskFollow{id, state}); };
    } catch (const std::exception& e) {
        qWarning() << "task actions: no follow state:" << e.what();
    }
    return d;
}

// `ref` is read before the first suspension only; the card, action and body are held by value
// because the coroutine can outlive the caller's copies.
QCoro::Task<> taskAct(const platform::state::ConsumerRef& ref, api::models::TaskCard task, QString action,
                      std::optional<QJsonObject> body)
{
    // Everything is taken from the container before the first wait.
    data::Doing::Taken doing = doingOf(ref);
    co_await taskAct(std::move(doing), std::move(task), std::move(action), std::move(body));
}

QCoro::Task<> taskAct(data::Doing::Taken doing, api::models::TaskCard task, QString action,
                      std::optional<QJsonObject> body)
{
    if (!doing.api)
        throw ApiError(0, QString::fromLatin1(kit::kSomethingWentWrong));
    // A throw here skips everything below, so nothing is announced or followed for a write that
    // failed.
    const QJsonValue reply =
        co_await data::writes::tasks::act(doing.api, task.id, action, body.value_or(QJsonObject()));
    if (doing.announce) {
        // The write has already succeeded, so a failing announcement is logged; letting it out
        // would report the action as failed.
        try {
            doing.announce({QStringLiteral("tasks"), QStringLiteral("task:") + task.id,
                            QStringLiteral("project:") + task.project.id});
        } catch (const std::exception& e) {
            qWarning() << "task actions: announcing failed:" << e.what();
        }
    }
    const QJsonValue status = reply.isObject() ? reply.toObject().value(QLatin1String("status")) : QJsonValue();
    if (status.isString() && action != QLatin1String("leave") && doing.follow) {
        const QString s = status.toString();
        // The two closed states keep their own name and any other status counts as open: "done"
        // stays "done", "returned" becomes "open".
        const QString bucket =
            s == QLatin1String("done") || s == QLatin1String("cancelled") ? s : QStringLiteral("open");
        doing.follow(task.id, bucket);
    }
}

namespace {
// Made outside the coroutine: GCC 12 trips over literals in a lambda inside one.
kit::Action sendBack(data::Doing::Taken doing, api::models::TaskCard task, QString reason)
{
    const QString action = QStringLiteral("return");
    const QJsonObject body{{QStringLiteral("reason"), reason}};
    // `taskAct` takes its arguments by value, so the running write has its own copies and doesn't
    // read the captures.
    return [doing, task, action, body]() -> QCoro::Task<> { co_await taskAct(doing, task, action, body); };
}

sheets::AskTextOptions sendBackQuestion()
{
    return {.hint = QStringLiteral("For example: the photo does not show the HMI"),
            .quick = {QStringLiteral("The photo is not clear"), QStringLiteral("A checklist item is not really done"),
                      QStringLiteral("Wrong file attached")}};
}
} // namespace

QCoro::Task<> sendTaskBack(QWidget* context, const platform::state::ConsumerRef& ref, api::models::TaskCard task)
{
    data::Doing::Taken doing = doingOf(ref);
    co_await sendTaskBack(context, std::move(doing), std::move(task));
}

QCoro::Task<> sendTaskBack(QWidget* context, data::Doing::Taken doing, api::models::TaskCard task)
{
    // The widget can be destroyed while the question is open; the guarded pointer then turns null
    // and nothing is sent.
    QPointer<QWidget> screen(context);
    const QString name = format::firstName(task.assignee.fullName);
    const std::optional<QString> reason = co_await sheets::askText(
        context, QStringLiteral("Send back for changes"), QStringLiteral("What needs to change?"),
        QStringLiteral("Send back to ") + name, sendBackQuestion());
    if (!reason || !screen)
        co_return;
    co_await kit::attempt(screen, sendBack(std::move(doing), std::move(task), *reason),
                          QStringLiteral("Sent back to ") + name);
}

// Gives nothing when the card has no valid day.
std::optional<QString> dueText(const api::models::TaskCard& task, const std::optional<QDateTime>& asked)
{
    // One reading of the clock for every step: each reading of the local time asks the system
    // for its time zone again.
    const std::optional<QDateTime> now = asked ? asked : std::optional<QDateTime>(platform::time::now());
    // The plain date wins. The instant is only a fallback and is turned to local time first: 23:30
    // UTC on the 4th is the 5th at UTC+2.
    std::optional<QDate> day = task.dueDate;
    if (!day && task.dueAt && task.dueAt->isValid())
        day = task.dueAt->toLocalTime().date();
    if (!day || !day->isValid())
        return std::nullopt;
    // Overdue follows the card's flag, not the day count, and leaves out the time.
    if (task.isOverdue)
        return QStringLiteral("Was due ") + format::nearDay(*day, now).toLower();
    const QString time =
        task.dueTime && !task.dueTime->trimmed().isEmpty() ? format::timeOfDay(*task.dueTime) : QString();
    const qint64 n = format::daysFromToday(*day, now);
    // A time on its own means today; with n = 1 the same time reads "Tomorrow, " and then the
    // time.
    if (n == 0)
        return time.isEmpty() ? QStringLiteral("Today") : time;
    const QString head = n == 1 ? QStringLiteral("Tomorrow") : format::day(*day, now);
    return time.isEmpty() ? head : head + QStringLiteral(", ") + time;
}

bool isGeneral(const api::models::TaskCard& task) { return !task.step.has_value(); }

Lamp taskLamp(const api::models::TaskCard& task, const std::optional<QString>& me)
{
    // A missing or empty user id never matches, even if the creator's id is empty too.
    const bool forMe = me && !me->isEmpty() && *me == task.createdBy.id;
    return status::taskLampOf(task.status, {.late = task.isOverdue, .forMe = forMe});
}

} // namespace task_widgets

} // namespace pieces
  // namespace task_widgets
