#pragma once
// The rule tables of the quotation screens as plain functions: the chip of a status, the
// segments and their queries, the "what is next" line, the footer a quotation gets and the
// segment a step's reply moves the list to. The screens and the tests share them.
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "api/models/buying.h"

namespace screens::quotations {

struct Chip {
    QString label;
    QString tone; // "grey", "blue", "amber", "green", "red"
    bool operator==(const Chip&) const = default;
};
// By status word; any other word shows itself in grey.
Chip statusChip(const QString& status);

struct Segment {
    QString value;
    QString label;
    QString query; // for quotationsProvider
};
const QList<Segment>& segments();
// The list's query for a segment value; any other value counts as "open".
QString queryFor(const QString& segment);
// "No open quotation." for the open segment, else "Nothing here.".
QString emptyText(const QString& segment);

// The status line, "n tasks open" and "no PDF yet", joined by " · ".
QString nextLine(const api::models::QuotationCard& q, const std::optional<QDateTime>& now = std::nullopt);
// "" for revision 1 and below, else "revision <n>" (the list's lower-case words).
QString revisionWords(qint64 revision);

// The footer's buttons in their order.
enum class Button { start, send, approve, rework, reject, reopen };
struct FootButton {
    Button kind;
    QString label;
    bool enabled = true;
    bool operator==(const FootButton&) const = default;
};
struct Footer {
    QList<FootButton> buttons;
    std::optional<QString> note;
    bool operator==(const Footer&) const = default;
};
// What the footer holds for a status and its allowed actions; no buttons: no footer.
Footer footerFor(const QString& status, const QStringList& allowed);

// The segment a step's reply moves the list to: "approved", "rejected" or "open" when the reply
// is an object whose "status" is a text; none otherwise.
std::optional<QString> segmentAfter(const QJsonValue& reply);

// Routes.
QString quotationPath(const QString& id);
QString startProjectPath(const QString& id);
QString newTaskPath(const QString& id);

} // namespace screens::quotations
