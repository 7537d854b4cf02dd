/*
 * Sorts a top-level window into size classes by comparing its width and height with fixed
 * breakpoints, and signals when a resize moves it into another class. A watcher object filters the
 * window's events; on each resize it works out both classes again, compares them with the stored
 * pair and emits for those that differ.
 */
#include "kit/foundation/metrics.h"

#include <QEvent>
#include <QWidget>

namespace kit::foundation {

bool isWideSize(QSize window) { return window.width() >= kWideMinWidth && window.height() >= kWideMinHeight; }

bool isFullSize(QSize window) { return isWideSize(window) && window.width() >= kFullMinWidth; }

bool wideWindow(const QWidget* w) { return w && isWideSize(w->window()->size()); }

WindowMetrics* WindowMetrics::of(QWidget* w)
{
    if (!w)
        return nullptr;
    QWidget* window = w->window();
    if (auto* found = window->findChild<WindowMetrics*>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return new WindowMetrics(window);
}

WindowMetrics::WindowMetrics(QWidget* window)
    : QObject(window), _window(window), _wide(isWideSize(window->size())), _full(isFullSize(window->size()))
{
    setObjectName(QStringLiteral("windowMetrics"));
    window->installEventFilter(this);
}

bool WindowMetrics::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _window && event->type() == QEvent::Resize)
        update();
    return false;
}

QSize WindowMetrics::size() const { return _window ? _window->size() : QSize(); }

void WindowMetrics::update()
{
    const bool wide = isWide();
    const bool full = isFull();
    const bool wideCrossed = wide != _wide;
    const bool fullCrossed = full != _full;
    // Both fields are stored before either signal goes out, so a slot that resizes the window
    // again compares against the new classes.
    _wide = wide;
    _full = full;
    if (wideCrossed)
        emit wideChanged(wide);
    if (fullCrossed)
        emit fullChanged(full);
}

} // namespace kit::foundation
