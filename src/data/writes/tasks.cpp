/*
 * Sends the task requests in one pattern: a helper builds the path into a local, then a single Api
 * call is awaited on it. The helpers stack, from the task to a collection under it to one line in
 * that collection, so a change to the task path reaches them all. Reassigning and ticking only
 * prepare a body and go through the general act and changeItem. Replies are returned unread or
 * dropped.
 */
#include "data/writes/tasks.h"

#include "data/request.h"

namespace data::writes::tasks {

using namespace core;

namespace {
// Paths are made outside the coroutines: this compiler mishandles temporaries made inside an
// awaited call.
QString taskPath(const QString& taskId) { return request::record("tasks", taskId); }

// Appends straight to the task path, which must therefore end in a slash. With "checklist" the
// result ends in "checklist/", ready for an id to follow.
QString underTask(const QString& taskId, const char* what) { return taskPath(taskId) + QLatin1String(what) + u'/'; }

// The id goes through segment, while the collection name is a literal from this file and is
// appended as it is.
QString lineOf(const QString& taskId, const char* what, const QString& id)
{
    return underTask(taskId, what) + request::segment(id) + u'/';
}

QString newTaskPath(const QString& org, const std::optional<QString>& project)
{
    // The choice depends on whether a project is present, not on its text: an empty string still
    // selects the projects path, and only nullopt selects the organisation's. With a project, org
    // is not used.
    return project ? request::record("projects", *project, QStringLiteral("tasks/"))
                   : request::record("orgs", org, QStringLiteral("tasks/"));
}

QJsonObject proofFields(bool proof)
{
    QJsonObject fields;
    // The flag travels as a form field beside the file, so it is written as the text "true" or
    // "false" instead of a JSON boolean.
    fields.insert(QStringLiteral("is_proof"), proof ? QStringLiteral("true") : QStringLiteral("false"));
    return fields;
}
} // namespace

QCoro::Task<QJsonValue> fetch(std::shared_ptr<Api> api, QString taskId)
{
    const QString path = taskPath(taskId);
    co_return co_await api->get(path);
}

QCoro::Task<QJsonValue> create(std::shared_ptr<Api> api, QString org, std::optional<QString> project, QJsonObject body)
{
    const QString path = newTaskPath(org, project);
    co_return co_await api->post(path, body);
}

QCoro::Task<QJsonValue> act(std::shared_ptr<Api> api, QString taskId, QString action, QJsonObject body)
{
    // The action becomes the last path segment without being checked against a list, so a new
    // action needs no change here.
    const QString path = taskPath(taskId) + request::segment(action) + u'/';
    co_return co_await api->post(path, body);
}

QCoro::Task<> reassign(std::shared_ptr<Api> api, QString taskId, QString assigneeId)
{
    QJsonObject body;
    body.insert(QStringLiteral("assignee_id"), assigneeId);
    QString action = QStringLiteral("reassign");
    // act takes its parameters by value, so everything is moved into its coroutine frame. Nothing
    // after this line may use these variables. The reply that act returns is dropped.
    co_await act(std::move(api), std::move(taskId), std::move(action), std::move(body));
}

QCoro::Task<> change(std::shared_ptr<Api> api, QString taskId, QJsonObject body)
{
    const QString path = taskPath(taskId);
    co_await api->patch(path, body);
}

QCoro::Task<> remove(std::shared_ptr<Api> api, QString taskId)
{
    const QString path = taskPath(taskId);
    co_await api->delete_(path);
}

QCoro::Task<QJsonValue> addItem(std::shared_ptr<Api> api, QString taskId, QJsonObject body)
{
    const QString path = underTask(taskId, "checklist");
    co_return co_await api->post(path, body);
}

QCoro::Task<> changeItem(std::shared_ptr<Api> api, QString taskId, QString itemId, QJsonObject body)
{
    const QString path = lineOf(taskId, "checklist", itemId);
    co_await api->patch(path, body);
}

QCoro::Task<> tickItem(std::shared_ptr<Api> api, QString taskId, QString itemId, bool done)
{
    QJsonObject body;
    body.insert(QStringLiteral("is_done"), done);
    // Ticking is an ordinary item change with a one-field body, so the item's other fields are not
    // sent.
    co_await changeItem(std::move(api), std::move(taskId), std::move(itemId), std::move(body));
}

QCoro::Task<> removeItem(std::shared_ptr<Api> api, QString taskId, QString itemId)
{
    const QString path = lineOf(taskId, "checklist", itemId);
    co_await api->delete_(path);
}

QCoro::Task<> addFile(std::shared_ptr<Api> api, QString taskId, UploadFile file, bool proof)
{
    const QString path = underTask(taskId, "attachments");
    const QJsonObject fields = proofFields(proof);
    const QString field = QStringLiteral("file");
    // The file is moved into the call to spare a copy, so it must not be read afterwards.
    co_await api->upload(path, std::move(file), field, fields);
}

QCoro::Task<> addNote(std::shared_ptr<Api> api, QString taskId, QString text)
{
    const QString path = underTask(taskId, "comments");
    QJsonObject body;
    body.insert(QStringLiteral("body"), text);
    co_await api->post(path, body);
}

QCoro::Task<> removeNote(std::shared_ptr<Api> api, QString taskId, QString noteId)
{
    const QString path = lineOf(taskId, "comments", noteId);
    co_await api->delete_(path);
}

QCoro::Task<> addReminder(std::shared_ptr<Api> api, QString taskId, QJsonObject body)
{
    const QString path = underTask(taskId, "reminders");
    co_await api->post(path, body);
}

QCoro::Task<> removeReminder(std::shared_ptr<Api> api, QString taskId, QString reminderId)
{
    const QString path = lineOf(taskId, "reminders", reminderId);
    co_await api->delete_(path);
}

} // namespace data::writes::tasks
