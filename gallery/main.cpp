// Renders every gallery page to <folder>/<page>-<light|dark>-<W>x<H>.png.
// Usage: velmo-gallery [folder] [page...]   (default folder: gallery-shots)
#include "gallery.h"

#include "core/theme.h"
#include "ui/foundation/animation.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QTimer>
#include <cstdio>

namespace gallery {
std::vector<Page>& pages()
{
    static std::vector<Page> all;
    return all;
}
} // namespace gallery

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerFonts();
    kit::setAnimationsEnabled(false);
    const QStringList args = app.arguments().mid(1);
    const QString folder = args.value(0, "gallery-shots");
    const QStringList only = args.mid(1);
    QDir().mkpath(folder);

    const QList<QSize> sizes{{1280, 800}, {420, 860}};
    int written = 0;
    for (const auto& page : gallery::pages()) {
        if (!only.isEmpty() && !only.contains(page.name))
            continue;
        for (Brightness b : {Brightness::light, Brightness::dark}) {
            theme::apply(veTheme(b));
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
                QWidget* content = page.build();
                scroll->setWidget(content);
                window.show();
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                // Grow to the content so that the whole page is in the picture.
                const int hfw = content->heightForWidth(size.width());
                const int h = std::max(size.height(), hfw > 0 ? hfw : content->sizeHint().height());
                window.resize(size.width(), h);
                scroll->setGeometry(0, 0, size.width(), h);
                QCoreApplication::processEvents();
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(folder, page.name, b == Brightness::light ? "light" : "dark")
                                         .arg(size.width())
                                         .arg(size.height());
                if (window.grab().save(file))
                    ++written;
                else
                    std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            }
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(QDir(folder).absolutePath()));
    return written > 0 ? 0 : 1;
}
