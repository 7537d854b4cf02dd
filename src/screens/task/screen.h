#pragma once
// The screen of one task, private to the tasks area: the routes open it through task::taskScreen.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/tasks.h"
#include "kit/loaded.h"
#include "scaffold/detail_frame.h"
#include "screens/task.h"
#include "screens/task/rules.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class Col;
class Holder;
class MessageField;
class TextController;
} // namespace kit

namespace screens::task {

// namespace pieces

// The screen of one task ("/task/<id>"): its state, facts, people, checklist, photos, files and
// notes, the footer's actions and the "More" menu. A page on the phone, a slide-over on wide
// windows, the detail pane of the task list at full width: the scaffold decides.
class TaskScreen : public scaffold::DetailScreen<api::models::TaskDetail> {
    Q_OBJECT
public:
    // id: the task
    explicit TaskScreen(QString id, QWidget* parent = nullptr);
    ~TaskScreen() override;

    const QString& id() const { return _id; }
    // The note composer's field (kept across every refresh).
    kit::MessageField* composer() const { return _composer; }

private:
    void rebuild() override;
    void fill(kit::Col* body, const api::models::TaskDetail& t) override;
    void openMore() override;
    void retry() override;
    QWidget* header(const api::models::TaskDetail& t);
    QWidget* facts(const api::models::TaskDetail& t);
    QWidget* reminderLines(const api::models::TaskDetail& t);
    QWidget* checklist(const api::models::TaskDetail& t);
    QWidget* photoSection(const api::models::TaskDetail& t);
    QWidget* fileSection(const api::models::TaskDetail& t);
    QWidget* noteBubbles();
    void setFooter(const api::models::TaskDetail* t);
    QWidget* footerBar(const api::models::TaskDetail& t, const task::Footer& f);
    void run(task::Flow flow);

    // Announces "tasks", "task:<id>" and "project:<project id>".
    void _changed(const api::models::TaskDetail& t);

    // The flows; each checks the screen is still here after every wait.
    QCoro::Task<> _toggle(api::models::TaskDetail t, api::models::ChecklistItem item);
    QCoro::Task<> _confirmAct(api::models::TaskDetail t, task::Confirm c);
    QCoro::Task<> _reason(api::models::TaskDetail t, task::Reason r);
    QCoro::Task<> _leave(api::models::TaskDetail t);
    QCoro::Task<> _resume(api::models::TaskDetail t);
    QCoro::Task<> _approve(api::models::TaskDetail t);
    QCoro::Task<> _sendBack(api::models::TaskDetail t);
    QCoro::Task<> _menu(api::models::TaskDetail t);
    QCoro::Task<> _delete(api::models::TaskDetail t);
    QCoro::Task<> _history();
    QCoro::Task<> _sendComment();
    QCoro::Task<> _removeComment(api::models::Comment c);
    QCoro::Task<> _addFile(bool proof);
    QCoro::Task<> _open(api::models::StoredFile file);
    QCoro::Task<> _addReminder(api::models::TaskDetail t);
    QCoro::Task<> _removeReminder(api::models::TaskReminder r);
    // POSTs the action through kit::attempt; true on success.
    QCoro::Task<bool> act(api::models::TaskDetail t, QString action, std::optional<QJsonObject> body, QString done);

    QString _id;
    QWidget* _foot = nullptr;
    std::optional<task::Footer> _footShown;
    QString _footKey;
    kit::TextController* _text = nullptr;
    kit::MessageField* _composer = nullptr;
    QWidget* _composerRow = nullptr;
    QPointer<kit::Holder> _sections;
    QPointer<kit::Holder> _notesSlot;
    bool _sending = false;
    std::optional<api::models::TaskDetail> _task;
    QList<api::models::Comment> _notes;
    QList<api::models::TaskReminder> _reminders;
    QString _me;
};

} // namespace screens::task
