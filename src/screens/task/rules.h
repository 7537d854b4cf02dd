#pragma once
// The rules the task screen follows: plain functions of the loaded task and the signed-in user,
// so that each table of rules is one function with one test.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/files.h"
#include "api/models/tasks.h"
#include "kit/foundation/icons.h"
#include "kit/buttons.h"

namespace screens::task {

// ---- Terms of the whole screen

// The first approver, or none.
std::optional<api::models::UserBrief> checker(const api::models::TaskDetail& t);
// Two or more people on it.
bool shared(const api::models::TaskDetail& t);
bool openForWork(const api::models::TaskDetail& t);
// "submit", "resume" or "start" is allowed.
bool workingOnIt(const api::models::TaskDetail& t);
// The assignee or a co-worker is me.
bool isMine(const api::models::TaskDetail& t, const QString& me);
// "You" for me, else the first name.
QString nameOf(const api::models::UserBrief& user, const QString& me);
// Proof or an image (photos), and all others (files), both in the task's order.
QList<api::models::TaskAttachment> photos(const api::models::TaskDetail& t);
QList<api::models::TaskAttachment> files(const api::models::TaskDetail& t);
// Only server paths under "/api/" are fetched.
using core::files::fetchable;

// ---- Checklist

bool eachDoesPart(const api::models::TaskDetail& t);
bool perPerson(const api::models::TaskDetail& t);
// The user is one of the people.
bool onTask(const api::models::TaskDetail& t, const QString& userId);
struct Blocking {
    qint64 open = 0;
    qint64 mine = 0;
    bool operator==(const Blocking&) const = default;
};
Blocking blocking(const api::models::TaskDetail& t, const QString& me);
// The footer's note while items are open; none when nothing blocks.
std::optional<QString> finishingNote(const api::models::TaskDetail& t, const QString& me);
bool mayTick(const api::models::TaskDetail& t, const api::models::ChecklistItem& item, const QString& me);
// The row can be tapped: I work on it or may edit it, it is open for work, and I may tick it.
bool canTap(const api::models::TaskDetail& t, const api::models::ChecklistItem& item, const QString& me);
// "Ticked by you · 9:30 AM", "Only Ravi ticks this", or none.
std::optional<QString> tickLine(const api::models::TaskDetail& t, const api::models::ChecklistItem& item,
                                const QString& me);

// One group of a per-person checklist: a person (none for "For anyone") and their items.
struct CheckGroup {
    std::optional<api::models::UserBrief> person;
    QList<api::models::ChecklistItem> items;
};
QList<CheckGroup> checkGroups(const api::models::TaskDetail& t, const QString& me);
// "You · 1 of 2", "Ravi · 0 of 1", "For anyone · 2 of 3".
QString groupTitle(const CheckGroup& g, const QString& me);

// ---- Header and state lines

struct StateLine {
    kit::foundation::Icon icon = kit::foundation::Icon::none;
    QString text;
    QString sub;
    QString tone;
    bool operator==(const StateLine&) const = default;
};
QList<StateLine> stateLines(const api::models::TaskDetail& t, const QString& me, const QDateTime& now);

// ---- Footer

enum class Flow { approve, sendBack, resume, start, decline, leave, finish, hold, markComplete, reopen, cancel };

struct FootButton {
    Flow flow = Flow::start;
    QString label;
    kit::Btn kind = kit::Btn::primary;
    kit::foundation::Icon icon = kit::foundation::Icon::none;
    std::optional<qreal> height = {};
    bool enabled = true;
    bool operator==(const FootButton&) const = default;
};

struct Footer {
    int rule = 8;                   // which rule of the table gave it
    QList<FootButton> buttons;      // in order
    bool pair = false;              // the last two stand as equal halves
    std::optional<QString> waiting; // the centred waiting line in place of buttons
    std::optional<QString> note;
    bool operator==(const Footer&) const = default;
};
// Rule 8 (nothing) has no buttons and no waiting line.
Footer footerFor(const api::models::TaskDetail& t, const QString& me);

// The texts of a confirming flow.
struct Confirm {
    QString action;
    QString title;
    QString about;
    QString label;
    QString done;
    bool operator==(const Confirm&) const = default;
};
Confirm finishConfirm(const api::models::TaskDetail& t, const QString& me);
Confirm markCompleteConfirm(const api::models::TaskDetail& t);
Confirm checkConfirm(const api::models::TaskDetail& t);

// The texts of a flow that asks why.
struct Reason {
    QString action;
    QString title;
    QString field;
    QString submit;
    QStringList quick;
    QString done;
    bool operator==(const Reason&) const = default;
};
Reason reasonFor(Flow flow, const api::models::TaskDetail& t);

// "You come off this task. Ravi keeps it, and they and the checker are told."
QString leaveAbout(const api::models::TaskDetail& t, const QString& me);

// How checking and completing goes on.
struct Approval {
    enum class Kind { plain, deadlinePassed, pick };
    Kind kind = Kind::plain;
    QString missing; // the names of those who have not sent, joined by ", "
    QString keepers;
    int missingCount = 0;
    int keeperCount = 0;
    struct Option {
        QString value; // "remind", "wait", "now"
        QString label;
        QString sub;
        kit::foundation::Icon icon = kit::foundation::Icon::none;
        bool operator==(const Option&) const = default;
    };
    QList<Option> options; // for pick
};
Approval approvalFor(const api::models::TaskDetail& t, const QDateTime& now);
// The explanation of "Approve now?".
QString approveNowAbout(const Approval& a);

// ---- Menu and history

struct MenuEntry {
    QString value;
    QString label;
    std::optional<QString> sub;
    kit::foundation::Icon icon = kit::foundation::Icon::none;
    QString tone = QStringLiteral("grey");
    bool operator==(const MenuEntry&) const = default;
};
QList<MenuEntry> menuFor(const api::models::TaskDetail& t);
// "Ravi finished it", "The system took off the people who did not take part: “late”".
QString eventLine(const api::models::TaskEvent& e);

} // namespace screens::task
