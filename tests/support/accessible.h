#pragma once
// What assistive tools see of a widget through Qt's own accessibility interface: its name,
// role and state, its actions run as a screen reader runs them, and the focusable controls
// of a window that have no name.
#include <QAccessible>
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace test {

inline QAccessibleInterface* accessibleOf(QWidget* w) { return w ? QAccessible::queryAccessibleInterface(w) : nullptr; }

inline QString spokenName(QWidget* w)
{
    QAccessibleInterface* a = accessibleOf(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// Runs one of the widget's accessibility actions (QAccessibleActionInterface::pressAction()
// and the like) as a screen reader does; false when it offers no such action.
inline bool act(QWidget* w, const QString& action)
{
    QAccessibleInterface* a = accessibleOf(w);
    QAccessibleActionInterface* actions = a ? a->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    QApplication::processEvents();
    return true;
}

// A container (a scrolling page, a pane, a window) rather than a control a person acts on.
inline bool isContainer(QAccessible::Role r)
{
    switch (r) {
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::Grouping:
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::ScrollBar:
    case QAccessible::List:
    case QAccessible::Table: return true;
    default: return false;
    }
}

// Every control in `root`'s accessible tree that takes the focus, is not hidden and has no
// name, as "<class> <objectName>"; containers that take the focus to scroll are no controls.
inline QStringList unnamedFocusable(QWidget* root)
{
    QStringList out;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
        if (!a || !a->isValid())
            return;
        const QAccessible::State s = a->state();
        if (s.invisible)
            return;
        if (s.focusable && !s.disabled && !isContainer(a->role()) && a->text(QAccessible::Name).trimmed().isEmpty()) {
            QObject* o = a->object();
            out << QString::fromLatin1(o ? o->metaObject()->className() : "?") + QLatin1Char(' ')
                    + (o ? o->objectName() : QString()) + QStringLiteral(" role 0x")
                    + QString::number(int(a->role()), 16);
        }
        for (int i = 0; i < a->childCount(); ++i)
            walk(a->child(i));
    };
    walk(accessibleOf(root));
    return out;
}

// How many controls of `root` take the focus and are not hidden (containers left out).
inline int focusableCount(QWidget* root)
{
    int n = 0;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
        if (!a || !a->isValid() || a->state().invisible)
            return;
        if (a->state().focusable && !a->state().disabled && !isContainer(a->role()))
            ++n;
        for (int i = 0; i < a->childCount(); ++i)
            walk(a->child(i));
    };
    walk(accessibleOf(root));
    return n;
}

} // namespace test
