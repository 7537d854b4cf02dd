#pragma once
// The projects area: the Projects tab, one project with its tabs, and the start-a-project form.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/projects.h"
#include "platform/state/async.h"
#include "screens/projects/projects_screen.h"

namespace platform::state {
class ConsumerRef;
}

namespace screens::projects {

// The page of one project: Overview, Plan, Tasks and Purchase. It lays itself out: on the phone
// an app bar, a tab bar, pages that swipe and an action bar; on a wide window the desktop frame
// with a tab strip under the top bar and the chosen tab as its body.
class ProjectScreen : public QWidget {
    Q_OBJECT
public:
    // id: the project
    // tab: the first tab to show
    ProjectScreen(QString id, QString tab, QWidget* parent = nullptr);
    ~ProjectScreen() override;

    const QString& id() const { return _id; }
    const QString& tab() const { return _tab; }

    // The tab shown, by index (projects::tabNames()).
    int currentTab() const { return _index; }
    // Shows a tab; on the phone it slides there when `animate`.
    void setTab(int index, bool animate = false);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void build();
    void showTab();
    void showWidePage();
    void placeOffers();
    QWidget* buildPhone();
    QWidget* buildWide();
    QWidget* tabWidget(int index);
    QWidget* loadedBody();
    void park();
    void chat();
    void menu();
    void pushPath(const QString& path);

    QString _id;
    QString _tab;
    int _index = 0;
    bool _owner = false;
    bool _fresh = false; // a new overview came since the tabs were made
    bool _wide = false;
    bool _back = false;
    QList<bool> _stale;
    std::unique_ptr<platform::state::Async<api::models::ProjectOverview>> _value;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QPointer<QWidget> _form;
    QPointer<QWidget> _pages;
    QPointer<QWidget> _tabBar;    // the phone's tab bar or the wide tab strip
    QPointer<QWidget> _widePages; // the wide form's kept pages
    QPointer<QWidget> _topOffers; // in the wide top bar: what the tab offers
    QPointer<QWidget> _offers;    // the phone's foot bar, or the wide top bar's offers
    QList<QPointer<QWidget>> _tabs;
    QList<int> _scroll;
};

// The form that starts a project: from a won quotation, or an internal one.
class StartProjectScreen : public QWidget {
    Q_OBJECT
public:
    // quotation: the quotation it starts from
    // internal: an internal project
    StartProjectScreen(std::optional<QString> quotation, bool internal, QWidget* parent = nullptr);

    const std::optional<QString>& quotation() const { return _quotation; }
    bool internal() const { return _internal; }

private:
    std::optional<QString> _quotation;
    bool _internal;
};

} // namespace screens::projects
