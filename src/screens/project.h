#pragma once
// One project and its lists and money pages. The lists and money pages show their title and
// what they were opened with until their own work is built.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "api/models/projects.h"
#include "platform/state/async.h"
#include "screens/money/money_tab.h"
#include "screens/project/sees_money.h"

namespace rx {
class ConsumerRef;
}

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

    // The tab shown, by index (project::tabNames()).
    int currentTab() const { return _index; }
    // Shows a tab; on the phone it slides there when `animate`.
    void setTab(int index, bool animate = false);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void build();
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
    bool _fresh = false;  // a new overview came since the tabs were made
    bool _wide = false;
    bool _back = false;
    QList<bool> _stale;
    std::unique_ptr<rx::Async<models::ProjectOverview>> _value;
    std::unique_ptr<rx::ConsumerRef> _ref;
    QPointer<QWidget> _form;
    QPointer<QWidget> _pages;
    QList<QPointer<QWidget>> _tabs;
    QList<int> _scroll;
};

class ProjectListsScreen : public QWidget {
    Q_OBJECT
public:
    // id: the project
    explicit ProjectListsScreen(QString id, QWidget* parent = nullptr);

    const QString& id() const { return _id; }

private:
    QString _id;
};
