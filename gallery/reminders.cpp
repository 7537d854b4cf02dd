// Reminders: the sheet with two offsets chosen and a refusal, the chips, and their words.
#include "gallery.h"
#include "sheet_page.h"

#include "core/format.h"
#include "kit/kit.h"
#include "api/models/tasks.h"
#include "pieces/reminders.h"

#include <QAbstractButton>

using namespace data;
using namespace kit;
using namespace kit::foundation;
using namespace pieces;

namespace {

// Without `before` the reminder stands for a fixed moment rather than an offset from the due time.
// All samples share one id.
api::models::TaskReminder reminder(std::optional<qint64> before, QDateTime at, QString kind = "user")
{
    api::models::TaskReminder r;
    r.id = "r";
    r.kind = kind;
    r.remindAt = at;
    r.beforeMinutes = before;
    return r;
}

} // namespace

GALLERY_PAGE(reminders_sheet)
{
    return gallery::sheetPage("Reminder sheet", [](QWidget* w) {
        api::models::TaskDetail task;
        task.id = "t1";
        // Due tomorrow at 16:30 is more than sixteen hours ahead whenever the gallery runs, so
        // short offsets do not fall in the past.
        task.dueDate = QDate::currentDate().addDays(1);
        task.dueTime = "16:30";
        // No server client: saving reports a failure, which the sheet shows under the chips.
        gallery::leave(reminders::addReminder(w, Doing::Taken{}, task));
        // The pills are looked for one turn after the sheet is started. The backdrop is the
        // timer's context, so nothing fires once it is gone.
        QTimer::singleShot(0, w, [w] {
            const auto pills = w->window()->findChildren<Pill*>("pill");
            // The first and third pills are clicked, so there must be at least three. With fewer,
            // none is chosen.
            if (pills.size() > 2) {
                pills[0]->click();
                pills[2]->click();
            }
            // The main button is pressed in a later turn, so the two choices have been handled
            // before the sheet tries to save.
            QTimer::singleShot(0, w, [w] {
                if (auto* main = w->window()->findChild<QAbstractButton*>("question.main"))
                    main->click();
            });
        });
    });
}

GALLERY_PAGE(reminders_pieces)
{
    auto* page = new QWidget;
    auto* col = new Col({.gap = 16});
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(24, 24, 24, 24);
    lay->addWidget(col);
    col->add(new SectionTitle({.title = "Without a due time"}));
    col->add(new RemindChips({}));
    col->add(new SectionTitle({.title = "With a due time, two chosen and a moment"}));
    // The offsets are in minutes, so 15 and 60 are a quarter and a full hour before. The time is a
    // moment of its own beside them.
    col->add(new RemindChips(
        {.selected = {15, 60}, .time = QDateTime(QDate::currentDate(), QTime(15, 5)), .hasDueTime = true}));
    col->add(new SectionTitle({.title = "15 min already set, 1 hour chosen"}));
    col->add(new RemindChips({.selected = {60}, .set = {15}, .hasDueTime = true}));
    col->add(new SectionTitle({.title = "In words"}));
    const QDateTime due(QDate::currentDate(), QTime(16, 30));
    auto* card = new ListCard;
    // Each moment has to agree with its offset from 16:30: 30 minutes is 1800 seconds and gives
    // 16:00, 60 gives 15:30, and 1440 is the same time a day earlier. The last one has no offset,
    // only 15:05 today.
    for (const auto& r :
         {reminder(30, due.addSecs(-1800), "auto"), reminder(60, due.addSecs(-3600)), reminder(1440, due.addDays(-1)),
          reminder(std::nullopt, QDateTime(QDate::currentDate(), QTime(15, 5)))})
        card->add(new VeRow({.title = reminders::reminderWords(r),
                             .leading = new IconTile({.icon = Icon::notifications_none, .size = 36})}));
    col->add(card);
    lay->addStretch(1);
    return page;
}
