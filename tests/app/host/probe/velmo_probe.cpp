// Starts like the host (the engine makes the application, its library paths and the window
// from app.so), then draws one avatar whose photo is at the path given and prints what its
// middle shows: "photo #rrggbb" once the download has settled and the photo is drawn,
// "initials #rrggbb" otherwise. For the host tests, which need the program's own start.
#include "velmo_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <cstdio>
#include <string>

#include "scaffold/avatar.h"

using namespace scaffold;

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string lib = std::string(argv[1]) + "/app.so";
    velmo_project project{};
    project.struct_size = sizeof project;
    project.app_library_path = lib.c_str();
    velmo_toplevel* top = velmo_toplevel_open("Velmo", 10, 10, 400, 300, &project);
    if (!top)
        return 1;
    const QString path = QString::fromUtf8(argv[2]);
    auto* avatar = new Avatar({.name = QStringLiteral("Ann Smith"), .size = 64, .photoUrl = path});
    bool settled = false;
    QObject::connect(&AvatarCache::instance(), &AvatarCache::finished, avatar,
                     [&](const QString& url, bool) { settled = settled || url == path; });
    QElapsedTimer t;
    t.start();
    while (!settled && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const AvatarCache::Entry* entry = AvatarCache::instance().find(path);
    const QImage drawn = avatar->grab().toImage();
    const QColor middle = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
    const bool photo = entry && !entry->pending && !entry->image.isNull();
    std::printf("%s %s\n", photo ? "photo" : "initials", qPrintable(middle.name()));
    std::fflush(stdout);
    delete avatar;
    velmo_toplevel_destroy(top);
    return 0;
}
