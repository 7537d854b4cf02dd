#pragma once
// The rules the expense screens share: month keys, the status chip, the expense's one line,
// the list's query and tiles, the wide filters, the pay-back sums and texts, and the sheet's
// choices. Amounts are added as exact decimals.
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "api/models/money.h"
#include "core/money.h"
#include "platform/state/state.h"
#include "kit/foundation/icons.h"
#include "kit/cards.h"

namespace screens::expenses {

// "mine" or "all"; the owner starts on "all", everyone else on "mine", again when the role
// changes.
extern const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> _whose;
// The person (user id) and the month key the wide table is narrowed to.
extern const platform::state::NotifierProvider<platform::state::StateNotifier<std::optional<QString>>> _person;
extern const platform::state::NotifierProvider<platform::state::StateNotifier<std::optional<QString>>> _month;
// The page's ticked waiting expenses (none: all of them) and the way they were paid.
extern const platform::state::NotifierProvider<platform::state::StateNotifier<std::optional<QSet<QString>>>> _toPay;
extern const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> _paidHow;

// "March 2025": the English month of the day it was spent and the year.
QString monthOf(const api::models::Expense& e);

struct Chip {
    QString text;
    QString tone;
};
Chip chipOf(const QString& status);

// The expense's line: [first name ·] day [· project] · state.
QString line(const api::models::Expense& e, bool who = false);

// The first word of the trimmed full name.
QString shortName(const api::models::UserBrief& user);

// The list's query for "mine" or "all".
QString listQuery(const QString& whose, const QString& myId);
inline constexpr const char* kWaitingQuery = "status=submitted";

// At most the first 100 expenses the server gave, loading and error kept.
platform::state::Async<QList<api::models::Expense>>
firstHundred(const platform::state::Async<QList<api::models::Expense>>& list);

// The two summary tiles for "mine" or "all".
QList<kit::Tile> tilesOf(const api::models::ExpenseSummary& summary, const QString& whose);

// Expenses grouped by month key, groups and members in order of first appearance.
using Group = QPair<QString, QList<api::models::Expense>>;
QList<Group> byMonth(const QList<api::models::Expense>& list);

// The people of the list (id, short name) and its month keys, in order of first appearance.
QList<QPair<QString, QString>> peopleOf(const QList<api::models::Expense>& list);
QStringList monthsOf(const QList<api::models::Expense>& list);

// The wide table's narrowing by the chosen person and month.
QList<api::models::Expense> narrowed(const QList<api::models::Expense>& list, const std::optional<QString>& person,
                                     const std::optional<QString>& month);

// The "Person" pill's value: the chosen person's first name, else "Everyone".
QString personPill(const QList<api::models::Expense>& list, const std::optional<QString>& person);

// ---- Paying back

// The ways of payment, in the order offered.
const QStringList& ways();

// The ticked set (none: every waiting expense) as explicit ids.
QSet<QString> tickedOf(const std::optional<QSet<QString>>& ticked, const QList<api::models::Expense>& waiting);
// The ticked set with `id` flipped.
QSet<QString> toggled(const std::optional<QSet<QString>>& ticked, const QList<api::models::Expense>& waiting,
                      const QString& id);

struct PersonSum {
    QString id;
    QString name; // first name
    int count = 0;
    core::money::Amount total;
};

struct Chosen {
    QList<api::models::Expense> expenses; // in list order
    core::money::Amount total;
    QList<PersonSum> people; // among the chosen, in order of first appearance
    int n() const { return int(expenses.size()); }
    QStringList ids() const;
    // The first names joined with " and ".
    QString names() const;
};
Chosen chosenOf(const QList<api::models::Expense>& waiting, const std::optional<QSet<QString>>& ticked);

// Every waiting expense of each person, ticked or not, people in order of first appearance.
QList<PersonSum> waitingByPerson(const QList<api::models::Expense>& waiting);

// "Mark 2 as paid · ₹1,890.75"
QString payLabel(const Chosen& chosen);
// "3 expenses from 2 people are waiting."
QString waitingLine(const QList<api::models::Expense>& waiting);
// The pay screen's bar note: "<names> will be told." or "Tick the expenses you paid".
QString payNote(const Chosen& chosen);
// The pane's line under "Pay back".
QString paneLine(const QList<api::models::Expense>& waiting, const Chosen& chosen);
// The pane's key of one person: "Asha · 2 expenses".
QString paneKey(const PersonSum& person);

// ---- The sheet

struct SheetChoice {
    QString value; // "file:<receipt id>", "receipt", "edit", "reject", "delete"
    QString label;
    kit::foundation::Icon icon;
    QString tone;
};
QList<SheetChoice> sheetChoices(const api::models::Expense& e);
QString sheetTitle(const api::models::Expense& e);

} // namespace screens::expenses
