/*
 * Holds the decisions behind the expense screens: the starting values of their choices, the
 * grouping and filtering of expenses, the selection to be paid, and the texts made from them.
 * Apart from the providers these are functions of their arguments, so screens can call them on
 * each rebuild. Paying runs through tickedOf, which settles what unset ticks mean, then chosenOf,
 * which gathers expenses, people and total, and last the label and note functions, which word that
 * result. Expenses keep the order of the list they came in throughout.
 */
#include "screens/expenses/rules.h"

#include <QDebug>
#include <QHash>

#include "core/format.h"
#include "core/session.h"
#include "data/request.h"

namespace screens::expenses {

namespace format = core::format;
using core::isOwnerProvider;
namespace request = data::request;

using namespace kit;
using namespace kit::foundation;

// Starts at "all" for an owner and "mine" for others.
const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> _whose =
    platform::state::notifierProvider<platform::state::StateNotifier<QString>>(
        platform::state::autoDispose, [](platform::state::Ref& ref) {
            bool owner = false;
            // Reading the role can throw; the choice then falls back to "mine", the narrower view.
            try {
                owner = ref.watch(isOwnerProvider);
            } catch (const std::exception& e) {
                qDebug() << "expenses: no session:" << e.what();
            }
            return std::make_shared<platform::state::StateNotifier<QString>>(owner ? QStringLiteral("all")
                                                                                   : QStringLiteral("mine"));
        });

// Starts as nullopt, which narrowed() takes as no filter on the person.
const platform::state::NotifierProvider<platform::state::StateNotifier<std::optional<QString>>> _person =
    platform::state::notifierProvider<platform::state::StateNotifier<std::optional<QString>>>(
        platform::state::autoDispose, [](platform::state::Ref&) {
            return std::make_shared<platform::state::StateNotifier<std::optional<QString>>>(std::nullopt);
        });

// Starts as nullopt; the values it is compared with in narrowed() are the texts of monthOf, such
// as "March 2024".
const platform::state::NotifierProvider<platform::state::StateNotifier<std::optional<QString>>> _month =
    platform::state::notifierProvider<platform::state::StateNotifier<std::optional<QString>>>(
        platform::state::autoDispose, [](platform::state::Ref&) {
            return std::make_shared<platform::state::StateNotifier<std::optional<QString>>>(std::nullopt);
        });

// Starts as nullopt, not as an empty set: tickedOf reads the first as everything ticked and the
// second as nothing ticked.
const platform::state::NotifierProvider<platform::state::StateNotifier<std::optional<QSet<QString>>>> _toPay =
    platform::state::notifierProvider<platform::state::StateNotifier<std::optional<QSet<QString>>>>(
        platform::state::autoDispose, [](platform::state::Ref&) {
            return std::make_shared<platform::state::StateNotifier<std::optional<QSet<QString>>>>(std::nullopt);
        });

const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> _paidHow =
    platform::state::notifierProvider<platform::state::StateNotifier<QString>>(
        platform::state::autoDispose, [](platform::state::Ref&) {
            return std::make_shared<platform::state::StateNotifier<QString>>(QStringLiteral("UPI"));
        });

// The text serves as both group key and heading, so byMonth, monthsOf and narrowed must all take
// it from here. The names are fixed in English, whatever the system locale. 5 March 2024 gives
// names[2] and "March 2024"; an invalid date gives an empty key, which also keeps the index within
// the table.
QString monthOf(const api::models::Expense& e)
{
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    const QDate d = e.spentOn;
    if (!d.isValid())
        return {};
    return QString::fromLatin1(names[d.month() - 1]) + u' ' + QString::number(d.year());
}

Chip chipOf(const QString& status)
{
    static const QHash<QString, Chip> table = {
        {QStringLiteral("submitted"), {QStringLiteral("Waiting"), QStringLiteral("amber")}},
        {QStringLiteral("paid"), {QStringLiteral("Paid"), QStringLiteral("green")}},
        {QStringLiteral("rejected"), {QStringLiteral("Rejected"), QStringLiteral("red")}},
    };
    // A status outside the table is shown as its own raw text in grey, so a new one still gets a
    // chip.
    return table.value(status, {status, QStringLiteral("grey")});
}

// Builds the parts in a fixed order: person if asked for, day, project if there is one, then one
// part that depends on the status. A paid expense may end in "paid by UPI on" and the day; either
// piece drops out when it is not recorded.
QString line(const api::models::Expense& e, bool who)
{
    QStringList parts;
    if (who)
        parts << format::firstName(e.user.fullName);
    parts << format::day(e.spentOn);
    if (e.project)
        parts << e.project->name;
    if (e.status == QLatin1String("paid")) {
        QString s = QStringLiteral("paid");
        if (!e.paidHow.isEmpty())
            s += QStringLiteral(" by ") + e.paidHow;
        if (e.paidOn)
            s += QStringLiteral(" on ") + format::day(*e.paidOn);
        parts << s;
    } else if (e.status == QLatin1String("rejected")) {
        parts << (e.decisionNote.isEmpty()
                      ? QStringLiteral("rejected")
                      : QStringLiteral("rejected: \u201C") + e.decisionNote + QStringLiteral("\u201D"));
    } else {
        // Every other status, "submitted" among them, tells about receipts, since there is no
        // payment or decision to report.
        parts << (e.receipts.isEmpty() ? QStringLiteral("no receipt")
                                       : format::count(e.receipts.size(), QStringLiteral("receipt")));
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString shortName(const api::models::UserBrief& user)
{
    // Trimming and skipping empty sections make extra spaces harmless: "  Asha  Rao" gives "Asha".
    // An empty name gives an empty text.
    return user.fullName.trimmed().section(u' ', 0, 0, QString::SectionSkipEmpty);
}

QString listQuery(const QString& whose, const QString& myId)
{
    // Any value other than "mine" gives an empty query, so the list is not limited to one user.
    return whose == QLatin1String("mine") ? request::entry(QStringLiteral("user"), myId) : QString();
}

// Cuts the list to its first 100 entries and keeps the rest of its state. A list of 100 or fewer,
// or one without a value, is returned as it came; 130 entries become entries 0 to 99.
platform::state::Async<QList<api::models::Expense>>
firstHundred(const platform::state::Async<QList<api::models::Expense>>& list)
{
    if (!list.hasValue() || list.value().size() <= 100)
        return list;
    // The error and the loading state are put back by hand after the value is replaced, so a
    // failed or running refresh still shows as such on the shortened list.
    platform::state::Async<QList<api::models::Expense>> out = list.withValue(list.value().mid(0, 100));
    if (list.hasError())
        out = out.withError(list.error());
    return list.isLoading() ? out.reloading() : out;
}

// "mine" picks the user's own sums and any other value the sums of everyone; both tiles switch
// together.
QList<Tile> tilesOf(const api::models::ExpenseSummary& s, const QString& whose)
{
    const bool mine = whose == QLatin1String("mine");
    const QString waiting = mine ? s.myWaiting : s.waiting;
    return {{.value = format::money(waiting),
             .label = mine ? QStringLiteral("Waiting to be paid") : QStringLiteral("Waiting, everyone"),
             .tone = format::isZero(waiting) ? QString() : QStringLiteral("amber")},
            {.value = format::money(mine ? s.myPaid : s.paid),
             .label = QStringLiteral("Paid back this month"),
             .tone = QStringLiteral("green")}};
}

// Groups stand in the order in which their month first appears, so the list's own order decides.
// March, February, March gives two groups, March with two expenses and then February with one.
// Expenses without a valid date share the group with the empty key.
QList<Group> byMonth(const QList<api::models::Expense>& list)
{
    QList<Group> out;
    // Maps a month to its position in out. A position stays right when out grows, while a pointer
    // to a group could be left dangling.
    QHash<QString, qsizetype> at;
    for (const api::models::Expense& e : list) {
        const QString key = monthOf(e);
        auto it = at.constFind(key);
        if (it == at.constEnd()) {
            at.insert(key, out.size());
            out.append({key, {e}});
        } else {
            out[*it].second.append(e);
        }
    }
    return out;
}

// Tells people apart by id, so two with the same short name both get an entry, in order of first
// appearance.
QList<QPair<QString, QString>> peopleOf(const QList<api::models::Expense>& list)
{
    QList<QPair<QString, QString>> out;
    QSet<QString> seen;
    for (const api::models::Expense& e : list)
        if (!seen.contains(e.user.id)) {
            seen.insert(e.user.id);
            out.append({e.user.id, shortName(e.user)});
        }
    return out;
}

// Gives the same keys in the same order as the groups of byMonth.
QStringList monthsOf(const QList<api::models::Expense>& list)
{
    QStringList out;
    for (const api::models::Expense& e : list)
        if (const QString key = monthOf(e); !out.contains(key))
            out.append(key);
    return out;
}

// An unset filter lets everything through, and with both set an expense must match both. The month
// is compared as text, so it must be a key made by monthOf.
QList<api::models::Expense> narrowed(const QList<api::models::Expense>& list, const std::optional<QString>& person,
                                     const std::optional<QString>& month)
{
    QList<api::models::Expense> out;
    for (const api::models::Expense& e : list)
        if ((!person || *person == e.user.id) && (!month || *month == monthOf(e)))
            out.append(e);
    return out;
}

QString personPill(const QList<api::models::Expense>& list, const std::optional<QString>& person)
{
    // The name is looked up in the list itself, so an id with no expense there reads as
    // "Everyone", like an unset person.
    if (person)
        for (const api::models::Expense& e : list)
            if (e.user.id == *person)
                return format::firstName(e.user.fullName);
    return QStringLiteral("Everyone");
}

const QStringList& ways()
{
    static const QStringList list = {QStringLiteral("UPI"), QStringLiteral("Cash"), QStringLiteral("Bank transfer")};
    return list;
}

// Unset means the user has not touched the ticks, and then everything waiting is ticked, later
// arrivals included. Once a set exists it is returned as it is, even when empty, so a new expense
// starts unticked. The set may hold ids that are no longer waiting; chosenOf passes over them.
QSet<QString> tickedOf(const std::optional<QSet<QString>>& ticked, const QList<api::models::Expense>& waiting)
{
    if (ticked)
        return *ticked;
    QSet<QString> all;
    for (const api::models::Expense& e : waiting)
        all.insert(e.id);
    return all;
}

// The first toggle turns the unset state into a real set. With a, b and c waiting and nothing set,
// toggling b gives a and c; toggling b again gives all three, now as an explicit set.
QSet<QString> toggled(const std::optional<QSet<QString>>& ticked, const QList<api::models::Expense>& waiting,
                      const QString& id)
{
    QSet<QString> out = tickedOf(ticked, waiting);
    // remove() returns false when the id was not there, which is the case where it has to be
    // added.
    if (!out.remove(id))
        out.insert(id);
    return out;
}

namespace {

// Adds the expense to its person's sum, or appends a new sum with a count of 1, so people keep the
// order of their first expense. Matching is by id, since first names can be shared.
void addTo(QList<PersonSum>& people, const api::models::Expense& e)
{
    for (PersonSum& p : people)
        if (p.id == e.user.id) {
            ++p.count;
            p.total += core::money::Amount::of(e.amount);
            return;
        }
    people.append({.id = e.user.id,
                   .name = format::firstName(e.user.fullName),
                   .count = 1,
                   .total = core::money::Amount::of(e.amount)});
}

} // namespace

QStringList Chosen::ids() const
{
    QStringList out;
    for (const api::models::Expense& e : expenses)
        out.append(e.id);
    return out;
}

// People are kept apart by id but named by first name, so two who share one are mentioned once.
QString Chosen::names() const
{
    QStringList out;
    for (const PersonSum& p : people)
        if (!out.contains(p.name))
            out.append(p.name);
    return out.join(QStringLiteral(" and "));
}

// Walks the waiting list and not the ticks, which keeps list order and drops ids that are no
// longer waiting. With a (100, person 1), b (50, person 2) and c (25, person 1) waiting and a, c
// and x ticked, it holds a and c, a total of 125 and one person with a count of 2.
Chosen chosenOf(const QList<api::models::Expense>& waiting, const std::optional<QSet<QString>>& ticked)
{
    const QSet<QString> set = tickedOf(ticked, waiting);
    Chosen out;
    for (const api::models::Expense& e : waiting)
        if (set.contains(e.id)) {
            out.expenses.append(e);
            out.total += core::money::Amount::of(e.amount);
            addTo(out.people, e);
        }
    return out;
}

QList<PersonSum> waitingByPerson(const QList<api::models::Expense>& waiting)
{
    QList<PersonSum> out;
    for (const api::models::Expense& e : waiting)
        addTo(out, e);
    return out;
}

// Count and total come from the same selection, so the button states what its ids will pay.
QString payLabel(const Chosen& chosen)
{
    return QStringLiteral("Mark ") + QString::number(chosen.n()) + QStringLiteral(" as paid \u00B7 ")
        + format::money(chosen.total.text());
}

QString waitingLine(const QList<api::models::Expense>& waiting)
{
    const qsizetype people = waitingByPerson(waiting).size();
    // The verb follows the number of expenses, not of people: two expenses from one person "are
    // waiting".
    return format::count(waiting.size(), QStringLiteral("expense")) + QStringLiteral(" from ")
        + format::count(people, QStringLiteral("person"), QStringLiteral("people"))
        + (waiting.size() == 1 ? QStringLiteral(" is waiting.") : QStringLiteral(" are waiting."));
}

QString payNote(const Chosen& chosen)
{
    return chosen.n() > 0 ? chosen.names() + QStringLiteral(" will be told.")
                          : QStringLiteral("Tick the expenses you paid");
}

// The empty list is tested first, because nothing can be chosen there either and the request to
// tick something would make no sense.
QString paneLine(const QList<api::models::Expense>& waiting, const Chosen& chosen)
{
    if (waiting.isEmpty())
        return QStringLiteral("Nothing to pay. Every expense is settled.");
    if (chosen.n() == 0)
        return QStringLiteral("Tick the expenses you paid.");
    return format::count(chosen.n(), QStringLiteral("expense")) + QStringLiteral(" from ")
        + format::count(chosen.people.size(), QStringLiteral("person"), QStringLiteral("people"))
        + (chosen.n() == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) + QStringLiteral(" ticked.");
}

QString paneKey(const PersonSum& p)
{
    return p.name + QStringLiteral(" \u00B7 ") + QString::number(p.count)
        + (p.count == 1 ? QStringLiteral(" expense") : QStringLiteral(" expenses"));
}

// The choices stand in a fixed order: receipts to open, changes, then the red ones. Receipts are
// offered whatever the user may do; the others depend on allowedActions, where "edit" brings both
// adding a receipt and correcting.
QList<SheetChoice> sheetChoices(const api::models::Expense& e)
{
    QList<SheetChoice> out;
    for (const api::models::ExpenseReceipt& r : e.receipts)
        out.append({QStringLiteral("file:") + r.id, QStringLiteral("Open ") + r.file.name, Icon::receipt,
                    QStringLiteral("grey")});
    if (e.allowedActions.contains(QLatin1String("edit"))) {
        out.append(
            {QStringLiteral("receipt"), QStringLiteral("Add a receipt"), Icon::add_a_photo, QStringLiteral("grey")});
        out.append({QStringLiteral("edit"), QStringLiteral("Correct it"), Icon::edit, QStringLiteral("grey")});
    }
    if (e.allowedActions.contains(QLatin1String("reject")))
        out.append(
            {QStringLiteral("reject"), QStringLiteral("Reject with a reason"), Icon::block, QStringLiteral("red")});
    if (e.allowedActions.contains(QLatin1String("delete")))
        out.append({QStringLiteral("delete"), QStringLiteral("Remove it"), Icon::delete_, QStringLiteral("red")});
    return out;
}

QString sheetTitle(const api::models::Expense& e)
{
    return e.description + QStringLiteral(" \u00B7 ") + format::money(e.amount);
}

} // namespace screens::expenses
