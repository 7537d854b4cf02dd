// Expenses: everyone's claims by month, adding one (with a receipt or without), correcting,
// rejecting, removing and paying them back. Each write tells every window ("expense.changed")
// and the person it concerns (an inbox notice).
#include "records.h"

#include <QDate>

namespace demo::expenses {

namespace {

// Counts back from the current date, so a stored figure of 3 gives the ISO day three days ago. A
// missing or non-numeric value reads as 0 and gives today.
QString dayAgo(const QJsonValue& days) { return QDate::currentDate().addDays(-days.toInt()).toString(Qt::ISODate); }

// Uploaded receipts of this run, by file id: (name, bytes).
QHash<QString, std::pair<QString, QByteArray>>& receiptFiles()
{
    // Built on first use and kept until the process ends. Nothing takes entries out, so the bytes
    // of a removed expense stay here, though the media route can no longer reach them once the
    // record is gone.
    static QHash<QString, std::pair<QString, QByteArray>> files;
    return files;
}

bool isImageName(const QString& name)
{
    const QString lower = name.toLower();
    return lower.endsWith(".png") || lower.endsWith(".jpg") || lower.endsWith(".jpeg");
}

// Builds the client's view of one stored receipt r of expense e. The stored entry holds little
// more than id, name, size and time; the type and address are worked out here on each read, so
// they need no upkeep in the record.
QJsonObject receiptJson(World& w, const QJsonObject& e, const QJsonObject& r)
{
    const QString name = r.value("name").toString();
    // A receipt without its own time takes that of its expense, so a seeded receipt needs no time
    // as long as the expense has one.
    const QString created = r.value("created_at").toString(e.value("created_at").toString());
    // The uploader is read from the expense, not from the receipt: adding a receipt needs the
    // "edit" action, and allowedFor gives that only to the person who spent the money. A receipt
    // without a size shows 48000.
    const QJsonObject file{{"id", r.value("id")},
                           {"name", name},
                           {"size", r.value("size").toInt(48'000)},
                           {"content_type", isImageName(name) ? "image/png" : "application/pdf"},
                           {"is_image", isImageName(name)},
                           {"url", "/api/media/expense-files/" + r.value("id").toString()},
                           {"uploaded_by", w.brief(e.value("user").toString())},
                           {"created_at", created}};
    return {{"id", r.value("id")}, {"file", file}, {"created_at", created}};
}

// The one rule for who may do what. The write routes ask it before they change a record, and
// expenseJson sends the same list to the client, so buttons and checks agree. It compares "user"
// as an id, so pass the stored record and not the output of expenseJson, where "user" is already a
// brief.
QStringList allowedFor(World& w, const QJsonObject& e, const QString& viewer)
{
    const QString status = e.value("status").toString();
    const bool mine = e.value("user").toString() == viewer;
    QStringList out;
    if (mine && status != QLatin1String("paid"))
        out << "edit";
    // An owner cannot reject their own claim, and a claim already rejected or paid cannot be
    // rejected. So a submitted claim offers its spender "edit" and "delete", the owner "reject",
    // and another member nothing.
    if (status == QLatin1String("submitted") && w.isOwner(e.value("org").toString(), viewer) && !mine)
        out << "reject";
    if (mine && status != QLatin1String("paid"))
        out << "delete";
    return out;
}

// Turns a stored record into what one viewer reads. It works on a copy, because ids are replaced
// by briefs here and the store must go on holding plain ids for the filters and permission checks.
QJsonObject expenseJson(World& w, const QJsonObject& e, const QString& viewer)
{
    QJsonObject out = e;
    // The seed leaves these day counts in the record after it has worked out the dates, so they
    // are dropped here before the client sees them.
    out.remove("spent_days_ago");
    out.remove("paid_days_ago");
    out.insert("user", w.brief(e.value("user").toString()));
    // Stays null when the expense has no project or names one that is not in the table, so the key
    // is there either way.
    QJsonValue project = QJsonValue::Null;
    if (const QJsonObject* p = w.find("projects", e.value("project").toString()))
        project = QJsonObject{{"id", p->value("id")}, {"name", p->value("name")}, {"color", p->value("color")}};
    out.insert("project", project);
    out.insert("paid_by",
               e.value("paid_by").isString() ? QJsonValue(w.brief(e.value("paid_by").toString())) : QJsonValue::Null);
    QJsonArray receipts;
    for (const QJsonValue& r : e.value("receipts").toArray())
        receipts.append(receiptJson(w, e, r.toObject()));
    out.insert("receipts", receipts);
    out.insert("allowed_actions", QJsonArray::fromStringList(allowedFor(w, e, viewer)));
    if (!out.contains("updated_at"))
        out.insert("updated_at", e.value("created_at"));
    return out;
}

// Takes a plain positive decimal. "1250.50" passes; "0", "-5" and "1,250" do not. "1e3" would
// parse as 1000, so the letter e is refused separately to keep exponents out of the stored text.
bool isAmount(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && v > 0 && !text.contains('e', Qt::CaseInsensitive);
}

// The field messages of a new or corrected expense; empty when it reads well.
QJsonObject problems(const QJsonObject& body, bool amountNeeded)
{
    QJsonObject out;
    // Amounts travel as text. A JSON number reads as an empty string here and gets the message for
    // a blank amount.
    const QString amount = body.value("amount").toString();
    if ((amountNeeded || body.contains("amount")) && !isAmount(amount.trimmed()))
        out.insert("amount",
                   amount.trimmed().isEmpty() ? "Enter how much you spent."
                                              : "Enter an amount in rupees, like 450 or 1250.50.");
    if (body.value("description").toString().trimmed().isEmpty())
        out.insert("description", "Say what it was for.");
    // A missing or badly formed day parses to an invalid date and gets the first message. Today
    // itself is accepted, since only a later day is refused.
    const QDate day = QDate::fromString(body.value("spent_on").toString(), Qt::ISODate);
    if (!day.isValid())
        out.insert("spent_on", "Choose the day you spent it.");
    else if (day > QDate::currentDate())
        out.insert("spent_on", "The day cannot be in the future.");
    return out;
}

// Finds the expense named in the route, or gives null both when it does not exist and when the
// caller is not a member of its company. The routes answer both with not found. It says nothing of
// what the caller may do; allowedFor decides that next. The pointer leads into the table, so
// writes through it change the stored record.
QJsonObject* expenseFor(Call& c)
{
    QJsonObject* e = c.world.find("expenses", c.param("id"));
    return e && c.world.membership(e->value("org").toString(), c.userId) ? e : nullptr;
}

// Call this after the record is written, so that a window which reads again on the event finds the
// new state. The org is left empty except on removal, when the record is no longer there to tell
// it.
void changed(World& w, const QString& id, const QString& org = {})
{
    w.notify("expense.changed", {{"expense_id", id}}, org);
}

// Gives the first owner found among the memberships, or an empty string for a company without one.
// Callers must allow for the empty case.
QString ownerOf(World& w, const QString& org)
{
    const QJsonObject* m = w.first("memberships", [&](const QJsonObject& x) {
        return x.value("org").toString() == org && x.value("role").toString() == QLatin1String("owner");
    });
    return m ? m->value("user").toString() : QString();
}

} // namespace

DEMO_SEED(expenses)
{
    // Numbers handed out here start at 301, because n is raised before it is used. The route that
    // adds an expense counts on the same start.
    int n = 300;
    // Fills only what a seeded record leaves out, so a value written in the seed stands. The order
    // matters: created_at is made from spent_on, which must be there first.
    for (QJsonObject& e : world.table("expenses")) {
        if (!e.contains("description"))
            e.insert("description", e.value("title").toString());
        if (!e.contains("spent_on"))
            e.insert("spent_on", dayAgo(e.value("spent_days_ago").toInt(2)));
        if (e.contains("paid_days_ago") && !e.contains("paid_on"))
            e.insert("paid_on", dayAgo(e.value("paid_days_ago")));
        // A paid record needs a payer to show, so the company's owner is taken when the seed names
        // none.
        if (e.value("status").toString() == QLatin1String("paid") && !e.contains("paid_by"))
            e.insert("paid_by", ownerOf(world, e.value("org").toString()));
        if (!e.contains("created_at"))
            e.insert("created_at", e.value("spent_on").toString() + "T12:00:00Z");
        if (!e.contains("number"))
            e.insert("number", ++n);
    }
}

DEMO_AREA(expenses)
{
    routes.get("/orgs/:org/expenses/", [](Call& c) {
        World& w = c.world;
        const QString org = c.param("org");
        if (!w.membership(org, c.userId))
            return Reply::forbidden();
        // An owner sees everyone's claims and others only their own. The user filter narrows that
        // and cannot widen it: a member who asks for a colleague gets an empty list.
        const bool owner = w.isOwner(org, c.userId);
        const QString user = c.query.queryItemValue("user");
        const QString status = c.query.queryItemValue("status");
        QList<QJsonObject> found;
        for (const QJsonObject* e : w.where("expenses", [&](const QJsonObject& e) {
                 const QString who = e.value("user").toString();
                 return e.value("org").toString() == org && (owner || who == c.userId)
                     && (user.isEmpty() || who == user) && (status.isEmpty() || e.value("status").toString() == status);
             }))
            found.append(*e);
        // ISO days sort as text in date order, so comparing strings is enough: "2025-03-10" comes
        // before "2025-03-09" in this newest-first list. The stable sort keeps claims of the same
        // day in table order.
        std::stable_sort(found.begin(), found.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value("spent_on").toString() > b.value("spent_on").toString();
        });
        QJsonArray out;
        // Cut after sorting, so the newest hundred remain. The count below is the number sent, not
        // the number found: 130 matches give 100.
        for (const QJsonObject& e : found.mid(0, 100))
            out.append(expenseJson(w, e, c.userId));
        return Reply::json(QJsonObject{{"count", out.size()}, {"results", out}});
    });

    routes.post("/orgs/:org/expenses/", [](Call& c) {
        World& w = c.world;
        const QString org = c.param("org");
        if (!w.membership(org, c.userId))
            return Reply::forbidden();
        QJsonObject body = c.body;
        Multipart form;
        // An expense with a receipt comes as a multipart form, whose body opens with the dashes of
        // its boundary. Its fields are copied into body, so both kinds of request go through the
        // same checks below. For a JSON request form stays empty and the receipt step is skipped.
        if (body.isEmpty() && c.rawBody.startsWith("--")) {
            form = readMultipart(c.rawBody);
            for (auto it = form.fields.cbegin(); it != form.fields.cend(); ++it)
                body.insert(it.key(), it.value());
        }
        if (const QJsonObject bad = problems(body, true); !bad.isEmpty())
            return Reply::fields(bad);
        // The number is taken from the table size before the insert: with five seeded records
        // numbered 301 to 305, the size is 5 and the new one gets 306.
        QJsonObject e{{"org", org},
                      {"user", c.userId},
                      {"amount", body.value("amount").toString().trimmed()},
                      {"description", body.value("description").toString().trimmed()},
                      {"spent_on", body.value("spent_on").toString()},
                      {"status", "submitted"},
                      {"paid_how", ""},
                      {"decision_note", ""},
                      {"number", int(w.table("expenses").size()) + 301}};
        if (const QString p = body.value("project_id").toString(); !p.isEmpty())
            e.insert("project", p);
        // The inserted record is taken back, because the id used from here on is given by the
        // insert.
        e = w.insert("expenses", e, "e");
        if (!form.fileName.isEmpty()) {
            const QString fileId = w.newId("er");
            receiptFiles().insert(fileId, {form.fileName, form.fileBytes});
            // The receipt has to go into the record in the table, since e is only a copy. After
            // that e is read again so that the answer carries the receipt too.
            QJsonObject* stored = w.find("expenses", e.value("id").toString());
            stored->insert("receipts",
                           QJsonArray{QJsonObject{{"id", fileId},
                                                  {"name", form.fileName},
                                                  {"size", int(form.fileBytes.size())},
                                                  {"created_at", World::now()}}});
            e = *stored;
        }
        w.log("expense " + e.value("id").toString() + " added by " + c.userId);
        changed(w, e.value("id").toString());
        // No notice goes out when the company has no owner or when the owner adds a claim of their
        // own.
        if (const QString owner = ownerOf(w, org); !owner.isEmpty() && owner != c.userId)
            w.addNotice(owner, org, "expense_submitted", "New expense to pay back",
                        w.fullName(*w.person(c.userId)) + " spent \u20B9" + e.value("amount").toString() + ": "
                            + e.value("description").toString(),
                        c.userId);
        return Reply::json(expenseJson(w, e, c.userId), 201);
    });

    routes.post("/orgs/:org/expenses/pay/", [](Call& c) {
        World& w = c.world;
        const QString org = c.param("org");
        if (!w.isOwner(org, c.userId))
            return Reply::forbidden();
        const QString how = c.text("paid_how");
        if (!QStringList{"UPI", "Cash", "Bank transfer"}.contains(how))
            return Reply::field("paid_how", "Choose how you paid.");
        const QJsonArray ids = c.body.value("ids").toArray();
        if (ids.isEmpty())
            return Reply::field("ids", "Tick the expenses you paid.");
        // Counts the paid claims of each person, so someone with three of them gets one notice
        // saying 3 and not three notices.
        QHash<QString, int> told;
        for (const QJsonValue& id : ids) {
            QJsonObject* e = w.find("expenses", id.toString());
            // Ids that are unknown, of another company or no longer waiting are passed over
            // without an error, and the rest are still paid. This also covers an id sent twice:
            // the second time its status is already "paid", so it is not counted again.
            if (!e || e->value("org").toString() != org || e->value("status").toString() != QLatin1String("submitted"))
                continue;
            e->insert("status", "paid");
            e->insert("paid_how", how);
            e->insert("paid_on", QDate::currentDate().toString(Qt::ISODate));
            e->insert("paid_by", c.userId);
            e->insert("decided_at", World::now());
            e->insert("updated_at", World::now());
            told[e->value("user").toString()] += 1;
            changed(w, id.toString());
        }
        for (auto it = told.cbegin(); it != told.cend(); ++it)
            w.addNotice(it.key(), org, "expense_paid", "Expenses paid back",
                        QString::number(it.value()) + (it.value() == 1 ? " expense was" : " expenses were")
                            + " paid back by " + how + ".",
                        c.userId);
        w.log("expenses paid back: " + QString::number(ids.size()));
        return Reply::ok();
    });

    routes.patch("/expenses/:id/", [](Call& c) {
        QJsonObject* e = expenseFor(c);
        if (!e)
            return Reply::notFound();
        if (!allowedFor(c.world, *e, c.userId).contains("edit"))
            return Reply::forbidden();
        // The amount may be missing, but description and spent_on must come with every correction,
        // even when unchanged. That is why they are written below without asking whether the body
        // has them.
        if (const QJsonObject bad = problems(c.body, false); !bad.isEmpty())
            return Reply::fields(bad);
        if (c.body.contains("amount"))
            e->insert("amount", c.text("amount").trimmed());
        e->insert("description", c.text("description").trimmed());
        e->insert("spent_on", c.text("spent_on"));
        // A corrected rejection goes to the owner again.
        e->insert("status", "submitted");
        // The reason belonged to the earlier rejection, so it must not stay on a claim that is
        // waiting again.
        e->insert("decision_note", "");
        e->insert("updated_at", World::now());
        changed(c.world, e->value("id").toString());
        return Reply::json(expenseJson(c.world, *e, c.userId));
    });

    routes.del("/expenses/:id/", [](Call& c) {
        QJsonObject* e = expenseFor(c);
        if (!e)
            return Reply::notFound();
        if (!allowedFor(c.world, *e, c.userId).contains("delete"))
            return Reply::forbidden();
        // Both values are copied before the removal, because e points into the table and must not
        // be used once its record is gone.
        const QString id = e->value("id").toString();
        const QString org = e->value("org").toString();
        c.world.table("expenses").removeIf([&](const QJsonObject& x) { return x.value("id").toString() == id; });
        changed(c.world, id, org);
        return Reply::json(QJsonValue::Null, 204);
    });

    routes.post("/expenses/:id/reject/", [](Call& c) {
        QJsonObject* e = expenseFor(c);
        if (!e)
            return Reply::notFound();
        if (!allowedFor(c.world, *e, c.userId).contains("reject"))
            return Reply::forbidden();
        // Trimmed before the check, so a reason of spaces alone is refused. The text is kept in
        // the record and also sent to the person in the notice.
        const QString reason = c.text("reason").trimmed();
        if (reason.isEmpty())
            return Reply::field("reason", "Say why.");
        e->insert("status", "rejected");
        e->insert("decision_note", reason);
        e->insert("decided_at", World::now());
        e->insert("updated_at", World::now());
        changed(c.world, e->value("id").toString());
        c.world.addNotice(e->value("user").toString(), e->value("org").toString(), "expense_rejected",
                          "Expense not paid back", e->value("description").toString() + ": " + reason, c.userId);
        return Reply::json(expenseJson(c.world, *e, c.userId));
    });

    routes.post("/expenses/:id/receipts/", [](Call& c) {
        QJsonObject* e = expenseFor(c);
        if (!e)
            return Reply::notFound();
        if (!allowedFor(c.world, *e, c.userId).contains("edit"))
            return Reply::forbidden();
        const Multipart form = readMultipart(c.rawBody);
        if (form.fileName.isEmpty())
            return Reply::field("file", "Choose a file.");
        const QString fileId = c.world.newId("er");
        receiptFiles().insert(fileId, {form.fileName, form.fileBytes});
        // The array read from the record is a copy, so the longer list must be put back. A record
        // without receipts gives an empty array, and the first one is added in the same way.
        QJsonArray list = e->value("receipts").toArray();
        list.append(QJsonObject{{"id", fileId},
                                {"name", form.fileName},
                                {"size", int(form.fileBytes.size())},
                                {"created_at", World::now()}});
        e->insert("receipts", list);
        e->insert("updated_at", World::now());
        changed(c.world, e->value("id").toString());
        return Reply::json(receiptJson(c.world, *e, list.last().toObject()), 201);
    });

    routes.get("/api/media/expense-files/:file", [](Call& c) {
        const QString id = c.param("file");
        // Receipts have no table of their own, so the search goes through the expenses. The
        // expense that is found also supplies the org which serveFile is given.
        for (const QJsonObject& e : c.world.table("expenses"))
            for (const QJsonValue& v : e.value("receipts").toArray())
                if (v.toObject().value("id").toString() == id) {
                    const QString org = e.value("org").toString();
                    // Bytes uploaded in this run come first. A seeded receipt has none, so a file
                    // is made up from its name: a picture for an image name, otherwise a few lines
                    // of PDF text.
                    if (receiptFiles().contains(id))
                        return serveFile(c, org, receiptFiles().value(id).second, "application/octet-stream");
                    const QString name = v.toObject().value("name").toString();
                    if (isImageName(name))
                        return serveFile(c, org, pictureBytes(name), "image/png");
                    return serveFile(c, org, "%PDF-1.4\n% " + name.toUtf8() + "\n%%EOF\n", "application/pdf");
                }
        return Reply::notFound();
    });
}

} // namespace demo::expenses
