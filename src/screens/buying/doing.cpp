/*
 * Makes the view state shared by the Buying screens and carries one step of a request to the
 * server. doingOf builds the Taken that purchaseAct works with, tying the list's stage, open
 * request and follow count into one follow callback. purchaseAct sends the step, then announces
 * the topics from purchaseTopics, and last calls follow if stageAfter names a stage. The state is
 * auto-disposed, so the notifiers are read up front and held by shared pointers while the request
 * is on its way.
 */
#include "screens/buying/doing.h"

#include <QDebug>
#include <QUrl>

#include "core/api.h"
#include "core/sync.h"
#include "data/doing.h"
#include "data/writes/buying.h"
#include "screens/buying/rules.h"
#include "kit/toast.h"

namespace screens::buying {

using namespace core;
namespace Doing = data::Doing;
namespace writes = data::writes;
using namespace kit;

const platform::state::NotifierProvider<MaybeText> _whose = platform::state::notifierProvider<MaybeText>(
    platform::state::autoDispose, [](platform::state::Ref&) { return std::make_shared<MaybeText>(std::nullopt); });
const platform::state::NotifierProvider<TextState> _kind = platform::state::notifierProvider<TextState>(
    platform::state::autoDispose, [](platform::state::Ref&) { return std::make_shared<TextState>(QString()); });
const platform::state::NotifierProvider<TextState> _where =
    platform::state::notifierProvider<TextState>(platform::state::autoDispose, [](platform::state::Ref&) {
        return std::make_shared<TextState>(QStringLiteral("wait"));
    });
const platform::state::NotifierProvider<MaybeText> _openPurchase = platform::state::notifierProvider<MaybeText>(
    platform::state::autoDispose, [](platform::state::Ref&) { return std::make_shared<MaybeText>(std::nullopt); });
const platform::state::NotifierProvider<platform::state::StateNotifier<int>> _follows =
    platform::state::notifierProvider<platform::state::StateNotifier<int>>(
        platform::state::autoDispose,
        [](platform::state::Ref&) { return std::make_shared<platform::state::StateNotifier<int>>(0); });
const platform::state::NotifierFamily<platform::state::StateNotifier<QStringList>, QString> _pickedLines =
    platform::state::notifierFamily<platform::state::StateNotifier<QStringList>, QString>(
        platform::state::autoDispose, [](platform::state::Ref&, const QString&) {
            return std::make_shared<platform::state::StateNotifier<QStringList>>();
        });
const platform::state::NotifierProvider<TextState> _listKind =
    platform::state::notifierProvider<TextState>(platform::state::autoDispose, [](platform::state::Ref&) {
        return std::make_shared<TextState>(QStringLiteral("material"));
    });

// A stored choice wins over the role: an owner with nothing stored gets "all", the same owner with
// "mine" stored gets "mine".
QString whoseOf(const std::optional<QString>& whose, bool owner)
{
    if (whose)
        return *whose;
    return owner ? QStringLiteral("all") : QStringLiteral("mine");
}

QString purchasePath(const QString& id)
{
    // Encoding keeps an id to one path segment: "a/b" becomes "/purchase/a%2Fb". The encoded bytes
    // are plain ASCII, so fromLatin1 loses nothing.
    return QStringLiteral("/purchase/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QStringList purchaseTopics(const api::models::PurchaseCard& p, bool withItself)
{
    QStringList topics{QStringLiteral("purchases")};
    if (withItself)
        topics << QStringLiteral("purchase:") + p.id;
    if (p.project && !p.project->id.isEmpty())
        topics << QStringLiteral("project:") + p.project->id;
    return topics;
}

Doing::Taken doingOf(const platform::state::ConsumerRef& ref)
{
    Doing::Taken d = Doing::take(ref);
    // follow is set last, after the three reads. If one of them throws, d goes back as Doing::take
    // made it and can still be used to send a step.
    try {
        std::shared_ptr<TextState> where = ref.read(_where.notifier);
        std::shared_ptr<MaybeText> open = ref.read(_openPurchase.notifier);
        std::shared_ptr<platform::state::StateNotifier<int>> follows = ref.read(_follows.notifier);
        d.follow = [where, open, follows](const QString& id, const QString& stage) {
            // The count goes up before the stage and the id change, so a rebuild started by either
            // of them already finds the new count.
            follows->setState(follows->state() + 1);
            where->setState(stage);
            open->setState(id);
        };
    } catch (const std::exception& e) {
        qWarning() << "buying: no list state:" << e.what();
    }
    return d;
}

// The arguments are taken by value because the coroutine still needs them after the wait, when the
// caller's own objects may be gone.
QCoro::Task<> purchaseAct(Doing::Taken doing, api::models::PurchaseCard purchase, QString step, QJsonObject body)
{
    if (!doing.api)
        throw ApiError(0, QString::fromLatin1(kit::kSomethingWentWrong));
    co_await writes::buying::act(doing.api, purchase.id, step, body);
    if (doing.announce)
        doing.announce(purchaseTopics(purchase));
    if (const std::optional<QString> stage = stageAfter(step); stage && doing.follow)
        doing.follow(purchase.id, *stage);
}

} // namespace screens::buying
