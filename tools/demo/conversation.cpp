// Chat rooms and messages, meeting notes with their comments, and the user's own settings:
// the profile, the photo, deleting the account and the notification switches.
#include "records.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace demo::conversation {

namespace {

// The result is UTC text with whole seconds, such as 2024-05-01T10:00:00Z. Times in this one form
// sort by plain text comparison, which the sorts and the unread count below depend on.
QString minutesAgo(qint64 minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-minutes * 60).toString(Qt::ISODate);
}
// Parses the text, adds the minutes and writes it back in the same form: 2024-05-01T10:00:00Z with
// 120 gives 2024-05-01T12:00:00Z. Text that is not an ISO date gives an empty string.
QString inMinutes(const QString& from, qint64 minutes)
{
    return QDateTime::fromString(from, Qt::ISODate).addSecs(minutes * 60).toString(Qt::ISODate);
}

// The one file part of a multipart body and its text parts.
struct Upload {
    // Stays empty when no file part was found, and that is how the callers tell a missing file.
    QString fileName;
    QByteArray bytes;
    // Text parts by their part name; a repeated name keeps the last value.
    QHash<QString, QString> texts;
};

// Walks the body from one boundary to the next and treats what lies between two of them as one
// part. The name of the file's part is not looked at: a part counts as the file because it has a
// filename, and a later file replaces an earlier one.
Upload readUpload(const QByteArray& raw)
{
    Upload out;
    const qsizetype end = raw.indexOf("\r\n");
    // Without a first line there is no boundary to search for, so the empty Upload goes back.
    if (end <= 0)
        return out;
    // The boundary is read from the body's own first line, leading dashes included, so the
    // request's content type is not needed. The closing boundary starts with the same bytes and is
    // therefore found as the end of the last part.
    const QByteArray boundary = raw.left(end);
    for (qsizetype at = 0; (at = raw.indexOf(boundary, at)) >= 0;) {
        const qsizetype head = raw.indexOf("\r\n\r\n", at);
        // The search starts at the end of the headers, so next lies beyond at and the loop moves
        // forward. At the closing boundary no blank line follows, head is -1 and the loop ends.
        const qsizetype next = head < 0 ? -1 : raw.indexOf(boundary, head);
        if (next < 0)
            break;
        const QByteArray headers = raw.mid(at, head - at);
        // Four bytes are the blank line after the headers and two are the line break before the
        // next boundary. With head at 100 and next at 120 the body is the 14 bytes from 104 to
        // 117.
        const QByteArray body = raw.mid(head + 4, next - head - 6);
        const qsizetype n = headers.indexOf("name=\"");
        // The 6 is the length of name=" and the value runs up to the next quote. The 10 used for
        // the filename below is counted the same way.
        const QString name =
            n < 0 ? QString() : QString::fromUtf8(headers.mid(n + 6, headers.indexOf('"', n + 6) - n - 6));
        const qsizetype f = headers.indexOf("filename=\"");
        if (f >= 0) {
            out.fileName = QString::fromUtf8(headers.mid(f + 10, headers.indexOf('"', f + 10) - f - 10));
            out.bytes = body;
        } else if (!name.isEmpty()) {
            // Text parts are read as UTF-8, while the file's bytes above are kept as they came.
            out.texts.insert(name, QString::fromUtf8(body));
        }
        at = next;
    }
    return out;
}

// Contents of chat files as a pair of bytes and content type, keyed by the address without its
// leading /api. The map is static and stands apart from the World's tables: the message row holds
// the file's description, this holds its bytes, and both are needed to serve it.
QHash<QString, std::pair<QByteArray, QByteArray>>& chatFiles()
{
    static QHash<QString, std::pair<QByteArray, QByteArray>> files;
    return files;
}

// Goes by the ending of the name alone, in either case, so Plan.PDF is application/pdf. The
// contents are not examined. The post below also derives is_image from this answer.
QString typeOf(const QString& name)
{
    const QString n = name.toLower();
    if (n.endsWith(".png"))
        return "image/png";
    if (n.endsWith(".jpg") || n.endsWith(".jpeg"))
        return "image/jpeg";
    if (n.endsWith(".webp"))
        return "image/webp";
    if (n.endsWith(".pdf"))
        return "application/pdf";
    return "application/octet-stream";
}

// ---- Chat

// "" is the organisation's room.
QString roomOf(const QJsonObject& m) { return m.value("project").toString(); }

// The form in which a message leaves for the client, in answers and in notifications alike. A
// deleted message keeps its id, author and place, but its text and file are blanked here, while
// the stored row still has them.
QJsonObject messageJson(World& w, const QJsonObject& m)
{
    const bool deleted = m.value("is_deleted").toBool();
    QJsonObject out{{"id", m.value("id")},
                    {"org", m.value("org")},
                    {"author", w.brief(m.value("author").toString())},
                    {"body", deleted ? QString() : m.value("body").toString()},
                    {"file", deleted ? QJsonValue::Null : m.value("file")},
                    {"reply_to", QJsonValue::Null},
                    {"is_deleted", deleted},
                    {"edited_at", m.value("edited_at")},
                    {"created_at", m.value("created_at")},
                    {"changeable_until", inMinutes(m.value("created_at").toString(), 120)}};
    // The project key is left out for the organisation's room rather than sent empty.
    if (!roomOf(m).isEmpty())
        out.insert("project", roomOf(m));
    return out;
}

// Oldest first.
QList<QJsonObject*> roomMessages(World& w, const QString& org, const QString& room)
{
    // The list holds pointers to the rows, not copies. The room must match exactly, so the
    // organisation's room does not gather the messages of its projects.
    QList<QJsonObject*> list = w.where(
        "chat_messages", [&](const QJsonObject& m) { return m.value("org").toString() == org && roomOf(m) == room; });
    // A stable sort keeps messages of the same second in table order, so pages do not shuffle
    // between requests.
    std::stable_sort(list.begin(), list.end(), [](const QJsonObject* a, const QJsonObject* b) {
        return a->value("created_at").toString() < b->value("created_at").toString();
    });
    return list;
}

// The id of a chat_reads row, one for each user and room. For the organisation's room the last
// piece is empty, as in u-anita|o-brightline| with the bar at the end. The seed, the room list and
// markRead must all build it here to find the same row.
QString readKey(const QString& user, const QString& org, const QString& room) { return user + "|" + org + "|" + room; }

// Pages backwards through a room, 30 messages at a time and newest first. With 260 messages the
// first page holds indexes 259 down to 230; asking for those before the message at 230 gives 229
// down to 200.
Reply page(Call& c, const QString& org, const QString& room)
{
    World& w = c.world;
    if (!w.membership(org, c.userId))
        return Reply::forbidden();
    const QList<QJsonObject*> all = roomMessages(w, org, room);
    qsizetype end = all.size();
    // The named message is itself left out, since the client has it. An id that is not in the room
    // leaves end at the size, which gives the newest page again.
    if (const QString before = c.query.queryItemValue("before"); !before.isEmpty())
        for (qsizetype i = 0; i < all.size(); ++i)
            if (all[i]->value("id").toString() == before)
                end = i;
    // Near the start the page is shorter: with end at 20 from becomes 0, 20 messages go out and
    // has_more is false.
    const qsizetype from = std::max<qsizetype>(0, end - 30);
    QJsonArray results;
    for (qsizetype i = end - 1; i >= from; --i)
        results.append(messageJson(w, *all[i]));
    return Reply::json(QJsonObject{{"results", results}, {"has_more", from > 0}});
}

// Takes a message in two forms, JSON with a text or a multipart body with a file. It stores the
// row first and then uses the same JSON for the notification and the answer.
Reply post(Call& c, const QString& org, const QString& room)
{
    World& w = c.world;
    if (!w.membership(org, c.userId))
        return Reply::forbidden();
    QJsonObject m{{"org", org},
                  {"author", c.userId},
                  {"is_deleted", false},
                  {"edited_at", QJsonValue::Null},
                  {"created_at", World::now()},
                  {"file", QJsonValue::Null}};
    // A row without a project is what roomOf reads as the organisation's room.
    if (!room.isEmpty())
        m.insert("project", room);
    // A multipart body leaves c.body empty with the raw bytes present; that pair of signs selects
    // the file form.
    if (c.body.isEmpty() && !c.rawBody.isEmpty()) {
        const Upload up = readUpload(c.rawBody);
        if (up.fileName.isEmpty())
            return Reply::field("file", "Choose a file.");
        const QString fileId = w.newId("cf");
        const QString url = "/api/media/chat-files/" + fileId + "-" + addressName(up.fileName);
        // The key drops the four characters of /api, and the route that serves the file cuts its
        // path in the same way. Keep the two in step or the file will not be found.
        chatFiles().insert(url.mid(int(qstrlen("/api"))), {up.bytes, typeOf(up.fileName).toUtf8()});
        m.insert("file",
                 QJsonObject{{"id", fileId},
                             {"name", up.fileName},
                             {"size", up.bytes.size()},
                             {"content_type", typeOf(up.fileName)},
                             {"is_image", typeOf(up.fileName).startsWith("image/")},
                             {"url", url},
                             {"uploaded_by", w.brief(c.userId)},
                             {"created_at", World::now()}});
        // With a file the text may be missing or empty, unlike the plain form below.
        m.insert("body", up.texts.value("body"));
    } else {
        if (c.text("body").trimmed().isEmpty())
            return Reply::field("body", "Write a message.");
        // Trimming serves the check alone; the text is stored with its spaces and line breaks as
        // sent.
        m.insert("body", c.text("body"));
    }
    // The row that insert returns is used from here on, because m itself was built without an id.
    const QJsonObject made = w.insert("chat_messages", m, "cm");
    const QJsonObject out = messageJson(w, made);
    w.notify("chat.message",
             {{"org_id", org}, {"project_id", room.isEmpty() ? QJsonValue::Null : QJsonValue(room)}, {"message", out}});
    w.log("chat message in " + (room.isEmpty() ? QStringLiteral("the company room") : room));
    return Reply::json(out, 201);
}

// ---- Meetings

QJsonObject meetingJson(World& w, const QJsonObject& m, const QString& userId)
{
    const QString id = m.value("id").toString();
    // Counted from the comments table at every call, so there is no stored total to keep right
    // when comments come and go.
    const qsizetype comments =
        w.where("meeting_comments", [&](const QJsonObject& x) { return x.value("meeting").toString() == id; }).size();
    // If the project is gone the organisation is empty, and the one who wrote the notes can still
    // edit them.
    const QJsonObject* project = w.find("projects", m.value("project").toString());
    const QString org = project ? project->value("org").toString() : QString();
    // The edit and delete routes read this same value to decide, so a change here changes the
    // permission as well as what the client shows.
    const bool canEdit = m.value("created_by").toString() == userId || w.isOwner(org, userId);
    return QJsonObject{{"id", id},
                       {"project", m.value("project")},
                       {"kind", m.value("kind")},
                       {"held_on", m.value("held_on")},
                       {"title", m.value("title")},
                       {"attendees", m.value("attendees")},
                       {"client_people", m.value("client_people")},
                       {"place", m.value("place")},
                       {"points", m.value("points")},
                       {"decisions", m.value("decisions")},
                       {"created_by", w.brief(m.value("created_by").toString())},
                       {"can_edit", canEdit},
                       {"comment_count", int(comments)},
                       {"created_at", m.value("created_at")},
                       {"updated_at", m.value("updated_at")}};
}

// The delete route for comments takes its time limit from changeable_until here, so the 15 minutes
// are set in this one place.
QJsonObject commentJson(World& w, const QJsonObject& c, const QString& userId)
{
    return QJsonObject{{"id", c.value("id")},
                       {"author", w.brief(c.value("author").toString())},
                       {"body", c.value("body")},
                       {"is_mine", c.value("author").toString() == userId},
                       {"created_at", c.value("created_at")},
                       {"changeable_until", inMinutes(c.value("created_at").toString(), 15)}};
}

// Membership of the project's organisation is enough; there is no separate list for the project. A
// project that does not exist also gives false, so callers answer both cases alike.
bool inProject(World& w, const QString& projectId, const QString& userId)
{
    const QJsonObject* p = w.find("projects", projectId);
    return p && w.membership(p->value("org").toString(), userId);
}

// The answers of the editor, checked as the server would.
std::optional<Reply> takeMeeting(Call& c, QJsonObject& m)
{
    // Both checks come before the first insert, so a refusal leaves m untouched. An empty optional
    // means the answers were taken. The texts are overwritten from the request, not merged, so an
    // edit has to send the full form.
    const QDate day = QDate::fromString(c.text("held_on"), Qt::ISODate);
    if (!day.isValid())
        return Reply::field("held_on", "Choose the day of the meeting.");
    if (c.text("points").trimmed().isEmpty())
        return Reply::field("points", "Write what was said.");
    // Any value other than client counts as team.
    const QString kind = c.text("kind") == QLatin1String("client") ? QStringLiteral("client") : QStringLiteral("team");
    // The kind is fixed at creation: a new record has none and takes the request's, while an edit
    // keeps the stored one whatever is sent.
    m.insert("kind", m.contains("kind") ? m.value("kind").toString() : kind);
    m.insert("held_on", day.toString(Qt::ISODate));
    for (const char* key : {"title", "attendees", "points", "decisions"})
        m.insert(key, c.text(key).trimmed());
    const bool client = m.value("kind").toString() == QLatin1String("client");
    // Client people and place belong to client meetings; for a team meeting they are emptied even
    // if the request carries them.
    m.insert("client_people", client ? c.text("client_people").trimmed() : QString());
    m.insert("place", client ? c.text("place").trimmed() : QString());
    m.insert("updated_at", World::now());
    return std::nullopt;
}

// Announces the project rather than the single meeting. Comments use it too, since they change the
// comment_count shown with the notes.
void meetingChanged(World& w, const QString& projectId) { w.notify("project.changed", {{"project_id", projectId}}); }

// ---- Settings

QJsonObject& settingsOf(World& w, const QString& userId)
{
    // Finds the user's row or makes an empty one on first use, so callers need not handle a
    // missing row. The row's id is the user's id. The reference leads into the table, so changes
    // made through it are stored at once.
    if (QJsonObject* s = w.find("notification_settings", userId))
        return *s;
    w.table("notification_settings")
        .append(QJsonObject{{"id", userId}, {"muted", QJsonArray{}}, {"email_muted", QJsonArray{}}});
    return w.table("notification_settings").last();
}

// Joins the shared list of categories with this user's choices: a category is marked email_muted
// when its id is in the user's list. Merely reading the settings can create the row, through
// settingsOf.
QJsonObject settingsJson(World& w, const QString& userId)
{
    const QJsonObject& s = settingsOf(w, userId);
    const QJsonArray emailMuted = s.value("email_muted").toArray();
    QJsonArray categories;
    for (const QJsonObject& cat : w.table("notification_categories"))
        categories.append(QJsonObject{{"key", cat.value("id")},
                                      {"label", cat.value("label")},
                                      {"email", cat.value("email").toBool()},
                                      {"email_muted", emailMuted.contains(cat.value("id"))}});
    return QJsonObject{
        {"push_enabled", true}, {"muted", s.value("muted")}, {"email_muted", emailMuted}, {"categories", categories}};
}

} // namespace

// Chat messages over the last days, and the meeting notes' days, from the day the demo starts.
DEMO_SEED(conversation)
{
    static const char* lines[] = {
        "Good morning, everyone.",
        "The tiles for the Kapoor bathrooms arrived.",
        "Who has the site keys today?",
        "I will be at the showroom after lunch.",
        "Please check the updated drawings.",
        "Client call moved to 4 pm.",
        "Invoices for last week are in.",
        "Can someone share the paint codes?",
        "Thanks, got it.",
        "Truck is delayed by an hour.",
        "Measurements done for the studio.",
        "Sending the photos now.",
        "Let us keep Friday for the walk-through.",
        "Carpenters start at 9 tomorrow.",
        "Noted, will do.",
    };
    const QStringList people{"u-anita", "u-rahul", "u-priya", "u-arjun", "u-vikram", "u-neha", "u-sneha"};
    // Builds a room's history by arithmetic instead of chance, so the same texts and authors come
    // out at every start and only the times move.
    auto fill = [&](const QString& room, int count, int step, int seed) {
        for (int i = 0; i < count; ++i) {
            // There are 15 lines and 7 shares no factor with 15, so all lines are used before one
            // repeats. With seed 1 the first picks are 1, 8 and 0.
            const int n = (i * 7 + seed) % int(std::size(lines));
            // The id ends in the message's index, as in cm-org-250; the files further down find
            // their messages by it.
            QJsonObject m{{"id", QString("cm-%1-%2").arg(room.isEmpty() ? QStringLiteral("org") : room).arg(i)},
                          {"org", "o-brightline"},
                          {"author", people[(i * 3 + seed + i / 4) % people.size()]},
                          {"body", QString::fromUtf8(lines[n])},
                          {"file", QJsonValue::Null},
                          {"is_deleted", false},
                          {"edited_at", QJsonValue::Null},
                          {"created_at", minutesAgo(qint64(count - i) * step + 3)}};
            if (!room.isEmpty())
                m.insert("project", room);
            world.table("chat_messages").append(m);
        }
    };
    // The counts must stay above the indexes in seeded below, 250 here and 116 for the villa, or
    // those files are left out.
    fill(QString(), 260, 37, 1);
    fill("proj-kapoor-villa", 120, 53, 4);
    fill("proj-showroom-lights", 40, 91, 2);

    // Everyone has read their rooms up to the last few messages: a plausible few are new.
    for (const QJsonObject* m : world.where(
             "memberships", [](const QJsonObject& x) { return x.value("org") == QJsonValue("o-brightline"); })) {
        const QString user = m->value("user").toString();
        // The number is how many messages stay after the read mark. It is an upper figure for the
        // unread count, because chatRooms leaves out the user's own messages.
        for (const auto& [room, fresh] : {std::pair{QString(), 4}, std::pair{QStringLiteral("proj-kapoor-villa"), 2},
                                          std::pair{QStringLiteral("proj-showroom-lights"), 0}}) {
            const QList<QJsonObject*> said = roomMessages(world, "o-brightline", room);
            // The mark takes the time of the last read message: with 260 in the list and 4 fresh
            // it is index 255, and 256 to 259 stay new. A room with too few messages gets no mark
            // at all.
            if (said.size() > fresh)
                world.table("chat_reads")
                    .append(QJsonObject{{"id", readKey(user, "o-brightline", room)},
                                        {"at", said[said.size() - fresh - 1]->value("created_at")}});
        }
    }

    // A few files among them: a drawing and the site list.
    const QByteArray pdf =
        "%PDF-1.1\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
    struct SeedFile {
        const char* room;
        // Index of the message in its room, the same i that fill put into the id.
        int at;
        const char* name;
        const char* body;
        const char* author;
    };
    const SeedFile seeded[] = {
        {"", 250, "Office plan v2.pdf", "The new office plan", "u-anita"},
        {"proj-kapoor-villa", 110, "Kitchen elevations.pdf", "", "u-priya"},
        {"proj-kapoor-villa", 116, "Hall storage options.pdf", "Two options for the hall", "u-priya"},
    };
    for (const SeedFile& f : seeded) {
        const QString room = QString::fromUtf8(f.room);
        const QString id = QString("cm-%1-%2").arg(room.isEmpty() ? QStringLiteral("org") : room).arg(f.at);
        QJsonObject* m = world.find("chat_messages", id);
        if (!m)
            continue;
        const QString fileId = "cf-seed-" + QString::number(f.at);
        const QString url = "/api/media/chat-files/" + fileId + "-" + QString::fromUtf8(f.name);
        // The seeded files share the one small PDF above; they differ in name and address alone.
        chatFiles().insert(url.mid(int(qstrlen("/api"))), {pdf, "application/pdf"});
        // Replaces the author that fill picked, so that the message and the file's uploaded_by
        // name the same person.
        m->insert("author", f.author);
        m->insert("body", QString::fromUtf8(f.body));
        m->insert("file",
                  QJsonObject{{"id", fileId},
                              {"name", QString::fromUtf8(f.name)},
                              {"size", pdf.size()},
                              {"content_type", "application/pdf"},
                              {"is_image", false},
                              {"url", url},
                              {"uploaded_by", world.brief(f.author)},
                              {"created_at", m->value("created_at")}});
    }

    // Seeded meetings give their age instead of a date, which keeps them recent whenever the demo
    // starts. Taking the helper key out while converting it keeps it from staying in the row.
    for (QJsonObject& m : world.table("meetings")) {
        if (m.contains("held_days_ago"))
            m.insert("held_on", QDate::currentDate().addDays(-m.take("held_days_ago").toInt()).toString(Qt::ISODate));
        if (m.contains("created_minutes_ago")) {
            m.insert("created_at", minutesAgo(m.take("created_minutes_ago").toInt()));
            m.insert("updated_at", m.value("created_at"));
        }
        // Notes other areas seed for their own summaries carry only some of the texts.
        for (const char* key : {"title", "attendees", "client_people", "place", "points", "decisions"})
            if (!m.value(key).isString())
                m.insert(key, QString());
    }
    // Messages made by fill have their time already and no minutes_ago, so they pass through
    // unchanged.
    for (QJsonObject& m : world.table("chat_messages"))
        if (m.contains("minutes_ago"))
            m.insert("created_at", minutesAgo(m.take("minutes_ago").toInt()));
    // A comment without an age counts as 0 minutes old and gets the present time.
    for (QJsonObject& c : world.table("meeting_comments"))
        c.insert("created_at", minutesAgo(c.take("created_minutes_ago").toInt()));
}

// Lists the organisation's room first, even when empty, then the active projects that have at
// least one message. The organisation comes from the query, and a user outside it is refused.
Reply chatRooms(Call& c)
{
    World& w = c.world;
    const QString org = c.query.queryItemValue("org");
    if (!w.membership(org, c.userId))
        return Reply::forbidden();
    QJsonArray rooms;
    auto room = [&](const QString& key, const QJsonValue& project, const QString& title) {
        const QList<QJsonObject*> list = roomMessages(w, org, key);
        // Without a read mark this is empty, and since any time sorts after empty text, all
        // messages by others count as unread.
        const QString seen = w.find("chat_reads", readKey(c.userId, org, key))
            ? w.find("chat_reads", readKey(c.userId, org, key))->value("at").toString()
            : QString();
        int unread = 0;
        // The user's own messages do not count. Deleted ones do, and one can also be the
        // last_message, with its text blanked by messageJson.
        for (const QJsonObject* m : list)
            if (m->value("author").toString() != c.userId && m->value("created_at").toString() > seen)
                ++unread;
        rooms.append(QJsonObject{
            {"org", org},
            {"project", project},
            {"title", title},
            {"unread", unread},
            {"last_message", list.isEmpty() ? QJsonValue::Null : QJsonValue(messageJson(w, *list.last()))}});
    };
    const QJsonObject* o = w.find("orgs", org);
    room(QString(), QJsonValue::Null, o ? o->value("name").toString() : QStringLiteral("Company"));
    // A project without messages has no room in this list until someone posts; its own message
    // routes work before that.
    for (const QJsonObject& p : w.table("projects"))
        if (p.value("org").toString() == org && p.value("status").toString() == QLatin1String("active")
            && !roomMessages(w, org, p.value("id").toString()).isEmpty())
            room(p.value("id").toString(),
                 QJsonObject{{"id", p.value("id")}, {"name", p.value("name")}, {"color", p.value("color")}},
                 p.value("name").toString());
    return Reply::json(rooms);
}

DEMO_AREA(conversation)
{
    // ---- Chat
    routes.get("/me/chat/rooms/", chatRooms);
    routes.get("/orgs/:org/chat/messages/", [](Call& c) { return page(c, c.param("org"), QString()); });
    // The project is looked up for its organisation, which page needs for the membership check. A
    // missing project is answered with not found, a user outside the organisation with forbidden.
    routes.get("/projects/:id/chat/messages/", [](Call& c) {
        const QJsonObject* p = c.world.find("projects", c.param("id"));
        return p ? page(c, p->value("org").toString(), c.param("id")) : Reply::notFound();
    });
    routes.post("/orgs/:org/chat/messages/", [](Call& c) { return post(c, c.param("org"), QString()); });
    routes.post("/projects/:id/chat/messages/", [](Call& c) {
        const QJsonObject* p = c.world.find("projects", c.param("id"));
        return p ? post(c, p->value("org").toString(), c.param("id")) : Reply::notFound();
    });
    // Moves the user's mark to the present, or creates it on the first visit. One user has one row
    // per room, so an existing row must be updated, not added again. The notification goes to this
    // user alone, as the mark concerns nobody else.
    auto markRead = [](Call& c, const QString& org, const QString& room) {
        World& w = c.world;
        const QString key = readKey(c.userId, org, room);
        if (QJsonObject* r = w.find("chat_reads", key))
            r->insert("at", World::now());
        else
            w.table("chat_reads").append(QJsonObject{{"id", key}, {"at", World::now()}});
        w.notifyUser(c.userId, "chat.read", {{"org_id", org}});
        return Reply::ok();
    };
    // The lambda is captured by value because the route is called after this function has
    // returned; a reference to the local would dangle. The same holds for change below.
    routes.post("/orgs/:org/chat/read/", [markRead](Call& c) { return markRead(c, c.param("org"), QString()); });
    routes.post("/projects/:id/chat/read/", [markRead](Call& c) {
        const QJsonObject* p = c.world.find("projects", c.param("id"));
        return p ? markRead(c, p->value("org").toString(), c.param("id")) : Reply::notFound();
    });
    // Shared by edit and delete so that both keep the same rules: the author alone may do it, and
    // within two hours of sending.
    auto change = [](Call& c, bool remove) {
        World& w = c.world;
        QJsonObject* m = w.find("chat_messages", c.param("id"));
        if (!m)
            return Reply::notFound();
        if (m->value("author").toString() != c.userId)
            return Reply::forbidden();
        // A message sent at 10:00:00 can be changed up to 12:00:00.
        if (QDateTime::currentDateTimeUtc()
            > QDateTime::fromString(inMinutes(m->value("created_at").toString(), 120), Qt::ISODate))
            return Reply::error(400, "Messages can only be changed within 2 hours of sending.");
        if (remove) {
            // The row is marked, not removed, so the order and the before ids of the pages still
            // hold. The mark also stops the file route from serving the message's file.
            m->insert("is_deleted", true);
        } else {
            // An edit needs text even for a message with a file, which may have been posted
            // without any.
            if (c.text("body").trimmed().isEmpty())
                return Reply::field("body", "Write a message.");
            m->insert("body", c.text("body"));
            m->insert("edited_at", World::now());
        }
        const QJsonObject out = messageJson(w, *m);
        const QString room = roomOf(*m);
        w.notify("chat.changed",
                 {{"org_id", m->value("org")},
                  {"project_id", room.isEmpty() ? QJsonValue::Null : QJsonValue(room)},
                  {"message", out}});
        return remove ? Reply::ok() : Reply::json(out);
    };
    routes.patch("/chat/messages/:id/", [change](Call& c) { return change(c, false); });
    routes.del("/chat/messages/:id/", [change](Call& c) { return change(c, true); });
    // A chat file is its message's: for the members of the message's organisation.
    routes.get("/api/media/chat-files/:file", [](Call& c) {
        // The path arrives with /api in front and the map's keys are without it.
        const auto it = chatFiles().find(c.path.mid(int(qstrlen("/api"))));
        // The message must exist and not be deleted; it also supplies the organisation for
        // serveFile. After a delete the bytes remain in the map, but the address answers not
        // found.
        const QJsonObject* m = c.world.first("chat_messages", [&](const QJsonObject& x) {
            return !x.value("is_deleted").toBool() && x.value("file").toObject().value("url").toString() == c.path;
        });
        if (it == chatFiles().end() || !m)
            return Reply::notFound();
        // On a QHash iterator the arrow leads to the value, so first is the bytes and second the
        // content type, not the key and value.
        return serveFile(c, m->value("org").toString(), it->first, it->second);
    });

    // ---- Meetings
    routes.get("/projects/:id/meetings/", [](Call& c) {
        World& w = c.world;
        if (!inProject(w, c.param("id"), c.userId))
            return Reply::forbidden();
        QList<QJsonObject*> list =
            w.where("meetings", [&](const QJsonObject& m) { return m.value("project").toString() == c.param("id"); });
        // Latest day first. The dates are ISO text, so comparing them as text follows the
        // calendar, and meetings of one day keep their table order.
        std::stable_sort(list.begin(), list.end(), [](const QJsonObject* a, const QJsonObject* b) {
            return a->value("held_on").toString() > b->value("held_on").toString();
        });
        QJsonArray results;
        for (const QJsonObject* m : list)
            results.append(meetingJson(w, *m, c.userId));
        // The answer has the shape of a paged list, but everything is on one page, so next and
        // previous are null.
        return Reply::json(QJsonObject{{"count", results.size()},
                                       {"next", QJsonValue::Null},
                                       {"previous", QJsonValue::Null},
                                       {"results", results}});
    });
    routes.post("/projects/:id/meetings/", [](Call& c) {
        World& w = c.world;
        if (!inProject(w, c.param("id"), c.userId))
            return Reply::forbidden();
        QJsonObject m{{"project", c.param("id")}, {"created_by", c.userId}, {"created_at", World::now()}};
        // takeMeeting keeps a kind that is already there, so a new record has to reach it without
        // one.
        m.remove("kind");
        if (std::optional<Reply> refused = takeMeeting(c, m))
            return *refused;
        const QJsonObject made = w.insert("meetings", m, "mt");
        meetingChanged(w, c.param("id"));
        w.log("meeting notes added to " + c.param("id"));
        return Reply::json(meetingJson(w, made, c.userId), 201);
    });
    routes.get("/meetings/:id/", [](Call& c) {
        const QJsonObject* m = c.world.find("meetings", c.param("id"));
        // A user outside the organisation gets the same answer as for a meeting that does not
        // exist.
        if (!m || !inProject(c.world, m->value("project").toString(), c.userId))
            return Reply::notFound();
        return Reply::json(meetingJson(c.world, *m, c.userId));
    });
    routes.patch("/meetings/:id/", [](Call& c) {
        World& w = c.world;
        QJsonObject* m = w.find("meetings", c.param("id"));
        if (!m || !inProject(w, m->value("project").toString(), c.userId))
            return Reply::notFound();
        if (!meetingJson(w, *m, c.userId).value("can_edit").toBool())
            return Reply::forbidden();
        // The answers go into a copy, and the stored row is replaced only after takeMeeting has
        // accepted them, so a refused edit changes nothing.
        QJsonObject next = *m;
        if (std::optional<Reply> refused = takeMeeting(c, next))
            return *refused;
        *m = next;
        meetingChanged(w, m->value("project").toString());
        return Reply::json(meetingJson(w, *m, c.userId));
    });
    routes.del("/meetings/:id/", [](Call& c) {
        World& w = c.world;
        QJsonObject* m = w.find("meetings", c.param("id"));
        if (!m || !inProject(w, m->value("project").toString(), c.userId))
            return Reply::notFound();
        if (!meetingJson(w, *m, c.userId).value("can_edit").toBool())
            return Reply::forbidden();
        // Both values are copied before the removal, because m points into the table and must not
        // be used once its row is gone.
        const QString project = m->value("project").toString();
        const QString id = c.param("id");
        w.table("meetings").removeIf([&](const QJsonObject& x) { return x.value("id").toString() == id; });
        // The comments go with their meeting, otherwise rows would remain that no meeting leads
        // to.
        w.table("meeting_comments").removeIf([&](const QJsonObject& x) { return x.value("meeting").toString() == id; });
        meetingChanged(w, project);
        return Reply::ok();
    });
    routes.get("/meetings/:id/comments/", [](Call& c) {
        World& w = c.world;
        const QJsonObject* m = w.find("meetings", c.param("id"));
        if (!m || !inProject(w, m->value("project").toString(), c.userId))
            return Reply::notFound();
        QList<QJsonObject*> list = w.where(
            "meeting_comments", [&](const QJsonObject& x) { return x.value("meeting").toString() == c.param("id"); });
        std::stable_sort(list.begin(), list.end(), [](const QJsonObject* a, const QJsonObject* b) {
            return a->value("created_at").toString() < b->value("created_at").toString();
        });
        QJsonArray out;
        for (const QJsonObject* x : list)
            out.append(commentJson(w, *x, c.userId));
        return Reply::json(out);
    });
    routes.post("/meetings/:id/comments/", [](Call& c) {
        World& w = c.world;
        const QJsonObject* m = w.find("meetings", c.param("id"));
        if (!m || !inProject(w, m->value("project").toString(), c.userId))
            return Reply::notFound();
        if (c.text("body").trimmed().isEmpty())
            return Reply::field("body", "Write a comment.");
        const QString project = m->value("project").toString();
        const QJsonObject made = w.insert("meeting_comments",
                                          QJsonObject{{"meeting", c.param("id")},
                                                      {"author", c.userId},
                                                      {"body", c.text("body").trimmed()},
                                                      {"created_at", World::now()}},
                                          "mc");
        meetingChanged(w, project);
        return Reply::json(commentJson(w, made, c.userId), 201);
    });
    routes.del("/meetings/:id/comments/:comment/", [](Call& c) {
        World& w = c.world;
        const QJsonObject* x = w.find("meeting_comments", c.param("comment"));
        const QJsonObject* m = w.find("meetings", c.param("id"));
        // The comment must belong to the meeting in the address, so a right comment id under
        // another meeting is not found.
        if (!x || !m || x->value("meeting").toString() != c.param("id"))
            return Reply::notFound();
        // Only the comment's author can remove it, and within its 15 minutes; the editor of the
        // meeting notes has no exception here.
        if (x->value("author").toString() != c.userId
            || QDateTime::currentDateTimeUtc()
                > QDateTime::fromString(commentJson(w, *x, c.userId).value("changeable_until").toString(), Qt::ISODate))
            return Reply::forbidden();
        const QString project = m->value("project").toString();
        const QString id = c.param("comment");
        w.table("meeting_comments").removeIf([&](const QJsonObject& y) { return y.value("id").toString() == id; });
        meetingChanged(w, project);
        return Reply::ok();
    });

    // ---- The user's own settings
    routes.patch("/me/", [](Call& c) {
        World& w = c.world;
        QJsonObject* p = w.person(c.userId);
        if (!p)
            return Reply::notFound();
        // Checked only when the request carries a first name, since fields that are not sent stay
        // as they are. The check comes before the loop so that a refusal leaves the whole profile
        // unchanged.
        if (c.body.contains("first_name") && c.text("first_name").trimmed().isEmpty())
            return Reply::field("first_name", "Write your first name.");
        // These four are the fields a user can change here; other keys in the request are ignored.
        // Unlike the first name, the other three may be emptied.
        for (const char* key : {"first_name", "last_name", "phone", "job_title"})
            if (c.body.contains(key))
                p->insert(key, c.text(key).trimmed());
        w.log("profile changed for " + c.userId);
        w.notify("membership.changed", {{"user_id", c.userId}});
        return Reply::json(meJson(w, *p));
    });
    routes.post("/me/avatar/", [](Call& c) {
        World& w = c.world;
        QJsonObject* p = w.person(c.userId);
        const Upload up = readUpload(c.rawBody);
        if (!p)
            return Reply::notFound();
        // This also covers a body that is not multipart at all, as readUpload then returns an
        // empty name.
        if (up.fileName.isEmpty())
            return Reply::field("avatar", "Choose a picture.");
        // A newly made id goes into the path at each upload, so a new picture gets its own address
        // even when the file name is the same.
        const QString path = "/api/media/avatars/" + w.newId("photo") + "-" + addressName(up.fileName);
        w.setPhoto(path, up.bytes, typeOf(up.fileName).toUtf8());
        p->insert("avatar_url", path);
        w.notify("membership.changed", {{"user_id", c.userId}});
        return Reply::json(meJson(w, *p));
    });
    routes.del("/me/avatar/", [](Call& c) {
        World& w = c.world;
        QJsonObject* p = w.person(c.userId);
        if (!p)
            return Reply::notFound();
        // This removes the link from the profile; the route does not touch the stored picture.
        p->remove("avatar_url");
        w.notify("membership.changed", {{"user_id", c.userId}});
        return Reply::ok();
    });
    routes.post("/me/delete/", [](Call& c) {
        World& w = c.world;
        QJsonObject* p = w.person(c.userId);
        if (!p)
            return Reply::notFound();
        if (p->value("password").toString() != c.text("password"))
            return Reply::field("password", "This is not your password.");
        // An owner alone in a company takes it along only when told to.
        QStringList alone;
        for (const QJsonObject* m :
             w.where("memberships", [&](const QJsonObject& x) { return x.value("user").toString() == c.userId; })) {
            const QString org = m->value("org").toString();
            // Collects the companies in which the user is an owner and the one membership is their
            // own. It must run before the memberships are removed below, or there would be nothing
            // left to count.
            if (m->value("role").toString() == QLatin1String("owner")
                && w.where("memberships", [&](const QJsonObject& x) { return x.value("org").toString() == org; }).size()
                    == 1)
                alone << org;
        }
        // The list is not empty, so leaving would take a company along, and the request has to say
        // delete_company. Without it nothing has been changed yet.
        if (!alone.isEmpty() && !c.body.value("delete_company").toBool())
            return Reply::field("delete_company", "You are the only one in your company.");
        // With alone empty, any company the user owns has other members. An owner of a company of
        // five is refused here, and an ordinary member passes.
        if (alone.isEmpty()
            && w.where("memberships",
                       [&](const QJsonObject& x) {
                           return x.value("user").toString() == c.userId
                               && x.value("role").toString() == QLatin1String("owner");
                       })
                    .size()
                > 0)
            return Reply::error(400, "Hand the company over to someone before you go.");
        // All refusals lie above this line, so the removals run together or not at all. After the
        // people row is gone p no longer points to a valid row, which is why the log and the
        // notification use this copied id.
        const QString user = c.userId;
        w.table("memberships").removeIf([&](const QJsonObject& x) { return x.value("user").toString() == user; });
        w.table("orgs").removeIf([&](const QJsonObject& o) { return alone.contains(o.value("id").toString()); });
        w.table("people").removeIf([&](const QJsonObject& x) { return x.value("id").toString() == user; });
        w.log("account deleted: " + user);
        w.notify("membership.changed", {{"user_id", user}});
        return Reply::ok();
    });
    routes.get("/me/notification-settings/", [](Call& c) { return Reply::json(settingsJson(c.world, c.userId)); });
    routes.patch("/me/notification-settings/", [](Call& c) {
        World& w = c.world;
        QJsonObject& s = settingsOf(w, c.userId);
        // A list that is sent replaces the stored one whole, so the client must send all the
        // entries it wants to keep. A missing key or a value that is not an array leaves the
        // stored list alone.
        for (const char* key : {"muted", "email_muted"})
            if (c.body.value(key).isArray())
                s.insert(key, c.body.value(key));
        return Reply::json(settingsJson(w, c.userId));
    });
}

} // namespace demo::conversation
