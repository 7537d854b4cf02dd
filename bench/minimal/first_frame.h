#pragma once
// The yardsticks' top-level window: it quits right after its first frame, as velmo does under
// VELMO_EXIT_AFTER_FIRST_FRAME.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <unistd.h>

// Tells the bench the frame is drawn: it times the frame by this mark, not by the exit.
inline void markFirstFrame()
{
    if (const char* fd = std::getenv("VELMO_FRAME_FD"))
        (void)!write(std::atoi(fd), "f", 1);
}

class FirstFrameWindow : public QWidget {
protected:
    bool event(QEvent* e) override
    {
        const bool r = QWidget::event(e);
        if (e->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, [] {
                markFirstFrame();
                QCoreApplication::quit();
            });
        return r;
    }
};

// The text window's content: a label, a line edit and a button, 1280 by 720.
inline void fillTextWindow(QWidget& w, const char* title)
{
    w.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(new QLabel("Sign in to your organisation"));
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QPushButton("Sign in"));
    layout->addStretch();
    w.setGeometry(10, 10, 1280, 720);
}
