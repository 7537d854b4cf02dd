/*
 * Checks how the JSON readers of the search, statistics and overview records treat present, absent
 * and wrongly typed keys. The shape tests pass a type's smallest valid object and its key list to
 * expectShape, which poisons listed keys and removes or nulls the required ones. The later tests
 * look at the values themselves: what an absent key turns into, and what a fraction or a text does
 * in a whole-number field. Both kinds of test build on overview(), and the two statistics shapes
 * share numbersKeys.
 */
#include "api/models/search.h"
#include "table.h"

using namespace api::models;
using namespace recordtest;

namespace {

// PersonStats and StatsRow both read these 13 keys. A key left out here is no longer poisoned by
// expectShape, and if it is a required one, such as "user", the check that the list contains it
// fails.
const QStringList numbersKeys = {"user",
                                 "tasks_finished",
                                 "on_time",
                                 "late",
                                 "sent_back",
                                 "open_now",
                                 "overdue_now",
                                 "on_hold_now",
                                 "waiting_approval_now",
                                 "expenses_claimed",
                                 "expenses_paid",
                                 "expenses_waiting",
                                 "projects"};

// OrgOverview requires these three parts, but each may be an empty object. "people" and "projects"
// are left out, which shows them to be optional.
QJsonObject overview()
{
    return {{"tasks", QJsonObject()}, {"purchases", QJsonObject()}, {"quotations", QJsonObject()}};
}

} // namespace

TEST(RecordShapes, Search)
{
    expectShape(shape<SearchResults>("SearchResults", {},
                                     {"tasks", "projects", "people", "purchases", "quotations", "meetings"}));
    // The empty objects are enough: a found task must have a project and an assignee, yet neither
    // needs keys of its own.
    expectShape(shape<FoundTask>("FoundTask", {{"project", QJsonObject()}, {"assignee", user()}},
                                 {"id", "number", "title", "status", "project", "assignee"}));
    expectShape(shape<FoundProject>("FoundProject", {}, {"id", "name", "client", "color", "status"}));
    expectShape(shape<FoundPerson>("FoundPerson", {}, {"id", "email", "full_name", "avatar_url", "job_title", "role"}));
    expectShape(shape<FoundPurchase>("FoundPurchase", {}, {"id", "number", "title", "status", "vendor"}));
    expectShape(shape<FoundQuotation>("FoundQuotation", {}, {"id", "number", "title", "client", "status"}));
    expectShape(shape<FoundMeeting>("FoundMeeting", {{"held_on", day()}, {"project", QJsonObject()}},
                                    {"id", "held_on", "title", "project"}));
}

TEST(RecordShapes, Stats)
{
    // The two dates are required here and are added to the shared keys, so 15 keys are poisoned.
    expectShape(shape<PersonStats>("PersonStats", {{"user", user()}, {"date_from", day()}, {"date_to", day()}},
                                   numbersKeys + QStringList{"date_from", "date_to"}));
    expectShape(shape<PeopleStats>("PeopleStats", {{"date_from", day()}, {"date_to", day()}},
                                   {"date_from", "date_to", "people"}));
    // A row doesn't read the dates. They count as unknown keys, which is why one object can be
    // read as both types in PersonStatsIsStricterThanRow.
    expectShape(shape<StatsRow>("StatsRow", {{"user", user()}}, numbersKeys));
    expectShape(shape<StatsProject>("StatsProject", {}, {"id", "name", "color", "job"}));
}

TEST(RecordShapes, Overview)
{
    expectShape(
        shape<OrgOverview>("OrgOverview", overview(), {"tasks", "people", "projects", "purchases", "quotations"}));
    expectShape(shape<OverviewPerson>("OverviewPerson", {{"user", user()}},
                                      {"user", "role", "open", "overdue", "waiting_approval", "done_this_week"}));
    expectShape(shape<OverviewTasks>("OverviewTasks", {},
                                     {"open", "todo", "in_progress", "on_hold", "waiting_approval", "overdue",
                                      "due_today", "declined", "done_this_week"}));
    expectShape(shape<OverviewProject>("OverviewProject", {},
                                       {"id", "name", "color", "client", "current_steps", "waiting_for_check",
                                        "po_state", "total", "open", "done", "overdue", "progress"}));
    expectShape(shape<OverviewPurchases>("OverviewPurchases", {}, {"waiting_for_approval", "open"}));
    expectShape(shape<OverviewQuotations>("OverviewQuotations", {}, {"preparing", "sent", "approved_without_project"}));
}

// A person's own numbers read six of the row's keys with stricter kinds.
TEST(SearchRecords, PersonStatsIsStricterThanRow)
{
    // Holds only what PersonStats requires, so the six compared keys are absent for both types.
    // The end date differs from day() so that swapped dates would show.
    const QJsonObject o{{"user", user()}, {"date_from", day()}, {"date_to", "2024-03-31"}};
    const StatsRow row = StatsRow::fromJson(o);
    // One field with a value makes the whole chain true, so this demands that all four are empty.
    EXPECT_FALSE(row.sentBack.has_value() || row.openNow.has_value() || row.onHoldNow.has_value()
                 || row.waitingApprovalNow.has_value());
    EXPECT_FALSE(row.expensesPaid.has_value() || row.expensesWaiting.has_value());

    const PersonStats mine = PersonStats::fromJson(o);
    // In PersonStats these are plain numbers, and an absent key reads as 0 where the row has no
    // value.
    EXPECT_EQ(mine.sentBack + mine.openNow + mine.onHoldNow + mine.waitingApprovalNow, 0);
    EXPECT_EQ(mine.expensesPaid, QString());
    EXPECT_EQ(mine.expensesWaiting, QString());
    EXPECT_EQ(mine.dateFrom, QDate(2024, 3, 5));
    EXPECT_EQ(mine.dateTo, QDate(2024, 3, 31));
}

TEST(SearchRecords, OverviewCountersAndProjectsAreOptional)
{
    const OrgOverview empty = OrgOverview::fromJson(overview());
    EXPECT_FALSE(empty.projects.has_value()); // no value, not the empty list
    const OverviewTasks& t = empty.tasks;
    // Pointers avoid copying the optionals and stay valid because `empty` outlives the loop. A new
    // optional counter has to be added to this list to be checked.
    for (const std::optional<Int>* n :
         {&t.open, &t.todo, &t.inProgress, &t.onHold, &t.waitingApproval, &t.overdue, &t.dueToday, &t.declined,
          &t.doneThisWeek, &empty.purchases.waitingForApproval, &empty.purchases.open, &empty.quotations.preparing,
          &empty.quotations.sent, &empty.quotations.approvedWithoutProject})
        EXPECT_FALSE(n->has_value());

    // A fraction in a whole-number field is accepted and cut: 0.75 gives 0, not 1.
    const OrgOverview o =
        OrgOverview::fromJson(with(overview(), "projects", QJsonArray{QJsonObject{{"progress", 0.75}}}));
    // Stops the test before the empty optional or list would be accessed below.
    ASSERT_TRUE(o.projects);
    ASSERT_EQ(o.projects->size(), 1);
    EXPECT_EQ(o.projects->at(0).progress, 0);
    // The same number as text is a type error. The exact match also checks that the path carries
    // the list index and the inner key.
    EXPECT_TRUE(throwsAt(
        [] {
            OrgOverview::fromJson(with(overview(), "projects", QJsonArray{QJsonObject{{"progress", "0.75"}}}));
        },
        "projects[0].progress", RecordError::Kind::Type, true));
}
