/*
 * Turns a choice made on a plan step into one request and then announces the topics it touched.
 * The public functions ask their question first, if they have one, then build an action or a
 * submit callback with the helpers in the unnamed namespace and give it to kit::attempt or to the
 * form. Those callbacks end in a coroutine that awaits the write before it calls doing.changed, so
 * a write that throws announces nothing.
 */
#include "screens/plan/actions.h"

#include <QJsonValue>
#include <QPointer>
#include <QtDebug>

#include "core/api.h"
#include "core/format.h"
#include "core/sync.h"
#include "data/doing.h"
#include "data/writes/plan.h"
#include "platform/state/state.h"
#include "screens/plan/rules.h"
#include "pieces/ask_form.h"
#include "scaffold/rebuilding.h"
#include "kit/toast.h"
#include "kit/sheets.h"

namespace screens::plan {

using namespace core;
namespace Doing = data::Doing;
namespace writes = data::writes;
using namespace kit;

using api::models::PlanStep;

Doing::Taken currentDoing()
{
    // The local shared pointer keeps the container reference alive while take reads through it.
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    if (!ref)
        return {};
    return Doing::take(*ref);
}

QStringList planTopics(const QString& projectId)
{
    return {QStringLiteral("projects"), QStringLiteral("project:") + projectId};
}

namespace {
// Throws instead of returning null. Its callers are coroutines, so the error surfaces where they
// are awaited, just as a failed request does.
std::shared_ptr<Api> needApi(const Doing::Taken& doing)
{
    if (!doing.api)
        throw ApiError(0, QString::fromLatin1(kit::kSomethingWentWrong));
    return doing.api;
}
} // namespace

// The parameters are taken by value because the coroutine outlives the call expression: its frame
// keeps its own copies across the await, where a reference could dangle.
QCoro::Task<> stepAct(Doing::Taken doing, PlanStep step, QString action, std::optional<QJsonObject> body)
{
    std::shared_ptr<Api> api = needApi(doing);
    QJsonObject sent = body.value_or(QJsonObject());
    // The action and the body can be moved away here, but the step must stay whole: step.project
    // is still read after the await.
    co_await writes::plan::act(std::move(api), step.id, std::move(action), std::move(sent));
    QStringList topics = planTopics(step.project);
    // Actions on a step announce the tasks too; renaming, moving, adding and deleting stop at
    // planTopics.
    topics << QStringLiteral("tasks");
    doing.changed(topics);
}

namespace {
// The actions are made outside the coroutines that await them: see kit/sheets.h.
kit::Action act(Doing::Taken doing, PlanStep step, QString action, std::optional<QJsonObject> body = std::nullopt)
{
    // The lambda is itself a coroutine, and its captures live in the lambda object, not in the
    // coroutine's frame. The kit::Action must therefore outlive the task it returns, which is why
    // callers keep it in a local named run while they await.
    return [doing, step, action, body]() -> QCoro::Task<> { co_await stepAct(doing, step, action, body); };
}

kit::Action reopenAction(Doing::Taken doing, PlanStep step, QString reason)
{
    const QJsonObject body{{QStringLiteral("reason"), reason}};
    const QString action = QStringLiteral("reopen");
    return [doing, step, action, body]() -> QCoro::Task<> {
        co_await stepAct(doing, step, action, body);
        doing.changed(planTopics(step.project));
    };
}

QCoro::Task<> deleteStep(Doing::Taken doing, PlanStep step)
{
    std::shared_ptr<Api> api = needApi(doing);
    co_await writes::plan::remove(std::move(api), step.id);
    doing.changed(planTopics(step.project));
}

// Shared by renaming and moving, which differ only in the body they send: "name" for the one,
// "after" for the other.
QCoro::Task<> patchStep(Doing::Taken doing, PlanStep step, QJsonObject body)
{
    std::shared_ptr<Api> api = needApi(doing);
    co_await writes::plan::change(std::move(api), step.id, std::move(body));
    doing.changed(planTopics(step.project));
}

QCoro::Task<> postStep(Doing::Taken doing, QString projectId, QJsonObject body)
{
    std::shared_ptr<Api> api = needApi(doing);
    // projectId is not moved, because the topics are built from it once the write is done.
    co_await writes::plan::add(std::move(api), projectId, std::move(body));
    doing.changed(planTopics(projectId));
}

// Built outside the coroutines that use them: g++ 12 mishandles such lambdas made inside one.
pieces::Submit renameSubmit(Doing::Taken doing, PlanStep step)
{
    return [doing, step](QJsonObject answers) -> QCoro::Task<> {
        QJsonObject body;
        body.insert(QStringLiteral("name"), answers.value(QStringLiteral("name")));
        co_await patchStep(doing, step, body);
    };
}

pieces::Submit addSubmit(Doing::Taken doing, QString projectId, QString track, std::optional<QString> after)
{
    return [doing, projectId, track, after](QJsonObject answers) -> QCoro::Task<> {
        QJsonObject body;
        body.insert(QStringLiteral("name"), answers.value(QStringLiteral("name")).toString());
        // toBool gives false when the answer is missing or not a boolean, so a check is asked for
        // only on an explicit true.
        body.insert(QStringLiteral("needs_check"), answers.value(QStringLiteral("needs_check")).toBool());
        body.insert(QStringLiteral("track"), track);
        // With no step to follow, the key is left out altogether, unlike in moveAction, which
        // sends a null.
        if (after)
            body.insert(QStringLiteral("after"), *after);
        co_await postStep(doing, projectId, body);
    };
}

kit::Action removeAction(Doing::Taken doing, PlanStep step)
{
    return [doing, step]() -> QCoro::Task<> { co_await deleteStep(doing, step); };
}

kit::Action moveAction(Doing::Taken doing, PlanStep step, std::optional<QString> after)
{
    QJsonObject body;
    // The null is sent on purpose. A move behind step "s1" sends {"after": "s1"} and one with no
    // step before it sends {"after": null}; leaving the key out would give an empty body that says
    // nothing about the place.
    body.insert(QStringLiteral("after"), after ? QJsonValue(*after) : QJsonValue(QJsonValue::Null));
    return [doing, step, body]() -> QCoro::Task<> { co_await patchStep(doing, step, body); };
}
} // namespace

QCoro::Task<bool> attemptAct(QWidget* context, Doing::Taken doing, PlanStep step, QString action, QString done)
{
    // The action lives in this coroutine's frame until the await below has finished, so the
    // captures it holds stay valid for the whole request.
    const kit::Action run = act(std::move(doing), std::move(step), std::move(action));
    co_return co_await kit::attempt(context, run, std::move(done));
}

QCoro::Task<> leaveOut(QWidget* context, Doing::Taken doing, PlanStep step)
{
    co_await attemptAct(context, std::move(doing), std::move(step), QStringLiteral("leave-out"),
                        QStringLiteral("Left out"));
}

QCoro::Task<> bringBack(QWidget* context, Doing::Taken doing, PlanStep step)
{
    co_await attemptAct(context, std::move(doing), std::move(step), QStringLiteral("bring-back"),
                        QStringLiteral("Back in the plan"));
}

QCoro::Task<> reopenStep(QWidget* context, Doing::Taken doing, PlanStep step)
{
    // The sheet stays open as long as the user likes, and the widget may be destroyed meanwhile.
    // The QPointer then turns null, where the raw context pointer would dangle, so only screen is
    // used after the await.
    QPointer<QWidget> screen(context);
    sheets::AskTextOptions options{
        .about = QStringLiteral("It goes back to working. Its finished tasks stay finished and new tasks can be added. "
                                "Close it again with “Mark step as done” (or hand it in for check). Later steps carry "
                                "on as they are."),
        .hint = QStringLiteral("For example: the client changed the bracket size"),
    };
    const std::optional<QString> reason =
        co_await sheets::askText(context, QStringLiteral("Open it again"), QStringLiteral("Why?"),
                                 QStringLiteral("Open “") + step.name + QStringLiteral("” again?"), options);
    // An empty reason means the sheet was dismissed, a null screen that the asking widget is gone;
    // either way nothing is sent.
    if (!reason || !screen)
        co_return;
    const kit::Action run = reopenAction(std::move(doing), std::move(step), *reason);
    co_await kit::attempt(screen, run, QStringLiteral("Step opened again"));
}

QCoro::Task<> sendStepBack(QWidget* context, Doing::Taken doing, PlanStep step)
{
    QPointer<QWidget> screen(context);
    // The button names whoever handed the step in; without such a person it reads "Send back to
    // the team".
    const QString person = step.handedInBy ? format::firstName(step.handedInBy->fullName) : QStringLiteral("the team");
    const std::optional<QString> reason =
        co_await sheets::askText(context, QStringLiteral("Send back for changes"),
                                 QStringLiteral("What needs to change?"), QStringLiteral("Send back to ") + person);
    if (!reason || !screen)
        co_return;
    const QJsonObject body{{QStringLiteral("reason"), *reason}};
    const kit::Action run = act(std::move(doing), std::move(step), QStringLiteral("return"), body);
    co_await kit::attempt(screen, run, QStringLiteral("Sent back"));
}

QCoro::Task<> renameStep(QWidget* context, Doing::Taken doing, PlanStep step)
{
    // The current name is copied into the form before the next statement moves the step away, so
    // these two must keep their order.
    QList<pieces::Ask> fields{{.key = QStringLiteral("name"), .label = QStringLiteral("Name"), .initial = step.name}};
    const pieces::Submit save = renameSubmit(std::move(doing), std::move(step));
    co_await pieces::askForm(context, QStringLiteral("Save"), std::move(fields), save,
                             QStringLiteral("Rename the step"));
}

QCoro::Task<bool> removeStep(QWidget* context, Doing::Taken doing, PlanStep step, QString done)
{
    const kit::Action run = removeAction(std::move(doing), std::move(step));
    co_return co_await kit::attempt(context, run, std::move(done));
}

QCoro::Task<> addStep(QWidget* context, Doing::Taken doing, QString projectId, QList<PlanStep> steps, QString track)
{
    // The place is worked out from the list as it was when the form opened; steps that arrive
    // while the user types do not alter it.
    const std::optional<QString> after = addAfter(steps, track);
    QList<pieces::Ask> fields{
        {.key = QStringLiteral("name"), .label = QStringLiteral("Name of the step")},
        {.key = QStringLiteral("needs_check"),
         .label = QStringLiteral("The checker must approve it"),
         .kind = pieces::AskKind::toggle,
         .initial = false},
    };
    const pieces::Submit add = addSubmit(std::move(doing), projectId, track, after);
    co_await pieces::askForm(context, QStringLiteral("Add the step"), std::move(fields), add,
                             QStringLiteral("Add a step to ") + trackLabel(track));
}

QCoro::Task<> moveStep(QWidget* context, Doing::Taken doing, QList<PlanStep> steps, PlanStep step, bool up)
{
    // moveOf decides from the list whether there is anything to send; if not, the function ends
    // without a request. An empty after with send set is still a real move and goes out as null.
    const Move move = moveOf(steps, step, up);
    if (!move.send)
        co_return;
    const kit::Action run = moveAction(std::move(doing), std::move(step), move.after);
    co_await kit::attempt(context, run);
}

} // namespace screens::plan
