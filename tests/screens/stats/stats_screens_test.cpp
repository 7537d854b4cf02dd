/*
 * Checks how the statistics screens arrange themselves by window width and whose numbers they
 * show. The fixture scripts a list of three people, a record for each of them and a separate
 * record for the signed-in person, then signs in as owner "me". Each test opens a route at a
 * chosen size and waits until the expected widget exists before it reads from it. The list reply
 * echoes the requested dates, so a change of period can be followed from the provider through the
 * request to the table's first column.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "app.h"
#include "core/api.h"
#include "core/session.h"
#include "data/reads/common.h"
#include "screens/stats.h"
#include "screens/stats/rules.h"
#include "support/brief.h"
#include "support/screen_fixture.h"
#include "kit/foundation/animation.h"
#include "kit/cards.h"
#include "kit/table.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "velmo_app.h"
#include "kit/keep.h"

using namespace core;
using namespace data::reads;
using namespace kit;
using namespace kit::foundation;

namespace {

using test::brief;

// One person's entry in the list. Finished tasks all count as on time, so a single number sets the
// order of the people.
QJsonObject statsRow(const QString& id, const QString& name, int finished)
{
    return {{"user", brief(id, name)}, {"tasks_finished", finished}, {"on_time", finished},     {"late", 0},
            {"overdue_now", 0},        {"expenses_claimed", "100"},  {"projects", QJsonArray{}}};
}

// A single person's record is the list entry plus the fields that the list lacks. It says 3
// finished whatever the list says, and its dates are fixed.
QJsonObject personStats(const QString& id, const QString& name)
{
    QJsonObject o = statsRow(id, name, 3);
    o.insert("sent_back", 0);
    o.insert("open_now", 1);
    o.insert("on_hold_now", 0);
    o.insert("waiting_approval_now", 0);
    o.insert("expenses_paid", "0");
    o.insert("expenses_waiting", "0");
    o.insert("date_from", "2026-11-01");
    o.insert("date_to", "2026-11-30");
    return o;
}

class StatsScreensTest : public test::ScreenFixture {
protected:
    // The replies are registered before signIn, so whatever signing in or opening a screen asks
    // for already has an answer.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The period asked for decides the days the server says it used.
        _server.on("GET", "/api/v1/orgs/o1/stats/people/", [](const test::Request& r) {
            return test::Reply::json(
                QJsonObject{{"date_from", r.query("from").value_or("")},
                            {"date_to", r.query("to").value_or("")},
                            {"people",
                             QJsonArray{statsRow("me", "Asha Rao", 20), statsRow("u5", "Bina Shah", 5),
                                        statsRow("u9", "Chetan Iyer", 9)}}});
        });
        // Each person has a path of their own, so the pane, the slide-over and the "me" person
        // route can all load.
        for (const auto& [id, name] :
             QList<std::pair<QString, QString>>{{"me", "Asha Rao"}, {"u5", "Bina Shah"}, {"u9", "Chetan Iyer"}})
            _server.on("GET", "/api/v1/orgs/o1/stats/people/" + id + "/", test::Reply::json(personStats(id, name)));
        // My own numbers also have a path apart from the person route, which lets a test tell by
        // the request which of the two was used.
        _server.on("GET", "/api/v1/orgs/o1/stats/me/", test::Reply::json(personStats("me", "Asha Rao")));
        signIn({myIdProvider.overrideWithValue(QString("me")), isOwnerProvider.overrideWithValue(true),
                app::sessionStatusProvider.overrideWithValue(SessionStatus::ready)});
    }
    void open(QSize size, const QString& first)
    {
        show(app::makeRouter([] { return SessionStatus::ready; }, first), size);
    }
    // Reads the first text of each row's first cell, in row order. The result is empty while there
    // is no table.
    QStringList tableNames() const
    {
        QStringList out;
        if (auto* t = _window->findChild<VeTable*>("peopleStats.table"))
            for (VeTableRow* r : t->rows())
                out << qobject_cast<VText*>(r->cells().at(0)->findChildren<VText*>().value(0))->text();
        return out;
    }
};

} // namespace

TEST_F(StatsScreensTest, FullWidthOpensTheMostFinishedAndTheFirstColumnNamesTheServersDays)
{
    open({1280, 720}, "/stats/people");
    // Assigned inside the wait, which ends once the screen exists and has also chosen a person.
    screens::stats::PeopleStatsScreen* screen = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (screen = _window->findChild<screens::stats::PeopleStatsScreen*>()) && screen->openPerson(); }));
    EXPECT_EQ(*screen->openPerson(), "u9");
    EXPECT_EQ(tableNames(), (QStringList{"Chetan", "Bina"}));
    auto* pane = _window->findChild<screens::stats::StatsScreen*>();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->place(), screens::stats::StatsScreen::Place::pane);
    EXPECT_FALSE(pane->periodSwitch());
    ASSERT_TRUE(test::waitUntil([&] { return pane->title() == QString("Chetan\u2019s numbers"); }));

    // Another period: both ask for it, and the first column names the server's days.
    _box->read(screens::stats::_period.notifier)->setState("last_month");
    // The expected days come from the same helper for the period, and the scripted server echoes
    // the days it is asked for. The check therefore holds on whatever date the test runs.
    const QJsonObject last = periodQuery("last_month");
    ASSERT_TRUE(test::waitUntil([&] {
        auto* t = _window->findChild<VeTable*>("peopleStats.table");
        return t
            && t->columns().at(0).label
            == screens::stats::periodLabel(QDate::fromString(last.value("from").toString(), Qt::ISODate),
                                           QDate::fromString(last.value("to").toString(), Qt::ISODate));
    }));
}

// At 1000 wide nobody is opened beforehand. A click on the first row, u9, goes to that person's
// own route instead.
TEST_F(StatsScreensTest, AWideWindowThatIsNotFullPushesThePersonAsASlideOver)
{
    open({1000, 700}, "/stats/people");
    ASSERT_TRUE(waitFor<VeTable>("peopleStats.table"));
    EXPECT_FALSE(_window->findChild<screens::stats::PeopleStatsScreen*>()->openPerson());
    _window->findChild<VeTable*>("peopleStats.table")->rows().at(0)->click();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/stats/person/u9"; }));
    screens::stats::StatsScreen* slide = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        return (slide = _window->findChild<screens::stats::StatsScreen*>())
            && slide->title() == QString("Chetan\u2019s numbers");
    }));
    // The slide-over uses the narrow layout although the window is wide, and unlike the pane it
    // carries its own period switch.
    EXPECT_EQ(slide->place(), screens::stats::StatsScreen::Place::narrow);
    EXPECT_TRUE(slide->periodSwitch());
}

TEST_F(StatsScreensTest, MyOwnNumbersAreMineEvenThroughMyPersonRoute)
{
    // A place to open, with the layout and the request expected from it.
    struct Case {
        QString location;
        QSize size;
        screens::stats::StatsScreen::Place place;
        const char* request;
    };
    // The last two cases have the same size and layout and differ in the path asked. Both must
    // still speak of "my" numbers, since the id in the person route is the signed-in one.
    const QList<Case> cases = {
        {"/stats/me", {1280, 720}, screens::stats::StatsScreen::Place::wide, "/api/v1/orgs/o1/stats/me/"},
        {"/stats/me", {420, 860}, screens::stats::StatsScreen::Place::narrow, "/api/v1/orgs/o1/stats/me/"},
        {"/stats/person/me",
         {420, 860},
         screens::stats::StatsScreen::Place::narrow,
         "/api/v1/orgs/o1/stats/people/me/"},
    };
    for (const Case& c : cases) {
        // All cases run in one fixture, so the previous router is dropped before the next route is
        // opened.
        _router.reset();
        open(c.size, c.location);
        screens::stats::StatsScreen* s = nullptr;
        // Waits for the expenses section as well as the screen, because the checks below read its
        // heading.
        ASSERT_TRUE(test::waitUntil([&] {
            return (s = _window->findChild<screens::stats::StatsScreen*>()) && s->findChild<QWidget*>("stats.expenses");
        })) << c.location.toStdString();
        EXPECT_EQ(s->title(), "My numbers");
        EXPECT_EQ(s->place(), c.place) << c.location.toStdString();
        EXPECT_EQ(s->findChild<QWidget*>(c.place == screens::stats::StatsScreen::Place::wide ? "stats.across"
                                                                                             : "stats.column")
                      != nullptr,
                  true);
        EXPECT_GE(_server.count("GET", c.request), 1) << c.request;
        auto* money = s->findChild<QWidget*>("stats.expenses")->findChild<SectionTitle*>();
        EXPECT_EQ(money->titleText()->text(), "My expenses");
    }
}
