#pragma once
// The records the areas share: how a person, an organisation and a request to join read on the
// wire, and the steps that registration and the organisation routes both take.
#include "demo.h"

namespace demo {

// The id a reference names: a record's "id", or the text itself.
QString idOf(const QJsonValue& v);
// Paise from a decimal text such as "640.75" or "-12.5"; anything unreadable counts 0.
qint64 paise(const QString& text);
// Paise as the wire writes money: "-12.50".
QString amountText(qint64 paise);

// The signed-in user as "/me/" gives it.
QJsonObject meJson(World& w, const QJsonObject& person);
// An organisation as one of its members sees it (the join code only for the owner).
QJsonObject orgJson(World& w, const QJsonObject& org, const QString& userId);
QJsonObject joinRequestJson(World& w, const QJsonObject& request);

// A plausible e-mail address: something@something.something, no spaces.
bool looksLikeEmail(const QString& email);

// The organisation whose join code this is (letters compared without case), or null.
QJsonObject* orgByCode(World& w, const QString& code);
// Makes the user the owner of a new organisation and tells them live.
QJsonObject createOrg(World& w, const QString& userId, const QString& name);
// A pending request of the user to join the organisation; the owner hears of it at once and
// answers yes a few seconds later.
QJsonObject askToJoin(World& w, const QString& userId, const QJsonObject& org);

// What an area keeps of its own and lends the others: defined in its own namespace, beside
// the helpers of its file, and named here for every area.
namespace project {
// A project as its member sees it (my_job, can_change_plan and the step counts follow the data).
QJsonObject projectJson(World& w, const QJsonObject& project, const QString& userId);
// Whether the user is one of the project's people: the organisation's owner, the manager, a
// helper or the checker.
bool onProject(World& w, const QJsonObject& project, const QString& userId);
// A plan step with its task counts.
QJsonObject stepJson(World& w, const QJsonObject& step, const QString& userId);
// A task card: its project and step as references, its people as briefs.
QJsonObject taskCardJson(World& w, const QJsonObject& task);
} // namespace project
using project::onProject;
using project::projectJson;
using project::stepJson;
using project::taskCardJson;

namespace plan {
// What a step allows now, by its kind and state (nothing in a closed project); what of that the
// user may do (the plan is the owner's and the manager's, the work also the helpers', the check
// also the checker's); and the step as the user reads it: those actions, its people as briefs,
// its files' uploaders too.
QJsonArray stepActions(World& w, const QJsonObject& step);
QJsonArray stepActions(World& w, const QJsonObject& step, const QString& userId);
void dressStep(World& w, QJsonObject& step, const QString& userId);
} // namespace plan
using plan::dressStep;
using plan::stepActions;

namespace task {
// Tells every client that a task changed ("task.changed", or "task.deleted"): its id and its
// project's id as texts, the project left out when the task has none.
void notifyTask(World& w, const QJsonObject& task, const QString& type = QStringLiteral("task.changed"));
// What the user may do with the task now: the words of its "allowed_actions".
QStringList taskActions(World& w, const QJsonObject& task, const QString& userId);
// Whether an open task's day has passed: the one rule of every card, detail and count.
bool isOverdue(const QJsonObject& task);
// A card's checklist figures, counted from the task's list, which the card then leaves out.
void checklistFigures(QJsonObject& card);
} // namespace task
using task::checklistFigures;
using task::isOverdue;
using task::notifyTask;
using task::taskActions;

namespace conversation {
// The chat rooms of the user in the organisation of the query, with their unread counts.
Reply chatRooms(Call& c);
} // namespace conversation
using conversation::chatRooms;

// Stored files ("/api/media/..."): each is served by the rule of the record it belongs to, which
// its route looks up first. A file of no record, or of a record the user may not read, answers
// 404 as the record's own route does.
Reply serveFile(Call& c, const QString& org, QByteArray bytes, QByteArray type);
// Who sees a project's money: the owner, and the manager and helpers of a client project.
bool seesMoney(World& w, const QJsonObject& project, const QString& userId);

// A file's name as it may stand in an address: letters, digits, ".", "-" and "_" only (the
// record keeps the whole name).
QString addressName(const QString& fileName);

// The one file part and the text parts of a multipart body.
struct Multipart {
    QString fileName;
    QByteArray fileBytes;
    QHash<QString, QString> fields;
};
Multipart readMultipart(const QByteArray& raw);
// The first file part of a multipart body: its name and bytes (none without one).
std::optional<std::pair<QString, QByteArray>> firstFile(const QByteArray& raw);
// A PNG picture with the name written on it, in an area's own colours.
QByteArray pictureBytes(const QString& name, const char* ground = "#C9B8A3", const char* ink = "#5B4A3A");

} // namespace demo
