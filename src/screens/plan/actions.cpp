#include "screens/plan/actions.h"

#include <QJsonValue>
#include <QPointer>
#include <QtDebug>

#include "core/api.h"
#include "core/format.h"
#include "core/sync.h"
#include "data/data.h"
#include "data/writes/plan.h"
#include "platform/state/state.h"
#include "screens/plan/rules.h"
#include "ui/ask_form.h"
#include "ui/avatar.h"
#include "ui/kit_toast.h"
#include "ui/sheets.h"

using models::PlanStep;

namespace plan {

StepDoing StepDoing::of(const rx::ConsumerRef& ref)
{
    StepDoing d;
    d.api = Doing::api(ref);
    try {
        std::shared_ptr<SyncHub> hub = ref.read(syncHubProvider);
        d.announce = [hub](const QStringList& topics) { hub->changed(topics); };
    } catch (const std::exception& e) {
        qWarning() << "step actions: no sync hub:" << e.what();
    }
    return d;
}

StepDoing StepDoing::current()
{
    rx::Container* box = kit::stateContainer();
    if (!box)
        return {};
    const rx::ConsumerRef ref(*box, nullptr, [] {});
    return of(ref);
}

void StepDoing::changed(const QStringList& topics) const
{
    if (!announce)
        return;
    try {
        announce(topics);
    } catch (const std::exception& e) {
        qWarning() << "step actions: announcing failed:" << e.what();
    }
}

QStringList planTopics(const QString& projectId)
{
    return {QStringLiteral("projects"), QStringLiteral("project:") + projectId};
}

namespace {
std::shared_ptr<Api> needApi(const StepDoing& doing)
{
    if (!doing.api)
        throw ApiError(0, QString::fromLatin1(kit::kSomethingWentWrong));
    return doing.api;
}
} // namespace

QCoro::Task<> stepAct(StepDoing doing, PlanStep step, QString action, std::optional<QJsonObject> body)
{
    std::shared_ptr<Api> api = needApi(doing);
    QJsonObject sent = body.value_or(QJsonObject());
    co_await writes::plan::act(std::move(api), step.id, std::move(action), std::move(sent));
    QStringList topics = planTopics(step.project);
    topics << QStringLiteral("tasks");
    doing.changed(topics);
}

namespace {
// The actions are made outside the coroutines that await them: see ui/sheets.h.
kit::Action act(StepDoing doing, PlanStep step, QString action, std::optional<QJsonObject> body = std::nullopt)
{
    return [doing, step, action, body]() -> QCoro::Task<> { co_await stepAct(doing, step, action, body); };
}

kit::Action reopenAction(StepDoing doing, PlanStep step, QString reason)
{
    const QJsonObject body{{QStringLiteral("reason"), reason}};
    const QString action = QStringLiteral("reopen");
    return [doing, step, action, body]() -> QCoro::Task<> {
        co_await stepAct(doing, step, action, body);
        doing.changed(planTopics(step.project));
    };
}

QCoro::Task<> deleteStep(StepDoing doing, PlanStep step)
{
    std::shared_ptr<Api> api = needApi(doing);
    co_await writes::plan::remove(std::move(api), step.id);
    doing.changed(planTopics(step.project));
}

QCoro::Task<> patchStep(StepDoing doing, PlanStep step, QJsonObject body)
{
    std::shared_ptr<Api> api = needApi(doing);
    co_await writes::plan::change(std::move(api), step.id, std::move(body));
    doing.changed(planTopics(step.project));
}

QCoro::Task<> postStep(StepDoing doing, QString projectId, QJsonObject body)
{
    std::shared_ptr<Api> api = needApi(doing);
    co_await writes::plan::add(std::move(api), projectId, std::move(body));
    doing.changed(planTopics(projectId));
}

// Built outside the coroutines that use them: g++ 12 mishandles such lambdas made inside one.
sheets::Submit renameSubmit(StepDoing doing, PlanStep step)
{
    return [doing, step](QJsonObject answers) -> QCoro::Task<> {
        QJsonObject body;
        body.insert(QStringLiteral("name"), answers.value(QStringLiteral("name")));
        co_await patchStep(doing, step, body);
    };
}

sheets::Submit addSubmit(StepDoing doing, QString projectId, QString track, std::optional<QString> after)
{
    return [doing, projectId, track, after](QJsonObject answers) -> QCoro::Task<> {
        QJsonObject body;
        body.insert(QStringLiteral("name"), answers.value(QStringLiteral("name")).toString());
        body.insert(QStringLiteral("needs_check"), answers.value(QStringLiteral("needs_check")).toBool());
        body.insert(QStringLiteral("track"), track);
        if (after)
            body.insert(QStringLiteral("after"), *after);
        co_await postStep(doing, projectId, body);
    };
}

kit::Action removeAction(StepDoing doing, PlanStep step)
{
    return [doing, step]() -> QCoro::Task<> { co_await deleteStep(doing, step); };
}

kit::Action moveAction(StepDoing doing, PlanStep step, std::optional<QString> after)
{
    QJsonObject body;
    body.insert(QStringLiteral("after"), after ? QJsonValue(*after) : QJsonValue(QJsonValue::Null));
    return [doing, step, body]() -> QCoro::Task<> { co_await patchStep(doing, step, body); };
}
} // namespace

QCoro::Task<bool> attemptAct(QWidget* context, StepDoing doing, PlanStep step, QString action, QString done)
{
    const kit::Action run = act(std::move(doing), std::move(step), std::move(action));
    co_return co_await kit::attempt(context, run, std::move(done));
}

QCoro::Task<> leaveOut(QWidget* context, StepDoing doing, PlanStep step)
{
    co_await attemptAct(context, std::move(doing), std::move(step), QStringLiteral("leave-out"), QStringLiteral("Left out"));
}

QCoro::Task<> bringBack(QWidget* context, StepDoing doing, PlanStep step)
{
    co_await attemptAct(context, std::move(doing), std::move(step), QStringLiteral("bring-back"),
                        QStringLiteral("Back in the plan"));
}

QCoro::Task<> reopenStep(QWidget* context, StepDoing doing, PlanStep step)
{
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
    if (!reason || !screen)
        co_return;
    const kit::Action run = reopenAction(std::move(doing), std::move(step), *reason);
    co_await kit::attempt(screen, run, QStringLiteral("Step opened again"));
}

QCoro::Task<> sendStepBack(QWidget* context, StepDoing doing, PlanStep step)
{
    QPointer<QWidget> screen(context);
    const QString person = step.handedInBy ? format::firstName(step.handedInBy->fullName) : QStringLiteral("the team");
    const std::optional<QString> reason =
        co_await sheets::askText(context, QStringLiteral("Send back for changes"), QStringLiteral("What needs to change?"),
                                 QStringLiteral("Send back to ") + person);
    if (!reason || !screen)
        co_return;
    const QJsonObject body{{QStringLiteral("reason"), *reason}};
    const kit::Action run = act(std::move(doing), std::move(step), QStringLiteral("return"), body);
    co_await kit::attempt(screen, run, QStringLiteral("Sent back"));
}

QCoro::Task<> renameStep(QWidget* context, StepDoing doing, PlanStep step)
{
    QList<sheets::Ask> fields{{.key = QStringLiteral("name"), .label = QStringLiteral("Name"), .initial = step.name}};
    const sheets::Submit save = renameSubmit(std::move(doing), std::move(step));
    co_await sheets::askForm(context, QStringLiteral("Save"), std::move(fields), save, QStringLiteral("Rename the step"));
}

QCoro::Task<bool> removeStep(QWidget* context, StepDoing doing, PlanStep step, QString done)
{
    const kit::Action run = removeAction(std::move(doing), std::move(step));
    co_return co_await kit::attempt(context, run, std::move(done));
}

QCoro::Task<> addStep(QWidget* context, StepDoing doing, QString projectId, QList<PlanStep> steps, QString track)
{
    const std::optional<QString> after = addAfter(steps, track);
    QList<sheets::Ask> fields{
        {.key = QStringLiteral("name"), .label = QStringLiteral("Name of the step")},
        {.key = QStringLiteral("needs_check"), .label = QStringLiteral("The checker must approve it"),
         .kind = sheets::AskKind::toggle, .initial = false},
    };
    const sheets::Submit add = addSubmit(std::move(doing), projectId, track, after);
    co_await sheets::askForm(context, QStringLiteral("Add the step"), std::move(fields), add,
                             QStringLiteral("Add a step to ") + trackLabel(track));
}

QCoro::Task<> moveStep(QWidget* context, StepDoing doing, QList<PlanStep> steps, PlanStep step, bool up)
{
    const Move move = moveOf(steps, step, up);
    if (!move.send)
        co_return;
    const kit::Action run = moveAction(std::move(doing), std::move(step), move.after);
    co_await kit::attempt(context, run);
}

namespace {
QCoro::Task<> guarded(QPointer<QWidget> at, std::function<QCoro::Task<>()> what)
{
    try {
        if (at)
            co_await what();
    } catch (const std::exception& e) {
        qWarning("A step action failed: %s", e.what());
        if (at)
            kit::toast(at, QString::fromLatin1(kit::kSomethingWentWrong));
    }
}
} // namespace

void start(QWidget* context, std::function<QCoro::Task<>()> what) { guarded(context, std::move(what)); }

} // namespace plan
