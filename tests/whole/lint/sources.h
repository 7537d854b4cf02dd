#pragma once
// Reading the project's own sources for the rules the compiler cannot check.
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

namespace lint {

// The text with comments and string literals blanked, so that neither can match.
inline QString code(const QString& text)
{
    QString out = text;
    enum { plain, line, block, str, chr } mode = plain;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (mode) {
        case plain:
            if (c == '/' && next == '/')
                mode = line;
            else if (c == '/' && next == '*')
                mode = block;
            else if (c == '"')
                mode = str;
            else if (c == '\'')
                mode = chr;
            break;
        case line:
            if (c == '\n')
                mode = plain;
            else
                out[i] = ' ';
            break;
        case block:
            if (c == '*' && next == '/') {
                out[i] = ' ';
                out[i + 1] = ' ';
                ++i;
                mode = plain;
            } else if (c != '\n')
                out[i] = ' ';
            break;
        case str:
        case chr:
            if (c == '\\') {
                out[i] = ' ';
                if (i + 1 < out.size())
                    out[++i] = ' ';
            } else if ((mode == str && c == '"') || (mode == chr && c == '\''))
                mode = plain;
            else
                out[i] = ' ';
            break;
        }
    }
    return out;
}

struct Source {
    QString path; // from the source root
    QString text;
    // "path:line" of the character at `at`.
    QString where(qsizetype at) const
    {
        return QStringLiteral("%1:%2").arg(path).arg(text.left(at).count(QLatin1Char('\n')) + 1);
    }
};

// Every .cpp and .h file below the given folders of the source root.
inline std::vector<Source> sources(std::initializer_list<const char*> folders)
{
    std::vector<Source> out;
    for (const char* folder : folders) {
        QDirIterator it(QStringLiteral(VELMO_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                out.push_back({path.mid(qsizetype(sizeof(VELMO_SOURCE_DIR))), QString::fromUtf8(file.readAll())});
        }
    }
    return out;
}

} // namespace lint
