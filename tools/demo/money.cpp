// A client project's money: its sheet (the PO, its file, the payments and the spending), the PO
// and payment changes, moving a PO file to the quotation, and the totals of all projects. The
// figures of a project's line in the list of all projects follow its payments and PO.
#include "records.h"

#include <QDate>

namespace demo::money {

namespace {

// Negative days lie in the past: -10 gives the date ten days ago, as ISO text.
QString dayFromToday(int days) { return QDate::currentDate().addDays(days).toString(Qt::ISODate); }

// A row carries the id of its project, as the sheet in "finance" does, so one id finds both. Null
// when the project has no row.
QJsonObject* rowOf(World& w, const QString& projectId) { return w.find("finance_rows", projectId); }

// The project the caller may see, else null.
QJsonObject* projectFor(Call& c)
{
    // An unknown project and one of a company the caller isn't in both give null, so the routes
    // answer the two alike with "not found".
    QJsonObject* p = c.world.find("projects", c.param("id"));
    if (!p || !c.world.membership(p->value("org").toString(), c.userId))
        return nullptr;
    return p;
}

// The sheet of a project, made empty for a client project that has none yet.
QJsonObject* sheetFor(World& w, const QString& projectId)
{
    // Calling this again is harmless: an existing sheet is returned as it is, which is why the
    // routes call it before each read or change.
    if (QJsonObject* f = w.find("finance", projectId))
        return f;
    w.table("finance").append(QJsonObject{{"id", projectId},
                                          {"po_not_needed", false},
                                          {"po_number", ""},
                                          {"po_date", QJsonValue::Null},
                                          {"committed", "0"},
                                          {"expenses_waiting", "0"},
                                          {"payments", QJsonArray{}}});
    // Checked apart from the sheet, so that a row already there keeps its figures and no second
    // one is added under the same id.
    if (!rowOf(w, projectId))
        w.table("finance_rows")
            .append(QJsonObject{{"id", projectId},
                                {"po_state", "waiting"},
                                {"po_value", "0"},
                                {"received", "0"},
                                {"outstanding", "0"},
                                {"spent", "0"},
                                {"expenses", "0"}});
    // Looked up again because the table holds its own copy of the record, and callers change the
    // sheet through this pointer.
    return w.find("finance", projectId);
}

// What was received, what is still to come and the PO's state follow the sheet.
void settle(World& w, const QString& projectId)
{
    // Call this after each change to the payments, PO number, PO file, PO value or the "not
    // needed" mark; the stored totals are stale until then. It reads the sheet and the row's
    // "po_value", and leaves the spending figures alone. Without a sheet or a row it does nothing.
    QJsonObject* f = w.find("finance", projectId);
    QJsonObject* row = rowOf(w, projectId);
    if (!f || !row)
        return;
    qint64 received = 0;
    // A payment counts as received once it has a day in "received_on"; planned ones with only a
    // due date add nothing.
    for (const QJsonValue& v : f->value("payments").toArray())
        if (v.toObject().value("received_on").isString())
            received += paise(v.toObject().value("amount").toString());
    const qint64 po = paise(row->value("po_value").toString());
    row->insert("received", amountText(received));
    // Never below zero: a PO of 1000 with 650 received leaves 350, and with 1200 received it
    // leaves 0. The sums are whole numbers of paise, so nothing is lost to rounding.
    row->insert("outstanding", amountText(std::max<qint64>(0, po - received)));
    const bool notNeeded = f->value("po_not_needed").toBool();
    const bool has = !f->value("po_number").toString().isEmpty() || f->value("po_file").isObject();
    // "Not needed" wins even when a number or file is on the sheet. Otherwise either of the two is
    // enough for "received".
    row->insert("po_state", notNeeded ? "not_needed" : has ? "received" : "waiting");
    // The project record has its own copy of the state, which must change together with the row's.
    if (QJsonObject* p = w.find("projects", projectId))
        p->insert("po_state", row->value("po_state"));
}

QJsonObject storedFile(World& w, const QJsonObject& f, const QString& folder)
{
    // Turns the stored file record into the client's form: the uploader's id becomes a short
    // person record and the address is built from the folder and the file's id. The folder must
    // therefore match a media route, as "po-files" does at the end of this area.
    return {{"id", f.value("id")},
            {"name", f.value("name")},
            {"size", f.value("size")},
            {"content_type", QJsonValue::Null},
            {"is_image", false},
            {"url", "/api/media/" + folder + "/" + f.value("id").toString()},
            {"uploaded_by", w.brief(f.value("uploaded_by").toString())},
            {"created_at", f.value("created_at").isString() ? f.value("created_at") : QJsonValue(World::now())}};
}

QJsonObject paymentJson(World& w, const QJsonObject& p)
{
    // Works on a copy. "is_received" is derived here from the day and isn't stored, so the two
    // can't disagree.
    QJsonObject o = p;
    o.insert("is_received", p.value("received_on").isString());
    // A day that is missing or no text goes out as null, so both keys are present in each payment.
    for (const char* key : {"due_date", "received_on"})
        if (!o.value(QLatin1String(key)).isString())
            o.insert(QLatin1String(key), QJsonValue::Null);
    o.insert("reference", p.value("reference").toString());
    o.insert("recorded_by", w.brief(p.value("recorded_by").toString()));
    if (!o.value("created_at").isString())
        o.insert("created_at", World::now());
    return o;
}

QJsonObject sheetJson(World& w, const QJsonObject& project, const QString& userId)
{
    const QString id = project.value("id").toString();
    // Must come before the row is read: for a project with no sheet yet it also makes the row that
    // the next line copies.
    QJsonObject* f = sheetFor(w, id);
    // The reply starts as a copy of the row's totals, and the sheet's fields are laid over it.
    QJsonObject out = *rowOf(w, id);
    out.remove("id");
    out.insert("project",
               QJsonObject{{"id", id},
                           {"name", project.value("name")},
                           {"client", project.value("client")},
                           {"color", project.value("color")},
                           {"status", project.value("status")}});
    // What is left of the money received after spending, commitments and expenses: 900 received,
    // less 300 spent, 200 committed and 50 of expenses, gives 350. It may be negative. Expenses
    // still waiting are shown but not deducted.
    const qint64 margin = paise(out.value("received").toString()) - paise(out.value("spent").toString())
        - paise(f->value("committed").toString()) - paise(out.value("expenses").toString());
    out.insert("margin", amountText(margin));
    for (const char* key : {"po_not_needed", "po_number", "committed", "expenses_waiting"})
        out.insert(QLatin1String(key), f->value(QLatin1String(key)));
    out.insert("expenses", out.value("expenses").toString().isEmpty() ? QJsonValue("0") : out.value("expenses"));
    out.insert("po_date", f->value("po_date").isString() ? f->value("po_date") : QJsonValue(QJsonValue::Null));
    // The same owner test as refuseUnlessEditor makes, so the client offers editing just where the
    // write routes accept it.
    out.insert("can_edit", w.isOwner(project.value("org").toString(), userId));
    out.insert("po_file",
               f->value("po_file").isObject() ? QJsonValue(storedFile(w, f->value("po_file").toObject(), "po-files"))
                                              : QJsonValue(QJsonValue::Null));
    QJsonValue number = QJsonValue::Null;
    QJsonValue quotationFile = QJsonValue::Null;
    // The quotation a project was started from names the project.
    const QJsonObject* q = w.find("quotations", f->value("quotation").toString());
    // The sheet's own link to a quotation comes first; this search by project is for sheets whose
    // link finds none.
    if (!q)
        q = w.first("quotations", [&](const QJsonObject& x) { return x.value("project").toString() == id; });
    if (q) {
        number = q->value("number");
        const QJsonArray files = q->value("files").toArray();
        // The last file is the newest, since moving a PO file to the quotation appends to this
        // list.
        if (!files.isEmpty())
            quotationFile = storedFile(w, files.last().toObject(), "quotation-files");
    }
    out.insert("quotation_number", number);
    out.insert("quotation_file", quotationFile);
    QJsonArray payments;
    for (const QJsonValue& v : f->value("payments").toArray())
        payments.append(paymentJson(w, v.toObject()));
    out.insert("payments", payments);
    return out;
}

void announce(Call& c, const QString& projectId)
{
    // Call it after settle, so that a window reading the sheet again on this notice gets the new
    // totals.
    c.world.log("money of " + projectId + " changed");
    c.world.notify("project.changed", {{"project_id", projectId}});
}

std::optional<Reply> refuseUnlessEditor(Call& c, const QJsonObject* p)
{
    // The order matters: null stands for a project the caller can't see and gives "not found",
    // while a member who isn't the owner gets "forbidden". When this returns nothing, the caller
    // may rely on the project being non-null.
    if (!p)
        return Reply::notFound();
    if (!c.world.isOwner(p->value("org").toString(), c.userId))
        return Reply::forbidden();
    return std::nullopt;
}

// A payment's fields from the form; messages under the ones that are wrong.
std::optional<Reply> takePayment(Call& c, QJsonObject& pay)
{
    // All problems are gathered before answering, so the form can mark each wrong field at once.
    // The payment isn't touched until every check has passed.
    QJsonObject problems;
    const QString label = c.text("label").trimmed();
    const QString amount = c.text("amount").trimmed();
    if (label.isEmpty())
        problems.insert("label", QJsonArray{"Say what the payment is for."});
    if (amount.isEmpty() || paise(amount) <= 0)
        problems.insert("amount", QJsonArray{"Enter the amount."});
    for (const char* key : {"received_on", "due_date"}) {
        const QJsonValue day = c.body.value(QLatin1String(key));
        // Only a day sent as text is checked; a missing or null one is allowed and means "not
        // set".
        if (day.isString() && !QDate::fromString(day.toString(), Qt::ISODate).isValid())
            problems.insert(QLatin1String(key), QJsonArray{"Choose a day."});
    }
    if (!problems.isEmpty())
        return Reply::fields(problems);
    pay.insert("label", label);
    // Going through paise and back stores every amount in the one form that amountText writes.
    pay.insert("amount", amountText(paise(amount)));
    // Days that weren't sent become null, so a change to a payment replaces them: leaving out
    // "received_on" turns a received payment back into one still to come.
    for (const char* key : {"received_on", "due_date"}) {
        const QJsonValue day = c.body.value(QLatin1String(key));
        pay.insert(QLatin1String(key), day.isString() ? day : QJsonValue(QJsonValue::Null));
    }
    pay.insert("reference", c.text("reference").trimmed());
    return std::nullopt;
}

QHash<QString, QByteArray>& uploads()
{
    // Contents of the PO files uploaded since the start, by file id. They live outside the world's
    // tables, which hold only name, size and uploader; files from the seed have no entry here.
    static QHash<QString, QByteArray> files;
    return files;
}

} // namespace

DEMO_SEED(money)
{
    // Seed files give days relative to today, so the demo looks current whenever it starts. take()
    // removes the helper key as it reads it: "po_date_days_ago" of 10 becomes a "po_date" ten days
    // back, and the key never reaches the client.
    for (QJsonObject& f : world.table("finance")) {
        if (f.contains("po_date_days_ago"))
            f.insert("po_date", dayFromToday(-f.take("po_date_days_ago").toInt()));
        QJsonArray payments;
        for (const QJsonValue& v : f.value("payments").toArray()) {
            QJsonObject p = v.toObject();
            if (p.contains("received_days_ago"))
                p.insert("received_on", dayFromToday(-p.take("received_days_ago").toInt()));
            if (p.contains("due_in_days"))
                p.insert("due_date", dayFromToday(p.take("due_in_days").toInt()));
            p.insert("recorded_by", "u-anita");
            payments.append(p);
        }
        // The array read above is a copy, so the changed payments have to be written back.
        f.insert("payments", payments);
        if (f.value("po_file").isObject()) {
            QJsonObject file = f.value("po_file").toObject();
            file.insert("uploaded_by", "u-anita");
            f.insert("po_file", file);
        }
    }
    // A second pass, since settle counts payments by "received_on", which the first one fills in.
    // Received, outstanding and PO state given in the seed are overwritten here.
    for (const QJsonObject& f : world.table("finance"))
        settle(world, f.value("id").toString());
}

// The write routes share one path: find the project, refuse anyone but its owner, check the form,
// change the sheet, then settle, announce and reply. Settling has to come before the notice and
// the reply, as both lead to the row's totals being read.
DEMO_AREA(money)
{
    routes.get("/orgs/:org/finance/summary/", [](Call& c) {
        const QString org = c.param("org");
        if (!c.world.isOwner(org, c.userId))
            return Reply::forbidden();
        qint64 po = 0, received = 0, outstanding = 0;
        int waiting = 0;
        for (const QJsonObject& r : c.world.table("finance_rows")) {
            // Rows don't name their company, so it is taken from the project; a row whose project
            // is gone is left out of the totals.
            const QJsonObject* p = c.world.find("projects", r.value("id").toString());
            if (!p || p->value("org").toString() != org)
                continue;
            po += paise(r.value("po_value").toString());
            received += paise(r.value("received").toString());
            outstanding += paise(r.value("outstanding").toString());
            waiting += r.value("po_state").toString() == QLatin1String("waiting") ? 1 : 0;
        }
        return Reply::json(QJsonObject{{"po_value", amountText(po)},
                                       {"received", amountText(received)},
                                       {"outstanding", amountText(outstanding)},
                                       {"po_waiting", waiting},
                                       {"count", QJsonObject{}}});
    });

    routes.get("/projects/:id/finance/", [](Call& c) {
        QJsonObject* p = projectFor(c);
        if (!p)
            return Reply::notFound();
        // Being in the company isn't enough here: a member who may not see this project's money
        // gets "forbidden", where an outsider already got "not found".
        if (!seesMoney(c.world, *p, c.userId))
            return Reply::forbidden();
        return Reply::json(sheetJson(c.world, *p, c.userId));
    });

    routes.patch("/projects/:id/finance/", [](Call& c) {
        QJsonObject* p = projectFor(c);
        if (auto refused = refuseUnlessEditor(c, p))
            return *refused;
        const QString id = p->value("id").toString();
        QJsonObject* f = sheetFor(c.world, id);
        const bool notNeeded = c.body.value("po_not_needed").toBool();
        f->insert("po_not_needed", notNeeded);
        // With "not needed" set, the number, date and value already stored are left as they are
        // and the rest of the form is ignored.
        if (!notNeeded) {
            const QJsonValue value = c.body.value("po_value");
            if (value.isString() && paise(value.toString()) < 0)
                return Reply::field("po_value", QStringLiteral("Enter the PO's value."));
            const QJsonValue day = c.body.value("po_date");
            if (day.isString() && !QDate::fromString(day.toString(), Qt::ISODate).isValid())
                return Reply::field("po_date", QStringLiteral("Choose a day."));
            f->insert("po_number", c.text("po_number").trimmed());
            f->insert("po_date", day.isString() ? day : QJsonValue(QJsonValue::Null));
            // The value lives on the row, not on the sheet, and must be there before settle works
            // out what is outstanding. A form without a value sets it to 0.
            rowOf(c.world, id)
                ->insert("po_value", value.isString() ? amountText(paise(value.toString())) : QStringLiteral("0"));
        }
        settle(c.world, id);
        announce(c, id);
        return Reply::json(sheetJson(c.world, *p, c.userId));
    });

    routes.post("/projects/:id/finance/po-file/", [](Call& c) {
        QJsonObject* p = projectFor(c);
        if (auto refused = refuseUnlessEditor(c, p))
            return *refused;
        const auto file = firstFile(c.rawBody);
        if (!file)
            return Reply::field("file", QStringLiteral("Choose a file."));
        const QString id = p->value("id").toString();
        const QString fileId = c.world.newId("pf");
        // The content and the record on the sheet share this id, which is how the media route
        // finds the bytes again.
        uploads().insert(fileId, file->second);
        // A sheet holds one PO file, so a new upload takes the place of the former one.
        sheetFor(c.world, id)
            ->insert("po_file",
                     QJsonObject{{"id", fileId},
                                 {"name", file->first},
                                 {"size", int(file->second.size())},
                                 {"uploaded_by", c.userId},
                                 {"created_at", World::now()}});
        settle(c.world, id);
        announce(c, id);
        return Reply::json(sheetJson(c.world, *p, c.userId), 201);
    });

    // The PO file becomes the quotation's newest PDF, as its next revision.
    routes.post("/projects/:id/finance/po-file/to-quotation/", [](Call& c) {
        QJsonObject* p = projectFor(c);
        if (auto refused = refuseUnlessEditor(c, p))
            return *refused;
        const QString id = p->value("id").toString();
        QJsonObject* f = sheetFor(c.world, id);
        QJsonObject* q = c.world.find("quotations", f->value("quotation").toString());
        if (!q)
            q = c.world.first("quotations", [&](const QJsonObject& x) { return x.value("project").toString() == id; });
        if (!f->value("po_file").isObject() || !q)
            return Reply::error(400, QStringLiteral("There is no PO file to move."));
        const QJsonObject file = f->value("po_file").toObject();
        QJsonArray files = q->value("files").toArray();
        // The quotation and its new file entry get the same number: a quotation at revision 2 goes
        // to 3, and one without a revision starts at 1.
        const int revision = q->value("revision").toInt() + 1;
        q->insert("revision", revision);
        files.append(QJsonObject{{"id", file.value("id")},
                                 {"name", file.value("name")},
                                 {"size", file.value("size")},
                                 {"revision", revision},
                                 {"uploaded_by", file.value("uploaded_by")},
                                 {"created_at", World::now()}});
        q->insert("files", files);
        // The file is moved, not copied. If the PO has no number either, settle now takes its
        // state back to "waiting", unless it is marked as not needed.
        f->remove("po_file");
        settle(c.world, id);
        announce(c, id);
        // Two records changed, so windows showing the quotation need their own notice besides the
        // project's.
        c.world.notify("quotation.changed", {{"quotation_id", q->value("id")}});
        return Reply::json(sheetJson(c.world, *p, c.userId));
    });

    routes.post("/projects/:id/finance/payments/", [](Call& c) {
        QJsonObject* p = projectFor(c);
        if (auto refused = refuseUnlessEditor(c, p))
            return *refused;
        const QString id = p->value("id").toString();
        QJsonObject pay{{"id", c.world.newId("pay")}, {"recorded_by", c.userId}, {"created_at", World::now()}};
        // Nothing is stored yet at this point, so a refused form leaves the sheet unchanged.
        if (auto refused = takePayment(c, pay))
            return *refused;
        QJsonObject* f = sheetFor(c.world, id);
        QJsonArray payments = f->value("payments").toArray();
        payments.append(pay);
        f->insert("payments", payments);
        settle(c.world, id);
        announce(c, id);
        return Reply::json(paymentJson(c.world, pay), 201);
    });

    routes.patch("/projects/:id/finance/payments/:payment/", [](Call& c) {
        QJsonObject* p = projectFor(c);
        if (auto refused = refuseUnlessEditor(c, p))
            return *refused;
        const QString id = p->value("id").toString();
        QJsonObject* f = sheetFor(c.world, id);
        QJsonArray payments = f->value("payments").toArray();
        for (int i = 0; i < payments.size(); ++i) {
            // A copy of the stored payment: takePayment overwrites only the form's fields, so its
            // id, who recorded it and when stay the same. It goes back into the list only if the
            // form was accepted.
            QJsonObject pay = payments[i].toObject();
            if (pay.value("id").toString() != c.param("payment"))
                continue;
            if (auto refused = takePayment(c, pay))
                return *refused;
            payments[i] = pay;
            f->insert("payments", payments);
            settle(c.world, id);
            announce(c, id);
            return Reply::json(paymentJson(c.world, pay));
        }
        return Reply::notFound();
    });

    // A PO file is the money sheet's: for whoever sees the project's money.
    routes.get("/api/media/po-files/:file", [](Call& c) {
        const QString id = c.param("file");
        // The file is found by way of the sheet that holds it, which also tells whose money it
        // belongs to. Once moved to the quotation it is on no sheet, and this route no longer
        // finds it.
        for (const QJsonObject& f : c.world.table("finance")) {
            if (f.value("po_file").toObject().value("id").toString() != id)
                continue;
            const QJsonObject* p = c.world.find("projects", f.value("id").toString());
            if (!p || !seesMoney(c.world, *p, c.userId))
                return Reply::notFound();
            if (uploads().contains(id))
                return serveFile(c, p->value("org").toString(), uploads().value(id), "application/octet-stream");
            // A PO file from the seed has a record but no content, so a few lines of PDF text
            // carrying its name are served instead.
            return serveFile(c, p->value("org").toString(),
                             "%PDF-1.4\n% " + f.value("po_file").toObject().value("name").toString().toUtf8()
                                 + "\n%%EOF\n",
                             "application/pdf");
        }
        return Reply::notFound();
    });
}

} // namespace demo::money
