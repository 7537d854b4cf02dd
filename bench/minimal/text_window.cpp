// The yardstick for start-up that sets up text: a Qt Widgets window of 1280 by 720 with a label,
// a line edit and a button, quitting right after its first frame, as velmo does under
// VELMO_EXIT_AFTER_FIRST_FRAME. Unlike the empty window it loads the font database and shapes
// text, as every real first page does.
#include "first_frame.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstFrameWindow w;
    fillTextWindow(w, "text");
    w.show();
    return app.exec();
}
