#pragma once
// What home shows, worked out without widgets: the greeting, the address of a task list, how
// urgent each of my tasks is, and the attention rows of "Tasks you gave" and "Waiting for you".
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "api/models/buying.h"
#include "api/models/money.h"
#include "api/models/projects.h"
#include "api/models/search.h"
#include "api/models/tasks.h"
#include "kit/foundation/icons.h"

class QWidget;

namespace screens::home {

// "Good morning" before 12, "Good afternoon" from 12 to 16, "Good evening" from 17.
QString greetingAt(int hour);
// The greeting for the current local time.
QString _greeting();

// A query value as the task list's address carries it: a space as "+", everything but
// letters, digits, "-", ".", "_" and "~" percent-encoded ("/", "?" and "=" too).
QString queryComponent(const QString& text);
// "/tasks?title=<title>&path=<path>".
QString taskListLocation(const QString& title, const QString& path);
// Pushes the task list titled `title` that reads the server list at `path`.
void openTaskList(const QWidget* context, const QString& title, const QString& path);

// ---- My tasks

// "todo" or "in_progress".
bool _openish(const api::models::TaskCard& task);
// due_at, else due_date at local midnight, else none.
std::optional<QDateTime> dueMoment(const api::models::TaskCard& task);
// 0 late, 1 in progress, 2 due today or earlier, 3 later or undated.
int rank(const api::models::TaskCard& task, const QDateTime& now);
// The in-progress bucket's tasks then the todo bucket's, by rank, then by due moment (undated
// ones as due on 1 January 2100).
QList<api::models::TaskCard> rankedList(const api::models::MyWork& work, const QDateTime& now);
// Whether the server sent every open task: todo.count + in_progress.count - sent < 1.
bool allOpenSent(const api::models::MyWork& work, qsizetype sent);
// todo.count less the sent todo tasks that are no longer todo or in progress.
qint64 notStartedCount(const api::models::MyWork& work);

// ---- Attention rows

// Where a row leads.
struct Target {
    enum class How { none, openPath, taskList, push, go };
    How how = How::none;
    QString location;  // the application path, or the server list path of a task list
    QString listTitle; // the task list's title
    bool operator==(const Target&) const = default;
};

struct WaitSpec {
    QString key; // names the row: "toCheck", "steps", "declined:<id>", ...
    kit::foundation::Icon icon = kit::foundation::Icon::none;
    QString title;
    std::optional<QString> subtitle;
    QString tone;
    Target target;
    bool operator==(const WaitSpec&) const = default;
};

// The rows of "Tasks you gave", in order; none when the three counts are 0.
QList<WaitSpec> tasksYouGave(const api::models::MyWork& work);

// What "Waiting for you" reads beside the work record; an absent value adds nothing.
struct WaitingInputs {
    QString myId;
    std::optional<QList<api::models::Project>> projects; // the active ones
    std::optional<api::models::Badges> badges;
    std::optional<QList<api::models::PurchaseCard>> purchases; // those to approve
    std::optional<api::models::ExpenseSummary> expenses;
};
QList<WaitSpec> waitingForYou(const api::models::MyWork& work, const WaitingInputs& in);
// The count beside its title.
qint64 waitingCount(const api::models::MyWork& work, const WaitingInputs& in);

// ---- Team today

// The one chip of a person: late, else open, else "All done".
struct TeamChip {
    QString word;
    QString label;
    bool operator==(const TeamChip&) const = default;
};
TeamChip teamChip(const api::models::OverviewPerson& person);

// The server paths home reads.
inline constexpr const char* kToCheckTitle = "Waiting for your check";
inline constexpr const char* kToCheckPath = "/me/tasks/?bucket=to_approve";

} // namespace screens::home
