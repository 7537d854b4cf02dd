#pragma once
// The tasks area (screens/task/): one task, the task lists and the form that makes or edits a
// task. This header holds what the routes build; the rest of the area is private to it.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

#include "api/models/tasks.h"
#include "screens/task/rules.h"

namespace rx {
class ConsumerRef;
}
namespace data::Doing {
struct Taken;
}
namespace task {
struct Item;
struct State;
class DragList;
} // namespace task
namespace unsent {
class Draft;
}
class ActionButton;
class BarButton;
class Col;
class LoadedBase;
class MessageField;
class QVBoxLayout;
class Screen;
class TextController;
class VeField;

// The screen of one task ("/task/<id>"): its state, facts, people, checklist, photos, files and
// notes, the footer's actions and the "More" menu. A page on the phone, a slide-over on wide
// windows, the detail pane of the task list at full width: the scaffold decides.
class TaskScreen : public QWidget {
    Q_OBJECT
public:
    // id: the task
    explicit TaskScreen(QString id, QWidget* parent = nullptr);
    ~TaskScreen() override;

    const QString& id() const { return _id; }
    // The note composer's field (kept across every refresh).
    MessageField* composer() const { return _composer; }
    LoadedBase* loaded() const { return _loaded; }

private:
    void rebuild();
    void fill(Col* body, const models::TaskDetail& t);
    QWidget* header(const models::TaskDetail& t);
    QWidget* facts(const models::TaskDetail& t);
    QWidget* reminderLines(const models::TaskDetail& t);
    QWidget* checklist(const models::TaskDetail& t);
    QWidget* photoSection(const models::TaskDetail& t);
    QWidget* fileSection(const models::TaskDetail& t);
    QWidget* noteBubbles();
    void setFooter(const models::TaskDetail* t);
    QWidget* footerBar(const models::TaskDetail& t, const task::Footer& f);
    void run(task::Flow flow);

    // Announces "tasks", "task:<id>" and "project:<project id>".
    void _changed(const models::TaskDetail& t);

    // The flows; each checks the screen is still here after every wait.
    QCoro::Task<> _toggle(models::TaskDetail t, models::ChecklistItem item);
    QCoro::Task<> _confirmAct(models::TaskDetail t, task::Confirm c);
    QCoro::Task<> _reason(models::TaskDetail t, task::Reason r);
    QCoro::Task<> _leave(models::TaskDetail t);
    QCoro::Task<> _resume(models::TaskDetail t);
    QCoro::Task<> _approve(models::TaskDetail t);
    QCoro::Task<> _sendBack(models::TaskDetail t);
    QCoro::Task<> _menu(models::TaskDetail t);
    QCoro::Task<> _delete(models::TaskDetail t);
    QCoro::Task<> _history();
    QCoro::Task<> _sendComment();
    QCoro::Task<> _removeComment(models::Comment c);
    QCoro::Task<> _addFile(bool proof);
    QCoro::Task<> _open(models::StoredFile file);
    QCoro::Task<> _addReminder(models::TaskDetail t);
    QCoro::Task<> _removeReminder(models::TaskReminder r);
    // POSTs the action through kit::attempt; true on success.
    QCoro::Task<bool> act(models::TaskDetail t, QString action, std::optional<QJsonObject> body, QString done);

    QString _id;
    std::unique_ptr<rx::ConsumerRef> _ref;
    LoadedBase* _loaded = nullptr;
    BarButton* _more = nullptr;
    QWidget* _footHolder = nullptr;
    QWidget* _foot = nullptr;
    std::optional<task::Footer> _footShown;
    QString _footKey;
    TextController* _text = nullptr;
    MessageField* _composer = nullptr;
    QWidget* _composerRow = nullptr;
    bool _sending = false;
    std::optional<models::TaskDetail> _task;
    QList<models::Comment> _notes;
    QList<models::TaskReminder> _reminders;
    QString _me;
};

// The task list behind "/tasks": mine or everyone's, open, completed or cancelled; or, given a
// server list path, just that list under its title.
class TaskListScreen : public QWidget {
    Q_OBJECT
public:
    struct Args {
        std::optional<QString> title = std::nullopt; // the title
        std::optional<QString> path = std::nullopt;  // the server list path to fetch, with or without its own query
        std::optional<QString> show = std::nullopt;  // the state to show: "open", "done" or "cancelled"
    };
    explicit TaskListScreen(Args args, QWidget* parent = nullptr);

    const std::optional<QString>& title() const { return _title; }
    const std::optional<QString>& path() const { return _path; }
    const std::optional<QString>& show() const { return _show; }

private:
    std::optional<QString> _title;
    std::optional<QString> _path;
    std::optional<QString> _show;
};

// The form that makes a new task ("/task/new", optionally for a project, a step or a quotation)
// or edits one ("/task/<id>/edit"). Shown as a dialog in two columns on a wide window and as
// one scrolling column on the phone; nothing reaches the server before the footer's button.
class NewTaskScreen : public QWidget {
    Q_OBJECT
public:
    struct Args {
        std::optional<QString> project = std::nullopt;   // the project
        std::optional<QString> step = std::nullopt;      // the plan step
        std::optional<QString> quotation = std::nullopt; // the quotation
        std::optional<QString> task = std::nullopt;      // the task being edited; set only when editing
    };
    explicit NewTaskScreen(Args args, QWidget* parent = nullptr);
    ~NewTaskScreen() override;

    const std::optional<QString>& project() const { return _args.project; }
    const std::optional<QString>& step() const { return _args.step; }
    const std::optional<QString>& quotation() const { return _args.quotation; }
    const std::optional<QString>& task() const { return _args.task; }

    // The form's state as it stands (tests and the shots read it).
    const task::State& state() const { return *_s; }
    // True while the form shows in two columns.
    bool twoColumns() const { return _twoColumns; }

    // What the footer's button runs.
    QCoro::Task<> save();

    // The form's actions, as the controls run them.
    void tapWhen(const QString& key);
    void addItem();
    void moveItem(int from, int drop);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Draws the form again from the state once the current event is handled.
    void schedule();
    // Takes what the form shows from the container, watching it.
    void watchData();
    void rebuild();
    void arrange();
    void showLoading();
    void showLoadError(std::exception_ptr error);
    void showForm();
    QWidget* closeButton();

    QCoro::Task<> load();
    QCoro::Task<> runSave();
    QCoro::Task<> saveChanges(data::Doing::Taken doing);
    QCoro::Task<> choosePeople();
    QCoro::Task<> chooseChecker();
    QCoro::Task<> chooseProject();
    QCoro::Task<> chooseStep();
    QCoro::Task<> pickDay();
    QCoro::Task<> pickTime();
    QCoro::Task<> renameItem(quint64 key);
    QCoro::Task<> removeItem(quint64 key);
    QCoro::Task<> chooseOwner(quint64 key);
    void start(QCoro::Task<> (NewTaskScreen::*action)());

    // The sections, built again from the state.
    void fillWhat();
    void fillKind();
    void fillProject();
    void fillPlace();
    void fillWho();
    void fillTakePart();
    void fillChecks();
    void fillWhen();
    void fillPriority();
    void fillChecklist();
    void fillDetails();
    QWidget* itemRow(int index, const task::Item& item, task::DragList* list);

    Args _args;
    std::shared_ptr<task::State> _s;
    unsent::Draft* _draft = nullptr;
    std::unique_ptr<rx::ConsumerRef> _ref;
    QVBoxLayout* _column = nullptr;
    QPointer<QWidget> _page;   // the loading page or the form
    Screen* _screen = nullptr; // the form, once shown
    QWidget* _body = nullptr;
    QWidget* _left = nullptr;
    QWidget* _right = nullptr;
    bool _twoColumns = false;
    bool _scheduled = false;
    ActionButton* _saveButton = nullptr;
    TextController* _title = nullptr;
    TextController* _details = nullptr;
    TextController* _newItem = nullptr;
    VeField* _titleField = nullptr;
    VeField* _detailsField = nullptr;
    VeField* _newItemField = nullptr;
    struct Sections;
    std::unique_ptr<Sections> _sec;
};
