// The yardstick for start-up: the least Qt Widgets program with an empty 1280 by 720 window,
// quitting right after its first frame, as velmo does under VELMO_EXIT_AFTER_FIRST_FRAME.
#include "first_frame.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstFrameWindow w;
    w.setWindowTitle("minimal");
    w.setGeometry(10, 10, 1280, 720);
    w.show();
    return app.exec();
}
