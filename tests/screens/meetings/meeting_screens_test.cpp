// Meeting notes: their rules as tables, and the list, the meeting and the editor against the
// loopback server.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/prefs.h"
#include "core/session.h"
#include "core/sync.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "screens/meetings.h"
#include "support/brief.h"
#include "support/qt_print.h"
#include "support/screen_fixture.h"
#include "support/sheet_rows.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "support/records.h"
#include "kit/foundation/animation.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/chips.h"
#include "kit/status.h"
#include "pieces/task_rows.h"
#include "api/models/conversation.h"
#include "scaffold/screen.h"
#include "kit/sheets.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "kit/foundation/pressable.h"
#include "scaffold/wide_frame.h"
#include "velmo_app.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;
using namespace scaffold;

using platform::router::Route;
using platform::router::RouteState;
using platform::router::Router;

namespace {

// Builds a meeting in memory for the rule tests, with no server involved. The creator is fixed at
// u2, Ravi Kumar, so the expected text says "Ravi", or "You" when the viewer passed in is u2.
// Leaving out the comment count gives zero, the case where the card shows no count at all.
api::models::Meeting meeting(QString kind, QString clientPeople, QString attendees, QString place, qint64 comments = 0)
{
    api::models::Meeting m;
    m.kind = std::move(kind);
    m.clientPeople = std::move(clientPeople);
    m.attendees = std::move(attendees);
    m.place = std::move(place);
    m.commentCount = comments;
    m.createdBy.id = "u2";
    m.createdBy.fullName = "Ravi Kumar";
    return m;
}

} // namespace

// Each row pins both card lines for one meeting. Empty parts vanish together with their
// separators: a client meeting with only attendees gives "us: Ravi", with no stray dot. The third
// row fills in the client people and the place on purpose, to show that a team meeting leaves them
// out. The last two rows cover "1 comment" against "2 comments".
TEST(MeetingRules, CardLines)
{
    struct Case {
        api::models::Meeting m;
        QString facts;
        QString noted;
    } cases[] = {
        {meeting("client", "Mr Kest", "Ravi, Asha", "Our office"), "Mr Kest · us: Ravi, Asha · Our office",
         "Noted by Ravi"},
        {meeting("client", "", "Ravi", ""), "us: Ravi", "Noted by Ravi"},
        {meeting("team", "Mr Kest", "Ravi, Asha", "Our office", 1), "with Ravi, Asha", "Noted by Ravi · 1 comment"},
        {meeting("review", "", "", "", 2), "", "Noted by Ravi · 2 comments"}, // any other kind is a team meeting
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screens::meetings::factsLine(c.m), c.facts);
        EXPECT_EQ(screens::meetings::notedLine(c.m), c.noted);
    }
    EXPECT_EQ(screens::meetings::emptyText("client"), "No client meetings yet.");
    EXPECT_EQ(screens::meetings::emptyText("team"), "No team meetings yet.");
    EXPECT_EQ(screens::meetings::emptyText("all"), "No meeting notes yet.");
}

TEST(MeetingRules, FactsCardCommentsNoteAndRemoveButton)
{
    // Flattens each fact to "label=value", so one list comparison checks the labels, the values,
    // their order and that nothing extra is present.
    auto labels = [](const api::models::Meeting& m, const QString& me) {
        QStringList out;
        for (const screens::meetings::Fact& f : screens::meetings::facts(m, me))
            out << f.label + "=" + f.value;
        return out;
    };
    // The client person and the office are set here but must not appear, because a team meeting
    // has no client facts.
    EXPECT_EQ(labels(meeting("team", "Mr Kest", "Asha", "Office"), "u1"),
              (QStringList{"Who was there=Asha", "Noted by=Ravi"}));
    EXPECT_EQ(labels(meeting("client", "", "", ""), "u1"), QStringList{"Noted by=Ravi"});
    // The viewer is now u2, the same id that meeting() sets as creator, so the name turns into
    // "You".
    EXPECT_EQ(labels(meeting("client", "Mr Kest", "Asha", "Office"), "u2"),
              (QStringList{"From the client=Mr Kest", "Our people=Asha", "Where=Office", "Noted by=You"}));

    // Of the three pairs checked, only true with false drops the invitation to add a comment.
    EXPECT_EQ(screens::meetings::noCommentsText(true, false), "No comments yet.");
    EXPECT_EQ(screens::meetings::noCommentsText(true, true), "No comments yet. Add yours below.");
    EXPECT_EQ(screens::meetings::noCommentsText(false, false), "No comments yet. Add yours below.");

    // One fixed time serves both for the deadlines and as the argument to canRemove, so a margin
    // of one second either way holds however slowly the test runs.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    api::models::MeetingComment mine;
    mine.isMine = true;
    mine.changeableUntil = now.addSecs(1);
    // Copied from the removable comment and changed in one field, as the late one is below, so
    // each refusal can have only one cause.
    api::models::MeetingComment other = mine;
    other.isMine = false;
    api::models::MeetingComment late = mine;
    late.changeableUntil = now.addSecs(-1);
    EXPECT_TRUE(screens::meetings::canRemove(mine, false, now));
    // The same comment that was removable above is refused once the second argument is true.
    EXPECT_FALSE(screens::meetings::canRemove(mine, true, now));
    EXPECT_FALSE(screens::meetings::canRemove(other, false, now));
    EXPECT_FALSE(screens::meetings::canRemove(late, false, now));
}

TEST(MeetingRules, EditorFieldsByKind)
{
    // A fixed date passed in as today keeps the default for held_on independent of the clock.
    const QDate today(2026, 3, 5);
    auto keys = [](const QList<pieces::Ask>& fields) {
        QStringList out;
        for (const pieces::Ask& a : fields)
            out << a.key;
        return out;
    };
    // With no existing meeting, held_on starts at the date passed in. The checks that follow go by
    // index, so they depend on the key order asserted first.
    const auto team = screens::meetings::formFields("team", std::nullopt, today);
    EXPECT_EQ(keys(team), (QStringList{"held_on", "title", "attendees", "points", "decisions"}));
    EXPECT_EQ(team[0].initial.toDate(), today);
    EXPECT_EQ(team[1].hint, "Optional. For example: weekly planning");
    EXPECT_EQ(team[2].label, "Who was there");
    EXPECT_EQ(team[3].lines, 4);
    EXPECT_EQ(team[4].lines, 2);

    // An existing meeting whose date differs from today, which shows that stored values win over
    // the defaults. The place is left empty to reach the fallback.
    api::models::Meeting m = meeting("client", "Mr Kest", "Asha", "");
    m.heldOn = QDate(2026, 1, 2);
    m.points = "Roof";
    const auto client = screens::meetings::formFields("client", m, today);
    // The two client fields sit between title and attendees, so attendees moves from index 2 in
    // the team form to index 4 here, and points from 3 to 5.
    EXPECT_EQ(keys(client),
              (QStringList{"held_on", "title", "client_people", "place", "attendees", "points", "decisions"}));
    EXPECT_EQ(client[0].initial.toDate(), QDate(2026, 1, 2));
    EXPECT_EQ(client[2].initial.toString(), "Mr Kest");
    EXPECT_EQ(client[3].initial.toString(), "At the client"); // an empty place shows the default
    EXPECT_EQ(client[3].choices.size(), 3);
    EXPECT_EQ(client[4].label, "Our people there");
    EXPECT_EQ(client[5].initial.toString(), "Roof");
}

namespace {

using test::brief;

// Only the status varies between tests. The qualified call is needed because the plain name would
// mean this function itself.
QJsonObject projectJson(const QString& status)
{
    return test::projectJson(
        "p1", {{"name", "Roof works"}, {"client", ""}, {"status", status}, {"manager", brief("u1", "Zia Rao")}});
}

// The points hold markup so that the list test can check it is shown as typed. The creator's name
// follows the id: u1 gives Zia Rao, any other id Ravi Kumar. Fields not set here, such as the
// attendees and the place, come from the shared builder, and the list test expects their values.
QJsonObject meetingJson(const QString& id, const QString& kind, bool canEdit = true, const QString& by = "u2")
{
    return test::meetingJson(id,
                             {{"kind", kind},
                              {"client_people", "Mr Kest"},
                              {"points", "<b>x</b>"},
                              {"created_by", brief(by, by == "u1" ? "Zia Rao" : "Ravi Kumar")},
                              {"can_edit", canEdit}});
}

// The author and is_mine change together, while the deadline is free, so a test can combine
// ownership and time as it likes. The comment is dated a minute back, and its deadline keeps
// milliseconds.
QJsonObject commentJson(const QString& id, bool mine, const QDateTime& until)
{
    return {{"id", id},
            {"author", mine ? brief("u1", "Zia Rao") : brief("u2", "Ravi Kumar")},
            {"body", "Comment " + id},
            {"is_mine", mine},
            {"created_at", QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate)},
            {"changeable_until", until.toString(Qt::ISODateWithMs)}};
}

class MeetingScreensTest : public test::ScreenFixture {
protected:
    // Sets the replies for the ordinary case: an active project, one team and one client meeting,
    // and no comments. A test that needs something else registers the same method and path again,
    // before the screen asks for it. The meetings come inside an object under "results" but the
    // comments as a bare array, and replacements must keep those shapes.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        _server.on("GET", "/api/v1/projects/p1/", test::Reply::json(projectJson("active")));
        _server.on("GET", "/api/v1/projects/p1/meetings/",
                   test::Reply::json(
                       QJsonObject{{"results", QJsonArray{meetingJson("m1", "team"), meetingJson("m2", "client")}}}));
        _server.on("GET", "/api/v1/meetings/m1/", test::Reply::json(meetingJson("m1", "team")));
        _server.on("GET", "/api/v1/meetings/m1/comments/", test::Reply::json(QJsonArray{}));
        // The viewer is u1 while the meetings default to u2 as creator, so "You" appears only
        // where a test asks for it. The preferences live in a temporary folder owned by the
        // fixture, and since each test gets its own fixture, none can read what another stored.
        signIn({myIdProvider.overrideWithValue(QString("u1")), isOwnerProvider.overrideWithValue(true),
                prefsProvider.overrideWithValue(Prefs::openFile(_dir.filePath("prefs.ini")))});
    }
    // The screens open over a page, as the project screen opens them.
    void openAt(const QString& first)
    {
        open(
            {420, 900},
            {Route{.path = "/home", .builder = stub},
             Route{.path = "/project/:id/meetings",
                   .builder = [](const RouteState& s) { return new screens::meetings::MeetingsScreen(s.param("id")); }},
             Route{.path = "/meeting/:id",
                   .builder = [](const RouteState& s) { return new screens::meetings::MeetingScreen(s.param("id")); }}},
            "/home");
        // Pushed on top of /home rather than opened as the first route, so a screen that closes
        // itself has a page to return to. The removal test at the end depends on this.
        _router->push(first);
    }
    // Finds the first widget with this exact name and type that is shown within the window. Hidden
    // matches are passed over, so null means either absent or hidden, and callers that expect a
    // widget must wait for it before using the pointer.
    template<class T = QWidget>
    T* visible(const QString& name) const
    {
        for (T* w : _window->findChildren<T*>(name))
            if (w->isVisibleTo(_window.get()))
                return w;
        return nullptr;
    }
    // Matches the start of the name, so "meeting:" collects the cards, whose names end in an id,
    // without catching names such as "meeting.more".
    template<class T = QWidget>
    QList<T*> all(const QString& prefix) const
    {
        QList<T*> out;
        for (T* w : _window->findChildren<T*>())
            if (w->objectName().startsWith(prefix) && w->isVisibleTo(_window.get()))
                out << w;
        return out;
    }
    // Reads the title from the first visible screen. It is empty when no screen is visible or the
    // screen has set no title.
    QString title() const
    {
        for (Screen* s : _window->findChildren<Screen*>())
            if (s->isVisibleTo(_window.get()))
                return s->fields().title.value_or(QString());
        return {};
    }
    QString text(const QString& name) const
    {
        auto* t = visible<VText>(name);
        return t ? t->text() : QString();
    }
    QStringList texts(const QString& name) const
    {
        QStringList out;
        for (VText* t : _window->findChildren<VText*>(name))
            if (t->isVisibleTo(_window.get()))
                out << t->text();
        return out;
    }
    // Both helpers report whether they succeeded, so they can serve as the condition of waitUntil:
    // the attempt is repeated until the sheet or button is there, and then the wait ends.
    bool pick(const QString& label) { return test::pickInSheet(_window.get(), label); }
    bool press(const QString& label) { return test::pressButton(_window.get(), label, false); }
    bool hasAddButton() const
    {
        for (auto* b : _window->findChildren<VeButton*>("meetings.add"))
            if (b->isVisibleTo(_window.get()))
                return true;
        return false;
    }

    QTemporaryDir _dir;
};

} // namespace

TEST_F(MeetingScreensTest, ListFiltersByKindAndOpensAMeeting)
{
    openAt("/project/p1/meetings");
    ASSERT_TRUE(test::waitUntil([&] { return all("meeting:").size() == 2; }));
    EXPECT_TRUE(hasAddButton());
    // The team card hides its client person and the client card shows everything, in the order the
    // server sent them.
    EXPECT_EQ(texts("meeting.facts"), (QStringList{"with Asha", "Mr Kest · us: Asha · Our office"}));
    EXPECT_EQ(texts("meeting.points").value(0), "<b>x</b>");

    // The new reply has to be in place before the change is announced, since the announcement
    // makes the list load again. Dropping m2 also leaves no client meeting, which the filter step
    // below needs in order to show the empty note.
    _server.on("GET", "/api/v1/projects/p1/meetings/",
               test::Reply::json(QJsonObject{{"results", QJsonArray{meetingJson("m1", "team")}}}));
    _box->read(syncHubProvider)->changed({"project:p1"});
    ASSERT_TRUE(test::waitUntil([&] { return all("meeting:").size() == 1; }));
    _box->read(screens::meetings::_meetingFilter.notifier)->setState("client");
    ASSERT_TRUE(test::waitUntil([&] { return visible<EmptyNote>("meetings.empty") != nullptr; }));
    EXPECT_TRUE(all("meeting:").isEmpty());
    _box->read(screens::meetings::_meetingFilter.notifier)->setState("team");
    ASSERT_TRUE(test::waitUntil([&] { return all("meeting:").size() == 1; }));

    // all() returns plain widgets unless told otherwise, so the cast relies on the cards being
    // Pressable.
    static_cast<Pressable*>(all("meeting:").at(0))->click();
    ASSERT_TRUE(test::waitUntil([&] { return visible<screens::meetings::MeetingScreen>("MeetingScreen") != nullptr; }));
    EXPECT_EQ(visible<screens::meetings::MeetingScreen>("MeetingScreen")->id(), "m1");
}

// The project reply is held back 300 ms while the meetings answer at once, so the cards appear
// before the status is known. The button must be there at that point and go once "closed" arrives.
// The project name joins the title after the same reply.
TEST_F(MeetingScreensTest, FooterOnlyWhileTheProjectIsNotClosed)
{
    // Still loading: the button is there.
    _server.on("GET", "/api/v1/projects/p1/", test::Reply::json(projectJson("closed")).after(300));
    openAt("/project/p1/meetings");
    ASSERT_TRUE(test::waitUntil([&] { return all("meeting:").size() == 2; }));
    EXPECT_TRUE(hasAddButton());
    ASSERT_TRUE(test::waitUntil([&] { return !hasAddButton(); }));
    ASSERT_TRUE(test::waitUntil([&] { return title() == "Meeting notes · Roof works"; }));
}

TEST_F(MeetingScreensTest, NewNotesAskTheKindAndSendOnlyTheirFields)
{
    _server.on("POST", "/api/v1/projects/p1/meetings/", test::Reply::json(QJsonObject{}));
    openAt("/project/p1/meetings");
    ASSERT_TRUE(test::waitUntil([&] { return hasAddButton(); }));
    // The expected keys are in alphabetical order, not form order, because QJsonObject::keys()
    // returns them sorted.
    struct Case {
        QString kind;
        QStringList keys;
        QString place;
    } cases[] = {
        {"Team meeting", {"attendees", "decisions", "held_on", "kind", "points", "title"}, ""},
        {"Client meeting",
         {"attendees", "client_people", "decisions", "held_on", "kind", "place", "points", "title"},
         "At the client"},
    };
    // The server keeps earlier requests, so this count picks out the newest: the first round waits
    // for one and reads index 0, the second waits for two and reads index 1.
    int sent = 0;
    for (const Case& c : cases) {
        for (auto* b : _window->findChildren<VeButton*>("meetings.add"))
            if (b->isVisibleTo(_window.get()))
                b->click();
        ASSERT_TRUE(test::waitUntil([&] { return pick(c.kind); })) << c.kind.toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return visible<VeButton>("question.main") != nullptr; }));
        // The form is sent untouched, so the body shows its defaults: empty points, today's date
        // and, for a client meeting, "At the client".
        visible<VeButton>("question.main")->click();
        ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/projects/p1/meetings/", ++sent));
        const QJsonObject body = _server.requests("POST", "/api/v1/projects/p1/meetings/").at(sent - 1).object();
        EXPECT_EQ(body.keys(), c.keys);
        EXPECT_EQ(body.value("points").toString(), "");
        EXPECT_EQ(body.value("held_on").toString(), QDate::currentDate().toString(Qt::ISODate));
        // For a team meeting the key is missing altogether, and a missing value also reads as an
        // empty string. The key comparison above is what proves that it was not sent.
        EXPECT_EQ(body.value("place").toString(), c.place);
        EXPECT_EQ(body.value("kind").toString(), c.kind == "Team meeting" ? "team" : "client");
        // Without this wait the next round could find the main button of the form that is still
        // closing and press that one.
        ASSERT_TRUE(test::waitUntil([&] { return !visible<VeButton>("question.main"); }));
        test::settle(); // the closed form leaves its window
    }
}

TEST_F(MeetingScreensTest, ReaderSeesNoActionsAndCommentsOnceOnADoubleEnter)
{
    _server.on("GET", "/api/v1/meetings/m1/", test::Reply::json(meetingJson("m1", "team", false)));
    // The delay keeps the first comment in flight while the second click arrives.
    _server.on("POST", "/api/v1/meetings/m1/comments/", test::Reply::json(QJsonObject{}).after(100));
    openAt("/meeting/m1");
    ASSERT_TRUE(test::waitUntil([&] { return visible("meeting.noComments") != nullptr; }));
    EXPECT_EQ(title(), "Team meeting");
    EXPECT_FALSE(visible("meeting.more"));
    EXPECT_FALSE(visible("meeting.preview"));
    EXPECT_EQ(visible<Muted>("meeting.noComments")->findChild<VText*>()->text(), "No comments yet. Add yours below.");
    // A team meeting: no client facts.
    EXPECT_EQ(texts("meeting.factLabel"), (QStringList{"Who was there", "Noted by"}));

    auto* screen = visible<screens::meetings::MeetingScreen>("MeetingScreen");
    // Blank text must not be sent. Settling first gives a wrong request time to show up before the
    // count is read.
    screen->composer()->setText("   ");
    visible<Pressable>("meeting.send")->click();
    test::settle();
    EXPECT_EQ(_server.count("POST", "/api/v1/meetings/m1/comments/"), 0);
    // The spaces around the text must be gone from the body that is sent. Two clicks follow with
    // no wait between them, standing in for a double Enter.
    screen->composer()->setText(" Looks good ");
    visible<Pressable>("meeting.send")->click();
    visible<Pressable>("meeting.send")->click();
    ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/meetings/m1/comments/", 1));
    // Counting only after the box has emptied, not as soon as the first request arrives, gives a
    // second one the chance to be noticed.
    ASSERT_TRUE(test::waitUntil([&] { return screen->composer()->text().isEmpty(); }));
    EXPECT_EQ(_server.count("POST", "/api/v1/meetings/m1/comments/"), 1);
    EXPECT_EQ(_server.requests("POST", "/api/v1/meetings/m1/comments/").at(0).object(),
              (QJsonObject{{"body", "Looks good"}}));

    // A failure keeps the text.
    _server.on("POST", "/api/v1/meetings/m1/comments/", test::Reply::error(400, "Too long"));
    screen->composer()->setText("Again");
    visible<Pressable>("meeting.send")->click();
    ASSERT_TRUE(waitForToast("Too long"));
    EXPECT_EQ(screen->composer()->text(), "Again");
}

TEST_F(MeetingScreensTest, OwnRecentCommentsCanBeRemovedOutsidePreview)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Created by u1, who is also the viewer, so the last fact, "Noted by", reads "You".
    _server.on("GET", "/api/v1/meetings/m1/", test::Reply::json(meetingJson("m1", "client", true, "u1")));
    _server.on("GET", "/api/v1/meetings/m1/comments/",
               test::Reply::json(QJsonArray{commentJson("c1", true, now.addSecs(600)),
                                            commentJson("c2", false, now.addSecs(600)),
                                            commentJson("c3", true, now.addSecs(-5))}));
    _server.on("DELETE", "/api/v1/meetings/m1/comments/c1/", test::Reply::withStatus(204));
    openAt("/meeting/m1");
    ASSERT_TRUE(test::waitUntil([&] { return all("comment:").size() == 3; }));
    EXPECT_EQ(title(), "Client meeting");
    EXPECT_EQ(texts("meeting.factValue").last(), "You");
    auto removes = all<BarButton>("comment.remove");
    ASSERT_EQ(removes.size(), 1);
    // Only the start is compared, because the time that follows depends on when the test runs.
    EXPECT_TRUE(removes[0]->fields().tooltip.startsWith("Remove my comment (possible until "));
    // "You · " is exactly six characters, and the rest of the header is left unchecked.
    EXPECT_EQ(texts("comment.header").value(0).left(6), "You · ");

    // Preview: no edit actions, no remove buttons, the composer stays.
    visible<BarButton>("meeting.preview")->click();
    ASSERT_TRUE(test::waitUntil([&] { return visible("meeting.previewBox") != nullptr; }));
    EXPECT_TRUE(all<BarButton>("comment.remove").isEmpty());
    EXPECT_FALSE(visible("meeting.more"));
    EXPECT_TRUE(visible("meeting.composer"));
    ASSERT_TRUE(press("End preview"));
    // The menu coming back shows that preview has ended, so the remove button can be looked for
    // again.
    ASSERT_TRUE(test::waitUntil([&] { return visible("meeting.more") != nullptr; }));

    // Looked up afresh, because preview took the earlier buttons off the screen and the pointer
    // held in removes may no longer be valid.
    all<BarButton>("comment.remove").at(0)->click();
    ASSERT_TRUE(_server.waitForRequests("DELETE", "/api/v1/meetings/m1/comments/c1/", 1));
}

TEST_F(MeetingScreensTest, ChangingNeverAsksTheKindAndRemovingClosesTheScreen)
{
    QJsonObject client = meetingJson("m1", "client");
    // An empty stored place makes the form show its default, and saving without touching anything
    // then sends "At the client".
    client.insert("place", "");
    _server.on("GET", "/api/v1/meetings/m1/", test::Reply::json(client));
    _server.on("PATCH", "/api/v1/meetings/m1/", test::Reply::json(QJsonObject{}));
    _server.on("DELETE", "/api/v1/meetings/m1/", test::Reply::withStatus(204));
    openAt("/meeting/m1");
    ASSERT_TRUE(test::waitUntil([&] { return visible<BarButton>("meeting.more") != nullptr; }));

    visible<BarButton>("meeting.more")->click();
    ASSERT_TRUE(test::waitUntil([&] { return pick("Change the notes"); }));
    // The form comes straight after the menu choice, with no step for the kind. The kind in the
    // body is therefore the meeting's own.
    ASSERT_TRUE(test::waitUntil([&] { return visible<VeButton>("question.main") != nullptr; }));
    visible<VeButton>("question.main")->click();
    ASSERT_TRUE(_server.waitForRequests("PATCH", "/api/v1/meetings/m1/", 1));
    const QJsonObject body = _server.requests("PATCH", "/api/v1/meetings/m1/").at(0).object();
    EXPECT_EQ(body.value("place").toString(), "At the client");
    EXPECT_EQ(body.value("kind").toString(), "client");
    EXPECT_EQ(body.value("client_people").toString(), "Mr Kest");
    // The form must be gone before the menu is opened again for the removal.
    ASSERT_TRUE(test::waitUntil([&] { return !visible<VeButton>("question.main"); }));

    visible<BarButton>("meeting.more")->click();
    ASSERT_TRUE(test::waitUntil([&] { return pick("Remove the notes"); }));
    // Removing takes a second step: the menu entry only asks, and the request goes out after
    // "Remove" is pressed.
    ASSERT_TRUE(test::waitUntil([&] { return press("Remove"); }));
    ASSERT_TRUE(_server.waitForRequests("DELETE", "/api/v1/meetings/m1/", 1));
    ASSERT_TRUE(test::waitUntil([&] { return !visible<screens::meetings::MeetingScreen>("MeetingScreen"); }));
}
