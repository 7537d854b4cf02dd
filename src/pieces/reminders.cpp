/*
 * Sends reminders for a task, lets the user choose them on a sheet and words them for display.
 * RemindChips only shows the choice and reports taps; ReminderSheet owns the chosen state and
 * feeds it back through refresh(). On saving, the sheet calls sendReminders(), which posts one
 * reminder at a time and returns what was refused, so a partly failed save can go on from there.
 * Widgets may go away during an await, so the coroutines hold them by QPointer and check after
 * resuming, and data is taken out of a ConsumerRef before the first await.
 */
#include "pieces/reminders.h"

#include "core/api.h"
#include "core/format.h"
#include "core/sync.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/writes/tasks.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "kit/foundation/keys.h"
#include "pieces/ask_form.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/inputs.h"
#include "kit/sheets.h"
#include "kit/foundation/text.h"

#include <QJsonObject>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QtDebug>

namespace pieces {

using core::ApiError;
namespace format = core::format;
namespace Doing = data::Doing;
namespace writes = data::writes;
using namespace kit;
using namespace kit::foundation;

namespace reminders {

// Converts to UTC first, so the text ends in "Z": 14:30 in a zone two hours ahead is written as
// 12:30:00.000Z.
QString utcText(const QDateTime& moment) { return moment.toUTC().toString(Qt::ISODateWithMs); }

namespace {

// Reports both the single task and the task lists as changed.
void announce(const Doing::Taken& d, const QString& taskId)
{
    d.changed({QStringLiteral("task:") + taskId, QStringLiteral("tasks")});
}

} // namespace

QCoro::Task<QStringList> saveReminders(const platform::state::ConsumerRef& ref, QString taskId,
                                       std::optional<QDateTime> moment, QList<int> offsets)
{
    // Taken before anything can suspend: a coroutine does not keep the object behind a reference
    // parameter alive.
    Doing::Taken doing = Doing::take(ref);
    co_return co_await saveReminders(std::move(doing), std::move(taskId), std::move(moment), std::move(offsets));
}

QCoro::Task<QStringList> saveReminders(Doing::Taken doing, QString taskId, std::optional<QDateTime> moment,
                                       QList<int> offsets)
{
    const Refused refused =
        co_await sendReminders(std::move(doing), std::move(taskId), std::move(moment), std::move(offsets));
    co_return refused.errors;
}

// Posts the offsets first and the moment last, one after another. An ApiError is noted for its own
// reminder and the rest are still sent; any other exception ends the whole call.
QCoro::Task<Refused> sendReminders(Doing::Taken doing, QString taskId, std::optional<QDateTime> moment,
                                   QList<int> offsets)
{
    Refused refused;
    // Checked before the client, so sending nothing succeeds even without one.
    if (offsets.isEmpty() && !moment)
        co_return refused;
    if (!doing.api)
        throw std::runtime_error("no server client");
    QList<QJsonObject> bodies;
    for (int m : offsets)
        bodies.append({{"before_minutes", m}});
    if (moment)
        bodies.append({{"remind_at", utcText(*moment)}});
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        try {
            co_await writes::tasks::addReminder(doing.api, taskId, bodies[i]);
        } catch (const ApiError& e) {
            refused.errors.append(e.firstFieldMessage().value_or(e.message));
            // The position tells which reminder failed: with offsets 15 and 60 and a moment,
            // indexes 0 and 1 are offsets and index 2 is the moment.
            if (i < offsets.size())
                refused.offsets.append(offsets[i]);
            else
                refused.moment = true;
        }
    }
    announce(doing, taskId);
    co_return refused;
}

// Asks for a day, then a time, and gives nothing when either question is closed or the context
// widget has gone meanwhile. Days before today cannot be picked, and the result is in local time
// with its seconds at 0.
QCoro::Task<std::optional<QDateTime>> pickMoment(QWidget* context, std::optional<QDate> day)
{
    const QPointer<QWidget> at(context);
    const QDateTime now = platform::time::now().toLocalTime();
    const QDate today = now.date();
    // A due day already past starts the calendar on today.
    const QDate start = day && *day >= today ? *day : today;
    sheets::DayBounds bounds{.first = today};
    const std::optional<QDate> picked = co_await sheets::pickDay(context, start, bounds);
    if (!at || !picked)
        co_return std::nullopt;
    // Suggests the time one hour from now without its seconds: at 14:20:45 the picker starts on
    // 15:20.
    const QTime ahead = now.addSecs(3600).time();
    const std::optional<QTime> time = co_await sheets::pickTime(at, QTime(ahead.hour(), ahead.minute()));
    if (!at || !time)
        co_return std::nullopt;
    co_return QDateTime(*picked, QTime(time->hour(), time->minute(), 0));
}

// Uses the largest unit that divides evenly: 2880 counts as 2 days, 120 as 2 hours, while 90 stays
// "90 min". Days are tested first, because whole days are whole hours too.
QString beforeWords(qint64 minutes)
{
    if (minutes % 1440 == 0)
        return format::count(minutes / 1440, QStringLiteral("day"));
    if (minutes % 60 != 0)
        return QString::number(minutes) + QStringLiteral(" min");
    return format::count(minutes / 60, QStringLiteral("hour"));
}

// Empty when the reminder has no valid time. One with an offset shows the offset and only the
// clock time; one set for a moment shows day and time.
QString reminderWords(const api::models::TaskReminder& r)
{
    if (!r.remindAt || !r.remindAt->isValid())
        return {};
    QString text = r.beforeMinutes
        ? beforeWords(*r.beforeMinutes) + QStringLiteral(" before \u00B7 ") + format::clock(*r.remindAt)
        : format::dayAndTime(*r.remindAt);
    if (r.kind == QLatin1String("auto"))
        text += QStringLiteral(" \u00B7 automatic");
    return text;
}

// ---- The sheet

namespace {

// Keeps three things apart: offsets already on the task, offsets chosen but not sent, and the
// chosen moment with a flag for whether it was sent. Each change goes through refresh(), which
// brings the chips, error text and button into line with them.
class ReminderSheet : public sheets::Question {
public:
    ReminderSheet(sheets::Sheet* sheet, Doing::Taken doing, const api::models::TaskDetail& task,
                  const QList<api::models::TaskReminder>& reminders)
        : Question({.title = QStringLiteral("Remind"),
                    .about = QStringLiteral("You and the people doing it get an alert on their phone."),
                    .main = new VeButton({.label = QStringLiteral("Add reminder"), .kind = Btn::primary}),
                    .onCancel =
                        [s = QPointer<sheets::Sheet>(sheet)] {
                            if (s)
                                s->close(false);
                        }}),
          _sheet(sheet), _doing(std::move(doing)), _taskId(task.id)
    {
        setObjectName(QStringLiteral("reminderSheet"));
        // Collects each offset once; reminders set for a moment have no offset and are passed
        // over.
        for (const api::models::TaskReminder& r : reminders)
            if (r.beforeMinutes && !_set.contains(int(*r.beforeMinutes)))
                _set.append(int(*r.beforeMinutes));
        _chips = new RemindChips({.set = _set,
                                  .hasDueTime = task.dueTime && !task.dueTime->trimmed().isEmpty(),
                                  .dueDay = task.dueDate,
                                  .onToggle =
                                      [this](int m) {
                                          if (_offsets.contains(m))
                                              _offsets.removeAll(m);
                                          else
                                              _offsets.append(m);
                                          refresh();
                                      },
                                  .onTime =
                                      [this](std::optional<QDateTime> t) {
                                          _moment = t;
                                          // A newly picked moment has not been sent, even if an
                                          // earlier one was.
                                          _momentSaved = false;
                                          refresh();
                                      }});
        insertBlock(-1, _chips);
        _error =
            new VText({.text = {}, .style = ts(this, {.size = 14, .height = 20, .color = VeContext::c(this).danger})});
        _error->setObjectName(QStringLiteral("reminderSheet.error"));
        _error->setProperty(kit::foundation::kShowsMessage, true);
        insertBlock(-1, _error);
        refresh();
    }

private:
    // Safe to call from a chip's tap: while the set offsets are unchanged, setSet() returns early
    // and setChosen() only relabels the pills, so the tapped pill survives.
    void refresh()
    {
        _chips->setSet(_set);
        _chips->setChosen(_offsets, _moment);
        _error->setText(_errorText);
        _error->setVisible(!_errorText.isEmpty());
        const bool can = (!_offsets.isEmpty() || unsentMoment()) && !_busy;
        mainButton()->setBusy(_busy);
        // An empty handler while busy, or with nothing to send, stops a second press from sending
        // the same reminders again.
        mainButton()->setOnPressed(can ? std::function<void()>([this] { save(); }) : std::function<void()>());
    }

    // Works through self, since the sheet can be closed and deleted while the requests run. On
    // success it closes with true and leaves _busy on, so the button stays without a handler.
    QCoro::Task<> save()
    {
        const QPointer<ReminderSheet> self(this);
        self->_busy = true;
        self->refresh();
        // Copied, because the user can still tap chips during the await and the result must be
        // matched against what was really sent.
        const QList<int> offsets = self->_offsets;
        const std::optional<QDateTime> moment = self->unsentMoment();
        // Starts with everything counted as refused, so an exception leaves the full choice in
        // place for another try.
        Refused refused{.offsets = offsets, .moment = moment.has_value()};
        try {
            refused = co_await sendReminders(self->_doing, self->_taskId, moment, offsets);
        } catch (const std::exception& e) {
            qWarning() << "reminders: saving failed:" << e.what();
            refused.errors = {QString::fromLatin1(pieces::kScreenWentWrong)};
        } catch (...) {
            refused.errors = {QString::fromLatin1(pieces::kScreenWentWrong)};
        }
        if (!self)
            co_return;
        if (refused.errors.isEmpty()) {
            if (self->_sheet)
                self->_sheet->close(true);
            co_return;
        }
        // What was saved is set now: pressed again, the sheet sends only what was refused.
        for (int m : offsets)
            if (!refused.offsets.contains(m) && !self->_set.contains(m))
                self->_set.append(m);
        // Example: 15 and 60 were sent and 60 was refused. 15 moves to _set, _offsets keeps only
        // 60, and the next press sends 60 alone.
        self->_offsets = refused.offsets;
        if (moment && !refused.moment)
            self->_momentSaved = true;
        self->_busy = false;
        self->_errorText = refused.errors.join(u'\n');
        self->refresh();
        // Comes after refresh(), which has just made the error text visible.
        kit::foundation::focusFirstMessage(self);
    }

    QPointer<sheets::Sheet> _sheet;
    Doing::Taken _doing;
    QString _taskId;
    RemindChips* _chips = nullptr;
    VText* _error = nullptr;
    // The chosen moment while it is still to be sent.
    std::optional<QDateTime> unsentMoment() const { return _momentSaved ? std::nullopt : _moment; }

    QList<int> _set; // offsets already on the task
    QList<int> _offsets;
    std::optional<QDateTime> _moment;
    // Set once _moment is saved: the chip goes on showing the moment, but unsentMoment() no longer
    // offers it for sending.
    bool _momentSaved = false;
    bool _busy = false;
    QString _errorText;
};

} // namespace

QCoro::Task<> addReminder(QWidget* context, const platform::state::ConsumerRef& ref, api::models::TaskDetail task,
                          QList<api::models::TaskReminder> reminders)
{
    Doing::Taken doing = Doing::take(ref);
    co_await addReminder(context, std::move(doing), std::move(task), std::move(reminders));
}

QCoro::Task<> addReminder(QWidget* context, Doing::Taken doing, api::models::TaskDetail task,
                          QList<api::models::TaskReminder> reminders)
{
    QPointer<QWidget> screen(context);
    // The lambda may capture by reference, as the locals and parameters live in this coroutine's
    // frame until the sheet has closed. Only close(true) leads to the toast.
    const auto result = co_await sheets::showSheet(
        context, [&](sheets::Sheet* sheet) -> QWidget* { return new ReminderSheet(sheet, doing, task, reminders); });
    if (result && result->toBool() && screen)
        kit::toast(screen, QStringLiteral("Reminder set"));
}

QCoro::Task<> removeReminder(QWidget* context, const platform::state::ConsumerRef& ref, QString taskId,
                             api::models::TaskReminder reminder)
{
    Doing::Taken doing = Doing::take(ref);
    co_await removeReminder(context, std::move(doing), std::move(taskId), std::move(reminder));
}

QCoro::Task<> removeReminder(QWidget* context, Doing::Taken doing, QString taskId, api::models::TaskReminder reminder)
{
    // Kept in a local on purpose: a coroutine lambda reads its captures from the closure object,
    // which must outlive the await below. A failed removal throws before announce(), so no change
    // is reported.
    kit::Action remove = [doing, taskId, id = reminder.id]() -> QCoro::Task<> {
        if (!doing.api)
            throw std::runtime_error("no server client");
        co_await writes::tasks::removeReminder(doing.api, taskId, id);
        announce(doing, taskId);
    };
    co_await kit::attempt(context, remove);
}

} // namespace reminders

// ---- RemindChips

RemindChips::RemindChips(Fields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    setObjectName(QStringLiteral("remindChips"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    build();
}

// Offsets count back from the due time, so without one only the entry for picking a moment
// remains. That entry is always last and shows the moment once chosen.
QList<std::pair<int, QString>> RemindChips::items() const
{
    QList<std::pair<int, QString>> out;
    if (_f.hasDueTime)
        out = {{15, QStringLiteral("15 min before")},
               {30, QStringLiteral("30 min")},
               {60, QStringLiteral("1 hour")},
               {1440, QStringLiteral("1 day")}};
    out.append({reminders::kPickMoment, _f.time ? format::dayAndTime(*_f.time) : QStringLiteral("Pick a time\u2026")});
    return out;
}

void RemindChips::setChosen(QList<int> selected, std::optional<QDateTime> time)
{
    if (selected == _f.selected && time == _f.time && _pills)
        return;
    _f.selected = std::move(selected);
    _f.time = std::move(time);
    refresh();
}

// The day is stored before the early return because it only affects where the calendar starts; the
// pills depend on hasDueTime alone.
void RemindChips::setDue(bool hasDueTime, std::optional<QDate> dueDay)
{
    _f.dueDay = dueDay;
    if (hasDueTime == _f.hasDueTime && _pills)
        return;
    _f.hasDueTime = hasDueTime;
    build();
}

void RemindChips::setSet(QList<int> set)
{
    if (set == _f.set && _pills)
        return;
    _f.set = std::move(set);
    // A full build is needed, since refresh() does not change which pills are enabled.
    build();
}

// Offsets already on the task are drawn as selected too, and a chosen moment selects the
// kPickMoment entry.
QList<int> RemindChips::chosenNow() const
{
    QList<int> chosen = _f.selected + _f.set;
    if (_f.time)
        chosen.append(reminders::kPickMoment);
    return chosen;
}

QList<std::pair<int, QString>> RemindChips::shownNow() const
{
    QList<std::pair<int, QString>> shown = items();
    for (auto& [value, label] : shown)
        if (_f.set.contains(value) && value != reminders::kPickMoment)
            label += QStringLiteral(" \u00B7 set");
    return shown;
}

// Updates labels and selection in place, and builds anew only if there are no pills yet or their
// number differs.
void RemindChips::refresh()
{
    const QList<std::pair<int, QString>> shown = shownNow();
    if (!_pills || _pills->pills().size() != shown.size()) {
        build();
        return;
    }
    for (int i = 0; i < shown.size(); ++i)
        _pills->pills().at(i)->setLabel(shown[i].second);
    _pills->setSelected(chosenNow());
}

void RemindChips::build()
{
    if (_pills) {
        layout()->removeWidget(_pills);
        _pills->hide();
        _pills->setParent(nullptr);
        // Deleted later, since a pill of the old group may still be handling the tap that led
        // here. It is taken out of the layout and hidden at once, so both groups are not seen
        // together.
        _pills->deleteLater();
    }
    const QList<std::pair<int, QString>> shown = shownNow();
    _pills = new Pills<int>({.items = shown, .selected = chosenNow(), .onTap = [this](const int& v) { tapped(v); }});
    _pills->setObjectName(QStringLiteral("remindChips.pills"));
    for (int i = 0; i < shown.size(); ++i)
        if (_f.set.contains(shown[i].first) && shown[i].first != reminders::kPickMoment) {
            Pill* pill = _pills->pills().at(i);
            pill->setEnabled(false);
            pill->setToolTip(QStringLiteral("Already set"));
        }
    layout()->addWidget(_pills);
}

// Does not change the selection itself: the owner has to answer onToggle with setChosen(), or the
// pills stay as they were.
void RemindChips::tapped(int value)
{
    if (_f.set.contains(value) && value != reminders::kPickMoment)
        return;
    if (value == reminders::kPickMoment) {
        askMoment();
        return;
    }
    if (_f.onToggle)
        _f.onToggle(value);
}

QCoro::Task<> RemindChips::askMoment()
{
    const QPointer<RemindChips> self(this);
    const std::optional<QDate> dueDay = self->_f.dueDay;
    std::optional<QDateTime> moment;
    // Capturing dueDay and moment by reference works because both live in this coroutine's frame
    // while it awaits the action.
    const kit::Action pick = [self, &dueDay, &moment]() -> QCoro::Task<> {
        moment = co_await reminders::pickMoment(self, dueDay);
    };
    if (!co_await kit::attempt(self, pick) || !self)
        co_return;
    // Also called when a picker was closed without a choice; the moment is then empty, and the
    // sheet takes that as none chosen.
    if (self->_f.onTime)
        self->_f.onTime(moment);
}

} // namespace pieces
