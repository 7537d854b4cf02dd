#pragma once
// What the buying screens share: the small state of the Buying list (whose, kind, stage and the
// open request), the ticked lines of a project's lists and the phone's list choice, and the one
// way a step of a request is sent.
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "api/models/buying.h"
#include "data/doing.h"
#include "platform/state/state.h"

namespace core {
class Api;
}

namespace screens::buying {

using TextState = platform::state::StateNotifier<QString>;
using MaybeText = platform::state::StateNotifier<std::optional<QString>>;

// "mine" or "all"; none: by the user's role.
extern const platform::state::NotifierProvider<MaybeText> _whose;
// The wide table's kind filter: "" (all), "project", "general", "company".
extern const platform::state::NotifierProvider<TextState> _kind;
// The wide table's stage filter, "wait" at first.
extern const platform::state::NotifierProvider<TextState> _where;
// The request open in the full-width list's pane.
extern const platform::state::NotifierProvider<MaybeText> _openPurchase;
// How many actions named the stage and the request to show since the list's state was made.
extern const platform::state::NotifierProvider<platform::state::StateNotifier<int>> _follows;
// A project's ticked list lines, in the order ticked.
extern const platform::state::NotifierFamily<platform::state::StateNotifier<QStringList>, QString> _pickedLines;
// The phone's list: "material" or "component".
extern const platform::state::NotifierProvider<TextState> _listKind;

// The effective whose value.
QString whoseOf(const std::optional<QString>& whose, bool owner);

// "/purchase/<id>", the id percent-encoded.
QString purchasePath(const QString& id);

// Doing::take with a follow that moves the list to the request's new stage and keeps it open.
data::Doing::Taken doingOf(const platform::state::ConsumerRef& ref);

// POST /purchases/<id>/<step>/ with `body`; then "purchases", "purchase:<id>" and the project's
// topic, and the list's stage and open request follow the step. A failure passes to the caller
// before anything is announced or moved.
QCoro::Task<> purchaseAct(data::Doing::Taken doing, api::models::PurchaseCard purchase, QString step,
                          QJsonObject body = {});

// The topics of a change of one request.
QStringList purchaseTopics(const api::models::PurchaseCard& purchase, bool withItself = true);

} // namespace screens::buying
