#pragma once
// The Projects tab: the running projects (active, then on hold) or the closed ones, as cards
// on the phone and as a table on wide windows (with the money columns once the money list has
// a row), the "General work" row, and the owner's way to start a client or internal project.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/money.h"
#include "api/models/projects.h"
#include "platform/state/state.h"
#include "kit/status.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class LoadedBase;
}
namespace pieces {
class Screen;
}

namespace screens::projects {

// The chosen tab, "active" (running) or "closed"; back to "active" once no list is shown.
extern const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> _projectFilter;

// The status chip of a project in the table: the first rule that holds.
kit::Lamp statusOf(const api::models::Project& project, const QString& myId, bool isOwner);

// The "active" list with the "on_hold" list appended while that one has a value and no
// error; loading and error are those of "active".
platform::state::Async<QList<api::models::Project>>
running(const platform::state::Async<QList<api::models::Project>>& active,
        const platform::state::Async<QList<api::models::Project>>& onHold);

// The money columns stand once the money list has loaded with at least one row.
bool showsMoney(const platform::state::Async<QList<api::models::FinanceRow>>& finance);

// "Still to come": "Not known" while po_value reads as 0 (unreadable counts 0), else the amount.
QString stillToCome(const api::models::FinanceRow& row);

// The task list of the general project's open tasks: "/tasks" with title and path as query
// values, each percent-encoded.
QString generalWorkRoute(const QString& generalProjectId);

class ProjectsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProjectsScreen(QWidget* parent = nullptr);
    ~ProjectsScreen() override;

    kit::LoadedBase* loaded() const { return _loaded; }
    // Asks the owner which kind of project to start and opens its form.
    void newProject();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void buildScreen(bool wide, bool owner);
    QWidget* list(const QList<api::models::Project>& shown);
    QWidget* table(const QList<api::models::Project>& shown);
    void setTabs(const QString& running, const QString& closed, const QString& filter);
    void setGeneral(const platform::state::Async<api::models::Project>& general, bool shown);

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QPointer<pieces::Screen> _screen;
    bool _wide = false;
    bool _owner = false;
    bool _built = false;
    bool _watchesShell = false;
    QString _filter = QStringLiteral("active");
    QString _myId;
    platform::state::Async<QList<api::models::FinanceRow>> _finance;
    kit::LoadedBase* _loaded = nullptr;
    QWidget* _tabs = nullptr;
    QWidget* _tabSwitch = nullptr;
    QString _tabLabels;
    QWidget* _general = nullptr;
    QString _generalKey;
};

} // namespace screens::projects
