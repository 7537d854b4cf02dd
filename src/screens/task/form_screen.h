#pragma once
// The task form, private to the tasks area: the routes open it through task::newTaskScreen.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

#include "api/models/tasks.h"
#include "kit/loaded.h"
#include "screens/task.h"
#include "screens/task/rules.h"

namespace platform::state {
class ConsumerRef;
}
namespace data::Doing {
struct Taken;
}
namespace kit::foundation::unsent {
class Draft;
}
namespace kit {
class ActionButton;
class TextController;
class VeField;
} // namespace kit
namespace scaffold {
class Screen;
} // namespace scaffold
class QVBoxLayout;

namespace screens::task {

struct Item;
struct State;
class DragList;

} // namespace screens::task

// namespace kit
// namespace pieces

namespace screens::task {

// The form that makes a new task ("/task/new", optionally for a project, a step or a quotation)
// or edits one ("/task/<id>/edit"). Shown as a dialog in two columns on a wide window and as
// one scrolling column on the phone; nothing reaches the server before the footer's button.
class NewTaskScreen : public QWidget {
    Q_OBJECT
public:
    using Args = task::NewTaskArgs;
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

    // The sections: made once, then changed in place from the state.
    void syncWhat();
    void syncKind();
    void syncProject();
    void syncPlace();
    void syncWho();
    void syncTakePart();
    void syncChecks();
    void syncWhen();
    void syncPriority();
    void syncChecklist();
    void syncDetails();
    void makeRow(const task::Item& item);
    void updateRow(int index, const task::Item& item);

    Args _args;
    std::shared_ptr<task::State> _s;
    kit::foundation::unsent::Draft* _draft = nullptr;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QVBoxLayout* _column = nullptr;
    QPointer<QWidget> _page;             // the loading page or the form
    scaffold::Screen* _screen = nullptr; // the form, once shown
    QWidget* _body = nullptr;
    QWidget* _left = nullptr;
    QWidget* _right = nullptr;
    bool _twoColumns = false;
    bool _scheduled = false;
    kit::ActionButton* _saveButton = nullptr;
    kit::TextController* _title = nullptr;
    kit::TextController* _details = nullptr;
    kit::TextController* _newItem = nullptr;
    kit::VeField* _titleField = nullptr;
    kit::VeField* _detailsField = nullptr;
    kit::VeField* _newItemField = nullptr;
    struct Sections;
    std::unique_ptr<Sections> _sec;
};

} // namespace screens::task
