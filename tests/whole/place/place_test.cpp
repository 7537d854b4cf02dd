// A rebuild keeps the person's place: the real screens against the scripted server, one case a
// row. Each case opens a screen, puts the person somewhere in it (scrolled down, a control
// focused, a note half written), does one thing that rebuilds, and compares where the person
// is before and after: every scroll area's offset, the focused control and the typed text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include "core/realtime.h"
#include "core/session.h"
#include "core/sync.h"
#include "platform/router/router.h"
#include "app.h"
#include "screens/expenses.h"
#include "screens/home/home.h"
#include "screens/meetings.h"
#include "screens/task.h"
#include "screens/task/screen.h"
#include "screens/task/form_screen.h"
#include "screens/task/parts.h"
#include "screens/task/form_rules.h"
#include "support/qt_print.h"
#include "support/screen_fixture.h"
#include "screens/home/replies.h"
#include "support/sheet_rows.h"
#include "support/records.h"
#include "kit/foundation/overlay.h"
#include "kit/inputs.h"
#include "kit/keep.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/loaded.h"
#include "scaffold/screen.h"
#include "kit/table.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "kit/toast.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;

using platform::router::Route;
using platform::router::RouteState;

namespace {

using home_test::card;
using test::brief;
using test::page;
const QJsonObject me = brief("me", "Maya Rao");
const QJsonObject ravi = brief("ravi", "Ravi Shah");
const QJsonObject boss = brief("boss", "Anil Gupta");

// Twelve people: the picker needs more than a sheet shows.
const QStringList kPeople{"Asha Iyer", "Bina Shah",  "Dev Menon", "Esha Rao",   "Farid Khan", "Gita Das",
                          "Hari Nair", "Isha Gupta", "Jai Verma", "Kiran Bose", "Priya Sen",  "Vikram Rao"};

// Maya, Ravi and the twelve, whose ids follow their place in kPeople: "u0" is Asha Iyer and "u10"
// is Priya Sen, whom the picker case looks for. Adding a name before hers would shift that id.
QJsonArray members()
{
    QJsonArray out{test::member(me), test::member(ravi)};
    for (int i = 0; i < kPeople.size(); ++i)
        out.append(test::member(brief("u" + QString::number(i), kPeople[i])));
    return out;
}

QJsonObject item(int n, bool done, const QJsonValue& by = QJsonValue::Null)
{
    return test::checkLine("c" + QString::number(n),
                           {{"text", "Line " + QString::number(n) + " of the kitchen wall"},
                            {"is_done", done},
                            {"done_by", by},
                            {"done_at", done ? QJsonValue("2026-03-01T09:30:00Z") : QJsonValue(QJsonValue::Null)},
                            {"position", n}});
}

// The task: mine, in progress, with a checklist of `lines` lines of which `done` are ticked.
QJsonObject taskWithLines(int lines, const QSet<int>& done, const QString& title = "Measure the kitchen wall")
{
    // Lines count from 1 to match the ids c1 to c30 that the scripted server answers for. A ticked
    // line is put down to Ravi, whoever ticked it.
    QJsonArray checklist;
    for (int i = 1; i <= lines; ++i)
        checklist.append(item(i, done.contains(i), done.contains(i) ? QJsonValue(ravi) : QJsonValue(QJsonValue::Null)));
    // The totals come from the same arguments as the lines, so for 30 lines and {25, 28} the task
    // says 2 of 30 and the two cannot drift apart.
    return test::taskJson({{"title", title},
                           {"checklist_total", lines},
                           {"checklist_done", done.size()},
                           {"allowed_actions", QJsonArray{"submit", "hold", "edit"}},
                           {"parts_total", 2},
                           {"co_workers", QJsonArray{ravi}},
                           {"checklist", checklist},
                           {"people", QJsonArray{test::taskPerson(me, "working"), test::taskPerson(ravi, "working")}}});
}

// Fourteen cards in one bucket make Home long enough to scroll; openTaskOverHome waits for that
// room. The other buckets are present but empty.
QJsonObject work()
{
    QJsonArray many;
    for (int i = 0; i < 14; ++i)
        many.append(card("h" + QString::number(i)));
    auto bucket = [](qint64 count, const QJsonArray& tasks = {}) {
        return QJsonObject{{"count", count}, {"tasks", tasks}};
    };
    return {{"todo", bucket(many.size(), many)},
            {"in_progress", bucket(0)},
            {"on_hold", bucket(0)},
            {"waiting_approval", bucket(0)},
            {"to_approve", bucket(0)},
            {"assigned_by_me", bucket(0)},
            {"declined", bucket(0)},
            {"summary", QJsonObject{{"overdue", 0}, {"due_today", 0}}}};
}

QJsonObject meetingJson()
{
    // The qualified name matters: without test:: the call would mean this function, which takes no
    // arguments.
    return test::meetingJson(
        "m1",
        {{"title", "Site walk"}, {"points", "Walls, doors and windows"}, {"created_by", ravi}, {"can_edit", false}});
}

// The number goes into both the id and the body, so comment 8 is "mc8" and can be found on the
// screen by it.
QJsonObject meetingComment(int n)
{
    return {{"id", "mc" + QString::number(n)},
            {"author", ravi},
            {"body", "Comment " + QString::number(n) + " on the walk"},
            {"is_mine", false},
            {"created_at", "2026-03-02T11:00:00Z"},
            {"changeable_until", "2026-03-02T11:10:00Z"}};
}

// The status follows from the actions: with none allowed the expense is rejected, otherwise it is
// submitted. Expense 20 costs 120 either way, so a rejection changes its state and not its amount.
QJsonObject expense(int n, const QStringList& allowed)
{
    return test::expenseJson("e" + QString::number(n),
                             {{"amount", QString::number(100 + n)},
                              {"status", allowed.isEmpty() ? "rejected" : "submitted"},
                              {"allowed_actions", QJsonArray::fromStringList(allowed)}});
}

// The signed-in person, given to meProvider as an override in SetUp. The id has to match
// myIdProvider and the "me" among the members and the task's people.
std::shared_ptr<const api::models::Me> maya()
{
    auto m = std::make_shared<api::models::Me>();
    m->id = "me";
    m->firstName = "Maya";
    m->lastName = "Rao";
    m->fullName = "Maya Rao";
    return m;
}

// Where the person is.
struct Seen {
    QList<int> offsets; // each scroll area the case looks at, in its order
    QString focus;      // the focused control's key, with its nearest keyed parent
    QString text;       // what the case's field holds
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by the argument's type and prints the snapshot as readable text when a
// comparison fails.
void PrintTo(const Seen& s, std::ostream* os)
{
    QStringList offsets;
    for (int o : s.offsets)
        offsets << QString::number(o);
    *os << "{scroll [" << offsets.join(", ").toStdString() << "], focus \"" << s.focus.toStdString() << "\", text \""
        << s.text.toStdString() << "\"}";
}

// Named ahead because the two need each other: a Case holds functions on the fixture, and the
// fixture takes a Case as its parameter.
class PlaceTest;

// One row of the table. KeepsThePlace calls open, takes a snapshot, calls act, asks rebuilt until
// it is true, takes the second snapshot, and last calls more if there is one.
struct Case {
    const char* name;
    std::function<void(PlaceTest&)> open;      // the screen, and the person somewhere in it
    std::function<void(PlaceTest&)> act;       // what rebuilds
    // Asked again and again while waiting, so it must change nothing, and it must still be false
    // right after act if the rebuild has not come yet.
    std::function<bool(PlaceTest&)> rebuilt;   // the rebuild has happened
    std::function<void(PlaceTest&)> more = {}; // further checks after it
    bool remade = false;                       // the screen itself is made again: only its text is compared
    bool owner = false;                        // signed in as the organisation's owner
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The scripted server behind all the cases, the ways to open a screen, and the lookups the cases
// share. The server's replies and the cases meet in the fields at the end: a case or a request
// handler changes `task`, `expenses` or `meetingComments`, and the next fetch carries the change.
class PlaceTest : public test::ScreenFixture, public ::testing::WithParamInterface<Case> {
public:
    // What the cases' own functions use of the fixture.
    using ScreenFixture::_box;
    using ScreenFixture::find;
    using ScreenFixture::open;
    using ScreenFixture::_router;
    using ScreenFixture::_server;
    using ScreenFixture::show;
    using ScreenFixture::toast;
    using ScreenFixture::_toasts;
    using ScreenFixture::waitFor;
    using ScreenFixture::_window;

    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The handler reads `task` when the request comes in, not when it is set up, so a change
        // made in the middle of a case reaches the next fetch.
        _server.on("GET", "/api/v1/tasks/t1/", [this](const test::Request&) { return test::Reply::json(task); });
        _server.on("GET", "/api/v1/tasks/t1/comments/", [this](const test::Request&) {
            return test::Reply::json(QJsonObject{{"results", comments}});
        });
        _server.on("GET", "/api/v1/tasks/t1/reminders/", test::Reply::json(QJsonArray{}));
        // One handler for each of the lines c1 to c30; `i` is copied so that each keeps its own
        // number. The range has to match the 30 lines the task is built with.
        for (int i = 1; i <= 30; ++i)
            _server.on("PATCH", "/api/v1/tasks/t1/checklist/c" + QString::number(i) + "/",
                       [this, i](const test::Request& r) {
                           if (r.object().value("is_done").toBool())
                               done.insert(i);
                           else
                               done.remove(i);
                           // The PATCH reply itself is empty, so a tick shows up in the server's
                           // data only through the next GET of the task. The rebuilt task has the
                           // default title again.
                           task = taskWithLines(30, done);
                           return test::Reply::json(QJsonObject{});
                       });
        _server.on("GET", "/api/v1/me/work/", test::Reply::json(work()));
        _server.on("GET", "/api/v1/me/badges/",
                   test::Reply::json(QJsonObject{{"notifications", 0},
                                                 {"to_approve", 0},
                                                 {"steps_to_check", 0},
                                                 {"purchases_to_approve", 0},
                                                 {"expenses_to_pay", 0},
                                                 {"join_requests", 0},
                                                 {"chat", 0}}));
        _server.on("GET", "/api/v1/orgs/o1/tasks/", test::Reply::json(page({})));
        _server.on("GET", "/api/v1/orgs/o1/projects/", test::Reply::json(page({})));
        _server.on("GET", "/api/v1/orgs/o1/purchases/", test::Reply::json(page({})));
        _server.on("GET", "/api/v1/orgs/o1/members/", test::Reply::json(members()));
        // A request for one bucket gets nothing; the plain list gets three tasks, t1 first, which
        // is the one task this server has details and comments for.
        _server.on("GET", "/api/v1/me/tasks/", [](const test::Request& r) {
            if (r.query("bucket"))
                return test::Reply::json(page({}));
            return test::Reply::json(page({card("t1"), card("t2"), card("t3")}));
        });
        _server.on("GET", "/api/v1/projects/p1/",
                   test::Reply::json(QJsonObject{{"id", "p1"},
                                                 {"kind", "client"},
                                                 {"name", "Kothari residence"},
                                                 {"client", ""},
                                                 {"color", "#336699"},
                                                 {"status", "active"},
                                                 {"manager", boss},
                                                 {"helpers", QJsonArray{}},
                                                 {"created_at", "2025-01-01T00:00:00Z"},
                                                 {"updated_at", "2025-01-01T00:00:00Z"}}));
        _server.on("GET", "/api/v1/meetings/m1/", test::Reply::json(meetingJson()));
        // The ids run from mc0 to mc13, so seeing mc13 means that the last comment has been drawn.
        for (int i = 0; i < 14; ++i)
            meetingComments.append(meetingComment(i));
        _server.on("GET", "/api/v1/meetings/m1/comments/",
                   [this](const test::Request&) { return test::Reply::json(meetingComments); });
        _server.on("POST", "/api/v1/meetings/m1/comments/", [this](const test::Request& r) {
            // With the 14 comments already there the new one is 100 + 14, "mc114", the id the
            // posting case waits for. A different number of comments above changes that id too.
            QJsonObject c = meetingComment(100 + int(meetingComments.size()));
            c["body"] = r.object().value("body");
            meetingComments.append(c);
            return test::Reply::json(c, 201);
        });
        // Each expense stands at the index of its own number, which lets the reject handler below
        // replace number 20 by expenses[20].
        for (int i = 0; i < 30; ++i)
            expenses.append(expense(i, {"reject"}));
        _server.on("GET", "/api/v1/orgs/o1/expenses/", [this](const test::Request&) {
            return test::Reply::json(QJsonObject{{"results", expenses}});
        });
        _server.on("GET", "/api/v1/orgs/o1/expenses/summary/",
                   test::Reply::json(QJsonObject{{"date_from", "2026-03-01"},
                                                 {"date_to", "2026-03-20"},
                                                 {"my_waiting", "0"},
                                                 {"my_paid", "0"},
                                                 {"waiting", "3000"},
                                                 {"waiting_count", 30},
                                                 {"paid", "0"},
                                                 {"people", QJsonArray{}}}));
        _server.on("POST", "/api/v1/expenses/e20/reject/", [this](const test::Request&) {
            // No action is left, so expense() makes it "rejected"; the list shows it on its next
            // fetch.
            expenses[20] = expense(20, {});
            return test::Reply::json(QJsonObject{});
        });
        // Signing in comes last, when all the replies are in place. The owner flag comes from the
        // case, so GetParam() must be available here, as it is in a TEST_P fixture.
        signIn({meProvider.overrideWithValue(maya()), myIdProvider.overrideWithValue(QString("me")),
                isOwnerProvider.overrideWithValue(GetParam().owner)});
    }

    // Home with the task over it, as a slide-over on a wide window.
    void openTaskOverHome(QSize size = {1280, 800})
    {
        open(size,
             {Route{.path = "/", .builder = [](const RouteState&) { return new screens::home::HomeScreen; }},
              Route{.path = "/tasks", .builder = stub},
              Route{.path = "/task/new",
                    .pageBuilder = [](const RouteState& s) -> platform::router::Page* {
                        return new DialogPage(new screens::task::NewTaskScreen({}), s.pageKey, 880);
                    }},
              Route{.path = "/task/:id/edit", .builder = stub},
              Route{.path = "/task/:id",
                    .pageBuilder = [](const RouteState& s) -> platform::router::Page* {
                        auto* screen = new screens::task::TaskScreen(s.param("id"));
                        // A wide window lays the task over Home, which stays in view and keeps its
                        // own scroll to compare; a narrow one gets a full page.
                        if (wideWindow(s.navigator))
                            return new SlideOverPage(screen, s.pageKey);
                        return new platform::router::Page(screen, s.pageKey);
                    }},
              Route{.path = "/stats/person/:id", .builder = stub}},
             "/");
        ASSERT_TRUE(waitFor<screens::home::HomeScreen>());
        // Home must have its cards and some room to scroll before the task goes over it, or the
        // case could not move it off the top.
        ASSERT_TRUE(
            test::waitUntil([&] { return homeScroll() && homeScroll()->verticalScrollBar()->maximum() > 100; }));
        // Pushed on top, so Home remains underneath and is not replaced.
        _router->push("/task/t1");
        ASSERT_TRUE(taskLoaded());
    }

    // The task form on a phone-sized window, where it scrolls.
    void openForm(QSize size = {420, 760})
    {
        open(size,
             {Route{.path = "/home", .builder = stub},
              Route{.path = "/task/new",
                    .builder = [](const RouteState&) { return new screens::task::NewTaskScreen({}); }}},
             "/task/new");
        ASSERT_TRUE(waitFor<screens::task::NewTaskScreen>());
        // The date pill stands for the form being drawn; the screen object alone exists earlier
        // than its controls.
        ASSERT_TRUE(test::waitUntil([&] { return visible("taskForm.when.today") != nullptr; }));
        test::settle();
    }

    // The task list with the task in its detail pane (a full-width window).
    void openTaskList(QSize size = {1280, 800})
    {
        open(size,
             {Route{.path = "/tasks",
                    .builder = [](const RouteState&) { return new screens::task::TaskListScreen({}); }},
              Route{.path = "/task/new", .builder = stub},
              Route{.path = "/task/:id",
                    .pageBuilder = [](const RouteState& s) -> platform::router::Page* {
                        auto* screen = new screens::task::TaskScreen(s.param("id"));
                        if (wideWindow(s.navigator))
                            return new SlideOverPage(screen, s.pageKey);
                        return new platform::router::Page(screen, s.pageKey);
                    }}},
             "/tasks");
        // Nothing is pushed here: at this width the list shows a task beside itself, and the wait
        // is for that pane to hold t1's lines.
        ASSERT_TRUE(taskLoaded());
    }

    // ---- what the cases look at

    // The shown widget of that name, or of that key (a table row goes by its key).
    template<class T = QWidget>
    T* visible(const QString& name) const
    {
        // Widgets that are hidden are passed over, so an old copy waiting for its deletion is not
        // taken for the new one. Object names go before keys, and the result is null when neither
        // matches.
        for (T* w : _window->findChildren<T*>(name))
            if (w->isVisible())
                return w;
        for (T* w : _window->findChildren<T*>())
            if (w->isVisible() && keep::keyOf(w) == name)
                return w;
        return nullptr;
    }
    screens::task::TaskScreen* taskScreen() const
    {
        for (screens::task::TaskScreen* s : _window->findChildren<screens::task::TaskScreen*>())
            if (s->isVisible())
                return s;
        return nullptr;
    }
    bool taskLoaded() const
    {
        // The content view alone is not enough: the first checklist line must be on screen too,
        // since the cases scroll to lines right after this. False when the wait runs out.
        return test::waitUntil([&] {
            screens::task::TaskScreen* s = taskScreen();
            return s && s->loaded()->view() == LoadedBase::View::content && visible("item:c1");
        });
    }
    QScrollArea* scrollIn(QWidget* w) const
    {
        if (!w)
            return nullptr;
        // The one that scrolls down furthest: the page's own, not a side-scrolling table.
        QScrollArea* best = nullptr;
        // With ranges of 0 and 600 the second area wins; with equal ranges the first found stays.
        // The result can change after a rebuild, so the cases store functions that look it up and
        // not the pointer.
        for (QScrollArea* a : w->findChildren<QScrollArea*>())
            if (a->isVisible() && (!best || a->verticalScrollBar()->maximum() > best->verticalScrollBar()->maximum()))
                best = a;
        return best;
    }
    QScrollArea* homeScroll() const { return scrollIn(find<screens::home::HomeScreen>()); }
    QScrollArea* paneScroll() const { return scrollIn(taskScreen()); }
    QScrollArea* formScroll() const { return scrollIn(find<screens::task::NewTaskScreen>()); }
    QScrollArea* pickerScroll() const { return visible<QScrollArea>("peoplePicker.scroll"); }

    static QString focusKey()
    {
        QWidget* w = QApplication::focusWidget();
        if (!w)
            return "(none)";
        QStringList steps;
        // Climbs from the focused widget itself, passing over those without a key, until two keys
        // are found. Each goes in front, so a control keyed "b" inside a parent keyed "a" reads "a
        // > b". Comparing keys and not pointers lets a control that was made again count as the
        // same place.
        for (QWidget* at = w; at && steps.size() < 2; at = at->parentWidget())
            if (!keep::keyOf(at).isEmpty())
                steps.prepend(keep::keyOf(at));
        // Without any key on the way up the class name is all there is, which cannot tell two
        // controls of one class apart. Give a control a key if a case depends on it.
        return steps.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : steps.join(" > ");
    }
    Seen seen() const
    {
        Seen s;
        // Each area is looked up afresh. One that is gone gives -1, which cannot be mistaken for
        // an area standing at its top, 0.
        for (const auto& area : scrolls)
            s.offsets << (area() ? area()->verticalScrollBar()->value() : -1);
        s.focus = focusKey();
        // A case that sets no `typed` gets an empty text in both snapshots, so its text never
        // fails the comparison.
        s.text = typed ? typed() : QString();
        return s;
    }
    // Scrolls `area` so that `w` stands `from` pixels below the top of its view.
    static void scrollTo(QScrollArea* area, QWidget* w, int from = 40)
    {
        ASSERT_TRUE(area && w);
        // A widget 500 pixels down the content with `from` 40 gives an offset of 460. The scroll
        // bar holds the value to its range, so near the end the widget stands lower than asked.
        area->verticalScrollBar()->setValue(w->mapTo(area->widget(), QPoint(0, 0)).y() - from);
        // The event loop runs here, and a rebuild may run with it: a plain widget pointer taken
        // before this call may be stale after it.
        QApplication::processEvents();
    }
    void click(QWidget* w) const
    {
        ASSERT_TRUE(w);
        // The point is in w's own coordinates, near its left edge and at half its height. The
        // event goes to w itself, whatever the scroll offset is.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, w->height() / 2));
    }
    // The number of times the task was fetched.
    int taskFetches() const { return _server.count("GET", "/api/v1/tasks/t1/"); }
    // The same row of that name was made again.
    bool remade(const QString& name, QPointer<QWidget>& before) const
    {
        // True for a different visible widget under the same name. `before` turns null once the
        // old widget is deleted, and the new one differs from that as well.
        QWidget* now = visible(name);
        return now && now != before;
    }
    // The control clicked is still the one shown, now chosen.
    bool chosenInPlace(const QString& name) const
    {
        // The opposite of remade(): the widget must be the very one in `mark`. If that was
        // deleted, `mark` is null and this stays false.
        auto* now = qobject_cast<Pressable*>(visible(name));
        return now && now == mark && now->isChosen();
    }
    // What a live notice of a change does once it arrives: the hub bumps its topics.
    void liveChange(const QStringList& topics) { _box->read(syncHubProvider)->changed(topics); }

    // GoogleTest makes a new fixture for each case, so what one case changes in these replies does
    // not reach the next.
    QJsonArray meetingComments;
    QJsonArray expenses;
    QJsonObject task = taskWithLines(30, {});
    // The numbers of the ticked lines; the PATCH handlers keep it, and `task` is built from it
    // anew after each change.
    QSet<int> done;
    QJsonArray comments;
    // Set by each case.
    QList<std::function<QScrollArea*()>> scrolls;
    std::function<QString()> typed;
    // The control a case acts on, or the old widget whose replacement it waits for. It becomes
    // null by itself when that widget is deleted.
    QPointer<QWidget> mark;
    // The key `mark` was found by, for when a late reply made the form again before the act.
    QString markName;
    // The count of task fetches just before the act; a higher one afterwards means that the task
    // was asked for again.
    int fetches = 0;
    int count = 0;
};

// Null while no task screen is visible. The `typed` functions turn that into "(gone)", which
// differs from an empty composer.
MessageField* composerOf(PlaceTest& t) { return t.taskScreen() ? t.taskScreen()->composer() : nullptr; }

int formItemCount(PlaceTest& t)
{
    int n = 0;
    // Lines being deleted are already hidden and do not count, so the number drops as soon as the
    // line leaves the form.
    for (QWidget* w : t._window->findChildren<QWidget*>())
        if (w->objectName().startsWith("checklist.item:") && w->isVisible())
            ++n;
    return n;
}

// The task form scrolled down to `name`, that control focused; the title half written.
std::function<void(PlaceTest&)> formAt(const QString& name)
{
    // Makes an `open` function for the table. The name is copied into it because it runs long
    // after formAt has returned.
    return [name](PlaceTest& t) {
        t.openForm();
        auto* title = t.visible<VeField>("taskForm.title");
        ASSERT_TRUE(title);
        title->setText("Fit the guard mesh");
        // Holding the fixture by reference is fine here: the function is stored in that same
        // fixture and does not outlive it. "(gone)" keeps a lost field apart from an emptied one.
        t.typed = [&t] {
            auto* f = t.visible<VeField>("taskForm.title");
            return f ? f->text() : QString("(gone)");
        };
        t.scrolls = {[&t] { return t.formScroll(); }};
        QPointer<QWidget> target = t.visible(name);
        ASSERT_TRUE(target) << name.toStdString();
        PlaceTest::scrollTo(t.formScroll(), target, 120);
        // The scroll gave the event loop a turn, in which a late reply may have made the form again.
        target = t.visible(name);
        ASSERT_TRUE(target) << name.toStdString();
        // Focus is set after the scrolling and on the widget found last, so it does not sit on one
        // that has just been replaced.
        target->setFocus(Qt::MouseFocusReason);
        t.mark = target;
        t.markName = name;
    };
}

// Clicks the control the case stood at, and waits for the form to draw itself again.
void clickMark(PlaceTest& t)
{
    // A person clicks what stands there now: on a loaded machine a late reply may have made the
    // form again between the scroll and the click.
    if (!t.mark && !t.markName.isEmpty()) {
        // Found again by its key, and focused again, since the replacement may not have the focus
        // the case began with.
        t.mark = t.visible(t.markName);
        if (t.mark)
            t.mark->setFocus(Qt::MouseFocusReason);
    }
    QWidget* at = t.mark;
    t.click(at);
}

const Case kCases[] = {
    {
        .name = "TickInSlideOverOverHome",
        .open =
            [](PlaceTest& t) {
                t.openTaskOverHome();
                t.scrolls = {[&t] { return t.homeScroll(); }, [&t] { return t.paneScroll(); }};
                // Home is scrolled as well, though the tick is in the pane above it: the refetch
                // may rebuild both, and both offsets are compared.
                t.homeScroll()->verticalScrollBar()->setValue(180);
                PlaceTest::scrollTo(t.paneScroll(), t.visible("item:c12"));
                t.mark = t.visible("item:c14");
                t.mark->setFocus(Qt::MouseFocusReason);
                t.fetches = t.taskFetches();
            },
        .act =
            [](PlaceTest& t) {
                // Taken again just before the click. The pause after `open` may have made the row
                // again, and an outdated mark would make `rebuilt` true before the tick has had
                // any effect.
                t.mark = t.visible("item:c14");
                t.fetches = t.taskFetches();
                t.click(t.mark);
            },
        .rebuilt = [](PlaceTest& t) { return t.taskFetches() > t.fetches && t.remade("item:c14", t.mark); },
        .more =
            [](PlaceTest& t) {
                // The first rebuild may come from a fetch that left before the change: wait for
                // the one that carries it.
                EXPECT_TRUE(test::waitUntil([&t] {
                    auto* row = t.visible<TickRow>("item:c14");
                    return row && row->isTicked();
                }));
            },
    },
    {
        .name = "LiveChangeByAnotherPersonOnTheTaskPane",
        .open =
            [](PlaceTest& t) {
                t.openTaskOverHome();
                t.scrolls = {[&t] { return t.homeScroll(); }, [&t] { return t.paneScroll(); }};
                t.typed = [&t] { return composerOf(t) ? composerOf(t)->text() : QString("(gone)"); };
                t.homeScroll()->verticalScrollBar()->setValue(150);
                PlaceTest::scrollTo(t.paneScroll(), t.visible("item:c20"));
                // The composer holds an unsent half note and the focus, neither of which the
                // server knows about; a rebuild from fetched data has to carry them over.
                composerOf(t)->setText("Half a no");
                composerOf(t)->editor()->setFocus(Qt::MouseFocusReason);
                t.fetches = t.taskFetches();
                t.mark = t.visible("item:c25");
            },
        .act =
            [](PlaceTest& t) {
                // Ravi ticks two lines far down and renames the task.
                t.mark = t.visible("item:c25");
                // Counted before the change, so that the fetch the change causes is above this
                // number.
                t.fetches = t.taskFetches();
                t.done = {25, 28};
                // The server's data changes first and the notice follows, as the fetch it sets off
                // must already find the new title and ticks.
                t.task = taskWithLines(30, t.done, "Measure the kitchen wall again");
                t.liveChange({"tasks", "task:t1", "project:p1"});
            },
        .rebuilt = [](PlaceTest& t) { return t.taskFetches() > t.fetches && t.remade("item:c25", t.mark); },
        .more =
            [](PlaceTest& t) {
                // The first rebuild may come from a fetch that left before the change: wait for
                // the one that carries it.
                EXPECT_TRUE(test::waitUntil([&t] {
                    auto* row = t.visible<TickRow>("item:c25");
                    return row && row->isTicked();
                }));
            },
    },
    {
        .name = "FormDatePill",
        .open = formAt("taskForm.when.tomorrow"),
        .act = clickMark,
        // The pill changes in place: the same widget, chosen, with the time link under it.
        .rebuilt = [](PlaceTest& t) { return t.chosenInPlace("taskForm.when.tomorrow") && t.visible("taskForm.time"); },
    },
    {
        .name = "FormKindCard",
        .open = formAt("taskForm.kind.project"),
        .act = clickMark,
        .rebuilt = [](PlaceTest& t) { return t.chosenInPlace("taskForm.kind.project"); },
    },
    {
        .name = "FormRemoveChecklistLine",
        .open =
            [](PlaceTest& t) {
                // formAt only makes the function; the second pair of brackets runs it. It leaves
                // the title, the scroll area and the mark set, and the rest of this case builds on
                // them.
                formAt("taskForm.checklistCard")(t);
                // Eight lines, added as a person adds them.
                auto* field = t.visible<VeField>("taskForm.newItem");
                // The field is there only while the card is unfolded. When it is not, a click on
                // the header opens the card and the field is looked up again.
                if (!field) {
                    t.click(t.visible<screens::task::FoldCard>("taskForm.checklistCard")->header());
                    ASSERT_TRUE(test::waitUntil([&] { return t.visible<VeField>("taskForm.newItem") != nullptr; }));
                    field = t.visible<VeField>("taskForm.newItem");
                }
                // One pointer to the field serves all eight lines, so adding a line must not
                // replace the field itself.
                for (const char* line : {"Unpack", "Fix", "Align", "Sand", "Prime", "Paint", "Seal", "Clean"}) {
                    field->lineEdit()->setFocus();
                    QTest::keyClicks(field->lineEdit(), line);
                    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
                    test::settle();
                }
                ASSERT_EQ(formItemCount(t), 8);
                // Far enough from the end that the form's content still fills the view after one
                // line goes: at the end the scroll rightly follows the shorter content.
                PlaceTest::scrollTo(t.formScroll(), t.visible("checklist.item:0"), 200);
                // Lines count from 0, so this is the second, "Fix". Lines remain above and below
                // it, which makes a jump in the scroll or the focus visible.
                QWidget* line = t.visible("checklist.item:1");
                QWidget* remove = line ? line->findChild<QWidget*>("checklist.remove") : nullptr;
                ASSERT_TRUE(remove);
                remove->setFocus(Qt::MouseFocusReason);
                t.mark = remove;
                // 8 before the click; `rebuilt` waits for 7.
                t.count = formItemCount(t);
            },
        .act = [](PlaceTest& t) { t.click(t.mark); },
        .rebuilt = [](PlaceTest& t) { return formItemCount(t) == t.count - 1; },
    },
    {
        .name = "FormAddThreeItemsWithEnter",
        .open =
            [](PlaceTest& t) {
                formAt("taskForm.checklistCard")(t);
                if (!t.visible<VeField>("taskForm.newItem")) {
                    t.click(t.visible<screens::task::FoldCard>("taskForm.checklistCard")->header());
                    ASSERT_TRUE(test::waitUntil([&] { return t.visible<VeField>("taskForm.newItem") != nullptr; }));
                }
                auto* field = t.visible<VeField>("taskForm.newItem");
                // Scrolled 200 pixels clear of the upper edge, so the added lines have to push
                // against a view that is not at its top.
                PlaceTest::scrollTo(t.formScroll(), field, 200);
                field->lineEdit()->setFocus(Qt::MouseFocusReason);
            },
        .act =
            [](PlaceTest& t) {
                // Typed in one go: each Enter adds the line and the next keys go to the field.
                for (const char* line : {"Unpack", "Fix", "Align"}) {
                    // Asked for again before each word, as a person's keys go wherever the focus
                    // is. If Enter lost the focus, the next word would land elsewhere and the
                    // checks below would fail.
                    QWidget* focused = QApplication::focusWidget();
                    ASSERT_TRUE(focused);
                    QTest::keyClicks(focused, line);
                    QTest::keyClick(focused, Qt::Key_Return);
                    // One short turn of the event loop and no settling, so the next word comes
                    // while the form may still be catching up.
                    QApplication::processEvents();
                }
            },
        .rebuilt = [](PlaceTest& t) { return formItemCount(t) == 3; },
        .more =
            [](PlaceTest& t) {
                // The texts are compared whole and in order, so a letter lost or sent to the wrong
                // control between two lines shows up, which the count of three would miss.
                QStringList texts;
                for (QLabel* l : t._window->findChildren<QLabel*>())
                    if (l->isVisible() && l->parentWidget() && l->parentWidget()->objectName() == "checklist.text")
                        texts << l->text();
                EXPECT_EQ(texts, (QStringList{"Unpack", "Fix", "Align"}));
                EXPECT_EQ(t.visible<VeField>("taskForm.newItem")->text(), "");
            },
    },
    {
        .name = "PeoplePickerAfterATick",
        .open =
            [](PlaceTest& t) {
                t.openForm();
                t.click(t.visible("taskForm.people"));
                ASSERT_TRUE(test::waitUntil([&] { return t.pickerScroll() != nullptr; }));
                test::settle();
                t.scrolls = {[&t] { return t.pickerScroll(); }};
                // The text compared in this case is the order of the people, as their ids joined
                // by commas. A tick that moved the ticked person to the top would change it.
                t.typed = [&t] {
                    QStringList order;
                    for (QWidget* row : t._window->findChildren<QWidget*>("peoplePicker.row"))
                        if (row->isVisible())
                            order << row->property("userId").toString();
                    return order.join(",");
                };
                QWidget* priya = nullptr;
                // Found by the person's id, since the rows share one object name. "u10" is Priya
                // Sen, the eleventh of the twelve, far enough down to need scrolling.
                for (QWidget* row : t._window->findChildren<QWidget*>("peoplePicker.row"))
                    if (row->property("userId").toString() == "u10")
                        priya = row;
                PlaceTest::scrollTo(t.pickerScroll(), priya, 120);
                // Guards the case itself: a list that did not scroll would keep its offset of 0
                // whatever the rebuild did.
                ASSERT_GT(t.pickerScroll()->verticalScrollBar()->value(), 0);
                priya->setFocus(Qt::MouseFocusReason);
                // The rebuild deletes this row, which makes the mark null; that is what `rebuilt`
                // waits for.
                t.mark = priya;
            },
        .act = [](PlaceTest& t) { t.click(t.mark); },
        .rebuilt = [](PlaceTest& t) { return !t.mark; },
        .more =
            [](PlaceTest& t) {
                // The same spot ticks the same person again.
                QWidget* focused = QApplication::focusWidget();
                ASSERT_TRUE(focused);
                // Focus on the same person's new row, so the keyboard goes on where it was.
                EXPECT_EQ(focused->property("userId").toString(), "u10");
                EXPECT_TRUE(t.visible("peoplePicker.count"));
            },
    },
    {
        .name = "NoteAcrossTheFullWidth",
        .open =
            [](PlaceTest& t) {
                t.openTaskList();
                t.typed = [&t] { return composerOf(t) ? composerOf(t)->text() : QString("(gone)"); };
                composerOf(t)->setText("Half a note about the ");
                composerOf(t)->editor()->setFocus(Qt::MouseFocusReason);
                // The screen itself this time: `rebuilt` wants a loaded task screen that is not
                // this one.
                t.mark = t.taskScreen();
            },
        .act =
            [](PlaceTest& t) {
                // Narrower than full width the list stands alone; back again the task returns.
                t._window->resize(1100, 800);
                // The task must really be gone before the window grows again. Two resizes in a row
                // could pass as no change, and nothing would be rebuilt.
                ASSERT_TRUE(test::waitUntil([&] { return t.taskScreen() == nullptr; }));
                t._window->resize(1280, 800);
            },
        .rebuilt = [](PlaceTest& t) { return t.taskLoaded() && t.taskScreen() != t.mark; },
        .more =
            [](PlaceTest& t) {
                // The focus stayed in the window's content, not on its first control.
                EXPECT_TRUE(QApplication::focusWidget() == nullptr
                            || !QApplication::focusWidget()->objectName().startsWith("sideBar"));
            },
        .remade = true,
    },
    {
        .name = "MeetingCommentPosted",
        .open =
            [](PlaceTest& t) {
                t.open({420, 860},
                       {Route{.path = "/home", .builder = [](const RouteState&) { return new QWidget; }},
                        Route{.path = "/meeting/:id",
                              .builder =
                                  [](const RouteState& s) {
                                      return new screens::meetings::MeetingScreen(s.param("id"));
                                  }}},
                       "/home");
                t._router->push("/meeting/m1");
                // mc13 is the last of the fourteen, so the whole list is there before the screen
                // is scrolled to mc8.
                ASSERT_TRUE(test::waitUntil([&] { return t.visible("comment:mc13") != nullptr; }));
                auto* screen = t.visible<screens::meetings::MeetingScreen>("MeetingScreen");
                t.scrolls = {[&t] { return t.scrollIn(t.visible("MeetingScreen")); }};
                PlaceTest::scrollTo(t.scrollIn(screen), t.visible("comment:mc8"));
                screen->composer()->setText("Looks good");
                // The focus goes to the send button, which is still there after the post, so it
                // has to keep it while the composer is emptied.
                t.visible("meeting.send")->setFocus(Qt::MouseFocusReason);
                t.count = int(t.meetingComments.size());
            },
        .act = [](PlaceTest& t) { t.click(t.visible("meeting.send")); },
        .rebuilt = [](PlaceTest& t) { return t.visible("comment:mc114") != nullptr; },
        .more =
            [](PlaceTest& t) {
                // Sent: the composer is empty now.
                EXPECT_EQ(t.visible<screens::meetings::MeetingScreen>("MeetingScreen")->composer()->text(), "");
            },
    },
    {
        .name = "ExpenseRejected",
        .open =
            [](PlaceTest& t) {
                // This case runs the app's own router, with a session that is already ready, so
                // that it starts on the expenses without signing in through a screen.
                t.show(app::makeRouter([] { return SessionStatus::ready; }, "/expenses"), {1280, 800});
                ASSERT_TRUE(test::waitUntil([&] { return t.visible("expenses.row:e29") != nullptr; }));
                test::settle();
                t.scrolls = {[&t] { return t.scrollIn(t.visible("ExpensesScreen")); }};
                QScrollArea* area = t.scrollIn(t.visible("ExpensesScreen"));
                // Row e18 stands near the top and e20, the one to reject, two rows below it, so
                // both are in view.
                PlaceTest::scrollTo(area, t.visible("expenses.row:e18"));
                ASSERT_GT(area->verticalScrollBar()->value(), 0);
                t.mark = t.visible("expenses.row:e20");
                t.mark->setFocus(Qt::MouseFocusReason);
            },
        .act =
            [](PlaceTest& t) {
                t.click(t.mark);
                ASSERT_TRUE(test::pickInSheet(t._window.get(), "Reject with a reason"));
                Overlay* top = nullptr;
                // The question opens some time after the choice in the sheet. The wait leaves
                // `top` at the overlay that holds the field, and the lines below use it.
                ASSERT_TRUE(test::waitUntil([&] {
                    top = OverlayHost::of(t._window.get())->top();
                    return top && top->findChild<VeField*>("askText.field");
                }));
                // The reason is typed by keys into the editor and then confirmed; `rebuilt` wants
                // both the "Rejected" toast and a new e20 row, since the toast alone may come
                // before the list is fetched again.
                QTest::keyClicks(top->findChild<VeField*>("askText.field")->editor(), "No bill");
                top->findChild<VeButton*>("question.main")->click();
            },
        .rebuilt = [](PlaceTest& t) { return t._toasts.last() == "Rejected" && t.remade("expenses.row:e20", t.mark); },
        .owner = true,
    },
};

TEST_P(PlaceTest, KeepsThePlace)
{
    const Case& c = GetParam();
    c.open(*this);
    // An ASSERT inside the case's function leaves only that function, so the failure is checked
    // here. Going on would act on a screen that did not open.
    if (HasFatalFailure())
        return;
    // Late replies get their turn now; otherwise a rebuild that belongs to the opening would count
    // as a move made by the act.
    test::settle();
    const Seen before = seen();
    c.act(*this);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(test::waitUntil([&] { return c.rebuilt(*this); })) << c.name;
    test::settle(); // the layout pass and what follows it
    const Seen after = seen();
    // A screen made anew has new scroll areas and may focus something else, so only the typed text
    // has to survive.
    if (c.remade) {
        EXPECT_EQ(after.text, before.text);
    } else {
        EXPECT_EQ(after, before);
    }
    // Called after the comparison, so these checks may wait or look further without disturbing the
    // second snapshot.
    if (c.more)
        c.more(*this);
}

// The case's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits alone.
INSTANTIATE_TEST_SUITE_P(Cases, PlaceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

} // namespace
