// g++ 12 destroys an aggregate temporary that is built inside a co_await expression twice: a
// designated initializer passed straight to an awaited call (`co_await pick(ctx, {.selected = id})`)
// frees whatever strings it holds one time too many and corrupts the heap later, far from the
// cause. A lambda made there is treated the same way: what it captures by value is destroyed
// twice. Build such options and builders as named locals before the co_await instead:
//     sheets::PickOneOptions<QString> options{.selected = id};
//     co_await sheets::pickOne(ctx, choices, title, std::move(options));
// This test reads the sources and names every statement that breaks the rule.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The text with comments and string literals blanked, so that neither can match.
QString code(const QString& text)
{
    QString out = text;
    enum { plain, line, block, str, chr } mode = plain;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (mode) {
        case plain:
            if (c == '/' && next == '/') mode = line;
            else if (c == '/' && next == '*') mode = block;
            else if (c == '"') mode = str;
            else if (c == '\'') mode = chr;
            break;
        case line:
            if (c == '\n') mode = plain; else out[i] = ' ';
            break;
        case block:
            if (c == '*' && next == '/') { out[i] = ' '; out[i + 1] = ' '; ++i; mode = plain; }
            else if (c != '\n') out[i] = ' ';
            break;
        case str:
        case chr:
            if (c == '\\') { out[i] = ' '; if (i + 1 < out.size()) out[++i] = ' '; }
            else if ((mode == str && c == '"') || (mode == chr && c == '\'')) mode = plain;
            else out[i] = ' ';
            break;
        }
    }
    return out;
}

} // namespace

TEST(CoAwaitRule, NoAggregateOrCapturingLambdaInsideAnAwaitedExpression)
{
    const QRegularExpression designated(QStringLiteral(R"(\{\s*\.[A-Za-z_])"));
    // A capture list holding anything but references and `this`.
    const QRegularExpression byValue(QStringLiteral(R"(\[([^\[\]]*)\]\s*(\([^()]*\))?\s*(mutable\s*)?(->[^{]*)?\{)"));
    auto capturesByValue = [&](const QString& statement) {
        auto it = byValue.globalMatch(statement);
        while (it.hasNext()) {
            const QString list = it.next().captured(1).trimmed();
            if (list.isEmpty())
                continue;
            for (const QString& item : list.split(QLatin1Char(','))) {
                const QString c = item.trimmed();
                if (!c.startsWith(QLatin1Char('&')) && c != QLatin1String("this"))
                    return true;
            }
        }
        return false;
    };
    QStringList found;
    for (const char* folder : {"src", "tools", "tests", "bench", "gallery"}) {
        QDirIterator it(QStringLiteral(VELMO_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = code(QString::fromUtf8(file.readAll()));
            qsizetype at = 0;
            while ((at = text.indexOf(QStringLiteral("co_await"), at)) >= 0) {
                const qsizetype end = text.indexOf(QLatin1Char(';'), at);
                const QString statement = text.mid(at, end < 0 ? -1 : end - at);
                if (statement.contains(designated) || capturesByValue(statement))
                    found << QStringLiteral("%1:%2").arg(path.mid(qsizetype(sizeof(VELMO_SOURCE_DIR))))
                                 .arg(text.left(at).count(QLatin1Char('\n')) + 1);
                at += 8;
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << "aggregates or value-capturing lambdas inside co_await (make them named locals first):\n  "
                                 << found.join(QStringLiteral("\n  ")).toStdString();
}
