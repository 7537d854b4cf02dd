// Task actions and reminders against the loopback server: what is posted, in which order,
// what is announced and where the task goes; the words of reminders and the moment's UTC
// text; and the error envelope's fields in the server's own order.
#include "harness.h"
#include "pieces/widgets/fixture.h"

#include "core/api.h"
#include "core/format.h"
#include "data/follow.h"
#include "kit/kit.h"
#include "pieces/task_rows.h"
#include "pieces/reminders.h"
#include "pieces/task_actions.h"

#include <QCalendarWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include "kit/sheets.h"
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace core;
using namespace data;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;

using namespace sheettest;

namespace {

// Googletest builds a new fixture object for each test, so _topics starts empty in each one. The
// tests watch two effects through it: what was announced, by _topics, and where the follow state
// points, by followed().
class Tasks : public piecestest::Fixture {
protected:
    // The hooks for a task action, wired to the same box that the test reads afterwards. The
    // announce lambda captures this, so the returned value must not be used after the fixture is
    // gone.
    Doing::Taken doing()
    {
        Doing::Taken d;
        d.api = _box->read(apiProvider);
        d.announce = [this](const QStringList& t) { _topics.append(t); };
        // Read once here and captured by the lambda, so a call to follow writes to the provider
        // that followed() reads back.
        auto follow = _box->read(taskFollowProvider.notifier);
        d.follow = [follow](const QString& id, const QString& state) { follow->setState(TaskFollow{id, state}); };
        return d;
    }
    // Same api and announce as doing(), but with follow left empty: the reminder tests hand over
    // no way to move the follow state.
    Doing::Taken reminding()
    {
        return {.api = _box->read(apiProvider),
                .announce = [this](const QStringList& t) { _topics.append(t); },
                .follow = {}};
    }
    // Empty until something sets the provider, which lets a test tell "not moved" from "moved to
    // some state".
    std::optional<TaskFollow> followed() { return _box->read(taskFollowProvider); }

    // The identifiers return in the expectations: t1 in the request path and in "task:t1", p1 in
    // "project:p1", and the first word of the full name in "Send back to Asha".
    api::models::TaskDetail task()
    {
        api::models::TaskDetail t;
        t.id = "t1";
        t.project.id = "p1";
        t.assignee.id = "u2";
        t.assignee.fullName = "Asha Iyer";
        return t;
    }

    // One entry per announce call, so the outer size counts announcements and each inner list
    // keeps the order of its topics.
    QList<QStringList> _topics;
};

// Lists compare element by element, so the order counts. The reminder tests expect a different
// list, {"task:t1", "tasks"}, with no project topic.
const QStringList taskTopics{"tasks", "task:t1", "project:p1"};

} // namespace

TEST_F(Tasks, ActionsPostTheirBodyAnnounceAndFollow)
{
    // What is followed depends on both the action and the reply. A reply of in_progress, submitted
    // or on_hold is followed as "open", while done and cancelled keep their own names; yet "leave"
    // gets done back and follows nothing. A null reply, as for "resume", still counts as success
    // and is still announced.
    struct Case {
        QString action;
        std::optional<QJsonObject> body;
        QJsonValue reply;
        std::optional<QString> follows; // none: left as it was
    } cases[] = {
        {"start", std::nullopt, QJsonObject{{"status", "in_progress"}}, "open"},
        {"approve", QJsonObject{{"now", true}}, QJsonObject{{"status", "done"}}, "done"},
        {"cancel", QJsonObject{{"reason", "Not needed"}}, QJsonObject{{"status", "cancelled"}}, "cancelled"},
        {"submit", std::nullopt, QJsonObject{{"status", "submitted"}}, "open"},
        {"hold", QJsonObject{{"reason", "Rain"}}, QJsonObject{{"status", "on_hold"}}, "open"},
        {"leave", std::nullopt, QJsonObject{{"status", "done"}}, std::nullopt},
        {"remind-missing", std::nullopt, QJsonObject{{"sent", 2}}, std::nullopt},
        {"resume", std::nullopt, QJsonValue(QJsonValue::Null), std::nullopt},
    };
    for (const Case& c : cases) {
        // Start from another task's state. With nothing set, an action that moves the state
        // wrongly to an empty value could not be told from one that leaves it alone; here "leave"
        // must still show other/open and "start" must show t1/open.
        _box->read(taskFollowProvider.notifier)->setState(TaskFollow{"other", "open"});
        _topics.clear();
        // The log and _topics outlive a pass of the loop, so both are emptied for the counts below
        // to belong to this case alone.
        _server.clearLog();
        const QString path = "/api/v1/tasks/t1/" + c.action + "/";
        _server.on("POST", path, test::Reply::json(c.reply));
        ASSERT_TRUE(test::run(task_widgets::taskAct(doing(), task(), c.action, c.body)).ok()) << c.action.toStdString();
        const auto sent = _server.requests("POST", path);
        ASSERT_EQ(sent.size(), 1);
        // An action without a body is expected to post an empty object, not an empty request:
        // "start" sends {}.
        EXPECT_EQ(sent[0].json(), QJsonValue(c.body.value_or(QJsonObject()))) << c.action.toStdString();
        // The outer list holds a single entry, so a second announcement fails here as well as a
        // wrong topic.
        EXPECT_EQ(_topics, QList<QStringList>{taskTopics}) << c.action.toStdString();
        const TaskFollow expected = c.follows ? TaskFollow{"t1", *c.follows} : TaskFollow{"other", "open"};
        EXPECT_EQ(followed(), expected) << c.action.toStdString();
    }
}

TEST_F(Tasks, ARefusedActionAnnouncesAndMovesNothing)
{
    // The refusal carries a message and no fields, and that message must come back unchanged in
    // the ApiError.
    _server.on("POST", "/api/v1/tasks/t1/submit/", test::Reply::error(409, "Tick the checklist first."));
    const auto out = test::run(task_widgets::taskAct(doing(), task(), "submit"));
    ASSERT_TRUE(out.failed());
    EXPECT_EQ(out.errorAs<ApiError>()->message, "Tick the checklist first.");
    EXPECT_TRUE(_topics.isEmpty());
    // No follow state was seeded in this test, so an empty optional shows that nothing was
    // written, not even the old value again.
    EXPECT_FALSE(followed().has_value());
}

TEST_F(Tasks, SendingBackAsksWhyThenReturnsWithTheReason)
{
    _server.on("POST", "/api/v1/tasks/t1/return/", test::Reply::json(QJsonObject{{"status", "todo"}}));
    // The dismissed question comes first, then the answered one, against the same route. Leaving
    // by the barrier must still finish the task, but without a request.
    for (bool answer : {false, true}) {
        _server.clearLog();
        // A new window for each pass, so the question and the toast that are found belong to this
        // pass.
        Window w;
        // Started rather than run to its end, because it finishes after the question is answered
        // or left, and the test has to do that itself.
        auto out = test::start(task_widgets::sendTaskBack(w.screen, doing(), task()));
        QApplication::processEvents();
        EXPECT_EQ(w.find<VText>("question.title")->text(), "Send back to Asha");
        if (answer) {
            // The third quick pill stands for "Wrong file attached". Tapping it supplies the
            // reason, so no text has to be typed before the main button is pressed.
            w.find<PillsBase>("askText.quick")->pills().at(2)->click();
            w.click("question.main");
        } else {
            leave(w, Way::barrier);
        }
        ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
        if (!answer) {
            // A request sent by mistake may reach the server after the task is done. The short
            // wait gives it time to show up before the count is checked for zero.
            test::settle(20);
            EXPECT_EQ(_server.count("POST", "/api/v1/tasks/t1/return/"), 0);
            continue;
        }
        ASSERT_TRUE(_server.waitForRequests("POST", "/api/v1/tasks/t1/return/", 1));
        // The first entry in the whole log is the return itself, so this also shows that no other
        // request went out before it.
        EXPECT_EQ(_server.requests().at(0).object(), (QJsonObject{{"reason", "Wrong file attached"}}));
        ASSERT_TRUE(ToastHost::of(w.window.get())->current());
        EXPECT_EQ(ToastHost::of(w.window.get())->current()->text(), "Sent back to Asha");
    }
}

TEST(TaskLines, DueTextAndLamp)
{
    // The moment is passed in, so these texts don't depend on the clock. It is a Tuesday, which
    // makes 11 December a past Friday and 19 December the coming Saturday.
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 0));
    auto card = [](std::optional<QDate> day, std::optional<QString> time, bool overdue) {
        api::models::TaskCard t;
        t.status = "todo";
        t.dueDate = day;
        t.dueTime = time;
        t.isOverdue = overdue;
        return t;
    };
    const QDate today = now.date();
    // The overdue wording comes from the flag, not from comparing dates: 11 December reads "Was
    // due fri 11 dec" with it and "Fri 11 Dec, 8:00 AM" without it. A time today stands alone, as
    // "2:30 PM", while other days keep the day before the time. With no date at all there is no
    // text, which is not the same as an empty one.
    struct Case {
        api::models::TaskCard task;
        std::optional<QString> text;
    } cases[] = {
        {card(today, std::nullopt, false), "Today"},
        {card(today, "14:30", false), "2:30 PM"},
        {card(today.addDays(1), "09:05", false), "Tomorrow, 9:05 AM"},
        {card(today.addDays(-1), std::nullopt, true), "Was due yesterday"},
        {card(QDate(2026, 12, 11), std::nullopt, true), "Was due fri 11 dec"},
        {card(QDate(2026, 12, 11), "08:00", false), "Fri 11 Dec, 8:00 AM"},
        {card(QDate(2026, 12, 19), std::nullopt, false), "Sat 19 Dec"},
        {card(std::nullopt, std::nullopt, false), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(task_widgets::dueText(c.task, now), c.text) << c.text.value_or("none").toStdString();
    // Without a due day, the instant's local day.
    api::models::TaskCard at = card(std::nullopt, std::nullopt, false);
    // The instant is at 18:00, yet the text is "Tomorrow" with no hour: it supplies the day, and a
    // time is shown when dueTime is set.
    at.dueAt = QDateTime(today.addDays(1), QTime(18, 0));
    EXPECT_EQ(task_widgets::dueText(at, now), "Tomorrow");

    // A submitted task reads differently to the person who created it. With the creator u1, viewer
    // u1 is told to check it, while u2 and an unnamed viewer both get plain "Waiting".
    api::models::TaskCard t;
    t.status = "submitted";
    t.createdBy.id = "u1";
    EXPECT_EQ(task_widgets::taskLamp(t, QString("u1")).label, "Waiting for your check");
    EXPECT_EQ(task_widgets::taskLamp(t, QString("u2")).label, "Waiting");
    EXPECT_EQ(task_widgets::taskLamp(t).label, "Waiting");
    EXPECT_TRUE(task_widgets::isGeneral(t));
    // The optional must hold a StepRef before its id can be set through the arrow. Having a step
    // is what stops the task from being general.
    t.step = api::models::StepRef();
    t.step->id = "s1";
    EXPECT_FALSE(task_widgets::isGeneral(t));
}

// ---- Reminders

TEST(ReminderWords, BeforeWordsAndReminderWords)
{
    // Whole days win over whole hours, and whole hours over minutes: 1440 is also 24 hours but
    // reads "1 day", and 90 is not a multiple of 60, so it stays "90 min". Zero divides evenly by
    // a day and therefore reads "0 days".
    const QList<std::pair<qint64, QString>> before{{1440, "1 day"}, {2880, "2 days"}, {60, "1 hour"}, {120, "2 hours"},
                                                   {15, "15 min"},  {90, "90 min"},   {0, "0 days"}};
    for (const auto& [m, text] : before)
        EXPECT_EQ(reminders::beforeWords(m), text) << m;

    // A reminder with nothing filled in gives an empty text, without stray separators.
    api::models::TaskReminder r;
    EXPECT_EQ(reminders::reminderWords(r), "");
    r.kind = "auto";
    r.remindAt = QDateTime(QDate(2026, 12, 15), QTime(16, 0));
    // The parts come in a fixed order: the offset, the time of day, then "automatic". That last
    // part goes away below when the kind changes from "auto" to "user".
    r.beforeMinutes = 30;
    EXPECT_EQ(reminders::reminderWords(r), "30 min before \u00B7 4:00 PM \u00B7 automatic");
    r.kind = "user";
    r.beforeMinutes = 60;
    EXPECT_EQ(reminders::reminderWords(r), "1 hour before \u00B7 4:00 PM");
}

TEST(ReminderWords, MomentsAreSentInUtcAcrossClockChanges)
{
    // The offset in force at that moment is taken off. 19800 seconds is 5 h 30 min, so 15:30
    // becomes 10:00. In Berlin 01:30 less one hour is 00:30 and 03:30 less two is 01:30: two hours
    // apart on the wall, one in UTC. In October 04:15 is winter time again, less one hour. New
    // York's 03:30 is four hours behind UTC, giving 07:30.
    struct Case {
        QDateTime local;
        QString utc;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 14), QTime(15, 30), QTimeZone(19800)), "2026-12-14T10:00:00.000Z"},
        // The night the clocks go forward: 01:30 is still winter time, 03:30 already summer time.
        {QDateTime(QDate(2026, 3, 29), QTime(1, 30), QTimeZone("Europe/Berlin")), "2026-03-29T00:30:00.000Z"},
        {QDateTime(QDate(2026, 3, 29), QTime(3, 30), QTimeZone("Europe/Berlin")), "2026-03-29T01:30:00.000Z"},
        {QDateTime(QDate(2026, 10, 25), QTime(4, 15), QTimeZone("Europe/Berlin")), "2026-10-25T03:15:00.000Z"},
        {QDateTime(QDate(2026, 3, 8), QTime(3, 30), QTimeZone("America/New_York")), "2026-03-08T07:30:00.000Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reminders::utcText(c.local), c.utc);
}

TEST_F(Tasks, SavingSendsEachInOrderAndCollectsRefusals)
{
    // Nothing chosen: nothing sent, nothing announced.
    EXPECT_TRUE(test::run(reminders::saveReminders(reminding(), "t1", std::nullopt, {})).get().isEmpty());
    // The log is still empty here, so the counts and positions further down start from the first
    // real save.
    EXPECT_EQ(_server.requests().size(), 0);
    EXPECT_TRUE(_topics.isEmpty());

    const QDateTime moment(QDate(2026, 12, 14), QTime(15, 30), QTimeZone(19800));
    // The moment is tested for first because its body has no before_minutes. The two refusals
    // differ in shape: one has a field message beside its general one, the other a general message
    // alone.
    _server.on("POST", "/api/v1/tasks/t1/reminders/", [](const test::Request& r) {
        if (r.object().contains("remind_at"))
            return test::Reply::error(400, "Check it.", {{"remind_at", QJsonArray{"Pick a later time."}}});
        if (r.object().value("before_minutes").toInt() == 60)
            return test::Reply::error(400, "No due time.");
        return test::Reply::json(QJsonObject{{"id", "r1"}}, 201);
    });
    // Refusals come back as texts in the value, not as a failed outcome, so get() is usable
    // although two of the three requests are refused.
    const auto errors = test::run(reminders::saveReminders(reminding(), "t1", moment, {15, 60})).get();
    // The order is that of sending, offsets before the moment. Where the reply has a field message
    // it is taken instead of the general one, so "Check it." does not appear.
    EXPECT_EQ(errors, (QStringList{"No due time.", "Pick a later time."}));
    const auto sent = _server.requests("POST", "/api/v1/tasks/t1/reminders/");
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].object(), (QJsonObject{{"before_minutes", 15}}));
    // The refusal of 60 does not stop the moment after it from being sent.
    EXPECT_EQ(sent[1].object(), (QJsonObject{{"before_minutes", 60}}));
    EXPECT_EQ(sent[2].object(), (QJsonObject{{"remind_at", "2026-12-14T10:00:00.000Z"}}));
    // One announcement for the whole batch, made although just one of the three was saved.
    EXPECT_EQ(_topics, (QList<QStringList>{{"task:t1", "tasks"}}));
}

TEST_F(Tasks, ReminderSheetSavesAllAndSaysSoOrKeepsItsChoices)
{
    // Both pickers take their limits from this clock: the earliest day is 14 December, and 10:20
    // plus an hour gives the suggested 11:20.
    platform::time::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 20)); });
    api::models::TaskDetail t = task();
    t.dueDate = QDate(2026, 12, 20);
    t.dueTime = "16:30";
    // The count drops on moment requests alone, since the && skips it for offsets. The first
    // moment is refused and the second accepted, which is what the retry below needs.
    int refusals = 1;
    _server.on("POST", "/api/v1/tasks/t1/reminders/", [&refusals](const test::Request& r) {
        if (r.object().contains("remind_at") && refusals-- > 0)
            return test::Reply::error(400, "Check it.", {{"remind_at", QJsonArray{"Pick a later time."}}});
        return test::Reply::json(QJsonObject{{"id", "r"}}, 201);
    });
    Window w;
    auto out = test::start(reminders::addReminder(w.screen, reminding(), t));
    QApplication::processEvents();
    auto* main = w.find<VeButton>("question.main");
    EXPECT_TRUE(main->looksDisabled()); // nothing chosen yet
    // Looked up again on each use, so the test holds no pill pointer across a tap that may rebuild
    // the row.
    auto pills = [&] { return w.find<RemindChips>("remindChips")->pills()->pills(); };
    // Four offsets in rising order, 15 min, 30 min, 1 hour and 1 day, then the pill for a moment
    // of one's own at index 4.
    ASSERT_EQ(pills().size(), 5);
    pills().at(0)->click(); // 15 min before
    QApplication::processEvents();
    pills().at(2)->click(); // 1 hour
    QApplication::processEvents();
    pills().at(4)->click(); // pick a moment: the day, then the time
    QApplication::processEvents();
    // The picker opens over the sheet, so it is looked for in the topmost overlay. After its OK
    // the time picker takes that place.
    auto* calendar = OverlayHost::of(w.window.get())->top()->findChild<QCalendarWidget*>("dayPicker.calendar");
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->minimumDate(), QDate(2026, 12, 14));
    // The calendar opens on the task's due day rather than on today.
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 20));
    w.click("dayPicker.ok");
    auto* clock = OverlayHost::of(w.window.get())->top()->findChild<sheets::TimePicker*>("timePicker.edit");
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->time(), QTime(11, 20)); // an hour from now
    clock->setTime(QTime(15, 30));
    w.click("timePicker.ok");
    QApplication::processEvents();
    // The pill now shows the picked moment in place of its invitation to pick one.
    EXPECT_EQ(pills().at(4)->label(), format::dayAndTime(QDateTime(QDate(2026, 12, 20), QTime(15, 30))));

    w.click("question.main");
    // The error text may exist but be hidden, so waiting for it to be found is not enough.
    ASSERT_TRUE(test::waitUntil(
        [&] { return w.find<VText>("reminderSheet.error") && !w.find<VText>("reminderSheet.error")->isHidden(); }));
    EXPECT_EQ(w.find<VText>("reminderSheet.error")->text(), "Pick a later time.");
    EXPECT_FALSE(out->done);
    // Two offsets and the moment were all sent, though the last was refused. What was saved has
    // already been announced, while the sheet stays open.
    EXPECT_EQ(_server.count("POST", "/api/v1/tasks/t1/reminders/"), 3);
    EXPECT_EQ(_topics.size(), 1);
    // The two saved offsets now show as set: chosen, and not to be tapped again.
    EXPECT_TRUE(pills().at(0)->isChosen() && !pills().at(0)->isEnabled());
    EXPECT_TRUE(pills().at(2)->isChosen() && !pills().at(2)->isEnabled());
    // The refused moment keeps its choice but stays enabled, so it can be changed or sent again.
    EXPECT_TRUE(pills().at(4)->isChosen() && pills().at(4)->isEnabled());
    // Again: only the refused moment goes, the sheet closes and says so.
    w.click("question.main");
    ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
    const auto sent = _server.requests("POST", "/api/v1/tasks/t1/reminders/");
    // The log was not cleared, so three requests from the first press plus one retry make four,
    // and index 3 is the retry.
    ASSERT_EQ(sent.size(), 4);
    // This moment is in the machine's own time zone, so its UTC text differs between machines and
    // is computed rather than written out.
    EXPECT_EQ(sent[3].object(),
              (QJsonObject{{"remind_at", reminders::utcText(QDateTime(QDate(2026, 12, 20), QTime(15, 30)))}}));
    ASSERT_TRUE(ToastHost::of(w.window.get())->current());
    EXPECT_EQ(ToastHost::of(w.window.get())->current()->text(), "Reminder set");
}

TEST_F(Tasks, ReminderSheetShowsTheTasksOwnOffsetsAsSetAndSendsTheOthersOnly)
{
    api::models::TaskDetail t = task();
    t.dueDate = QDate(2026, 12, 20);
    t.dueTime = "16:30";
    // A reminder of either kind takes the pill of its offset: the custom one takes 15 min, and the
    // automatic one, at 1440 minutes, takes 1 day.
    api::models::TaskReminder fifteen;
    fifteen.id = "r1";
    fifteen.kind = "custom";
    fifteen.beforeMinutes = 15;
    api::models::TaskReminder automatic;
    automatic.id = "r2";
    automatic.kind = "auto";
    automatic.beforeMinutes = 1440;
    api::models::TaskReminder fixed; // at a moment: no offset is taken by it
    fixed.id = "r3";
    fixed.kind = "custom";
    fixed.remindAt = QDateTime(QDate(2026, 12, 19), QTime(9, 0));
    // Counts down on the 30-minute request alone, so that one is refused once and then accepted,
    // whatever else is sent between.
    int refusals = 1;
    _server.on("POST", "/api/v1/tasks/t1/reminders/", [&refusals](const test::Request& r) {
        if (r.object().value("before_minutes").toInt() == 30 && refusals-- > 0)
            return test::Reply::error(400, "Not now.");
        return test::Reply::json(QJsonObject{{"id", "r"}}, 201);
    });
    Window w;
    auto out = test::start(reminders::addReminder(w.screen, reminding(), t, {fifteen, automatic, fixed}));
    QApplication::processEvents();
    auto pills = [&] { return w.find<RemindChips>("remindChips")->pills()->pills(); };
    ASSERT_EQ(pills().size(), 5);
    // Chosen and offered are opposites before the first tap: what the task already has is marked
    // but locked, the rest is open. The moment's pill stays open although the task has a reminder
    // at a fixed moment.
    struct Shown {
        int at;
        bool chosen;
        bool offered;
    } shown[] = {{0, true, false}, {1, false, true}, {2, false, true}, {3, true, false}, {4, false, true}};
    for (const Shown& c : shown) {
        EXPECT_EQ(pills().at(c.at)->isChosen(), c.chosen) << c.at;
        EXPECT_EQ(pills().at(c.at)->isEnabled(), c.offered) << c.at;
    }
    EXPECT_EQ(pills().at(0)->label(), "15 min before \u00B7 set");
    EXPECT_EQ(pills().at(3)->label(), "1 day \u00B7 set");
    EXPECT_TRUE(w.find<VeButton>("question.main")->looksDisabled()) << "what is set is not chosen again";
    pills().at(0)->click(); // already set: nothing
    QApplication::processEvents();
    EXPECT_TRUE(w.find<VeButton>("question.main")->looksDisabled());

    pills().at(1)->click(); // 30 min
    QApplication::processEvents();
    pills().at(2)->click(); // 1 hour
    QApplication::processEvents();
    w.click("question.main");
    ASSERT_TRUE(test::waitUntil(
        [&] { return w.find<VText>("reminderSheet.error") && !w.find<VText>("reminderSheet.error")->isHidden(); }));
    EXPECT_EQ(w.find<VText>("reminderSheet.error")->text(), "Not now.");
    w.click("question.main");
    ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
    // Bodies in order of arrival. The second press sends 30 again but not 60, which was saved the
    // first time, and the task's own 15 and 1440 are absent throughout.
    QList<QJsonObject> bodies;
    for (const test::Request& r : _server.requests("POST", "/api/v1/tasks/t1/reminders/"))
        bodies << r.object();
    EXPECT_EQ(bodies,
              (QList<QJsonObject>{{{"before_minutes", 30}}, {{"before_minutes", 60}}, {{"before_minutes", 30}}}));
}

TEST_F(Tasks, ChipsAndCancelledMoments)
{
    platform::time::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 20)); });
    Window w;
    // The chips start with a moment already chosen, so that the cancelled picker below has
    // something to clear.
    std::optional<QDateTime> time = QDateTime(QDate(2026, 12, 15), QTime(9, 0));
    int asked = 0;
    auto* chips = new RemindChips({.time = time,
                                   .onTime =
                                       [&](std::optional<QDateTime> t) {
                                           time = t;
                                           ++asked;
                                       }},
                                  w.screen);
    chips->show();
    ASSERT_EQ(chips->items().size(), 1); // no due time: only the moment's pill
    EXPECT_TRUE(chips->pills()->pills().at(0)->isChosen());
    // A day, then the time picker cancelled: no moment, the earlier one gone.
    chips->pills()->pills().at(0)->click();
    QApplication::processEvents();
    // Accepting the day does not report anything yet: the callback is expected once, after the
    // time picker has been left.
    w.click("dayPicker.ok");
    leave(w, Way::cancel);
    ASSERT_TRUE(test::waitUntil([&] { return asked == 1; }));
    EXPECT_FALSE(time.has_value());
    // With a due time the four offsets join the moment's pill, making five items.
    EXPECT_EQ(RemindChips({.hasDueTime = true}).items().size(), 5);
}

TEST_F(Tasks, RemovingDeletesThenAnnouncesAndARefusalIsAToast)
{
    api::models::TaskReminder r;
    r.id = "r9";
    // The replies are used in turn: the first removal gets 204, the second gets 404.
    _server.on("DELETE", "/api/v1/tasks/t1/reminders/r9/",
               {test::Reply::withStatus(204), test::Reply::error(404, "Already gone.")});
    Window w;
    ASSERT_TRUE(test::run(reminders::removeReminder(w.screen, reminding(), "t1", r)).ok());
    EXPECT_EQ(_topics, (QList<QStringList>{{"task:t1", "tasks"}}));
    // A refusal is still ok() to the caller, because it has been dealt with as a toast. It must
    // not announce, so the count stays at one.
    ASSERT_TRUE(test::run(reminders::removeReminder(w.screen, reminding(), "t1", r)).ok());
    EXPECT_EQ(_topics.size(), 1);
    ASSERT_TRUE(ToastHost::of(w.window.get())->current());
    EXPECT_EQ(ToastHost::of(w.window.get())->current()->text(), "Already gone.");
}

// ---- The error envelope

TEST_F(Tasks, FieldMessagesKeepTheServersOrder)
{
    // Written as raw text because QJsonObject sorts its keys, which would lose the order being
    // tested. The values cover a list, a plain string, an empty list and a list whose first entry
    // is not a string.
    const QByteArray body = R"({"error": {"code": "invalid", "message": "Check the form.",
        "fields": {"zeta": ["Zeta first."], "alpha": "Alpha second.", "mid": [], "beta": [{"x": 1}, "b"]}}})";
    _server.on("POST", "/api/v1/x/", test::Reply::raw(body, "application/json", 400));
    const auto e = test::run(_box->read(apiProvider)->post("/x/")).errorAs<ApiError>();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->fields.keys(), (QStringList{"zeta", "alpha", "mid", "beta"}));
    // By the server's order this is zeta; sorted keys would have put alpha first.
    EXPECT_EQ(e->firstFieldMessage(), "Zeta first.");
    // A plain string is read the same way as a list of messages.
    EXPECT_EQ(e->field("alpha"), "Alpha second.");
    // Built from an object (sorted), the existing way, it still compares and reads.
    const ApiError sorted(400, "x", QJsonObject{{"b", "B"}, {"a", "A"}});
    EXPECT_EQ(sorted.fields, (QJsonObject{{"a", "A"}, {"b", "B"}}));
    EXPECT_EQ(sorted.firstFieldMessage(), "A");
    // An empty list holds no message, so "m" is passed over and "n" supplies the text.
    EXPECT_EQ(ApiError(400, "x", {{"m", QJsonArray{}}, {"n", "N"}}).firstFieldMessage(), "N");
}
