// The yardstick for start-up: the least Qt Widgets program with an empty 1280 by 720 window,
// quitting right after its first frame, as velmo does under VELMO_EXIT_AFTER_FIRST_FRAME.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
class Window : public QWidget {
protected:
    bool event(QEvent* e) override
    {
        const bool r = QWidget::event(e);
        if (e->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return r;
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window w;
    w.setWindowTitle("minimal");
    w.setGeometry(10, 10, 1280, 720);
    w.show();
    return app.exec();
}
