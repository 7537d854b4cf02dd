/*
 * Turns a quotation's status, counts and allowed actions into chips, list queries, footer buttons
 * and routes. Status words and actions are compared as exact, case-sensitive text, and the lookups
 * have a fallback for a word they don't know. A step's reply goes through segmentAfter, whose
 * result is a segment value that queryFor turns into the list's next query.
 */
#include "screens/quotations/rules.h"

#include <QJsonObject>
#include <QUrl>

#include "core/format.h"
#include "screens/quotations/status_line.h"

namespace screens::quotations {

using namespace core;

Chip statusChip(const QString& status)
{
    static const QList<std::pair<QString, Chip>> table = {
        {QStringLiteral("preparing"), {QStringLiteral("Preparing"), QStringLiteral("grey")}},
        {QStringLiteral("sent"), {QStringLiteral("Sent to client"), QStringLiteral("blue")}},
        {QStringLiteral("rework"), {QStringLiteral("Client wants changes"), QStringLiteral("amber")}},
        {QStringLiteral("approved"), {QStringLiteral("Approved"), QStringLiteral("green")}},
        {QStringLiteral("rejected"), {QStringLiteral("Rejected"), QStringLiteral("red")}},
    };
    for (const auto& [word, chip] : table)
        if (word == status)
            return chip;
    // An unknown word becomes its own label, so a status added on the server still shows as text.
    return {status, QStringLiteral("grey")};
}

// The table is a function static, so the returned reference stays valid between calls. "open" has
// to stay first: queryFor falls back to the first row and emptyText compares with it.
const QList<Segment>& segments()
{
    static const QList<Segment> table = {
        {QStringLiteral("open"), QStringLiteral("Open"), QStringLiteral("state=open")},
        {QStringLiteral("approved"), QStringLiteral("Approved"), QStringLiteral("status=approved")},
        {QStringLiteral("rejected"), QStringLiteral("Rejected"), QStringLiteral("status=rejected")},
    };
    return table;
}

QString queryFor(const QString& segment)
{
    for (const Segment& s : segments())
        if (s.value == segment)
            return s.query;
    return segments().first().query;
}

// Compares queries instead of segment values, so an unknown segment, which queryFor maps to the
// open query, also gets the open wording.
QString emptyText(const QString& segment)
{
    return queryFor(segment) == segments().first().query ? QStringLiteral("No open quotation.")
                                                         : QStringLiteral("Nothing here.");
}

QString nextLine(const api::models::QuotationCard& q, const std::optional<QDateTime>& now)
{
    QStringList parts{quotations::quotationLine(q, now)};
    if (q.openTasks > 0)
        parts << format::count(q.openTasks, QStringLiteral("task")) + QStringLiteral(" open");
    // A missing file counts only while preparing. Without a date, with 2 open tasks and no file,
    // the line is "preparing · 2 tasks open · no PDF yet".
    if (q.fileCount == 0 && q.status == QLatin1String("preparing"))
        parts << QStringLiteral("no PDF yet");
    return parts.join(QStringLiteral(" · "));
}

QString revisionWords(qint64 revision)
{
    return revision > 1 ? QStringLiteral("revision ") + QString::number(revision) : QString();
}

Footer footerFor(const QString& status, const QStringList& allowed)
{
    Footer f;
    if (allowed.isEmpty())
        return f;
    auto may = [&](const char* action) { return allowed.contains(QLatin1String(action)); };
    const bool sent = status == QLatin1String("sent");
    if (may("start_project"))
        f.buttons.append({Button::start, QStringLiteral("Start the project")});
    if (may("send"))
        f.buttons.append({Button::send,
                          status == QLatin1String("rework") ? QStringLiteral("Sent to the client again")
                                                            : QStringLiteral("Sent to the client")});
    // Approving needs both the permission and a quotation that is with the client.
    if (may("approve") && sent)
        f.buttons.append({Button::approve, QStringLiteral("Client approved")});
    // The client's two other answers are added as a pair. When a sent quotation allows "reject"
    // but not "rework", the rework button still appears, disabled through its third field.
    if (may("rework") || (may("reject") && sent)) {
        f.buttons.append({Button::rework, QStringLiteral("Client wants changes"), may("rework")});
        f.buttons.append({Button::reject, QStringLiteral("Client rejected")});
    }
    // Starting the project takes precedence: when both actions are allowed, reopening is left out.
    if (may("reopen") && !may("start_project"))
        f.buttons.append({Button::reopen, QStringLiteral("Open it again")});
    if (!f.buttons.isEmpty() && sent)
        f.note = QStringLiteral("After approval you can start the project from here.");
    return f;
}

std::optional<QString> segmentAfter(const QJsonValue& reply)
{
    // A missing "status" reads as undefined, which is no string, so it ends here as well.
    if (!reply.isObject() || !reply.toObject().value(QStringLiteral("status")).isString())
        return std::nullopt;
    const QString status = reply.toObject().value(QStringLiteral("status")).toString();
    if (status == QLatin1String("approved") || status == QLatin1String("rejected"))
        return status;
    // Any other text, such as "sent" or "rework", belongs to the open list.
    return QStringLiteral("open");
}

// Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
QString quotationPath(const QString& id)
{
    return QStringLiteral("/quotation/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}
// Here the encoding also keeps an "&" in the id from starting a second query parameter.
QString startProjectPath(const QString& id)
{
    return QStringLiteral("/project/start?quotation=") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}
QString newTaskPath(const QString& id)
{
    return QStringLiteral("/task/new?quotation=") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace screens::quotations
