#pragma once
// A window with a screen in it, and the ways out of whatever question is open on it.
#include "support/wait.h"
#include "kit/foundation/overlay.h"
#include "kit/sheets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <memory>

namespace sheettest {

struct Window {
    explicit Window(QSize size = {420, 860})
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        screen = new QWidget(window.get());
        screen->setGeometry(window->rect());
        window->show();
        QApplication::processEvents();
    }
    kit::foundation::Overlay* top() const { return kit::foundation::OverlayHost::of(window.get())->top(); }
    // The widget named `name` inside the top layer.
    template<class T = QWidget>
    T* find(const QString& name) const
    {
        kit::foundation::Overlay* t = top();
        return t ? t->findChild<T*>(name) : nullptr;
    }
    bool click(const QString& name) const
    {
        auto* b = find<QAbstractButton>(name);
        if (!b || !b->isEnabled())
            return false;
        b->click();
        QApplication::processEvents();
        return true;
    }
    std::unique_ptr<QWidget> window;
    QWidget* screen = nullptr; // the calling screen
};

enum class Way { cancel, barrier, drag, esc, gone };

inline const char* nameOf(Way w)
{
    switch (w) {
    case Way::cancel: return "cancel";
    case Way::barrier: return "barrier";
    case Way::drag: return "drag";
    case Way::esc: return "esc";
    case Way::gone: return "gone";
    }
    return "?";
}

// The pointer moves on the screen; the sheet under it moves too, so its global place is fixed
// from the press on.
inline void send(QWidget* w, QEvent::Type type, QPoint local, quint64 ms, QPoint origin)
{
    QMouseEvent e(type, QPointF(local), QPointF(origin + local), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    e.setTimestamp(ms);
    QApplication::sendEvent(w, &e);
}

// Drags the open sheet down by its handle, as far as `dy`.
inline void dragDown(Window& w, int dy)
{
    auto* sheet = w.find<kit::sheets::Sheet>(QStringLiteral("sheet"));
    if (!sheet)
        return;
    const QPoint at(sheet->width() / 2, 6);
    // A slow, steady drag: 100 ms between events.
    const QPoint origin = sheet->mapToGlobal(QPoint(0, 0));
    send(sheet, QEvent::MouseButtonPress, at, 1000, origin);
    send(sheet, QEvent::MouseMove, at + QPoint(0, dy / 2), 1100, origin);
    send(sheet, QEvent::MouseMove, at + QPoint(0, dy), 1200, origin);
    send(sheet, QEvent::MouseButtonRelease, at + QPoint(0, dy), 1300, origin);
    QApplication::processEvents();
}

// Leaves the open question the given way. False when that way is not there.
inline bool leave(Window& w, Way way)
{
    kit::foundation::Overlay* t = w.top();
    if (!t)
        return false;
    switch (way) {
    case Way::cancel:
        for (const char* name : {"question.cancel", "dayPicker.cancel", "timePicker.cancel"})
            if (w.click(QString::fromLatin1(name)))
                return true;
        return false;
    case Way::barrier: static_cast<kit::foundation::OverlayBarrier*>(t->barrier())->tap(); break;
    case Way::drag:
        if (!w.find<kit::sheets::Sheet>(QStringLiteral("sheet")) || !w.find<QWidget>(QStringLiteral("sheet.handle")))
            return false;
        dragDown(w, t->cardRect().height());
        break;
    case Way::esc:
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.window.get(), Qt::Key_Escape);
        break;
    case Way::gone:
        delete w.screen;
        w.screen = nullptr;
        break;
    }
    QApplication::processEvents();
    return true;
}

} // namespace sheettest
