#pragma once
// The shell's branches: one page stack per branch, built on first visit, kept while hidden.
#include <QPointer>
#include <QVector>
#include <QWidget>

class QStackedWidget;

namespace platform::router {

class Navigator;
class Router;

// Handed to the application's shell builder, which places it where the current branch shows
// (between its bars). Its pages are the branches' navigators, kept side by side.
class NavigationShell : public QWidget {
    Q_OBJECT
public:
    int currentIndex() const { return _current; }
    int branchCount() const { return int(_navigators.size()); }

    // Shows branch `index` as it was left; with `initialLocation` the branch goes back to its
    // first location. A tab bar passes `index == currentIndex()`, so that tapping the current
    // tab resets it. Runs the redirect like any navigation.
    void goBranch(int index, bool initialLocation = false);

    // The branch's stack; null until the branch is first visited.
    Navigator* navigator(int index) const;
    Router* router() const;

signals:
    void currentIndexChanged(int index);

private:
    friend class Router;
    NavigationShell(Router* router, int branchCount, QWidget* parent);

    Navigator* ensureNavigator(int index);
    void setCurrent(int index);

    QPointer<Router> _router;
    QStackedWidget* _stack;
    QVector<Navigator*> _navigators;
    int _current = -1;
};

} // namespace platform::router
