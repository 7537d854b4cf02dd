#pragma once
// The task list behind "/tasks": mine or everyone's, open, completed or cancelled, merged from
// one or two server lists; or, given a server list path, just that list under its title. At
// full width the chosen task (else the first) stands in a pane beside the list.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/tasks.h"
#include "data/task_lists.h"
#include "platform/state/state.h"

namespace kit {
class LoadedBase;
class Opener;
} // namespace kit
namespace kit::foundation {
class WindowMetrics;
}
#include "kit/loaded.h"
#include "scaffold/screen.h"
#include "kit/wide_layout.h"
namespace kit {
class SegBase;
} // namespace kit
namespace pieces {
class SwitcherBase;
} // namespace pieces
namespace platform::state {
class ConsumerRef;
}

namespace screens::task {

// "done" and "cancelled" as they are; anything else, or none, is "open".
QString normalShow(const std::optional<QString>& show);

// Which server lists a view shows, and which paths from a route it takes.
using data::taskLists::listPaths;
using data::taskLists::pathAllowed;

// The lists' values merged: the first failure that holds no earlier value; else, when every
// list holds a value, its tasks without repeats (the first place wins), newest update first
// for a closed list; else loading.
platform::state::Async<QList<api::models::TaskCard>>
merge(const QList<platform::state::Async<QList<api::models::TaskCard>>>& values, bool closed);

// The note of an empty list with a path or of a closed list.
QString emptyText(const QString& state);

// The screen-private choices: dropped when no list watches them.
extern const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> taskViewProvider;
extern const platform::state::NotifierFamily<platform::state::StateNotifier<QString>, QString> taskStateProvider;
extern const platform::state::NotifierProvider<platform::state::StateNotifier<std::optional<QString>>> openTaskProvider;

// What TaskListScreen shows.
class TaskListView : public QWidget {
    Q_OBJECT
public:
    TaskListView(std::optional<QString> title, std::optional<QString> path, std::optional<QString> show,
                 QWidget* parent = nullptr);
    ~TaskListView() override;

    scaffold::Screen* screen() const { return _screen; }
    kit::Loaded<QList<api::models::TaskCard>>* loaded() const { return _loaded; }
    // The task in the detail pane; none below full width or with an empty list.
    std::optional<QString> shownTask() const { return _detailPane ? _detailPane->shown() : std::nullopt; }
    // The merged list as last shown.
    const QList<api::models::TaskCard>& tasks() const { return _tasks; }

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();
    void buildScreen(bool full);
    void showList(const platform::state::Async<QList<api::models::TaskCard>>& value, bool personShown,
                  const QString& state);
    QWidget* buildRows(const QList<api::models::TaskCard>& tasks) const;
    void showDetail(const std::optional<QString>& id);
    bool open(const QString& path);

    std::optional<QString> _title;
    std::optional<QString> _path;
    QString _show;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QPointer<scaffold::Screen> _screen;
    bool _full = false;
    bool _placed = false; // polished: its window is known
    QPointer<kit::foundation::WindowMetrics> _metrics;
    QWidget* _header = nullptr;
    pieces::SwitcherBase* _viewSwitch = nullptr;
    kit::SegBase* _stateSeg = nullptr;
    kit::Loaded<QList<api::models::TaskCard>>* _loaded = nullptr;
    QPointer<kit::Opener> _opener;
    QPointer<kit::ListDetail> _detailPane;
    QStringList _paths;
    // How the list was last shown: it is built again only when this or its rows change.
    struct Shown {
        enum class Kind { loading, error, tasks } kind;
        bool personShown;
        QString state;
    };
    std::optional<Shown> _last;
    QList<api::models::TaskCard> _tasks;
    struct Look {
        QString me;
        bool personShown = false;
        bool emptyNote = false;
        QString state;
    } _look;
};

} // namespace screens::task
