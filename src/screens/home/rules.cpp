/*
 * Works out, as plain values, what the home panels show from the work record and the optional
 * inputs beside it. The two attention lists share their row builders, and a row carries a Target
 * that says where a tap leads, so the rules can be followed without a widget. waitingForYou and
 * waitingCount go through the same helpers for steps and purchases, so a changed filter there
 * reaches both the rows and the number beside the title. The ranking takes `now` as an argument,
 * and no state is kept between calls.
 */
#include "screens/home/rules.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

#include "core/format.h"
#include "core/money.h"
#include "data/request.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "kit/wide.h"

namespace screens::home {

namespace format = core::format;
namespace request = data::request;
using namespace kit;
using namespace kit::foundation;

QString greetingAt(int hour)
{
    // The tests run upwards and have no lower bound, so 3 at night is still "Good morning".
    if (hour < 12)
        return QStringLiteral("Good morning");
    if (hour < 17)
        return QStringLiteral("Good afternoon");
    return QStringLiteral("Good evening");
}

QString _greeting() { return greetingAt(platform::time::now().toLocalTime().time().hour()); }

QString queryComponent(const QString& text)
{
    // Spaces first become "%20" and then "+", so a typed "+" stays "%2B".
    QString out = QString::fromLatin1(text.toUtf8().toPercentEncoding());
    // "a+b c" is first "a%2Bb%20c" and ends as "a%2Bb+c". A typed "%20" survives too: its percent
    // sign is encoded to "%25", and the resulting "%2520" does not match the replacement.
    out.replace(QLatin1String("%20"), QLatin1String("+"));
    return out;
}

QString taskListLocation(const QString& title, const QString& path)
{
    // The server path has a query of its own, so it must be encoded whole:
    // "/me/tasks/?bucket=to_approve" travels as "%2Fme%2Ftasks%2F%3Fbucket%3Dto_approve" and stays
    // one value of this address.
    return QStringLiteral("/tasks?title=") + queryComponent(title) + QStringLiteral("&path=") + queryComponent(path);
}

void openTaskList(const QWidget* context, const QString& title, const QString& path)
{
    // Without a router around `context` the call does nothing.
    if (platform::router::Router* router = wide::routerOf(context))
        router->push(taskListLocation(title, path));
}

// ---- My tasks

bool _openish(const api::models::TaskCard& task)
{
    return task.status == QLatin1String("todo") || task.status == QLatin1String("in_progress");
}

std::optional<QDateTime> dueMoment(const api::models::TaskCard& task)
{
    // The exact moment wins when a task carries both a moment and a date.
    if (task.dueAt)
        return task.dueAt;
    if (task.dueDate)
        return task.dueDate->startOfDay();
    return std::nullopt;
}

int rank(const api::models::TaskCard& task, const QDateTime& now)
{
    // The order of the tests decides: a late task in progress is 0, not 1, and one in progress
    // that is due next week is still 1. Lateness is the record's own flag and is not worked out
    // from `now`.
    if (task.isOverdue)
        return 0;
    if (task.status == QLatin1String("in_progress"))
        return 1;
    const auto due = dueMoment(task);
    // A task not yet started gets 3 when it has no due moment or its day count is positive, so one
    // due tomorrow is 3 and one due today is 2.
    if (!due || format::daysFromToday(*due, now) > 0)
        return 3;
    return 2;
}

QList<api::models::TaskCard> rankedList(const api::models::MyWork& work, const QDateTime& now)
{
    QList<api::models::TaskCard> list = work.inProgress.tasks + work.todo.tasks;
    // Gives undated tasks a moment to compare by, which puts them behind the dated ones of their
    // rank as long as those fall before 2100.
    const QDateTime undated(QDate(2100, 1, 1), QTime(0, 0));
    std::stable_sort(list.begin(), list.end(), [&](const api::models::TaskCard& a, const api::models::TaskCard& b) {
        const int ra = rank(a, now), rb = rank(b, now);
        if (ra != rb)
            return ra < rb;
        return dueMoment(a).value_or(undated) < dueMoment(b).value_or(undated);
    });
    return list;
}

bool allOpenSent(const api::models::MyWork& work, qsizetype sent)
{
    // With counts 5 and 2, 7 sent leaves 0 and gives true, while 6 sent leaves 1 and gives false.
    // Sending more than the counts goes below zero and is true as well.
    return work.todo.count + work.inProgress.count - sent < 1;
}

qint64 notStartedCount(const api::models::MyWork& work)
{
    const auto& tasks = work.todo.tasks;
    // Tasks the server counted but did not send are taken as still open. With a count of 12, 5
    // tasks sent and 3 of them still open, the result is 12 - 5 + 3 = 10.
    return work.todo.count - tasks.size() + std::count_if(tasks.begin(), tasks.end(), _openish);
}

// ---- Attention rows

namespace {

QString first(const QString& fullName) { return format::firstName(fullName); }

Target openTask(const QString& id)
{
    return {Target::How::openPath, QStringLiteral("/task/") + request::segment(id), {}};
}

// One task finished opens that task; more, or a count the server sent no task for, the list.
WaitSpec toCheckRow(const api::models::TaskBucket& toApprove, Icon icon, QString subtitle)
{
    WaitSpec row;
    row.key = QStringLiteral("toCheck");
    row.icon = icon;
    // The number is the bucket's count, which may be larger than the number of tasks sent with it.
    row.title = toApprove.count == 1
        ? QStringLiteral("1 task finished, waiting for your check")
        : QString::number(toApprove.count) + QStringLiteral(" tasks finished, waiting for your check");
    row.subtitle = std::move(subtitle);
    row.tone = QStringLiteral("amber");
    if (toApprove.count == 1 && !toApprove.tasks.isEmpty())
        row.target = openTask(toApprove.tasks.first().id);
    else
        row.target = {Target::How::taskList, QString::fromLatin1(kToCheckPath), QString::fromLatin1(kToCheckTitle)};
    return row;
}

void addDeclined(QList<WaitSpec>& rows, const api::models::TaskBucket& declined)
{
    // Makes one row per task sent, whatever the bucket's count says. The id in the key keeps the
    // rows of several declined tasks apart.
    for (const api::models::TaskCard& t : declined.tasks)
        rows.append({QStringLiteral("declined:") + t.id, Icon::block,
                     first(t.assignee.fullName) + QStringLiteral(" cannot do this"), t.title, QStringLiteral("amber"),
                     openTask(t.id)});
}

// The projects whose waiting steps this user checks: no checker, or the user.
QList<api::models::Project> projectsToCheck(const WaitingInputs& in)
{
    QList<api::models::Project> out;
    if (!in.projects)
        return out;
    // A project with another person as checker is left out even when it has steps waiting.
    for (const api::models::Project& p : *in.projects)
        if (p.stepsWaiting >= 1 && (!p.checker || p.checker->id == in.myId))
            out.append(p);
    return out;
}

qint64 stepsToCheck(const QList<api::models::Project>& projects)
{
    qint64 n = 0;
    for (const api::models::Project& p : projects)
        n += p.stepsWaiting;
    return n;
}

// Absent purchases count as 0, so a result above 0 also proves that `in.purchases` may be
// dereferenced.
qint64 purchaseCount(const WaitingInputs& in) { return in.purchases ? in.purchases->size() : 0; }

} // namespace

QList<WaitSpec> tasksYouGave(const api::models::MyWork& work)
{
    QList<WaitSpec> rows;
    if (work.toApprove.count == 0 && work.declined.count == 0 && work.assignedByMe.count == 0)
        return rows;
    if (work.toApprove.count > 0) {
        QStringList who;
        // At most two tasks are named, and a shorter list is fine for mid(). The subtitle reads
        // like "Ann: Fix the door · Bob: Paint the wall".
        for (const api::models::TaskCard& t : work.toApprove.tasks.mid(0, 2))
            who << first(t.assignee.fullName) + QStringLiteral(": ") + t.title;
        rows.append(toCheckRow(work.toApprove, Icon::approval, who.join(QStringLiteral(" · "))));
    }
    addDeclined(rows, work.declined);
    if (work.assignedByMe.count > 0)
        rows.append({QStringLiteral("gave"),
                     Icon::outbox,
                     format::count(work.assignedByMe.count, QStringLiteral("open task")) + QStringLiteral(" you gave"),
                     std::nullopt,
                     QStringLiteral("working"),
                     {Target::How::taskList, QStringLiteral("/me/tasks/?bucket=assigned_by_me"),
                      QStringLiteral("Tasks you gave")}});
    return rows;
}

QList<WaitSpec> waitingForYou(const api::models::MyWork& work, const WaitingInputs& in)
{
    QList<WaitSpec> rows;

    const QList<api::models::Project> projects = projectsToCheck(in);
    // Counts steps, not projects: two projects with 2 and 3 waiting steps give a single row, "5
    // steps to check".
    if (const qint64 n = stepsToCheck(projects); n > 0) {
        QStringList parts;
        for (const api::models::Project& p : projects)
            parts << p.name + QStringLiteral(" · ") + p.waitingSteps.join(QStringLiteral(", "));
        // The row opens the first project in the list, even when several have steps waiting. A
        // count above 0 guarantees that there is a first one.
        rows.append(
            {QStringLiteral("steps"),
             Icon::approval,
             n == 1 ? QStringLiteral("1 step to check") : QString::number(n) + QStringLiteral(" steps to check"),
             parts.join(QStringLiteral(" · ")),
             QStringLiteral("amber"),
             {Target::How::push,
              QStringLiteral("/project/") + request::segment(projects.first().id) + QStringLiteral("?tab=plan"),
              {}}});
    }

    if (work.toApprove.count > 0) {
        QStringList names;
        // Looks at the first three tasks and names a first name once, so tasks from Ann, Ann and
        // Bob give "Ann, Bob". A fourth task adds no name, although the row's count includes it.
        for (const api::models::TaskCard& t : work.toApprove.tasks.mid(0, 3)) {
            const QString name = first(t.assignee.fullName);
            if (!names.contains(name))
                names << name;
        }
        rows.append(toCheckRow(work.toApprove, Icon::check, names.join(QStringLiteral(", "))));
    }

    if (const qint64 n = purchaseCount(in); n > 0) {
        core::money::Amount sum;
        // The estimates are added up as Amount values and turned into text once, after the last
        // one.
        for (const api::models::PurchaseCard& p : *in.purchases)
            sum += core::money::Amount::of(p.estimatedCost);
        // A single request opens directly; two or more lead to the buying page.
        const Target target = n == 1 ? Target{Target::How::openPath,
                                              QStringLiteral("/purchase/") + request::segment(in.purchases->first().id),
                                              {}}
                                     : Target{Target::How::go, QStringLiteral("/buying"), {}};
        rows.append({QStringLiteral("purchases"), Icon::shopping_cart,
                     n == 1 ? QStringLiteral("1 purchase request waits for you")
                            : QString::number(n) + QStringLiteral(" purchase requests wait for you"),
                     format::money(sum.text()) + QStringLiteral(" in all"), QStringLiteral("amber"), target});
    }

    if (in.expenses && in.expenses->waitingCount > 0) {
        const api::models::ExpenseSummary& s = *in.expenses;
        QStringList names;
        // The summary may list people with nothing waiting, and they are not named. One person
        // with three waiting expenses gives the count 3 and one name.
        for (const api::models::PersonTotal& p : s.people)
            if (p.waitingCount > 0)
                names << first(p.user.fullName);
        rows.append({QStringLiteral("expenses"),
                     Icon::account_balance_wallet,
                     s.waitingCount == 1 ? QStringLiteral("1 expense to pay back")
                                         : QString::number(s.waitingCount) + QStringLiteral(" expenses to pay back"),
                     names.join(QStringLiteral(", ")) + QStringLiteral(" · ") + format::money(s.waiting),
                     QStringLiteral("amber"),
                     {Target::How::push, QStringLiteral("/expenses/pay"), {}}});
    }

    addDeclined(rows, work.declined);

    // Unlike the rows above, this one has the tone "working" instead of "amber".
    if (in.badges && in.badges->joinRequests > 0) {
        const qint64 n = in.badges->joinRequests;
        rows.append({QStringLiteral("join"),
                     Icon::person_add,
                     n == 1 ? QStringLiteral("1 person asks to join")
                            : QString::number(n) + QStringLiteral(" people ask to join"),
                     std::nullopt,
                     QStringLiteral("working"),
                     {Target::How::push, QStringLiteral("/people"), {}}});
    }
    return rows;
}

qint64 waitingCount(const api::models::MyWork& work, const WaitingInputs& in)
{
    // Adds up items, not rows: 5 steps, 2 finished tasks, 1 purchase, no expenses, 1 declined task
    // and 3 join requests make 12, though they fill five rows. A new kind of row in waitingForYou
    // needs its term here too.
    return stepsToCheck(projectsToCheck(in)) + work.toApprove.count + purchaseCount(in)
        + (in.expenses ? in.expenses->waitingCount : 0) + work.declined.count
        + (in.badges ? in.badges->joinRequests : 0);
}

TeamChip teamChip(const api::models::OverviewPerson& person)
{
    // Late work hides the open count: 2 overdue and 5 open shows "2 late".
    if (person.overdue >= 1)
        return {QStringLiteral("late"), QString::number(person.overdue) + QStringLiteral(" late")};
    if (person.open >= 1)
        return {QStringLiteral("working"), QString::number(person.open) + QStringLiteral(" open")};
    return {QStringLiteral("done"), QStringLiteral("All done")};
}

} // namespace screens::home
