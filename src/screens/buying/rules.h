#pragma once
// The rule tables of the buying screens as plain functions: which group, stage, footer, lamp,
// headline, stop, history verb and list-line chip a record gets, and how the ask-to-buy form
// reads its typed texts. The screens and the tests share them.
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "api/models/buying.h"
#include "api/models/money.h"
#include "api/models/projects.h"
#include "core/money.h"
#include "kit/status.h"

namespace screens::buying {

// ---- money

// A typed amount, read as every money field reads one (core::money::readTyped); 0 when unreadable.
core::money::Amount typedAmount(const QString& text);
// Exactly two decimals, rounded half away from zero: "1500.50", "0.00".
QString twoDecimals(const core::money::Amount& amount);
// a − b.
core::money::Amount minus(const core::money::Amount& a, const core::money::Amount& b);

// ---- the ask-to-buy form

struct QuantityUnit {
    QString quantity;
    QString unit;
    bool operator==(const QuantityUnit&) const = default;
};
// "10 kg" -> ("10", "kg"), "2,5 m" -> ("2.5", "m"), "bags" -> ("1", "bags").
QuantityUnit quantityAndUnit(const QString& howMany);
// `format::quantity` of the quantity, a blank and the unit, trimmed: "10 kg", "3".
QString howManyText(const QString& quantity, const QString& unit);
// The Friday of this week from `today` on: a Friday gives itself, a Saturday the next one.
QDate comingFriday(QDate today);

// One item of the form as it is sent.
struct ItemInput {
    QString name = {};
    QString howMany = {};
    QString amount = {};
    std::optional<QString> lineId = {};
};
struct RequestInput {
    QString kind = {}; // "project", "general", "company"
    std::optional<QString> project = {};
    QString vendor = {}, note = {}, link = {};
    std::optional<QDate> neededBy = {};
    QList<ItemInput> items = {};
};
// The items that go: named ones and those that came from a list line.
QList<ItemInput> sendableItems(const QList<ItemInput>& items);
// The body of a new request (`fresh`: null and empty top-level entries dropped) or a change.
QJsonObject requestBody(const RequestInput& in, bool fresh);
// The local checks, items first: (message, field) or none.
std::optional<std::pair<QString, QString>> localCheck(const RequestInput& in);

// ---- the purchase list

// The phone's groups by status, each in the server's order; empty groups dropped.
QList<std::pair<QString, QList<api::models::PurchaseCard>>>
purchaseGroups(const QList<api::models::PurchaseCard>& purchases, const QString& ceoName, bool owner);
// Whether a status passes a stage filter ("wait", "order", "way", "received", "back",
// "rejected"; anything else passes all).
bool inStage(const QString& stage, const QString& status);
// The stage the list moves to after a step, or none.
std::optional<QString> stageAfter(const QString& step);
// The open id of the full-width list: the chosen one when the filtered list holds it, else the
// first of that list, else none.
std::optional<QString> openIdOf(const QList<api::models::PurchaseCard>& filtered, const std::optional<QString>& chosen);

// ---- one purchase

bool yourTurn(const api::models::PurchaseDetail& p);
struct StatusText {
    kit::Lamp lamp;
    QString headline;
    QString next;
};
StatusText statusText(const api::models::PurchaseDetail& p, const QString& ceo, const QString& myId);
// How many of the four stops are reached, and the current one (none once received).
int reachedStops(const QString& status);
std::optional<int> currentStop(const QString& status);
QString stopCaption(int stop, const api::models::PurchaseDetail& p, const QString& ceo);
QString eventLine(const api::models::PurchaseEvent& e, const QString& myId);
// Whether the screen asks for the project's finance record at all.
bool asksFinance(const api::models::PurchaseDetail& p, bool owner);
// The footer's rule: the first of "approve", "resend", "order", "receive", "cancel" (this one
// only for the requester) that is allowed, else "".
QString footerRule(const QStringList& allowed, bool requester);
// The "More" sheet's choices: "edit", "cancel", "delete".
QStringList menuChoices(const QStringList& allowed, const QString& status);
bool showsMore(const QStringList& allowed);

// ---- a project's money, purchases and lists

// Never for an internal project; otherwise for the owner, the manager and the helpers.
bool seesMoney(const api::models::Project& project, bool owner);
struct LineChip {
    QString label;
    QString tone;
};
LineChip lineChip(const QString& state);
// "3 not requested · 1 asked · 2 in stock"; states outside the table are left out.
QString listSummary(const QList<api::models::MaterialLine>& lines);
// The label of the status of the request that holds a line, or none.
std::optional<QString> heldByLabel(const QString& status);
// The quantity text of a line: "2.5 kg", "3".
QString lineQuantity(const api::models::MaterialLine& line);
// The request that holds a line: (id, number, status), or none.
struct HeldBy {
    QString id;
    QString number;
    QString status;
};
std::optional<HeldBy> heldBy(const api::models::MaterialLine& line);

} // namespace screens::buying
