#pragma once
// Inherited look-ups: a wrapper widget high in the tree (a pane scope, an opener, the shell)
// is found from below by walking the parent chain, the way the screens expect.
#include <QWidget>

namespace kit::foundation {

// The nearest ancestor of `w` (not `w` itself) that is a T, or nullptr.
template<class T>
T* findAncestor(const QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* t = dynamic_cast<T*>(p))
            return t;
    }
    return nullptr;
}

// The same, but `w` itself counts.
template<class T>
T* findSelfOrAncestor(QWidget* w)
{
    if (auto* t = dynamic_cast<T*>(w))
        return t;
    return findAncestor<T>(w);
}

} // namespace kit::foundation
