#pragma once
// The yardsticks' top-level window: it quits right after its first frame, as velmo does under
// VELMO_EXIT_AFTER_FIRST_FRAME.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

class FirstFrameWindow : public QWidget {
protected:
    bool event(QEvent* e) override
    {
        const bool r = QWidget::event(e);
        if (e->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return r;
    }
};
