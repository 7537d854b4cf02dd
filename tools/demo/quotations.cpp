// Client quotations: the list by segment, one quotation with its PDFs and the project started
// from it, the owner's new quotation and changes, the PDF upload and the steps of its life
// (send, approve, rework, reject, reopen). The owner takes every step; members only look.
#include "records.h"

#include <QDate>

namespace demo::quotations {

namespace {

// Counts forward from the local calendar day, the same "today" that isLate compares prepare_by
// with. A negative count gives a past day: -2 on the 10th gives the 8th, so a seeded quotation
// still in preparation is late at once.
QString dayFromToday(int days) { return QDate::currentDate().addDays(days).toString(Qt::ISODate); }
// Counts backward, unlike dayFromToday: 3 means three days before now. The time is UTC and written
// as ISO text, the form isLate parses back.
QString timeDaysAgo(int days) { return QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODate); }

// The bytes of uploaded PDFs, keyed by file id and held in memory for the life of the process. The
// quotation's record keeps only the name, size and revision, so the media route has to join the
// two by that id. The reference is to the one shared map: the upload route writes through it.
QHash<QString, QByteArray>& uploads()
{
    static QHash<QString, QByteArray> files;
    return files;
}

bool isOpen(const QString& status)
{
    return status == QLatin1String("preparing") || status == QLatin1String("sent") || status == QLatin1String("rework");
}

// A quotation sent three days ago and still unanswered, or one not ready by its day, is late.
bool isLate(const QJsonObject& q)
{
    const QString status = q.value("status").toString();
    // daysTo counts the midnights crossed, not full spans of 24 hours. A quotation sent on Monday
    // at 23:50 is late from Thursday 00:00, two days and ten minutes later. A missing or
    // unreadable sent_at is not late.
    if (status == QLatin1String("sent")) {
        const QDateTime sent = QDateTime::fromString(q.value("sent_at").toString(), Qt::ISODate);
        return sent.isValid() && sent.daysTo(QDateTime::currentDateTimeUtc()) >= 3;
    }
    // The day itself is still in time: with prepare_by on the 10th the quotation turns late on the
    // 11th. Without a readable day it has no deadline and is not late.
    const QDate by = QDate::fromString(q.value("prepare_by").toString(), Qt::ISODate);
    return (status == QLatin1String("preparing") || status == QLatin1String("rework")) && by.isValid()
        && by < QDate::currentDate();
}

// The one table of which step each status permits. The card sends it to the client as
// allowed_actions, and step and the edit, delete and upload routes test the same words, so a new
// rule belongs here and the buttons and the server stay in agreement. Anyone but the owner gets an
// empty list, which makes those route checks refuse them as well.
QJsonArray allowedFor(World& w, const QJsonObject& q, const QString& userId)
{
    if (!w.isOwner(q.value("org").toString(), userId))
        return {};
    const QString s = q.value("status").toString();
    const bool started = q.value("project").isString() && !q.value("project").toString().isEmpty();
    if (s == QLatin1String("preparing"))
        return {"edit", "delete", "add_file", "send"};
    if (s == QLatin1String("sent"))
        return {"edit", "add_file", "approve", "rework", "reject"};
    if (s == QLatin1String("rework"))
        return {"edit", "add_file", "send", "reject"};
    // Once a project hangs on an approved quotation nothing is allowed any more, so it cannot be
    // reopened or changed under the running project.
    if (s == QLatin1String("approved"))
        return started ? QJsonArray{} : QJsonArray{"start_project", "reopen"};
    // Reached by rejected, and by any status not named above.
    return {"reopen", "delete"};
}

// The id stands twice, on the entry and on the file inside it, and the address is built from it
// too; the media route finds the PDF by that id alone.
QJsonObject fileJson(World& w, const QJsonObject& f)
{
    return {{"id", f.value("id")},
            {"file",
             QJsonObject{{"id", f.value("id")},
                         {"name", f.value("name")},
                         {"size", f.value("size")},
                         {"content_type", "application/pdf"},
                         {"is_image", false},
                         {"url", "/api/media/quotation-files/" + f.value("id").toString()},
                         {"uploaded_by", w.brief(f.value("uploaded_by").toString())},
                         {"created_at", f.value("created_at")}}},
            {"revision", f.value("revision")},
            {"created_at", f.value("created_at")}};
}

// Counts the tasks that point at this quotation and are in one of the four unfinished states. A
// task in any other state drops out of the figure.
int openTasks(World& w, const QString& id)
{
    static const QStringList open = {"todo", "in_progress", "submitted", "on_hold"};
    return int(w.where("tasks", [&](const QJsonObject& t) {
                    return t.value("quotation").toString() == id && open.contains(t.value("status").toString());
                }).size());
}

QJsonObject cardJson(World& w, const QJsonObject& q, const QString& userId)
{
    QJsonObject o;
    // These keys are copied as they are. A key the record lacks gives an undefined value, which
    // insert leaves out, so it is absent from the card. The days and times below are written as
    // null instead, so their keys are there in each card.
    for (const char* key : {"id", "org", "number", "client", "title", "status", "revision", "created_at"})
        o.insert(QLatin1String(key), q.value(QLatin1String(key)));
    o.insert("prepare_by", q.value("prepare_by").isString() ? q.value("prepare_by") : QJsonValue(QJsonValue::Null));
    o.insert("sent_at", q.value("sent_at").isString() ? q.value("sent_at") : QJsonValue(QJsonValue::Null));
    o.insert("decided_at", q.value("decided_at").isString() ? q.value("decided_at") : QJsonValue(QJsonValue::Null));
    o.insert("is_late", isLate(q));
    o.insert("created_by", w.brief(q.value("created_by").toString()));
    o.insert("file_count", q.value("files").toArray().size());
    o.insert("open_tasks", openTasks(w, q.value("id").toString()));
    o.insert("allowed_actions", allowedFor(w, q, userId));
    // A record that has not been changed yet has no updated_at and shows its creation time.
    o.insert("updated_at", q.value("updated_at").isString() ? q.value("updated_at") : q.value("created_at"));
    return o;
}

// Extends the card rather than building its own object, so a field added to cardJson shows in the
// list and in the detail alike.
QJsonObject detailJson(World& w, const QJsonObject& q, const QString& userId)
{
    QJsonObject o = cardJson(w, q, userId);
    o.insert("requirement_notes", q.value("requirement_notes").toString());
    QJsonArray files;
    for (const QJsonValue& f : q.value("files").toArray())
        files.append(fileJson(w, f.toObject()));
    o.insert("files", files);
    // The reference is looked up fresh, so a renamed or recoloured project shows its present
    // values, and an id that no longer leads to a project reads as null.
    const QJsonObject* p = w.find("projects", q.value("project").toString());
    o.insert(
        "project",
        p ? QJsonValue(QJsonObject{{"id", p->value("id")}, {"name", p->value("name")}, {"color", p->value("color")}})
          : QJsonValue(QJsonValue::Null));
    return o;
}

// Null both for an unknown id and for a user outside the organisation; callers answer 404 to
// either, so an outsider cannot tell that the quotation exists. A member passes here whether owner
// or not, so each caller still has to check the owner. The pointer leads to the stored record:
// writing through it is the save.
QJsonObject* quotationFor(Call& c)
{
    QJsonObject* q = c.world.find("quotations", c.param("id"));
    if (!q || !c.world.membership(q->value("org").toString(), c.userId))
        return nullptr;
    return q;
}

// Call it after the record has its new values, since the log line quotes the status. The message
// carries only the id.
void announce(Call& c, const QJsonObject& q)
{
    c.world.log("quotation " + q.value("id").toString() + " " + q.value("status").toString());
    c.world.notify("quotation.changed", {{"quotation_id", q.value("id")}});
}

// Texts trimmed, the day as "YYYY-MM-DD" or null; messages under the fields a quotation needs.
std::optional<Reply> takeFields(Call& c, QJsonObject& q)
{
    QJsonObject problems;
    const QString client = c.text("client").trimmed();
    const QString title = c.text("title").trimmed();
    if (client.isEmpty())
        problems.insert("client", QJsonArray{"Name the client."});
    if (title.isEmpty())
        problems.insert("title", QJsonArray{"Say what the quotation is for."});
    const QJsonValue by = c.body.value("prepare_by");
    if (by.isString() && !QDate::fromString(by.toString(), Qt::ISODate).isValid())
        problems.insert("prepare_by", QJsonArray{"Choose a day."});
    // All checks come before the first insert. The edit route hands over the stored record itself,
    // so a refusal returned halfway through would leave it partly changed.
    if (!problems.isEmpty())
        return Reply::fields(problems);
    q.insert("client", client);
    q.insert("title", title);
    q.insert("requirement_notes", c.text("requirement_notes").trimmed());
    // The fields are replaced as a set: a body without prepare_by, or with null, clears the day.
    // An edit therefore has to send every value it wants to keep.
    q.insert("prepare_by", by.isString() ? by : QJsonValue(QJsonValue::Null));
    q.insert("updated_at", World::now());
    return std::nullopt;
}

// A step of the quotation's life, when the server allows it now.
Reply step(Call& c, const QString& verb, const std::function<void(QJsonObject&)>& apply)
{
    QJsonObject* q = quotationFor(c);
    if (!q)
        return Reply::notFound();
    // The order of the checks decides the answer: 404 to outsiders, 403 to members, 400 to the
    // owner at the wrong moment. allowedFor is empty for a member, so without this test they would
    // get the 400.
    if (!c.world.isOwner(q->value("org").toString(), c.userId))
        return Reply::forbidden();
    if (!allowedFor(c.world, *q, c.userId).contains(verb))
        return Reply::error(400, QStringLiteral("This quotation cannot take that step now."));
    // The change goes straight into the stored record, and the reply is built after it. Its
    // allowed_actions are thus already those of the new status: after "send" the client reads
    // approve, rework and reject.
    apply(*q);
    q->insert("updated_at", World::now());
    announce(c, *q);
    return Reply::json(detailJson(c.world, *q, c.userId));
}

} // namespace

DEMO_SEED(quotations)
{
    for (QJsonObject& q : world.table("quotations")) {
        // The seed gives days relative to today, so the demo looks fresh whenever it starts. take
        // removes the relative key while reading it, and the contains test keeps a quotation
        // without one from being dated today.
        if (q.contains("prepare_in_days"))
            q.insert("prepare_by", dayFromToday(q.take("prepare_in_days").toInt()));
        if (q.contains("sent_days_ago"))
            q.insert("sent_at", timeDaysAgo(q.take("sent_days_ago").toInt()));
        if (q.contains("decided_days_ago"))
            q.insert("decided_at", timeDaysAgo(q.take("decided_days_ago").toInt()));
        // The entries of a JSON array come out as copies, so the list is rebuilt and put back. A
        // file without days_ago counts 0 and is dated now; one without an uploader gets the
        // quotation's creator.
        QJsonArray files;
        for (const QJsonValue& v : q.value("files").toArray()) {
            QJsonObject f = v.toObject();
            f.insert("created_at", timeDaysAgo(f.take("days_ago").toInt()));
            if (!f.contains("uploaded_by"))
                f.insert("uploaded_by", q.value("created_by"));
            files.append(f);
        }
        q.insert("files", files);
    }
}

DEMO_AREA(quotations)
{
    // "state=open": preparing, sent and rework; "status=<word>": that status only.
    // Quotations are the owner's: the client offers them to the owner only, and a member asking
    // for them is refused, not shown an empty list.
    routes.get("/orgs/:org/quotations/", [](Call& c) {
        const QString org = c.param("org");
        if (!c.world.membership(org, c.userId))
            return Reply::notFound();
        if (!c.world.isOwner(org, c.userId))
            return Reply::forbidden();
        const QString state = c.query.queryItemValue("state");
        const QString status = c.query.queryItemValue("status");
        QJsonArray out;
        // Both filters apply together: state=open with status=approved finds nothing. An absent
        // status, or a state other than "open", filters nothing out.
        for (const QJsonObject* q : c.world.where("quotations", [&](const QJsonObject& x) {
                 const QString s = x.value("status").toString();
                 return x.value("org").toString() == org && (status.isEmpty() || s == status)
                     && (state != QLatin1String("open") || isOpen(s));
             }))
            out.append(cardJson(c.world, *q, c.userId));
        return Reply::json(QJsonObject{{"count", out.size()}, {"next", QJsonValue::Null}, {"results", out}});
    });

    routes.post("/orgs/:org/quotations/", [](Call& c) {
        const QString org = c.param("org");
        if (!c.world.isOwner(org, c.userId))
            return Reply::forbidden();
        QJsonObject q{
            {"org", org}, {"status", "preparing"}, {"revision", 1}, {"created_by", c.userId}, {"files", QJsonArray{}}};
        if (std::optional<Reply> refused = takeFields(c, q))
            return *refused;
        // One above the highest number in the whole table, whatever the organisation: 104 and 107
        // on record give 108, and an empty table gives 101.
        int number = 100;
        for (const QJsonObject& x : c.world.table("quotations"))
            number = std::max(number, x.value("number").toInt());
        q.insert("number", number + 1);
        const QJsonObject made = c.world.insert("quotations", q, "q");
        // Uses the returned record, not q: the id that the message and the reply need is not set
        // on q here.
        announce(c, made);
        return Reply::json(detailJson(c.world, made, c.userId), 201);
    });

    routes.get("/quotations/:id/", [](Call& c) {
        QJsonObject* q = quotationFor(c);
        if (!q)
            return Reply::notFound();
        if (!c.world.isOwner(q->value("org").toString(), c.userId))
            return Reply::forbidden();
        return Reply::json(detailJson(c.world, *q, c.userId));
    });

    routes.patch("/quotations/:id/", [](Call& c) {
        QJsonObject* q = quotationFor(c);
        if (!q)
            return Reply::notFound();
        // One test covers two refusals, a member who is not the owner and an owner whose quotation
        // is approved or rejected; both answer 403.
        if (!allowedFor(c.world, *q, c.userId).contains("edit"))
            return Reply::forbidden();
        if (std::optional<Reply> refused = takeFields(c, *q))
            return *refused;
        announce(c, *q);
        return Reply::json(detailJson(c.world, *q, c.userId));
    });

    routes.del("/quotations/:id/", [](Call& c) {
        QJsonObject* q = quotationFor(c);
        if (!q)
            return Reply::notFound();
        if (!allowedFor(c.world, *q, c.userId).contains("delete"))
            return Reply::forbidden();
        // q points into the table that removeIf is about to change, so the id and organisation are
        // copied first and q must not be read afterwards. That is also why this route does not go
        // through announce.
        const QString id = q->value("id").toString();
        const QString org = q->value("org").toString();
        Table& all = c.world.table("quotations");
        all.removeIf([&](const QJsonObject& x) { return x.value("id").toString() == id; });
        c.world.notify("quotation.changed", {{"quotation_id", id}}, org);
        return Reply::json(QJsonValue::Null, 204);
    });

    routes.post("/quotations/:id/files/", [](Call& c) {
        QJsonObject* q = quotationFor(c);
        if (!q)
            return Reply::notFound();
        if (!allowedFor(c.world, *q, c.userId).contains("add_file"))
            return Reply::forbidden();
        const auto file = firstFile(c.rawBody);
        if (!file)
            return Reply::field("file", QStringLiteral("Choose a file."));
        QJsonArray files = q->value("files").toArray();
        int revision = q->value("revision").toInt();
        // A new PDF after the client answered or asked for changes is the next revision.
        if (!files.isEmpty() && q->value("status").toString() == QLatin1String("rework"))
            q->insert("revision", ++revision);
        const QString id = c.world.newId("qf");
        uploads().insert(id, file->second);
        const QJsonObject f{{"id", id},
                            {"name", file->first},
                            {"size", int(file->second.size())},
                            {"revision", std::max(1, revision)},
                            {"uploaded_by", c.userId},
                            {"created_at", World::now()}};
        // files is a copy of the stored array; without the insert that follows, the new entry
        // would be lost.
        files.append(f);
        q->insert("files", files);
        announce(c, *q);
        return Reply::json(fileJson(c.world, f), 201);
    });

    // A quotation's PDF is the owner's, as the quotation is; the money sheet of the project
    // started from it shows it to those who see that sheet.
    routes.get("/api/media/quotation-files/:file", [](Call& c) {
        const QString id = c.param("file");
        World& w = c.world;
        // The address holds only the file's id, so the search runs through the files of all
        // quotations to find the owning one, whose organisation and project then decide who may
        // read it.
        for (const QJsonObject& q : w.table("quotations"))
            for (const QJsonValue& v : q.value("files").toArray()) {
                if (v.toObject().value("id").toString() != id)
                    continue;
                const QString org = q.value("org").toString();
                // The project started from it, or the one whose money sheet names it.
                const QJsonObject* project = w.find("projects", q.value("project").toString());
                if (const QJsonObject* sheet =
                        w.first("finance", [&](const QJsonObject& f) { return f.value("quotation") == q.value("id"); });
                    !project && sheet)
                    project = w.find("projects", sheet->value("id").toString());
                if (!w.isOwner(org, c.userId) && !(project && seesMoney(w, *project, c.userId)))
                    return Reply::notFound();
                if (uploads().contains(id))
                    return serveFile(c, org, uploads().value(id), "application/pdf");
                // Seeded files have a record but no stored bytes. They get a short text with a PDF
                // header and end mark that holds the file's name.
                return serveFile(c, org, "%PDF-1.4\n% " + v.toObject().value("name").toString().toUtf8() + "\n%%EOF\n",
                                 "application/pdf");
            }
        return Reply::notFound();
    });

    routes.post("/quotations/:id/send/", [](Call& c) {
        return step(c, "send", [](QJsonObject& q) {
            q.insert("status", "sent");
            // Written anew on each send, so after a rework the three days of isLate start again
            // from the latest sending.
            q.insert("sent_at", World::now());
        });
    });
    routes.post("/quotations/:id/approve/", [](Call& c) {
        return step(c, "approve", [](QJsonObject& q) {
            q.insert("status", "approved");
            q.insert("decided_at", World::now());
        });
    });
    routes.post("/quotations/:id/reject/", [](Call& c) {
        const QString reason = c.text("reason").trimmed();
        return step(c, "reject", [reason](QJsonObject& q) {
            q.insert("status", "rejected");
            q.insert("reason", reason);
            q.insert("decided_at", World::now());
        });
    });
    routes.post("/quotations/:id/reopen/", [](Call& c) {
        return step(c, "reopen", [](QJsonObject& q) {
            q.insert("status", "preparing");
            // Only the decision is cleared. The files, the revision and sent_at stay, and isLate
            // looks at prepare_by again because the status is preparing.
            q.insert("decided_at", QJsonValue::Null);
        });
    });
    routes.post("/quotations/:id/rework/", [](Call& c) {
        const QJsonValue by = c.body.value("prepare_by");
        // Checked before step, so an unreadable day is answered before the quotation is even
        // looked up, and nothing has been changed by then.
        if (by.isString() && !QDate::fromString(by.toString(), Qt::ISODate).isValid())
            return Reply::field("prepare_by", QStringLiteral("Choose a day."));
        const QString note = c.text("note").trimmed();
        return step(c, "rework", [by, note](QJsonObject& q) {
            q.insert("status", "rework");
            q.insert("prepare_by", by.isString() ? by : QJsonValue(QJsonValue::Null));
            if (!note.isEmpty()) {
                const QString notes = q.value("requirement_notes").toString();
                // Earlier notes are kept and the new one goes below them: "Two floors" and then
                // the note "Add a lift" read "Two floors", an empty line, "Changes: Add a lift". A
                // first note stands without the prefix.
                q.insert("requirement_notes", notes.isEmpty() ? note : notes + "\n\nChanges: " + note);
            }
        });
    });
}

} // namespace demo::quotations
