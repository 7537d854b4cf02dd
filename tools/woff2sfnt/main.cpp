// Build step: decodes one WOFF font to the TrueType/OpenType bytes the application embeds,
// so that start-up registers fonts without inflating them.
//   woff2sfnt <in.woff> <out.ttf>
#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

#include "core/woff.h"

using namespace core;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: woff2sfnt <in.woff> <out.ttf>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "woff2sfnt: cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray sfnt = sfntFromWoff(in.readAll());
    if (sfnt.isEmpty()) {
        std::fprintf(stderr, "woff2sfnt: %s is not a well-formed WOFF file\n", argv[1]);
        return 1;
    }
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(sfnt) != sfnt.size() || !out.commit()) {
        std::fprintf(stderr, "woff2sfnt: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
