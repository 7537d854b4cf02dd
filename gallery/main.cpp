// Renders every gallery page to <folder>/<page>-<light|dark>-<W>x<H>.png.
// Usage: velmo-gallery [folder] [page...]   (default folder: gallery-shots)
#include "gallery.h"

#include "kit/theme.h"
#include "kit/appearance.h"
#include "kit/foundation/animation.h"
#include "kit/pictures.h"
#include "kit/scroll_bars.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QTimer>
#include <cstdio>

using namespace kit;

namespace gallery {
// The list is made on the first call, so code that runs before main, in whichever file, can
// already add to it. A plain global might not be constructed yet at that point.
std::vector<Page>& pages()
{
    static std::vector<Page> all;
    return all;
}
} // namespace gallery

int main(int argc, char** argv)
{
    PictureRun run(argc, argv, QStringLiteral("gallery-shots"));

    const QList<QSize> sizes{{1280, 800}, {420, 860}};
    int written = 0;
    for (const auto& page : gallery::pages()) {
        if (!run.wanted(page.name))
            continue;
        for (Brightness b : {Brightness::light, Brightness::dark}) {
            theme::apply(veTheme(b));
            kit::useThinScrollBars();
            for (QSize size : sizes) {
                QWidget window;
                window.setObjectName("galleryWindow");
                window.resize(size);
                auto* scroll = new QScrollArea(&window);
                scroll->setWidgetResizable(true);
                scroll->setFrameShape(QFrame::NoFrame);
                // The window grows to the whole page below, so a bar would only take width.
                scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                scroll->setGeometry(0, 0, size.width(), size.height());
                // Each page is built anew for each brightness and size, after the theme is
                // applied, so it can read colours while it is made. The scroll area takes
                // ownership, and the window on the stack deletes everything when the round ends.
                QWidget* content = page.build();
                scroll->setWidget(content);
                window.show();
                // Pages may open a sheet from a zero timer, and that may start another timer. The
                // second pass gives those a turn before the content is measured.
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                // Grow to the content so that the whole page is in the picture.
                const int hfw = content->heightForWidth(size.width());
                // heightForWidth gives -1 for content whose height does not depend on its width,
                // and then the size hint counts. At 420x860, content 1400 high makes the window
                // 1400 high, while content 500 high leaves it at 860.
                const int h = std::max(size.height(), hfw > 0 ? hfw : content->sizeHint().height());
                window.resize(size.width(), h);
                scroll->setGeometry(0, 0, size.width(), h);
                QCoreApplication::processEvents();
                // The name carries the size asked for, not the grown height.
                const QString file = run.file(page.name, b == Brightness::light ? "light" : "dark", size);
                if (window.grab().save(file))
                    ++written;
                else
                    std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            }
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(QDir(run.folder()).absolutePath()));
    // One saved picture is enough for exit code 0. Nothing written, as when no page name matched,
    // gives 1.
    return written > 0 ? 0 : 1;
}
