// The same contract for live notices: each write of one person reaches another person's live
// connection (the client's own Realtime over loopback) as a notice the client acts on, and that
// notice bumps the topics of what the write changed.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include <memory>

#include "core/api.h"
#include "core/realtime.h"
#include "core/sync.h"
#include "whole/demo/demo_world.h"
#include "support/wait.h"

using namespace core;

namespace {

// One row of the table behind the first test below: a request, who sends it, who listens
// meanwhile, and the notice that must arrive. A method other than POST or PATCH is sent as a
// DELETE, which takes no body.
struct Write {
    const char* name;
    QString writer;   // who writes
    QString listener; // whose second connection listens
    QByteArray method;
    QString path;
    QJsonObject body;
    QString type;       // the notice expected
    // Held as a subset: the notice may bump more than these.
    QStringList topics; // among those it bumps
};

// Rows do not build on one another, since the test gives each a fresh world. That is why several
// can write to t-101, and why one row can remove the membership m-priya after another has already
// done so.
std::vector<Write> writes()
{
    const QString anita = "u-anita", rahul = "u-rahul", priya = "u-priya";
    const QString day = QDate::currentDate().addDays(2).toString(Qt::ISODate);
    return {
        {"a note on a task",
         rahul,
         anita,
         "POST",
         "/tasks/t-101/comments/",
         {{"body", "Done at noon"}},
         "task.changed",
         {"tasks", "task:t-101", "project:pr-kothari"}},
        {"a task edited in the form",
         rahul,
         anita,
         "PATCH",
         "/tasks/t-101/",
         {{"title", "Measure again"}},
         "task.changed",
         {"tasks", "task:t-101", "project:pr-kothari"}},
        {"a project task made in the form",
         anita,
         rahul,
         "POST",
         "/projects/proj-kapoor-villa/tasks/",
         {{"title", "Check the hinges"}, {"assignee_id", rahul}, {"step_id", "st-kapoor-villa-1"}, {"due_date", day}},
         "task.changed",
         {"tasks", "project:proj-kapoor-villa"}},
        {"a general task made in the form",
         anita,
         rahul,
         "POST",
         "/orgs/o-brightline/tasks/",
         {{"title", "Check the hinges"}, {"assignee_id", rahul}, {"due_date", day}},
         "task.changed",
         {"tasks"}},
        {"a task given to its doer",
         anita,
         rahul,
         "POST",
         "/orgs/o-brightline/tasks/",
         {{"title", "Check the hinges"}, {"assignee_id", rahul}, {"due_date", day}},
         "notification.new",
         {"inbox"}},
        {"a task started",
         anita,
         rahul,
         "POST",
         "/tasks/t-101/hold/",
         {{"reason", "Tiles late"}},
         "task.changed",
         {"tasks", "task:t-101"}},
        {"a task removed", anita, rahul, "DELETE", "/tasks/t-104/", {}, "task.deleted", {"tasks", "task:t-104"}},
        {"a checklist tick",
         anita,
         rahul,
         "PATCH",
         "/tasks/t-101/checklist/c-1011/",
         {{"is_done", true}},
         "task.changed",
         {"task:t-101"}},
        {"a purchase approved",
         anita,
         rahul,
         "POST",
         "/purchases/pr-301/approve/",
         {},
         "purchase.changed",
         {"purchases", "purchase:pr-301", "project:proj-kapoor-villa"}},
        {"a purchase asked for",
         rahul,
         anita,
         "POST",
         "/orgs/o-brightline/purchases/",
         {{"kind", "company"},
          {"vendor", ""},
          {"description", ""},
          {"lines",
           QJsonArray{
               QJsonObject{{"item", "Toner"}, {"quantity", "1"}, {"unit", "pc"}, {"estimated_cost", "900.00"}}}}},
         "purchase.changed",
         {"purchases"}},
        {"a quotation sent",
         anita,
         priya,
         "POST",
         "/quotations/q-101/send/",
         {{"amount", "250000.00"}},
         "quotation.changed",
         {"quotations", "quotation:q-101"}},
        {"a quotation made",
         anita,
         priya,
         "POST",
         "/orgs/o-brightline/quotations/",
         {{"client", "Rao family"}, {"title", "Flat"}, {"requirement_notes", ""}, {"prepare_by", day}},
         "quotation.changed",
         {"quotations"}},
        {"an expense added",
         rahul,
         anita,
         "POST",
         "/orgs/o-brightline/expenses/",
         {{"amount", "640.50"},
          {"spent_on", QDate::currentDate().toString(Qt::ISODate)},
          {"category", "travel"},
          {"description", "Auto"}},
         "expense.changed",
         {"expenses"}},
        {"expenses paid back",
         anita,
         rahul,
         "POST",
         "/orgs/o-brightline/expenses/pay/",
         {{"ids", QJsonArray{"e-311"}}, {"paid_how", "UPI"}},
         "expense.changed",
         {"expenses"}},
        {"a plan step finished",
         rahul,
         anita,
         "POST",
         "/steps/st-kapoor-villa-5/finish/",
         {},
         "project.changed",
         {"projects", "project:proj-kapoor-villa"}},
        {"a meeting written down",
         rahul,
         anita,
         "POST",
         "/projects/proj-kapoor-villa/meetings/",
         {{"kind", "client"},
          {"held_on", QDate::currentDate().toString(Qt::ISODate)},
          {"title", "Walk"},
          {"points", "Ceiling"}},
         "project.changed",
         {"project:proj-kapoor-villa"}},
        {"a list line added",
         rahul,
         anita,
         "POST",
         "/projects/proj-kapoor-villa/materials/",
         {{"list", "material"}, {"item", "Edge band"}, {"quantity", "40"}, {"unit", "m"}},
         "project.changed",
         {"project:proj-kapoor-villa"}},
        {"the project's money",
         anita,
         rahul,
         "POST",
         "/projects/proj-kapoor-villa/finance/payments/",
         {{"label", "Second instalment"},
          {"amount", "50000.00"},
          {"received_on", QDate::currentDate().toString(Qt::ISODate)},
          {"due_date", QJsonValue::Null},
          {"reference", ""}},
         "project.changed",
         {"projects", "project:proj-kapoor-villa"}},
        {"a chat message",
         rahul,
         anita,
         "POST",
         "/orgs/o-brightline/chat/messages/",
         {{"body", "Morning"}},
         "chat.message",
         {}}, // the chat follower applies it; it bumps no topic
        {"a member removed",
         anita,
         rahul,
         "DELETE",
         "/orgs/o-brightline/members/m-priya/",
         {},
         "membership.changed",
         {"org"}},
        {"the company handed over, heard by its new owner",
         anita,
         rahul,
         "POST",
         "/orgs/o-brightline/transfer/",
         {{"membership_id", "m-rahul"}},
         "membership.changed",
         {"org"}},
        {"a member let go, heard by them",
         anita,
         priya,
         "DELETE",
         "/orgs/o-brightline/members/m-priya/",
         {},
         "membership.changed",
         {"org"}},
        {"a join request let in",
         anita,
         rahul,
         "POST",
         "/orgs/o-brightline/join-requests/jr-kiran/approve/",
         {},
         "membership.changed",
         {"org"}},
        {"a standard step added",
         anita,
         rahul,
         "POST",
         "/orgs/o-brightline/step-template/",
         {{"name", "Polishing"}, {"track", "common"}, {"needs_check", false}, {"default_on", true}},
         "membership.changed",
         {"org"}},
        {"notices read on another screen",
         anita,
         anita,
         "POST",
         "/me/notifications/read/",
         {{"all", true}},
         "notifications.read",
         {"inbox"}},
    };
}

class Live : public DemoWorld {
protected:
    std::shared_ptr<Api> as(const QString& user) { return signedIn(user); }
};

// Each row goes through the same steps: rebuild the world, connect the listener, send the write,
// wait for the notice, then wait a little more and count. A failed ASSERT leaves the whole test
// and so skips the rows still to come, while a failed EXPECT lets them run.
TEST_F(Live, EveryWriteReachesAnotherPersonAsANoticeTheClientActsOn)
{
    for (const Write& w : writes()) {
        SCOPED_TRACE(w.name);
        // A fresh world for each write (the old server goes before its world).
        _server.reset();
        _world.reset();
        // gtest has run SetUp once before the test body; here it is called by hand to fill again
        // what was just let go.
        SetUp();
        const std::shared_ptr<Api> listenerApi = as(w.listener);
        auto live = std::make_unique<Realtime>(listenerApi);
        QList<LiveEvent> heard;
        QObject::connect(live.get(), &Realtime::events, live.get(), [&](const LiveEvent& e) { heard << e; });
        live->start();
        // Without this wait the write could be done before the server knows of the connection, and
        // its notice would have nobody to go to.
        ASSERT_TRUE(test::waitUntil([&] { return live->connected(); }));

        const std::shared_ptr<Api> writer = as(w.writer);
        test::Outcome<QJsonValue> out;
        if (w.method == "POST")
            out = test::run(writer->post(w.path, w.body));
        else if (w.method == "PATCH")
            out = test::run(writer->patch(w.path, w.body));
        else
            out = test::run(writer->delete_(w.path));
        ASSERT_TRUE(out.ok()) << w.method.constData() << " " << w.path.toStdString();

        // Looks through everything heard so far, not just the latest, because one write can send
        // notices of several types: the same POST of a general task stands in the table once for
        // task.changed and once for notification.new.
        auto reached = [&] {
            for (const LiveEvent& e : heard) {
                if (e.type != w.type)
                    continue;
                // The topics come from the client's own SyncHub, so a row covers both what the
                // server sends and how the client maps it.
                const QStringList bumped = SyncHub::topicsFor(e);
                // all_of is true for an empty list, which is how the chat message passes on its
                // type alone.
                if (std::all_of(w.topics.begin(), w.topics.end(), [&](const QString& t) { return bumped.contains(t); }))
                    return true;
            }
            return false;
        };
        const auto heardAll = [&] {
            std::string all;
            for (const LiveEvent& e : heard)
                all += e.toString().toStdString() + "\n";
            return "heard:\n" + all;
        };
        EXPECT_TRUE(test::waitUntil(reached)) << heardAll();
        // One change, one notice: a second would make every view fetch twice.
        test::settle(150);
        // Counts by type and leaves topics aside, so a second task.changed fails the row even if
        // it bumps something else, while a notice of another type does no harm.
        EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [&](const LiveEvent& e) { return e.type == w.type; }), 1)
            << heardAll();
        live->stop();
        // heard was declared after live and would be destroyed first at the end of the round, with
        // the slot still holding a reference to it. Ending live by hand puts the two in the right
        // order, and does so before the next round takes the server away.
        live.reset();
    }
}

// A live connection of its own, frame by frame, as the person `user`.
struct Listener {
    QWebSocket socket;
    QList<QJsonObject> frames;

    // Returns once the server has accepted the token. The steps wait for one another: a message
    // sent before the socket is connected would be lost, and the ready frame tells that the auth
    // frame was taken. test::require is used because gtest's ASSERT macros do not work in a
    // constructor.
    Listener(demo::World& world, demo::Server& server, const QString& user)
    {
        // A text that is not a JSON object is kept as an empty object, which has no type and so
        // matches nothing that seen is asked for here.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString& text) { frames << QJsonDocument::fromJson(text.toUtf8()).object(); });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/").arg(demo::portOf(server))));
        test::require(test::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }), "connected");
        say({{"type", "auth"}, {"token", world.issue(user).access}});
        test::require(test::waitUntil([&] { return seen("ready"); }), "ready");
    }
    void say(const QJsonObject& frame)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }
    // With no topic given, a frame of the right type is enough; with one, both must match in the
    // same frame. Frames are not cleared, so waiting for a second answer of the same type and
    // topic would return at once.
    bool seen(const QString& type, const QString& topic = {}) const
    {
        return std::any_of(frames.begin(), frames.end(), [&](const QJsonObject& f) {
            return f.value("type").toString() == type && (topic.isEmpty() || f.value("topic").toString() == topic);
        });
    }
};

// Someone of another company, and someone of none, hear nothing of Brightline: no chat, no
// change, and no topic of it to follow.
TEST_F(Live, APersonOfAnotherCompanyHearsNothingOfIt)
{
    Listener meera(*_world, *_server, "u-meera");
    Listener divya(*_world, *_server, "u-divya");
    for (const QString& topic : {QStringLiteral("org:o-brightline"), QStringLiteral("project:proj-kapoor-villa"),
                                 QStringLiteral("task:t-101")}) {
        meera.say({{"type", "subscribe"}, {"topic", topic}});
        // The refusal is awaited by name instead of waiting for silence: once the error for this
        // topic is there, the server has dealt with the request, and the check for a subscribed
        // frame after it means something.
        ASSERT_TRUE(test::waitUntil([&] { return meera.seen("error", topic); })) << topic.toStdString();
        EXPECT_FALSE(meera.seen("subscribed", topic)) << topic.toStdString();
    }
    // The counterpart: a topic of her own company is granted, so the refusals above are not just a
    // subscribe that fails for everything.
    meera.say({{"type", "subscribe"}, {"topic", "org:o-harbour"}});
    ASSERT_TRUE(test::waitUntil([&] { return meera.seen("subscribed", "org:o-harbour"); }));

    const std::shared_ptr<Api> rahul = as("u-rahul");
    // These writes must succeed, or hearing nothing of them would prove nothing. They cover a
    // company chat, a project chat and a task.
    ASSERT_TRUE(
        test::run(rahul->post("/orgs/o-brightline/chat/messages/", {{"body", "The keys are under the mat"}})).ok());
    ASSERT_TRUE(test::run(rahul->post("/projects/proj-kapoor-villa/chat/messages/", {{"body", "Site at ten"}})).ok());
    ASSERT_TRUE(test::run(rahul->patch("/tasks/t-101/", {{"title", "Measure again"}})).ok());
    // Then a notice each of them must hear: whatever Brightline's writes sent them came before.
    const std::shared_ptr<Api> own = as("u-meera");
    ASSERT_TRUE(test::run(own->post("/orgs/o-harbour/chat/messages/", {{"body", "Hello"}})).ok());
    ASSERT_TRUE(test::run(as("u-divya")->patch("/me/", {{"job_title", "Designer"}})).ok());
    // This works as a barrier since one socket delivers its frames in order. The second listener
    // has no company chat to hear, so for her it is the change of her own profile.
    ASSERT_TRUE(test::waitUntil([&] { return meera.seen("chat.message") && divya.seen("membership.changed"); }));

    for (const Listener* l : {&meera, &divya})
        for (const QJsonObject& f : l->frames) {
            const QString type = f.value("type").toString();
            // An error frame names the refused topic, such as project:proj-kapoor-villa, and would
            // otherwise trip the search for kapoor below.
            if (type == u"ready" || type == u"error" || type == u"subscribed")
                continue; // the answers to its own frames
            const QString text = QString::fromUtf8(QJsonDocument(f).toJson(QJsonDocument::Compact));
            EXPECT_FALSE(text.contains("o-brightline") || text.contains("kapoor") || text.contains("t-101")
                         || text.contains("under the mat") || text.contains("Site at ten"))
                << text.toStdString();
        }
}

// Ids travel as texts: the client reads an id only when it is a text.
TEST_F(Live, TaskNoticesCarryIdsAsTexts)
{
    const std::shared_ptr<Api> listenerApi = as("u-rahul");
    Realtime live(listenerApi);
    QList<LiveEvent> heard;
    QObject::connect(&live, &Realtime::events, &live, [&](const LiveEvent& e) { heard << e; });
    live.start();
    ASSERT_TRUE(test::waitUntil([&] { return live.connected(); }));
    const std::shared_ptr<Api> writer = as("u-anita");
    // A task of the seed's lists, whose project the seed gives as a whole reference.
    ASSERT_TRUE(test::run(writer->patch("/tasks/t-137/", {{"title", "Fix the shutters"}})).ok());
    ASSERT_TRUE(test::waitUntil([&] { return !heard.isEmpty(); }));
    // The first notice is taken whatever its type, so task.changed has to be the first thing this
    // edit sends. The reference points into heard and holds because no wait follows that could add
    // to the list while it is in use.
    const LiveEvent& e = heard.first();
    EXPECT_EQ(e.type, "task.changed");
    EXPECT_TRUE(e.data.value("task_id").isString());
    // QJsonValue compares kind as well as content, so a project sent as an object with an id
    // inside would not equal the plain text.
    EXPECT_EQ(e.data.value("project_id"), QJsonValue("p-lodha")) << e.toString().toStdString();
    live.stop();
}

} // namespace

namespace {

// A reminder "before" the due moment falls that long before the due day and time the task shows,
// read in the zone the client runs in, whatever zone that is.
TEST_F(Live, AReminderBeforeTheDueMomentFallsBeforeTheTimeTheTaskShows)
{
    const std::shared_ptr<Api> api = as("u-anita");
    const auto task = test::run(api->get("/tasks/t-101/"));
    ASSERT_TRUE(task.ok());
    const QDate day = QDate::fromString(task.get().toObject().value("due_date").toString(), Qt::ISODate);
    // Cuts a time with seconds down to what the format takes: 14:30:00 becomes 14:30. A missing or
    // null due_time gives an empty text and an invalid time, which the next line catches.
    const QTime time = QTime::fromString(task.get().toObject().value("due_time").toString().left(5), "HH:mm");
    ASSERT_TRUE(day.isValid() && time.isValid());
    const auto reminders = test::run(api->get("/tasks/t-101/reminders/"));
    ASSERT_TRUE(reminders.ok());
    // Guards against an empty pass: if no reminder had before_minutes, the loop would check
    // nothing and still succeed.
    bool seen = false;
    for (const QJsonValue& v : reminders.get().toArray()) {
        const QJsonObject r = v.toObject();
        // A JSON number is a double to Qt. A reminder where this is null or absent has no distance
        // to the due moment to check and is passed over.
        if (!r.value("before_minutes").isDouble())
            continue;
        seen = true;
        const QDateTime at = QDateTime::fromString(r.value("remind_at").toString(), Qt::ISODate);
        ASSERT_TRUE(at.isValid()) << r.value("remind_at").toString().toStdString();
        // QDateTime(day, time) is in local time, the zone in which the task's plain date and time
        // are read. Due at 14:00 with before_minutes 30 gives addSecs(-1800), so the reminder must
        // stand at 13:30 local time.
        EXPECT_EQ(at.toLocalTime(), QDateTime(day, time).addSecs(-60 * r.value("before_minutes").toInt()));
    }
    EXPECT_TRUE(seen);
}

// Every moment the demo gives is an instant: it names its offset, so it reads the same anywhere.
TEST_F(Live, TheTimesOfATaskAreInstants)
{
    const std::shared_ptr<Api> api = as("u-anita");
    for (const QString& path : {QStringLiteral("/tasks/t-105/comments/"), QStringLiteral("/tasks/t-101/events/"),
                                QStringLiteral("/me/notifications/")}) {
        const auto out = test::run(api->get(path));
        ASSERT_TRUE(out.ok()) << path.toStdString();
        // The list may come as a bare array or as a page that holds its rows in results. Anything
        // else turns into an empty list, which the next line rejects.
        QJsonArray list = out.get().isArray() ? out.get().toArray() : out.get().toObject().value("results").toArray();
        ASSERT_FALSE(list.isEmpty()) << path.toStdString();
        for (const QJsonValue& v : list) {
            const QString at = v.toObject().value("created_at").toString();
            const QDateTime parsed = QDateTime::fromString(at, Qt::ISODate);
            // Qt reads the offset into the time spec: a text ending in Z parses as UTC, one ending
            // in +05:30 as an offset from UTC, and one with neither as local time, which would
            // mean a different instant in each zone.
            EXPECT_TRUE(parsed.isValid() && parsed.timeSpec() != Qt::LocalTime)
                << path.toStdString() << " " << at.toStdString();
        }
    }
}

} // namespace
