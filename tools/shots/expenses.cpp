// The expenses page as a member and as the owner, adding one, paying back, one expense's sheet
// and its correction's day picker.
#include "shots.h"

#include "kit/inputs.h"
#include "kit/cards.h"
#include "kit/table.h"

using namespace kit;

namespace {

// Captures the expense pages, with two helpers that click their way to what the route alone does
// not open. openFirstExpense() opens a sheet from the table or the list, and openCorrectionDay()
// goes on from that sheet to the correction form and its day picker. Each click is followed by a
// wait for what it brings, and a false from any step fails the shot.
bool openFirstExpense(shots::Run& run)
{
    if (!run.waitFor([&] { return run.find("expenses.table") || run.find("expenses.list"); }))
        return false;
    // A missing table gives null here and leads to the list branch. The table takes whichever
    // expense comes first, while the list is asked for the row of e-311 by name.
    if (auto* t = qobject_cast<VeTable*>(run.find("expenses.table"))) {
        // Section rows are passed over, and the break keeps a second expense from being clicked.
        // With no expense row nothing is clicked, and the wait for the sheet below fails.
        for (VeTableRow* r : t->rows())
            if (!r->isSection()) {
                r->click();
                break;
            }
    } else if (!run.press("expenses.row:e-311")) {
        return false;
    }
    return run.waitFor([&] { return run.find("sheet") != nullptr; });
}

// The correction of the first expense, its day picker open.
bool openCorrectionDay(shots::Run& run)
{
    if (!openFirstExpense(run))
        return false;
    VeRow* correct = nullptr;
    if (!run.waitFor([&] {
            // Several rows can share this object name and find() would return just one, so all are
            // searched by title. Hidden rows are skipped.
            for (auto* row : run.window.findChildren<VeRow*>(QStringLiteral("pickOne.row")))
                if (row->isVisible() && row->title() == QLatin1String("Correct it"))
                    correct = row;
            return correct != nullptr;
        }))
        return false;
    correct->click();
    PickerField* day = nullptr;
    // The field is looked up again on each try, since the form comes some time after the click.
    // Visibility is tested too, because find() also returns hidden widgets.
    if (!run.waitFor([&] {
            day = qobject_cast<PickerField*>(run.find(QStringLiteral("askForm.field.spent_on")));
            return day && day->isVisible();
        }))
        return false;
    day->box()->click();
    return run.waitFor([&] { return run.find(QStringLiteral("dayPicker.calendar")) != nullptr; });
}

} // namespace

SHOTS(expenses)
{
    const QList<QSize> sizes = {{420, 860}, {1000, 700}, {1280, 720}, {1600, 900}};
    auto list = [](shots::Run& run) {
        // The tiles and one of the two list forms must both be there, so the same step serves
        // narrow and wide windows.
        return run.waitFor(
            [&] { return run.find("expenses.tileRow") && (run.find("expenses.table") || run.find("expenses.list")); });
    };
    shots::add({.name = "expenses-owner",
                .user = "anita@brightline.example",
                .go = "/expenses",
                .sizes = sizes,
                .then = list});
    shots::add({.name = "expenses-member",
                .user = "rahul@brightline.example",
                .go = "/expenses",
                .sizes = {{420, 860}, {1280, 720}, {1600, 900}},
                .then = list});
    shots::add({.name = "expenses-add",
                .user = "rahul@brightline.example",
                .go = "/expenses/add",
                .then = [](shots::Run& run) {
                    run.type("addExpense.amount", "480");
                    run.type("addExpense.description", "Auto to the client site");
                    return run.find("addExpense.project") != nullptr;
                }});
    shots::add({.name = "expenses-pay",
                .user = "anita@brightline.example",
                .go = "/expenses/pay",
                .then = [](shots::Run& run) { return run.waitFor([&] { return run.find("pay.list") != nullptr; }); }});
    shots::add(
        {.name = "expenses-sheet", .user = "rahul@brightline.example", .go = "/expenses", .then = openFirstExpense});
    shots::add({.name = "expenses-correct-day",
                .user = "rahul@brightline.example",
                .go = "/expenses",
                .then = openCorrectionDay});
}
