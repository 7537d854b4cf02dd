#pragma once
// The widget around the shell's five branches and the marker that tells a screen it stands
// inside them.
#include <QPointer>
#include <QWidget>

#include "platform/router/shell.h"

namespace scaffold {

// Marks what lies below as inside the shell. Looked up from below; it never changes.
class InShell : public QWidget {
    Q_OBJECT
public:
    explicit InShell(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return _child; }

    // True when an InShell stands above `context`.
    static bool of(const QWidget* context);

private:
    QPointer<QWidget> _child;
};

// Built by the router's shell route around its navigation shell, the object that shows the
// current branch and keeps the branches' stacks side by side. On wide windows it is only the
// InShell around that navigation shell; each screen brings its own wide frame.
class Shell : public QWidget {
    Q_OBJECT
public:
    explicit Shell(platform::router::NavigationShell* navigationShell, QWidget* parent = nullptr);
    platform::router::NavigationShell* navigationShell() const { return _navigationShell; }

private:
    QPointer<platform::router::NavigationShell> _navigationShell;
};

} // namespace scaffold
