// Everyone's numbers on a full-width window: a row fills the pane beside the table.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "app.h"
#include "core/session.h"
#include "screens/stats.h"
#include "support/screen_fixture.h"
#include "kit/table.h"
#include "kit/foundation/icons.h"
#include "velmo_app.h"
#include "kit/keep.h"

using namespace core;
using namespace kit;

namespace {

// One shape serves both the list and the answer for a single person, so it carries the dates and
// the finer counts as well. Every finished task is on time, which keeps late at 0.
QJsonObject row(const QString& id, const QString& name, int finished)
{
    return {{"user", QJsonObject{{"id", id}, {"email", id + "@x.example"}, {"full_name", name}}},
            {"tasks_finished", finished},
            {"on_time", finished},
            {"late", 0},
            {"overdue_now", 0},
            {"expenses_claimed", "0"},
            {"projects", QJsonArray{}},
            {"sent_back", 0},
            {"open_now", 0},
            {"on_hold_now", 0},
            {"waiting_approval_now", 0},
            {"expenses_paid", "0"},
            {"expenses_waiting", "0"},
            {"date_from", "2026-11-01"},
            {"date_to", "2026-11-30"}};
}

class PeoplePaneTest : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // Without the signed-in person, who has 20, the order is Chetan with 9 and then Bina with
        // 5. Row 0 of the table is therefore u9 and row 1 is u5, which the tests below rely on.
        _server.on("GET", "/api/v1/orgs/o1/stats/people/",
                   test::Reply::json(QJsonObject{{"date_from", "2026-11-01"},
                                                 {"date_to", "2026-11-30"},
                                                 {"people",
                                                  QJsonArray{row("me", "Asha Rao", 20), row("u5", "Bina Shah", 5),
                                                             row("u9", "Chetan Iyer", 9)}}}));
        // Each person who can be opened needs an answer of their own, since the pane asks for that
        // person's numbers separately.
        _server.on("GET", "/api/v1/orgs/o1/stats/people/u5/", test::Reply::json(row("u5", "Bina Shah", 5)));
        _server.on("GET", "/api/v1/orgs/o1/stats/people/u9/", test::Reply::json(row("u9", "Chetan Iyer", 9)));
        signIn({myIdProvider.overrideWithValue(QString("me")), isOwnerProvider.overrideWithValue(true),
                app::sessionStatusProvider.overrideWithValue(SessionStatus::ready)});
        // This width gives the full form, in which the pane stands beside the table. Narrower
        // cases resize the window afterwards.
        show(app::makeRouter([] { return SessionStatus::ready; }, "/stats/people"), {1280, 720});
    }
};

} // namespace

TEST_F(PeoplePaneTest, ATappedRowFillsThePaneWithoutPushingARoute)
{
    screens::stats::PeopleStatsScreen* screen = nullptr;
    // At full width the screen opens a person by itself, so the test waits for that first choice
    // before tapping another row. Otherwise the tap could come before the default one.
    ASSERT_TRUE(test::waitUntil(
        [&] { return (screen = _window->findChild<screens::stats::PeopleStatsScreen*>()) && screen->openPerson(); }));
    VeTable* table = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (table = _window->findChild<VeTable*>("peopleStats.table")) && table->rows().size() == 2; }));
    // Kept to show that a tap changes the pane and not the address.
    const QString before = _router->location();

    table->rows().at(1)->click(); // Bina, below the most finished
    ASSERT_TRUE(test::waitUntil([&] { return screen->openPerson() == std::optional<QString>("u5"); }));
    EXPECT_EQ(_router->location(), before);
    screens::stats::StatsScreen* pane = nullptr;
    // Waits for a single StatsScreen, so the pane of the person opened before must be gone. The
    // size is tested first, which keeps first() from being called on an empty list.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto all = _window->findChildren<screens::stats::StatsScreen*>();
        return all.size() == 1 && (pane = all.first())->title() == QString("Bina\u2019s numbers");
    }));
    EXPECT_EQ(pane->place(), screens::stats::StatsScreen::Place::pane);
    EXPECT_EQ(*pane->person(), "u5");
    // The open person's row is the marked one.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* t = _window->findChild<VeTable*>("peopleStats.table");
        return t && t->rows().size() == 2 && t->rows().at(1)->isSelected() && !t->rows().at(0)->isSelected();
    }));
}

TEST_F(PeoplePaneTest, GrowingToFullWidthBringsThePaneAndShrinkingTakesItAway)
{
    // The fixture starts at full width, so the test first shrinks the window to reach the form
    // without a pane.
    _window->resize(1000, 700);
    screens::stats::PeopleStatsScreen* screen = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        return (screen = _window->findChild<screens::stats::PeopleStatsScreen*>())
            && screen->form() == screens::stats::PeopleStatsScreen::Form::wide;
    }));
    EXPECT_FALSE(screen->openPerson());
    _window->resize(1280, 720);
    // The same screen pointer is used through every resize: the screen changes its form in place
    // and is not made again. Growing opens a person without a tap.
    ASSERT_TRUE(test::waitUntil(
        [&] { return screen->form() == screens::stats::PeopleStatsScreen::Form::full && screen->openPerson(); }));
    // The most finished apart from the signed-in person: 9 against 5.
    EXPECT_EQ(*screen->openPerson(), "u9");
    _window->resize(1000, 700);
    ASSERT_TRUE(test::waitUntil([&] { return screen->form() == screens::stats::PeopleStatsScreen::Form::wide; }));
    // Shrinking clears the open person instead of only hiding the pane.
    EXPECT_FALSE(screen->openPerson());
}
