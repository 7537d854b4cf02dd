// g++ 12 destroys an aggregate temporary that is built inside a co_await expression twice: a
// designated initializer passed straight to an awaited call (`co_await pick(ctx, {.selected = id})`)
// frees whatever strings it holds one time too many and corrupts the heap later, far from the
// cause. A lambda made there is treated the same way: what it captures by value is destroyed
// twice. Build such options and builders as named locals before the co_await instead:
//     sheets::PickOneOptions<QString> options{.selected = id};
//     co_await sheets::pickOne(ctx, choices, title, std::move(options));
// This test reads the sources and names every statement that breaks the rule.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "sources.h"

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
    for (const lint::Source& source : lint::sources({"src", "tools", "tests", "bench", "gallery"})) {
        const QString text = lint::code(source.text);
        qsizetype at = 0;
        while ((at = text.indexOf(QStringLiteral("co_await"), at)) >= 0) {
            const qsizetype end = text.indexOf(QLatin1Char(';'), at);
            const QString statement = text.mid(at, end < 0 ? -1 : end - at);
            if (statement.contains(designated) || capturesByValue(statement))
                found << source.where(at);
            at += 8;
        }
    }
    EXPECT_TRUE(found.isEmpty())
        << "aggregates or value-capturing lambdas inside co_await (make them named locals first):\n  "
        << found.join(QStringLiteral("\n  ")).toStdString();
}
