// The questions in their two forms (the wide picture shows the dialog, the phone one the
// bottom sheet): confirm, text, one and several choices, the form with an error, the pickers.
#include "gallery.h"
#include "sheet_page.h"

#include "core/api.h"
#include "pieces/ask_form.h"
#include "kit/foundation/overlay.h"
#include "kit/buttons.h"
#include "kit/inputs.h"
#include "kit/sheets.h"

#include <QAbstractButton>
#include <QDate>

using namespace core;
using namespace kit;
using namespace kit::foundation;

// The callback gets the page's widget and opens the question on it. It is a plain function, not a
// coroutine, so it cannot await the answer and hands the question's result to gallery::leave
// instead. The other pages here follow the same pattern.
GALLERY_PAGE(sheets_confirm)
{
    return gallery::sheetPage("Confirm", [](QWidget* w) {
        gallery::leave(sheets::confirm(
            w, "Cancel the task", "Cancel this task?",
            {.about = QString("The people doing it are told. It can be opened again later."), .danger = true}));
    });
}

GALLERY_PAGE(sheets_text)
{
    return gallery::sheetPage("Ask for a text", [](QWidget* w) {
        // The initial text repeats the first quick answer word for word. Change both together, or
        // the field will hold a text that none of the ready answers offers.
        gallery::leave(sheets::askText(
            w, "Send back for changes", "What needs to change?", "Send back to Asha",
            {.hint = QString("For example: the photo does not show the HMI"),
             .initial = "The photo is not clear",
             .quick = {"The photo is not clear", "A checklist item is not really done", "Wrong file attached"}}));
    });
}

GALLERY_PAGE(sheets_pick_one)
{
    return gallery::sheetPage("Pick one", [](QWidget* w) {
        QList<sheets::Choice<QString>> choices;
        const QStringList kinds{"Site visit", "Drawing", "Purchase", "Testing", "Handover"};
        // Only "Drawing" gets a second line; the other four pass nullopt, so the list shows rows
        // with and without one.
        for (const QString& k : kinds)
            choices.append({.value = k,
                            .label = k,
                            .sub = k == "Drawing" ? std::optional<QString>("Needs a file") : std::nullopt,
                            .leading = new IconTile({.icon = Icon::folder, .size = 36})});
        // The chosen row is named by its value, not by its position. Value and label are the same
        // text here, so "Drawing" has to stay in the list above for this to match a row.
        gallery::leave(sheets::pickOne<QString>(w, choices, "Kind of step", {.selected = QString("Drawing")}));
    });
}

GALLERY_PAGE(sheets_pick_many)
{
    return gallery::sheetPage("Pick several", [](QWidget* w) {
        QList<sheets::Choice<int>> choices;
        // Runs from 1 to 6, which gives "Cable tray 3 m" with "2 pieces" up to "Cable tray 18 m"
        // with "12 pieces". The value is the bare counter.
        for (int i = 1; i <= 6; ++i)
            choices.append(
                {.value = i, .label = QString("Cable tray %1 m").arg(i * 3), .sub = QString("%1 pieces").arg(i * 2)});
        gallery::leave(sheets::pickMany<int>(w, choices));
        // Tick two rows, so the picture shows ticks.
        QTimer::singleShot(0, w, [w] {
            // The search starts at the window because the rows need not be below `w` itself. The
            // size check covers index 2, the highest one used.
            const auto rows = w->window()->findChildren<TickRow*>("pickMany.row");
            if (rows.size() > 2) {
                rows[0]->click();
                rows[2]->click();
            }
        });
    });
}

GALLERY_PAGE(sheets_form)
{
    return gallery::sheetPage("A form with an error", [](QWidget* w) {
        // The keys tie the parts of the form together: the errors below name "amount" and "mode",
        // and "po_number" depends on "po_needed" being true. As "po_needed" starts as true, the
        // condition holds from the start.
        QList<pieces::Ask> fields{
            {.key = "title", .label = "Name", .initial = QString("Cable laying")},
            {.key = "amount", .label = "Amount", .kind = pieces::AskKind::money, .initial = QString("12x")},
            {.key = "paid_on", .label = "Paid on", .kind = pieces::AskKind::day, .hint = QString("Pick a day")},
            {.key = "mode",
             .label = "Paid by",
             .kind = pieces::AskKind::choice,
             .note = QString("How the money went"),
             .choices = {{"bank", "Bank"}, {"cash", "Cash"}, {"upi", "UPI"}}},
            {.key = "po_needed",
             .label = "Client's PO",
             .kind = pieces::AskKind::toggle,
             .initial = true,
             .note = QString("The client sends an order first")},
            {.key = "po_number", .label = "PO number", .showIf = std::pair<QString, bool>("po_needed", true)},
            {.key = "password",
             .label = "Your password",
             .kind = pieces::AskKind::secret,
             .initial = QString("secret")},
        };
        pieces::Submit fail = [](QJsonObject) -> QCoro::Task<> {
            // Each entry is keyed by a field of the form, so the two messages can be placed at
            // "amount", which starts as "12x", and at "mode", which starts without a choice.
            throw ApiError(400, "Check the form.",
                           {{"amount", QJsonArray{"Enter a number."}}, {"mode", QJsonArray{"Pick one."}}});
            // Not reached, but it makes the lambda a coroutine. Without it the body would be an
            // ordinary function that throws at the call and returns no task.
            co_return;
        };
        gallery::leave(pieces::askForm(w, "Record payment", fields, fail, "Record a payment",
                                       {.about = QString("The client paid part of the bill.")}));
        // Nobody is there to send the form, so its main button is clicked from the event loop,
        // after this callback has returned. With `w` as context the click is dropped if the page
        // goes first.
        QTimer::singleShot(0, w, [w] {
            if (auto* main = w->window()->findChild<QAbstractButton*>("question.main"))
                main->click();
        });
    });
}

GALLERY_PAGE(sheets_form_box)
{
    return gallery::sheetPage("A form whose error belongs to no field", [](QWidget* w) {
        QList<pieces::Ask> fields{{.key = "old", .label = "Current password", .kind = pieces::AskKind::secret},
                                  {.key = "new", .label = "New password", .kind = pieces::AskKind::secret}};
        pieces::Submit fail = [](QJsonObject) -> QCoro::Task<> {
            // The only key matches neither "old" nor "new", so no field can carry the error. The
            // general sentence and the "x" differ, so the picture tells which of the two is shown.
            throw ApiError(400, "The current password is not right.", {{"non_field_errors", QJsonArray{"x"}}});
            co_return;
        };
        gallery::leave(pieces::askForm(w, "Change password", fields, fail, "Change your password"));
        QTimer::singleShot(0, w, [w] {
            if (auto* main = w->window()->findChild<QAbstractButton*>("question.main"))
                main->click();
        });
    });
}

GALLERY_PAGE(sheets_day)
{
    return gallery::sheetPage("Day picker", [](QWidget* w) {
        // Both dates are fixed rather than counted from today, so the chosen day stays the same
        // whenever the page is drawn. The first day lies in the same month, two weeks earlier.
        gallery::leave(sheets::pickDay(w, QDate(2026, 12, 15), {.first = QDate(2026, 12, 1)}));
    });
}

GALLERY_PAGE(sheets_time)
{
    return gallery::sheetPage("Time picker", [](QWidget* w) { gallery::leave(sheets::pickTime(w, QTime(16, 30))); });
}
