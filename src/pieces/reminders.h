#pragma once
// A task's reminders: the row of choices (a few offsets before the due moment, or a picked
// moment), asking for a moment, sending the chosen ones, the reminder sheet of the task screen,
// removing one, and putting one into words.
//
//   co_await reminders::addReminder(this, *_ref, task);
//   row->setTitle(reminders::reminderWords(r));
#include "api/models/tasks.h"
#include "data/doing.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace core {
class Api;
}
namespace platform::state {
class ConsumerRef;
}
namespace kit {
template<class T>
class Pills;
}

namespace pieces {

namespace reminders {

// The offsets (minutes before the due moment) offered with a due time, in order, and the
// value of the pill that picks a moment.
inline const QList<int> kOffsets{15, 30, 60, 1440};
inline constexpr int kPickMoment = -1;

// The moment as the server reads it: UTC, milliseconds, "Z" (2026-12-14T10:00:00.000Z).
QString utcText(const QDateTime& moment);

// What a send left unsaved: each refusal's text in the order sent, and what it refused.
struct Refused {
    QStringList errors;
    QList<int> offsets;
    bool moment = false;
};

// One POST per offset in the given order, each awaited, then one for the moment; a refusal
// adds its first field message (or its message) and the rest go on. Announces "task:<id>"
// and "tasks" afterwards, unless nothing was chosen (then nothing is sent). Any failure other
// than an ApiError passes on at once.
QCoro::Task<Refused> sendReminders(data::Doing::Taken doing, QString taskId, std::optional<QDateTime> moment,
                                   QList<int> offsets);
// The same, giving the refusals' texts only.
QCoro::Task<QStringList> saveReminders(const platform::state::ConsumerRef& ref, QString taskId,
                                       std::optional<QDateTime> moment, QList<int> offsets);
QCoro::Task<QStringList> saveReminders(data::Doing::Taken doing, QString taskId, std::optional<QDateTime> moment,
                                       QList<int> offsets);

// A day from today on (starting on `day`, else today), then a time of day starting an hour
// from now: that local moment with seconds 0, or none when either is cancelled.
QCoro::Task<std::optional<QDateTime>> pickMoment(QWidget* context, std::optional<QDate> day);

// The reminder sheet ("Remind"); "Reminder set" is toasted after it saved everything. The
// offsets of the task's `reminders` show as set and are not offered again; pressed again after
// a refusal, the sheet sends only what was refused.
QCoro::Task<> addReminder(QWidget* context, const platform::state::ConsumerRef& ref, api::models::TaskDetail task,
                          QList<api::models::TaskReminder> reminders = {});
QCoro::Task<> addReminder(QWidget* context, data::Doing::Taken doing, api::models::TaskDetail task,
                          QList<api::models::TaskReminder> reminders = {});

// DELETE /tasks/<id>/reminders/<reminder id>/ through kit::attempt, then "task:<id>", "tasks".
QCoro::Task<> removeReminder(QWidget* context, const platform::state::ConsumerRef& ref, QString taskId,
                             api::models::TaskReminder reminder);
QCoro::Task<> removeReminder(QWidget* context, data::Doing::Taken doing, QString taskId,
                             api::models::TaskReminder reminder);

// "1 day", "2 days", "15 min", "90 min", "1 hour", "3 hours".
QString beforeWords(qint64 minutes);
// "1 hour before · 4:00 PM", "today, 3:05 PM", with " · automatic" for the server's own;
// empty without a moment.
QString reminderWords(const api::models::TaskReminder& reminder);

} // namespace reminders

// The row of reminder choices: the four offsets when the task has a due time, then "Pick a
// time…" (or the chosen moment). A tap on an offset calls onToggle; one on the moment's pill
// asks for a moment and hands the answer, none included, to onTime. An offset already set
// shows chosen and takes no tap.
class RemindChips : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QList<int> selected = {};
        QList<int> set = {}; // already on the task
        std::optional<QDateTime> time = {};
        bool hasDueTime = false;
        std::optional<QDate> dueDay = {};
        std::function<void(int)> onToggle = {};
        std::function<void(std::optional<QDateTime>)> onTime = {};
    };
    explicit RemindChips(Fields fields, QWidget* parent = nullptr);

    // New choices from the screen: the pills change in place (the one pressed keeps its focus);
    // they are made again only when the choices offered change.
    void setChosen(QList<int> selected, std::optional<QDateTime> time);
    // The due day and whether it has a time: the choices offered follow.
    void setDue(bool hasDueTime, std::optional<QDate> dueDay);
    void setSet(QList<int> set);
    kit::Pills<int>* pills() const { return _pills; }
    // The pills' values and labels as shown.
    QList<std::pair<int, QString>> items() const;

private:
    void build();
    // The pills' labels and chosen states as they stand, without making them again.
    void refresh();
    QList<int> chosenNow() const;
    QList<std::pair<int, QString>> shownNow() const;
    void tapped(int value);
    QCoro::Task<> askMoment();

    Fields _f;
    kit::Pills<int>* _pills = nullptr;
};

} // namespace pieces
