/*
 * Turns a loaded task, mostly together with the signed-in user's id, into what the task screen
 * shows and offers: state lines, checklist groups, footer, confirming texts, approval choices and
 * menu. The functions change nothing they are given and need no order of calls. Most decisions
 * come from the task's status and from allowedActions, the list of action names the task carries.
 * Small predicates feed the larger functions: blocking counts open items, finishingNote words that
 * count, and footerFor shows the note and disables the finish button with it. In the same way
 * approvalFor fills an Approval, from which approveNowAbout makes its sentence.
 */
#include "screens/task/rules.h"

#include <QLocale>

#include <algorithm>

#include "core/format.h"

namespace screens::task {

namespace format = core::format;
using namespace kit;
using namespace kit::foundation;

using api::models::ChecklistItem;
using api::models::TaskDetail;
using api::models::UserBrief;

std::optional<UserBrief> checker(const TaskDetail& t)
{
    // first() needs a list that is not empty, so the empty case has to leave before it.
    if (t.approvers.isEmpty())
        return std::nullopt;
    return t.approvers.first();
}

// Counts people only; the assignee and coWorkers, which isMine reads, play no part here.
bool shared(const TaskDetail& t) { return t.people.size() >= 2; }

// A submitted task still counts as open for a user who may submit. Status "submitted" with
// "submit" allowed gives true; with only "approve" allowed it gives false, and canTap then refuses
// every tick.
bool openForWork(const TaskDetail& t)
{
    const QString& s = t.status;
    return s == u"todo" || s == u"in_progress" || s == u"on_hold"
        || (s == u"submitted" && t.allowedActions.contains(QStringLiteral("submit")));
}

// Looks at the allowed actions and not at the status, so callers pair it with openForWork where
// the status matters too.
bool workingOnIt(const TaskDetail& t)
{
    for (const char* a : {"submit", "resume", "start"})
        if (t.allowedActions.contains(QLatin1String(a)))
            return true;
    return false;
}

bool isMine(const TaskDetail& t, const QString& me)
{
    if (t.assignee.id == me)
        return true;
    for (const UserBrief& u : t.coWorkers)
        if (u.id == me)
            return true;
    return false;
}

// The capital "You" suits a line or a list of names. tickLine needs the word inside a sentence and
// therefore writes its own small "you".
QString nameOf(const UserBrief& user, const QString& me)
{
    return user.id == me ? QStringLiteral("You") : format::firstName(user.fullName);
}

// Proof counts as a photo even when its file is not an image, so a PDF handed in as proof is
// listed here. The test in files is the exact opposite of this one: change both together, or an
// attachment shows up twice or nowhere.
QList<api::models::TaskAttachment> photos(const TaskDetail& t)
{
    QList<api::models::TaskAttachment> out;
    for (const auto& a : t.attachments)
        if (a.isProof || a.file.isImage)
            out.append(a);
    return out;
}

QList<api::models::TaskAttachment> files(const TaskDetail& t)
{
    QList<api::models::TaskAttachment> out;
    for (const auto& a : t.attachments)
        if (!a.isProof && !a.file.isImage)
            out.append(a);
    return out;
}

// Each block below decides for itself, so several lines can stand together, in the order of the
// blocks. A task on hold that was sent back earlier gives "On hold" and then "Sent back for
// changes".
QList<StateLine> stateLines(const TaskDetail& t, const QString& me, const QDateTime& now)
{
    (void)now;
    QList<StateLine> out;
    const QString quoteL = QStringLiteral("“"), quoteR = QStringLiteral("”");
    const bool submitted = t.status == u"submitted";
    const bool approve = t.allowedActions.contains(QStringLiteral("approve"));
    // Stays a null string when there is neither a checklist nor a photo, so that the line does not
    // point the checker to something that is not there.
    const QString look = t.checklistTotal > 0 || !photos(t).isEmpty()
        ? QStringLiteral("Look at the checklist and the photos.")
        : QString();
    if (submitted && approve) {
        // Where each person sends a part, the count takes the place of a name. With 1 of 3 parts
        // sent, the hint to look at the work gives way to a line about the others; with 3 of 3 the
        // hint stays.
        if (eachDoesPart(t)) {
            QString sub = look;
            if (t.partsSent < t.partsTotal)
                sub = t.joinDeadline
                    ? QStringLiteral("The others were reminded. They have until ") + format::clock(*t.joinDeadline)
                        + QStringLiteral(" to take part.")
                    : QStringLiteral("Not everyone has taken part yet. When you approve you can remind "
                                     "them first.");
            out.append({Icon::check,
                        QString::number(t.partsSent) + QStringLiteral(" of ") + QString::number(t.partsTotal)
                            + QStringLiteral(" sent it to check"),
                        sub, QStringLiteral("amber")});
        } else {
            // Without a submission time the sentence simply ends after "finished it".
            QString text = format::firstName(t.assignee.fullName) + QStringLiteral(" finished it");
            if (t.submittedAt)
                text += ' ' + format::ago(*t.submittedAt);
            out.append({Icon::check, text, look, QStringLiteral("amber")});
        }
    }
    // The opposite of the block above: this reader cannot approve and is told who does. The second
    // line stays empty when the task has no approver.
    if (submitted && !approve) {
        QString sub;
        if (const auto c = checker(t))
            sub =
                (c->id == me ? QStringLiteral("You check") : format::firstName(c->fullName) + QStringLiteral(" checks"))
                + QStringLiteral(" it and marks it complete.");
        out.append({Icon::hourglass_empty, QStringLiteral("Finished"), sub, QStringLiteral("amber")});
    }
    if (t.status == u"on_hold")
        out.append({Icon::pause, QStringLiteral("On hold"), t.holdReason, QStringLiteral("grey")});
    // The reason is shown only while there is work to do again. Once the task is submitted and
    // this user may not submit any more, openForWork turns false and the line goes away.
    if (openForWork(t) && t.revisionCount > 0 && !t.returnReason.isEmpty())
        out.append({Icon::undo, QStringLiteral("Sent back for changes"), quoteL + t.returnReason + quoteR,
                    QStringLiteral("amber")});
    // Tells someone who may still come off the task who has already sent a part. With nobody in
    // the "sent" state there is no line.
    if (t.allowedActions.contains(QStringLiteral("leave"))) {
        QStringList sent;
        for (const auto& p : t.people)
            if (p.state == u"sent")
                sent.append(nameOf(p.user, me));
        if (!sent.isEmpty())
            out.append({Icon::group, sent.join(QStringLiteral(", ")) + QStringLiteral(" sent it to check"),
                        t.allowedActions.contains(QStringLiteral("start"))
                            ? QStringLiteral("Start it and send your part to check, or tap “I can’t do this” to come "
                                             "off it.")
                            : QStringLiteral("Send your part to check, or tap “I can’t do this” to come off it."),
                        QStringLiteral("amber")});
    }
    // Two or more people without eachDoesPart leaves just the tasks whose takePart is "any". There
    // one person's work is enough, and the others are told that they need not act.
    if (!eachDoesPart(t) && shared(t) && openForWork(t)) {
        const api::models::TaskPerson* mine = nullptr;
        const api::models::TaskPerson* other = nullptr;
        // The pointers refer to entries of t.people, which does not change during the call. The
        // first other person past "not_started" in list order is taken, not the one who started
        // earliest.
        for (const auto& p : t.people) {
            if (p.user.id == me) {
                if (!mine)
                    mine = &p;
            } else if (!other && p.state != u"not_started") {
                other = &p;
            }
        }
        if (mine && mine->state == u"not_started" && other) {
            QString sub;
            if (other->startedAt)
                sub = QStringLiteral("Started ") + format::clock(*other->startedAt) + QStringLiteral(". ");
            sub += QStringLiteral("It stays in your list until it is finished; you don’t need to do anything.");
            out.append({Icon::person, format::firstName(other->user.fullName) + QStringLiteral(" is doing this task"),
                        sub, QStringLiteral("blue")});
        }
    }
    // Does not depend on the status, so it can follow any of the lines above.
    if (t.isDeclined)
        out.append({Icon::block, format::firstName(t.assignee.fullName) + QStringLiteral(" cannot do this"),
                    t.declineReason.isEmpty() ? QString() : quoteL + t.declineReason + quoteR, QStringLiteral("red")});
    return out;
}

// Every value of takePart other than "any" means that each person does a part, so an unknown or
// missing value falls on that side. Three people with "any" give false.
bool eachDoesPart(const TaskDetail& t) { return t.people.size() >= 2 && t.takePart != u"any"; }

// Independent of eachDoesPart: this one is about who owns the checklist items, the other about who
// has to send. blocking and finishingNote ask for both.
bool perPerson(const TaskDetail& t) { return t.people.size() >= 2 && t.checklistMode == u"per_person"; }

// Looks in people alone; being the assignee or a co-worker is isMine's question.
bool onTask(const TaskDetail& t, const QString& userId)
{
    for (const auto& p : t.people)
        if (p.user.id == userId)
            return true;
    return false;
}

namespace {
// An item whose owner is no longer among the people falls back to everyone. With people u1 and u2
// and an item owned by u3 this is true, so the item does not stay locked to someone who is off the
// task.
bool forAnyone(const TaskDetail& t, const ChecklistItem& item) { return !item.owner || !onTask(t, item.owner->id); }
bool ownedBy(const ChecklistItem& item, const QString& id) { return item.owner && item.owner->id == id; }
} // namespace

Blocking blocking(const TaskDetail& t, const QString& me)
{
    const bool split = eachDoesPart(t) && perPerson(t);
    Blocking b;
    for (const ChecklistItem& item : t.checklist) {
        // In split work the open items of the other people do not hold me up, so they are left out
        // before anything is counted.
        if (split && !forAnyone(t, item) && !ownedBy(item, me))
            continue;
        if (item.isDone)
            continue;
        ++b.open;
        if (ownedBy(item, me))
            ++b.mine;
    }
    return b;
}

// No value means that nothing blocks, and footerFor enables the finish button on exactly that.
// Returning an empty text instead would keep the button disabled.
std::optional<QString> finishingNote(const TaskDetail& t, const QString& me)
{
    const Blocking b = blocking(t, me);
    if (b.open <= 0)
        return std::nullopt;
    // The same condition as split in blocking. Only then does open hold nothing but my items and
    // those for anyone, which makes open - mine the number for anyone: open 3 and mine 2 leave 1.
    // If none of the open items is mine, the general text below is used.
    if (b.mine > 0 && perPerson(t) && eachDoesPart(t)) {
        QString note = QStringLiteral("Tick your ") + format::count(b.mine, QStringLiteral("item"));
        if (b.open - b.mine >= 1)
            note += QStringLiteral(" and the ") + format::count(b.open - b.mine, QStringLiteral("item"))
                + QStringLiteral(" for anyone");
        return note + QStringLiteral(" first");
    }
    return QStringLiteral("Tick the checklist first: ") + format::count(b.open, QStringLiteral("item"))
        + QStringLiteral(" left");
}

// Items are locked to their owners only on a per-person checklist. Someone who may edit the task
// can tick for others as well.
bool mayTick(const TaskDetail& t, const ChecklistItem& item, const QString& me)
{
    if (!perPerson(t) || forAnyone(t, item) || ownedBy(item, me))
        return true;
    return t.allowedActions.contains(QStringLiteral("edit"));
}

// Editing rights replace working on the task, but not its being open: a submitted task with only
// "edit" allowed cannot be tapped.
bool canTap(const TaskDetail& t, const ChecklistItem& item, const QString& me)
{
    return (workingOnIt(t) || t.allowedActions.contains(QStringLiteral("edit"))) && openForWork(t)
        && mayTick(t, item, me);
}

// Who ticked an item goes before who may tick it. The name is given only on shared tasks, where it
// could be more than one person.
std::optional<QString> tickLine(const TaskDetail& t, const ChecklistItem& item, const QString& me)
{
    if (item.isDone && item.doneBy && shared(t)) {
        QString text = QStringLiteral("Ticked by ")
            + (item.doneBy->id == me ? QStringLiteral("you") : format::firstName(item.doneBy->fullName));
        if (item.doneAt)
            text += QStringLiteral(" · ") + format::clock(*item.doneAt);
        return text;
    }
    // mayTick refuses only items that have an owner; the second test keeps that plain before the
    // owner is read.
    if (!mayTick(t, item, me) && item.owner)
        return QStringLiteral("Only ") + format::firstName(item.owner->fullName) + QStringLiteral(" ticks this");
    return std::nullopt;
}

// My group comes first, then the other people in the task's order, then the items for anyone. An
// item's owner is either among the people or makes it an item for anyone, so no item is lost, and
// none is doubled while each person is listed once.
QList<CheckGroup> checkGroups(const TaskDetail& t, const QString& me)
{
    QList<CheckGroup> out;
    // Appends straight to out, so the order of the calls is the order on the screen. A person
    // without items gets no group.
    auto groupOf = [&](const api::models::UserBrief& person) {
        CheckGroup g{person, {}};
        for (const ChecklistItem& item : t.checklist)
            if (ownedBy(item, person.id))
                g.items.append(item);
        if (!g.items.isEmpty())
            out.append(g);
    };
    // Stops at the first match, so that my group cannot be added twice.
    for (const auto& p : t.people)
        if (p.user.id == me) {
            groupOf(p.user);
            break;
        }
    for (const auto& p : t.people)
        if (p.user.id != me)
            groupOf(p.user);
    CheckGroup anyone{std::nullopt, {}};
    for (const ChecklistItem& item : t.checklist)
        if (forAnyone(t, item))
            anyone.items.append(item);
    if (!anyone.items.isEmpty())
        out.append(anyone);
    return out;
}

// Counts the ticked items of this group alone: three items with two ticked end in "2 of 3".
QString groupTitle(const CheckGroup& g, const QString& me)
{
    qint64 done = 0;
    for (const auto& i : g.items)
        done += i.isDone ? 1 : 0;
    QString name = QStringLiteral("For anyone");
    // A group without a person keeps the "For anyone" set above. Skipping empty parts makes
    // several spaces in a name count as one.
    if (g.person)
        name = g.person->id == me ? QStringLiteral("You")
                                  : g.person->fullName.trimmed().section(' ', 0, 0, QString::SectionSkipEmpty);
    return name + QStringLiteral(" · ") + QString::number(done) + QStringLiteral(" of ")
        + QString::number(g.items.size());
}

namespace {
bool allows(const TaskDetail& t, const char* action) { return t.allowedActions.contains(QLatin1String(action)); }
QString first(const api::models::UserBrief& u) { return format::firstName(u.fullName); }
// needs_approval, a checker, and the checker is someone else.
std::optional<QString> checkerCase(const TaskDetail& t, const QString& me)
{
    // Gives the checker's first name, ready to be put into a sentence. A user who is the checker
    // gets no value, and finishConfirm then speaks as if nobody else has to look.
    const auto c = checker(t);
    if (t.needsApproval && c && c->id != me)
        return first(*c);
    return std::nullopt;
}
} // namespace

// The first rule that fits returns at once, so the order of the blocks is part of the rules.
// Moving one changes which buttons a user with several allowed actions gets. If none fits, rule
// keeps its default of 8 and the footer stays empty.
Footer footerFor(const TaskDetail& t, const QString& me)
{
    Footer f;
    const bool submitted = t.status == u"submitted";
    // Stands before the waiting rule so that someone who worked on the task and may also approve
    // it gets the buttons and not the waiting line.
    if (submitted && allows(t, "approve")) {
        f.rule = 1;
        f.buttons = {{Flow::approve, QStringLiteral("Check and complete"), Btn::primary, Icon::check},
                     {Flow::sendBack, QStringLiteral("Send back for changes"), Btn::grey, Icon::undo}};
        return f;
    }
    // A user who may still submit is not waiting, although the task is already submitted; that
    // case goes on to the rules below.
    if (submitted && isMine(t, me) && !allows(t, "submit")) {
        f.rule = 2;
        const auto c = checker(t);
        f.waiting =
            c ? QStringLiteral("Finished. ") + first(*c) + QStringLiteral(" checks it") : QStringLiteral("Finished");
        return f;
    }
    if (allows(t, "resume")) {
        f.rule = 3;
        f.buttons = {{Flow::resume, QStringLiteral("Continue work"), Btn::primary, Icon::play_arrow}};
        return f;
    }
    if (allows(t, "start") && (t.status == u"todo" || shared(t))) {
        f.rule = 4;
        f.buttons = {{Flow::start, QStringLiteral("Start work"), Btn::primary, Icon::play_arrow}};
        // Decline and leave carry the same label but are different flows: leaving takes the user
        // off while the others keep the task.
        if (allows(t, "decline"))
            f.buttons.append({Flow::decline, QStringLiteral("I can’t do this"), Btn::text, Icon::none, 44});
        if (allows(t, "leave"))
            f.buttons.append({Flow::leave, QStringLiteral("I can’t do this"), Btn::text, Icon::logout, 44});
        return f;
    }
    if (allows(t, "submit")) {
        f.rule = 5;
        // One value does two jobs: the note tells what is missing, and its presence disables the
        // button. Keep them tied together, or a disabled button stands there without a reason.
        f.note = finishingNote(t, me);
        f.buttons = {{Flow::finish, shared(t) ? QStringLiteral("Send to check") : QStringLiteral("Mark as finished"),
                      Btn::primary, Icon::check, std::nullopt, !f.note.has_value()}};
        // pair makes the last two buttons equal halves, so exactly these two are appended after
        // the finish button. With only one of the actions allowed, it becomes a plain text button.
        if (allows(t, "leave") && allows(t, "hold")) {
            f.buttons.append({Flow::hold, QStringLiteral("Put on hold"), Btn::outline, Icon::pause, 44});
            f.buttons.append({Flow::leave, QStringLiteral("I can’t do this"), Btn::outline, Icon::logout, 44});
            f.pair = true;
        } else if (allows(t, "leave")) {
            f.buttons.append({Flow::leave, QStringLiteral("I can’t do this"), Btn::text, Icon::logout, 44});
        } else if (allows(t, "hold")) {
            f.buttons.append({Flow::hold, QStringLiteral("Put on hold"), Btn::text, Icon::pause, 44});
        }
        return f;
    }
    // A submitted task with "approve" has already returned under rule 1, so here the work was not
    // handed in. That is why the button is grey and leads to another confirming text.
    if (allows(t, "approve")) {
        f.rule = 6;
        f.buttons = {{Flow::markComplete, QStringLiteral("Mark as complete"), Btn::grey, Icon::check}};
        return f;
    }
    if (allows(t, "reopen")) {
        f.rule = 7;
        f.buttons = {{Flow::reopen, QStringLiteral("Open it again"), Btn::grey, Icon::none}};
        return f;
    }
    return f;
}

// Both branches run the same "submit" action; only the words differ. For a task of one person with
// no other checker the text says that the task is done, while on a shared task it is done when
// everyone has sent it.
Confirm finishConfirm(const TaskDetail& t, const QString& me)
{
    const auto c = checkerCase(t, me);
    const QString sentTo = c ? QStringLiteral("Sent to ") + *c + QStringLiteral(" to check") : QString();
    if (!shared(t))
        return {QStringLiteral("submit"), QStringLiteral("Mark as finished?"),
                c ? *c + QStringLiteral(" is asked to check it.") : QStringLiteral("The task is done after this."),
                QStringLiteral("Yes, it is finished"), c ? sentTo : QStringLiteral("Done")};
    return {QStringLiteral("submit"), QStringLiteral("Send it to check?"),
            QStringLiteral("This work is shared: each person sends it to check for themselves. ")
                + (c ? *c + QStringLiteral(" checks it.") : QStringLiteral("It is done when everyone has sent it.")),
            QStringLiteral("Yes, send it"), c ? sentTo : QStringLiteral("Your part is sent")};
}

// The text for rule 6 of the footer, where nothing was submitted. It runs the same "approve"
// action as checkConfirm, which speaks to someone who has looked at handed-in work.
Confirm markCompleteConfirm(const TaskDetail& t)
{
    return {QStringLiteral("approve"), QStringLiteral("Mark as complete?"),
            QStringLiteral("It was not handed in yet. ") + first(t.assignee) + QStringLiteral(" is told it is done."),
            QStringLiteral("Yes, mark it complete"), QStringLiteral("Complete")};
}

Confirm checkConfirm(const TaskDetail& t)
{
    return {QStringLiteral("approve"), QStringLiteral("Check and complete?"),
            QStringLiteral("You have looked at the work. ") + first(t.assignee)
                + QStringLiteral(" is told it is complete."),
            QStringLiteral("Yes, complete it"),
            QStringLiteral("Complete. ") + first(t.assignee) + QStringLiteral(" has been told")};
}

// The texts are given by position, in the order action, title, field, submit, quick, done. Most of
// them are strings, so two in the wrong order would still compile.
Reason reasonFor(Flow flow, const TaskDetail& t)
{
    switch (flow) {
    // The only flow here with ready-made answers; the others leave quick empty.
    case Flow::hold:
        return {QStringLiteral("hold"),
                QStringLiteral("Put on hold"),
                QStringLiteral("Why is it on hold?"),
                QStringLiteral("Put on hold"),
                {QStringLiteral("Waiting for material"), QStringLiteral("Waiting for the client"),
                 QStringLiteral("Waiting for another task"), QStringLiteral("Machine not free")},
                QStringLiteral("On hold")};
    case Flow::decline:
        return {QStringLiteral("decline"),
                QStringLiteral("I can’t do this"),
                QStringLiteral("Why not?"),
                QStringLiteral("Tell ") + first(t.createdBy),
                {},
                QStringLiteral("They have been told")};
    case Flow::cancel:
        return {QStringLiteral("cancel"),
                QStringLiteral("Cancel this task"),
                QStringLiteral("Why?"),
                QStringLiteral("Cancel the task"),
                {},
                QStringLiteral("Cancelled")};
    // Every flow without a case of its own gets the texts for opening again, so a new flow that
    // asks why needs its own case above.
    default:
        return {QStringLiteral("reopen"),
                QStringLiteral("Open it again"),
                QStringLiteral("What is still to do?"),
                QStringLiteral("Open again"),
                {},
                QString()};
    }
}

// Counts on the user being one of the people. Two people then leave one other, hence "keeps";
// three leave two names and "keep".
QString leaveAbout(const TaskDetail& t, const QString& me)
{
    QStringList others;
    for (const auto& p : t.people)
        if (p.user.id != me)
            others.append(first(p.user));
    return QStringLiteral("You come off this task. ") + others.join(QStringLiteral(", ")) + ' '
        + (t.people.size() == 2 ? QStringLiteral("keeps") : QStringLiteral("keep"))
        + QStringLiteral(" it, and they and the checker are told.");
}

// Names and counts are filled in before the first return, so they are there for every kind, not
// just for pick.
Approval approvalFor(const TaskDetail& t, const QDateTime& now)
{
    Approval a;
    QStringList keepers, missing;
    // Both sides of the choice are lists of the same type, so it yields the list itself and append
    // reaches the right one. Any state but "sent" counts as missing, "working" included.
    for (const auto& p : t.people)
        (p.state == u"sent" ? keepers : missing).append(first(p.user));
    a.keepers = keepers.join(QStringLiteral(", "));
    a.missing = missing.join(QStringLiteral(", "));
    a.keeperCount = int(keepers.size());
    a.missingCount = int(missing.size());
    // With nobody missing, or nobody who would keep the task, there is nothing to choose between.
    if (!shared(t) || keepers.isEmpty() || missing.isEmpty()) {
        a.kind = Approval::Kind::plain;
        return a;
    }
    // Strictly later: at the very moment of the deadline the choice is still offered.
    if (t.joinDeadline && now > *t.joinDeadline) {
        a.kind = Approval::Kind::deadlinePassed;
        return a;
    }
    // A deadline means that waiting can be offered, and no deadline that a reminder can, so these
    // two do not appear together. "Approve now" is added in both cases and comes last; without a
    // deadline and without the right to remind, it is the only option.
    a.kind = Approval::Kind::pick;
    const bool oneMissing = a.missingCount == 1;
    if (!t.joinDeadline && allows(t, "remind_missing"))
        a.options.append(
            {QStringLiteral("remind"), QStringLiteral("Remind them and wait 2 hours"),
             a.missing + ' ' + (oneMissing ? QStringLiteral("gets") : QStringLiteral("get"))
                 + QStringLiteral(" a reminder now. After 2 hours you are told it is ready, and they are taken "
                                  "off when you approve."),
             Icon::notifications_active});
    if (t.joinDeadline)
        a.options.append({QStringLiteral("wait"),
                          QStringLiteral("Keep waiting until ") + format::clock(*t.joinDeadline),
                          a.missing + ' ' + (oneMissing ? QStringLiteral("was") : QStringLiteral("were"))
                              + QStringLiteral(" reminded."),
                          Icon::schedule});
    a.options.append(
        {QStringLiteral("now"), QStringLiteral("Approve now"),
         QStringLiteral("No reminder. ") + a.missing + ' ' + (oneMissing ? QStringLiteral("is") : QStringLiteral("are"))
             + QStringLiteral(" taken off at once; ") + a.keepers + ' '
             + (a.keeperCount == 1 ? QStringLiteral("keeps") : QStringLiteral("keep")) + QStringLiteral(" it."),
         Icon::check});
    return a;
}

// Reads as a sentence only when both name lists have entries, which approvalFor ensures for the
// kinds deadlinePassed and pick.
QString approveNowAbout(const Approval& a)
{
    return a.missing + ' ' + (a.missingCount == 1 ? QStringLiteral("has") : QStringLiteral("have"))
        + QStringLiteral(" not taken part and will be taken off this task. ") + a.keepers + ' '
        + (a.keeperCount == 1 ? QStringLiteral("keeps") : QStringLiteral("keep")) + QStringLiteral(" it.");
}

// The order of the checks is the order of the menu. Entries that give no tone keep the grey of
// MenuEntry; only deleting is red.
QList<MenuEntry> menuFor(const TaskDetail& t)
{
    auto allows = [&](const char* a) { return t.allowedActions.contains(QLatin1String(a)); };
    QList<MenuEntry> out;
    if (allows("edit"))
        out.append({QStringLiteral("edit"), QStringLiteral("Edit task"),
                    QStringLiteral("People, checker, date, checklist, details"), Icon::edit});
    if (allows("hold"))
        out.append({QStringLiteral("hold"), QStringLiteral("Put on hold"), std::nullopt, Icon::pause});
    // While it is to do, the footer offers declining beside "Start work".
    if (allows("decline") && t.status != u"todo")
        out.append({QStringLiteral("decline"), QStringLiteral("I can’t do this"), std::nullopt, Icon::do_not_disturb});
    if (allows("leave"))
        out.append({QStringLiteral("leave"), QStringLiteral("I can’t do this"),
                    QStringLiteral("Take me off; the others keep it"), Icon::logout});
    if (allows("cancel"))
        out.append({QStringLiteral("cancel"), QStringLiteral("Cancel the task"), std::nullopt, Icon::do_not_disturb});
    if (allows("reopen"))
        out.append({QStringLiteral("reopen"), QStringLiteral("Open it again"), std::nullopt, Icon::replay});
    if (allows("delete"))
        out.append(
            {QStringLiteral("delete"), QStringLiteral("Delete"), std::nullopt, Icon::delete_, QStringLiteral("red")});
    // Needs no permission, so the menu is not empty even for a user who may do nothing else.
    out.append({QStringLiteral("history"), QStringLiteral("What happened so far"), std::nullopt, Icon::history});
    return out;
}

QString eventLine(const api::models::TaskEvent& e)
{
    // Built once, on the first call, and shared by all later ones.
    static const QHash<QString, QString> verbs = {
        {QStringLiteral("created"), QStringLiteral("created the task")},
        {QStringLiteral("edited"), QStringLiteral("changed the task")},
        {QStringLiteral("started"), QStringLiteral("started")},
        {QStringLiteral("submitted"), QStringLiteral("finished it")},
        {QStringLiteral("part_done"), QStringLiteral("sent it to check")},
        {QStringLiteral("join_asked"), QStringLiteral("reminded the others to take part")},
        {QStringLiteral("taken_off"), QStringLiteral("took off the people who did not take part")},
        {QStringLiteral("left"), QStringLiteral("cannot do it and came off the task")},
        {QStringLiteral("completed"), QStringLiteral("marked it complete")},
        {QStringLiteral("approved"), QStringLiteral("checked and completed it")},
        {QStringLiteral("returned"), QStringLiteral("sent it back for changes")},
        {QStringLiteral("reopened"), QStringLiteral("opened it again")},
        {QStringLiteral("cancelled"), QStringLiteral("cancelled it")},
        {QStringLiteral("declined"), QStringLiteral("cannot do it")},
        {QStringLiteral("reassigned"), QStringLiteral("gave it to someone else")},
        {QStringLiteral("held"), QStringLiteral("put it on hold")},
        {QStringLiteral("resumed"), QStringLiteral("continued the work")},
    };
    const QString who = e.actor ? format::firstName(e.actor->fullName) : QStringLiteral("The system");
    // A type without an entry is shown as it came, so a new kind of event still gives a line,
    // though a raw one. Without an actor the sentence starts with "The system".
    QString out = who + ' ' + verbs.value(e.type, e.type);
    if (!e.note.isEmpty())
        out += QStringLiteral(": “") + e.note + QStringLiteral("”");
    return out;
}

} // namespace screens::task
