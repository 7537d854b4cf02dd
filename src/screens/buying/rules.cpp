/*
 * Turns purchase data into the words and choices the buying screens show, and a filled-in request
 * into the JSON to send. The functions keep no state beyond constant tables. On the sending side
 * localCheck() belongs before requestBody(), which puts a default amount in place of one it cannot
 * read and reports nothing. On the showing side the status word and the allowed actions decide:
 * statusText(), the stop functions and footerRule() each turn them into what one part of the
 * screen needs.
 */
#include "screens/buying/rules.h"

#include "core/typed_amount.h"

#include <QJsonArray>
#include <QRegularExpression>

#include "core/format.h"
#include "pieces/sees_money.h"

namespace screens::buying {

using namespace core;
using namespace kit;

namespace {
bool is(const QString& s, const char* w) { return s == QLatin1String(w); }
// An empty text stays empty instead of becoming a bare pair of quote marks, so callers can test
// for it.
QString quoted(const QString& s)
{
    return s.isEmpty() ? QString() : QStringLiteral("\u201C") + s + QStringLiteral("\u201D");
}
} // namespace

// Drops the problem that readTyped() reports; localCheck() is where it is passed on.
core::money::Amount typedAmount(const QString& text)
{
    return core::money::readTyped(text).amount.value_or(core::money::Amount());
}

// Rounds to cents on the decimal text, half away from zero. 12.995 splits into 12 and 9950, giving
// 1299 cents; the next two digits, 50, push it to 1300, so the result is 13.00. A value that
// rounds to nothing loses its sign: -0.004 becomes 0.00.
QString twoDecimals(const core::money::Amount& amount)
{
    QString t = amount.text();
    const bool negative = t.startsWith(u'-');
    if (negative)
        t.remove(0, 1);
    QString whole = t.section(u'.', 0, 0);
    QString frac = t.section(u'.', 1, 1).leftJustified(4, u'0');
    qint64 cents = whole.toLongLong() * 100 + frac.left(2).toLongLong();
    if (frac.mid(2, 2).toInt() >= 50)
        ++cents;
    QString out = QString::number(cents / 100) + u'.' + QString::number(cents % 100).rightJustified(2, u'0');
    return negative && cents != 0 ? u'-' + out : out;
}

core::money::Amount minus(const core::money::Amount& a, const core::money::Amount& b) { return a - b; }

// Splits free text such as "2,5 kg" into 2.5 and kg; a comma counts as a decimal point. Text that
// does not start with a number, or that spans several lines, becomes the unit as a whole, with a
// quantity of 1.
QuantityUnit quantityAndUnit(const QString& howMany)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]+(?:[.,][0-9]+)?)\\s*(.*)$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QString t = howMany.trimmed();
    const auto m = re.match(t);
    if (m.hasMatch() && !t.contains(u'\n'))
        return {m.captured(1).replace(u',', u'.'), m.captured(2).trimmed()};
    return {QStringLiteral("1"), t};
}

QString howManyText(const QString& quantity, const QString& unit)
{
    return (format::quantity(quantity) + u' ' + unit).trimmed();
}

// Qt counts Monday as 1 and Friday as 5. A Friday gives itself; for a Saturday 5 - 6 is -1, and
// since % keeps the sign in C++, the added 7 turns it into 6 days ahead.
QDate comingFriday(QDate today) { return today.addDays(((5 - today.dayOfWeek()) % 7 + 7) % 7); }

// An item linked to a material line is kept even with a blank name; the others need a name.
// localCheck() and requestBody() both filter here, so they judge and send the same items.
QList<ItemInput> sendableItems(const QList<ItemInput>& items)
{
    QList<ItemInput> out;
    for (const ItemInput& i : items)
        if (!i.name.trimmed().isEmpty() || i.lineId)
            out.append(i);
    return out;
}

// Returns the first problem as a message and the field it belongs to, under the key requestBody()
// uses for it, or nothing when none is found. Amounts are checked only on items that would be
// sent.
std::optional<std::pair<QString, QString>> localCheck(const RequestInput& in)
{
    if (sendableItems(in.items).isEmpty())
        return std::pair{QStringLiteral("Write what you need."), QStringLiteral("lines")};
    for (const ItemInput& i : sendableItems(in.items))
        if (const core::money::Typed t = core::money::readTyped(i.amount); !t.problem.isEmpty())
            return std::pair{t.problem, QStringLiteral("lines")};
    if (in.kind == QLatin1String("project") && !in.project)
        return std::pair{QStringLiteral("Choose the project."), QStringLiteral("project_id")};
    return std::nullopt;
}

// Without vendor and date, an edit carries vendor as an empty string and needed_by as null, while
// a fresh request has neither key. A blank link is left out both ways.
QJsonObject requestBody(const RequestInput& in, bool fresh)
{
    QJsonObject body;
    body.insert(QStringLiteral("kind"), in.kind);
    if (in.kind == QLatin1String("project"))
        body.insert(QStringLiteral("project_id"), in.project ? QJsonValue(*in.project) : QJsonValue(QJsonValue::Null));
    body.insert(QStringLiteral("vendor"), in.vendor.trimmed());
    body.insert(QStringLiteral("description"), in.note.trimmed());
    if (!in.link.trimmed().isEmpty())
        body.insert(QStringLiteral("link"), in.link.trimmed());
    body.insert(QStringLiteral("needed_by"),
                in.neededBy ? QJsonValue(format::isoDay(*in.neededBy)) : QJsonValue(QJsonValue::Null));
    QJsonArray lines;
    for (const ItemInput& i : sendableItems(in.items)) {
        QJsonObject l;
        if (i.lineId)
            l.insert(QStringLiteral("material_line_id"), *i.lineId);
        const QuantityUnit qu = quantityAndUnit(i.howMany);
        l.insert(QStringLiteral("item"), i.name.trimmed());
        l.insert(QStringLiteral("quantity"), qu.quantity);
        l.insert(QStringLiteral("unit"), qu.unit);
        l.insert(QStringLiteral("estimated_cost"), twoDecimals(typedAmount(i.amount)));
        lines.append(l);
    }
    body.insert(QStringLiteral("lines"), lines);
    if (fresh) {
        // keys() returns a list of its own, so removing from body does not disturb the loop. Only
        // top-level keys are looked at: an empty unit inside a line stays.
        for (const QString& k : body.keys()) {
            const QJsonValue v = body.value(k);
            if (v.isNull() || (v.isString() && v.toString().isEmpty()))
                body.remove(k);
        }
    }
    return body;
}

// Groups follow the table's order, and purchases keep their given order within a group. Empty
// groups are dropped, and a purchase whose status is not in the table appears in none.
QList<std::pair<QString, QList<api::models::PurchaseCard>>>
purchaseGroups(const QList<api::models::PurchaseCard>& purchases, const QString& ceoName, bool owner)
{
    const QList<std::pair<QString, const char*>> table = {
        {owner ? QStringLiteral("Waiting for you") : QStringLiteral("Waiting for ") + ceoName, "requested"},
        {owner ? QStringLiteral("Sent back") : QStringLiteral("Sent back to you"), "returned"},
        {QStringLiteral("Approved \u2013 to order"), "approved"},
        {QStringLiteral("Ordered \u2013 on the way"), "ordered"},
        {QStringLiteral("Received"), "received"},
        {QStringLiteral("Rejected"), "rejected"},
        {QStringLiteral("Cancelled"), "cancelled"},
    };
    QList<std::pair<QString, QList<api::models::PurchaseCard>>> out;
    for (const auto& [title, status] : table) {
        QList<api::models::PurchaseCard> in;
        for (const auto& p : purchases)
            if (is(p.status, status))
                in.append(p);
        if (!in.isEmpty())
            out.append({title, in});
    }
    return out;
}

// The rejected stage also takes cancelled purchases, and a stage word not listed here lets every
// status through.
bool inStage(const QString& stage, const QString& status)
{
    if (is(stage, "wait"))
        return is(status, "requested");
    if (is(stage, "order"))
        return is(status, "approved");
    if (is(stage, "way"))
        return is(status, "ordered");
    if (is(stage, "received"))
        return is(status, "received");
    if (is(stage, "back"))
        return is(status, "returned");
    if (is(stage, "rejected"))
        return is(status, "rejected") || is(status, "cancelled");
    return true;
}

// Names the stage where a purchase lands after a step, in the words inStage() tests. Cancel leads
// to rejected, as that stage holds cancelled purchases too. An unknown step gives nothing.
std::optional<QString> stageAfter(const QString& step)
{
    static const QList<std::pair<const char*, const char*>> table = {
        {"approve", "order"}, {"return", "back"},      {"resend", "wait"},     {"reject", "rejected"},
        {"order", "way"},     {"receive", "received"}, {"cancel", "rejected"},
    };
    for (const auto& [s, where] : table)
        if (is(step, s))
            return QString::fromLatin1(where);
    return std::nullopt;
}

// Keeps the chosen purchase while the filtered list still holds it, else falls back to the first
// one; an empty list gives nothing.
std::optional<QString> openIdOf(const QList<api::models::PurchaseCard>& filtered, const std::optional<QString>& chosen)
{
    if (chosen)
        for (const auto& p : filtered)
            if (p.id == *chosen)
                return p.id;
    if (!filtered.isEmpty())
        return filtered.first().id;
    return std::nullopt;
}

bool yourTurn(const api::models::PurchaseDetail& p)
{
    return is(p.status, "requested") && p.allowedActions.value_or(QStringList()).contains(QStringLiteral("approve"));
}

// yourTurn() is tested before plain requested, which would otherwise catch it. The last return
// takes every status not named above it, so a new status word would read as Cancelled until it
// gets a branch.
StatusText statusText(const api::models::PurchaseDetail& p, const QString& ceo, const QString& myId)
{
    const QString requester = format::firstName(p.requestedBy.fullName);
    const QString& s = p.status;
    auto waiting = [](const QString& label) { return Lamp{QStringLiteral("waiting"), label}; };
    if (is(s, "requested") && yourTurn(p))
        return {waiting(QStringLiteral("Waiting for you")), QStringLiteral("Your turn"),
                QStringLiteral("Approve it, send it back for changes, or reject it.")};
    if (is(s, "requested"))
        return {waiting(QStringLiteral("Waiting for the CEO")), QStringLiteral("What happens next"),
                ceo + QStringLiteral(" checks it. You get a notification when he decides.")};
    if (is(s, "returned"))
        return {waiting(QStringLiteral("Sent back for changes")), ceo + QStringLiteral(" wants a change"),
                p.returnReason.isEmpty() ? QStringLiteral("Change it and send it again.") : quoted(p.returnReason)};
    if (is(s, "approved"))
        return {waiting(QStringLiteral("Approved \u2013 to order")), QStringLiteral("Approved"),
                p.requestedBy.id == myId ? QStringLiteral("Order it now, or mark it received if you bought it.")
                                         : requester + QStringLiteral(" or ") + ceo + QStringLiteral(" orders it.")};
    const Lamp lamp = status::purchaseLampOf(s);
    if (is(s, "ordered"))
        return {lamp, QStringLiteral("On the way"),
                p.expectedOn ? QStringLiteral("Expected ") + format::day(*p.expectedOn)
                        + QStringLiteral(". Mark it received with the bill.")
                             : QStringLiteral("Mark it received when it arrives, with the bill.")};
    if (is(s, "received"))
        return {lamp, QStringLiteral("Received"), QStringLiteral("Bought for ") + format::money(p.cost) + u'.'};
    if (is(s, "rejected"))
        return {lamp, QStringLiteral("Rejected"), quoted(p.closedReason)};
    return {lamp, QStringLiteral("Cancelled"), quoted(p.closedReason)};
}

// Counts finished stops. Since stops are numbered from 0, the count is also the index of the next
// one, which is how currentStop() uses it: ordered gives 3, the index of Received. Returned,
// rejected and cancelled give 1, the stop for asking.
int reachedStops(const QString& s)
{
    if (is(s, "approved"))
        return 2;
    if (is(s, "ordered"))
        return 3;
    if (is(s, "received"))
        return 4;
    return 1;
}

std::optional<int> currentStop(const QString& s)
{
    if (is(s, "requested") || is(s, "returned") || is(s, "approved") || is(s, "ordered"))
        return reachedStops(s);
    return std::nullopt;
}

// Stop numbers follow the order of the list in Stops. A recorded date wins over the other wording,
// and an empty text means no caption.
QString stopCaption(int stop, const api::models::PurchaseDetail& p, const QString& ceo)
{
    switch (stop) {
    case 0: return format::nearDay(p.createdAt);
    case 1:
        if (p.approvedAt)
            return format::nearDay(*p.approvedAt);
        if (is(p.status, "requested"))
            return yourTurn(p) ? QStringLiteral("Your turn") : ceo + QStringLiteral(" checks");
        return {};
    case 2:
        if (p.orderedAt)
            return format::nearDay(*p.orderedAt);
        return is(p.status, "approved") ? QStringLiteral("To do") : QString();
    case 3:
        if (p.receivedAt)
            return format::nearDay(*p.receivedAt);
        return p.expectedOn ? QStringLiteral("Expected ") + format::day(*p.expectedOn) : QString();
    }
    return {};
}

// An event type missing from the table is shown by its raw word, and an event without an actor is
// credited to Someone.
QString eventLine(const api::models::PurchaseEvent& e, const QString& myId)
{
    static const QList<std::pair<const char*, const char*>> verbs = {
        {"requested", "asked to buy it"}, {"approved", "approved it"},   {"returned", "sent it back for changes"},
        {"resent", "sent it again"},      {"rejected", "rejected it"},   {"ordered", "ordered it"},
        {"received", "received it"},      {"cancelled", "cancelled it"}, {"edited", "changed it"},
    };
    const QString who = !e.actor ? QStringLiteral("Someone")
        : e.actor->id == myId    ? QStringLiteral("You")
                                 : format::firstName(e.actor->fullName);
    QString verb = e.type;
    for (const auto& [t, v] : verbs)
        if (is(e.type, t))
            verb = QString::fromLatin1(v);
    return who + u' ' + verb;
}

bool asksFinance(const api::models::PurchaseDetail& p, bool owner)
{
    return p.project && is(p.kind, "project")
        && (owner || p.allowedActions.value_or(QStringList()).contains(QStringLiteral("approve")));
}

// The order of the words is their priority: with both order and receive allowed, order wins.
// Cancel comes last and only for the requester, while menuChoices() offers it to whoever is
// allowed.
QString footerRule(const QStringList& allowed, bool requester)
{
    for (const char* w : {"approve", "resend", "order", "receive"})
        if (allowed.contains(QLatin1String(w)))
            return QString::fromLatin1(w);
    if (allowed.contains(QLatin1String("cancel")) && requester)
        return QStringLiteral("cancel");
    return {};
}

QStringList menuChoices(const QStringList& allowed, const QString& status)
{
    QStringList out;
    if (allowed.contains(QLatin1String("edit")) && (is(status, "requested") || is(status, "returned")))
        out << QStringLiteral("edit");
    if (allowed.contains(QLatin1String("cancel")))
        out << QStringLiteral("cancel");
    if (allowed.contains(QLatin1String("delete")))
        out << QStringLiteral("delete");
    return out;
}

bool showsMore(const QStringList& allowed)
{
    return allowed.contains(QLatin1String("edit")) || allowed.contains(QLatin1String("cancel"))
        || allowed.contains(QLatin1String("delete"));
}

bool seesMoney(const api::models::Project& project, bool owner) { return pieces::seesMoney(project, owner); }

namespace {
// Shared by lineChip() and listSummary(); the row order here is the order of the summary's parts.
const QList<std::tuple<const char*, const char*, const char*>>& lineStates()
{
    static const QList<std::tuple<const char*, const char*, const char*>> t = {
        {"not_requested", "Not requested", "red"}, {"requested", "Asked", "amber"},
        {"approved", "Approved", "blue"},          {"ordered", "Ordered", "blue"},
        {"received", "Received", "green"},         {"in_stock", "In stock", "grey"},
    };
    return t;
}
} // namespace

LineChip lineChip(const QString& state)
{
    for (const auto& [w, label, tone] : lineStates())
        if (is(state, w))
            return {QString::fromUtf8(label), QString::fromLatin1(tone)};
    return {state, QStringLiteral("grey")};
}

// Two lines at requested and one at received give "2 asked · 1 received". A state missing from the
// table is not counted.
QString listSummary(const QList<api::models::MaterialLine>& lines)
{
    QStringList parts;
    for (const auto& [w, label, tone] : lineStates()) {
        qsizetype n = 0;
        for (const auto& l : lines)
            n += is(l.state, w);
        if (n > 0)
            parts << QString::number(n) + u' ' + QString::fromUtf8(label).toLower();
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<QString> heldByLabel(const QString& status)
{
    static const QList<std::pair<const char*, const char*>> t = {
        {"requested", "Waiting for the CEO"},
        {"returned", "Sent back"},
        {"approved", "To order"},
        {"ordered", "Ordered"},
        {"received", "Received"},
        {"rejected", "Rejected"},
        {"cancelled", "Cancelled"},
    };
    for (const auto& [s, label] : t)
        if (is(status, s))
            return QString::fromLatin1(label);
    return std::nullopt;
}

QString lineQuantity(const api::models::MaterialLine& line) { return howManyText(line.quantity, line.unit); }

// Reads loose JSON in which a value may be text or a number: 42 and "42" both give the text 42.
// Without an id the line counts as not held.
std::optional<HeldBy> heldBy(const api::models::MaterialLine& line)
{
    if (!line.purchase)
        return std::nullopt;
    const QJsonObject& o = *line.purchase;
    auto text = [&](const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toInteger()) : QString();
    };
    HeldBy h{text("id"), text("number"), text("status")};
    if (h.id.isEmpty())
        return std::nullopt;
    return h;
}

} // namespace screens::buying
