#pragma once
// The task form's state and its rules, apart from any widget: the defaults and the presets of
// a new task, filling from a loaded task, the "By when?" days, the footer's label, the people
// and checker rules, the checklist's moves, and the bodies the two saves send.
#include "api/models/people.h"
#include "api/models/projects.h"
#include "api/models/tasks.h"
#include "core/api.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace screens::task {

// One checklist line of the form. `key` gives the line an identity of its own, so that a row
// keeps it while it moves and removing one never removes a twin with the same text.
struct Item {
    std::optional<QString> id = {}; // the server's, for a line that exists there
    QString text = {};
    std::optional<QString> ownerId = {}; // none: for anyone
    bool done = false;
    std::optional<QString> doneBy = {}; // the full name of who ticked it
    quint64 key = 0;
};

// An existing line as the server holds it now.
struct SavedLine {
    QString id;
    QString text;
    qint64 position = 0;
    std::optional<QString> ownerId;
};

// What the server holds of an edited task, as far as saving compares: the loaded task at
// first, then moved on by every request that succeeded, so that saving again after a failure
// sends only what still differs.
struct Baseline {
    QString assigneeId;
    std::optional<QString> stepId;
    bool needsApproval = true;
    QList<SavedLine> checklist;

    static Baseline of(const api::models::TaskDetail& task);
};

struct Args {
    std::optional<QString> project = {};
    std::optional<QString> step = {};
    std::optional<QString> quotation = {};
    std::optional<QString> id = {}; // the task being edited
};

struct State {
    Args args;
    QString title;
    QString details;
    QStringList people; // the first does it, the others work with them
    std::optional<api::models::TaskDetail> task;
    bool busy = false;
    std::optional<QDate> dueDay;
    QString dueChoice; // "", "today", "tomorrow", "week", "pick"
    std::optional<QTime> time;
    QList<int> remindBefore; // minutes, in the order chosen
    std::optional<QDateTime> remindAt;
    bool general = false;
    std::optional<QString> project;
    std::optional<QString> step;
    QString priority = QStringLiteral("none");
    QList<Item> items;
    bool showChecklist = false;
    QString takePart = QStringLiteral("everyone");
    QString checklistMode = QStringLiteral("common");
    std::optional<QString> checkerId;
    bool noCheck = false;
    bool showDetails = false;
    std::optional<core::ApiError> error;
    Baseline baseline; // edit only
    quint64 nextKey = 1;

    bool editing() const { return args.id.has_value(); }
    // Appends a line made in the form.
    void addLine(const QString& text);
};

// A new task's state, preset from the route.
State presetNew(Args args);
// Fills the form from the loaded task, all at once.
void fill(State& s, const api::models::TaskDetail& task);

// Two or more people and the mode "per_person".
bool perPerson(const State& s);
// "HH:MM" when a due day and a time are set.
std::optional<QString> dueTime(const State& s);

// ---- By when?

// This week's Friday: today on a Friday, the next Friday on the weekend.
QDate fridayOf(QDate today);
// The day a pill other than "pick" gives, counted in calendar days from today.
QDate dayFor(const QString& key, QDate today);
// A tap on a pill once its day is known: the chosen pill again (not "pick") clears the day.
void tapWhen(State& s, const QString& key, QDate day);

// ---- People and checker

// "Me" for me, else the member's first name ("" for someone no member is).
QString nameOf(const QString& id, const QString& myId, const QList<api::models::Membership>& members);
QString fullNameOf(const QString& id, const QList<api::models::Membership>& members);
QString footerLabel(const State& s, const QString& myId, const QList<api::models::Membership>& members);
// Keeps the present order of those still chosen, then appends the new ones in the result's
// order; clears a people error once somebody is chosen; then peopleChanged.
void choosePeople(State& s, const QStringList& result);
// A doer cannot check; owners who left the people leave their lines.
void peopleChanged(State& s);
// Who gave the task: its creator, or me for a new task.
QString giverId(const State& s, const QString& myId);
bool giverIsDoer(const State& s, const QString& myId);
bool giverIsMe(const State& s, const QString& myId);
// The checker box's text; none when the giver does the task and nobody else checks it.
std::optional<QString> checkerText(const State& s, const QString& myId, const QList<api::models::Membership>& members);
// The amber note's text, or none when it is not shown.
std::optional<QString> doerNote(const State& s, const QString& myId);
// The answer of the checker picker: empty means nobody checks.
void chooseChecker(State& s, const QStringList& answer, const QString& myId);

// ---- Project and step

// Open unless waiting for a check, finished or left out.
bool isOpenStep(const api::models::PlanStep& step);
QList<api::models::PlanStep> openSteps(const QList<api::models::PlanStep>& steps);
QString trackWord(const QString& track);
const api::models::Project* findProject(const QList<api::models::Project>& projects, const std::optional<QString>& id);
// Whether a new task shows the step box.
bool showsStepBox(const State& s, const QList<api::models::Project>& projects,
                  const QList<api::models::PlanStep>& steps);
// Whether an edited task offers "Change the step".
bool offersStepChange(const State& s, const QList<api::models::PlanStep>& steps);

// ---- Checklist

// Takes the line out at `from` and puts it back at `drop` (both counted before the move), one
// less when the drop lies after it.
void moveItem(QList<Item>& items, int from, int drop);
QString checklistTitle(int lines);

// ---- Saving

// A refusal the form judges itself: status 400, the message under one field.
core::ApiError refusal(const QString& field, const QString& message);
// The local refusal of a new task, if any, in the order the form checks.
std::optional<core::ApiError> refuseNew(const State& s, const QList<api::models::Project>& projects,
                                        bool projectsLoaded);
// A text in a body, or null when there is none.
QJsonValue orNull(const std::optional<QString>& v);
QJsonArray itemsBody(const State& s);
QJsonObject newTaskBody(const State& s);
// Where a new task is posted: its project (empty when none is chosen yet), or none for a
// general task, which goes to the organisation.
std::optional<QString> newTaskProject(const State& s);
// The edited task's own fields, against the baseline.
QJsonObject patchBody(const State& s);

// The reminders a save adds: the moment only with a due day, the offsets only with a time too.
std::optional<QDateTime> reminderMoment(const State& s);
QList<int> reminderOffsets(const State& s);

} // namespace screens::task
