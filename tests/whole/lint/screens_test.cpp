// Screens show and ask; what goes to the server is data/'s: its providers read, its write
// functions (data/writes/) send. A screen that calls the Api or spells a request path itself
// is named here.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "sources.h"

TEST(ScreensRule, NoScreenCallsTheApiOrSpellsARequestPath)
{
    // A call on an Api (`api->post(`, `doing.api->get(`, `Doing::api(ref)->patch(`).
    const QRegularExpression call(QStringLiteral(
        R"(\b\w*[aA]pi\w*(\([^()]*\))?\s*(->|\.)\s*(get|post|patch|put|delete_|upload|bytes|download)\s*\()"));
    // A piece of a request path: a text that starts and ends with "/" ("/purchases/", "/me/"),
    // unless it is the front of one of the router's own locations ("/task/" of "/task/:id").
    const QRegularExpression piece(QStringLiteral(R"re("(/[A-Za-z0-9_\-/]*/)")re"));
    QStringList routes;
    for (const lint::Source& source : lint::sources({"src"}))
        if (source.path == QLatin1String("src/app.cpp")) {
            auto it = QRegularExpression(QStringLiteral(R"re("(/[^":]*/):)re")).globalMatch(source.text);
            while (it.hasNext())
                routes << it.next().captured(1);
        }
    ASSERT_FALSE(routes.isEmpty()) << "the route table was not found";
    QStringList found;
    for (const lint::Source& source : lint::sources({"src/screens"})) {
        const QString code = lint::code(source.text);
        auto calls = call.globalMatch(code);
        while (calls.hasNext()) {
            const auto m = calls.next();
            found << source.where(m.capturedStart()) + QStringLiteral("  ")
                    + source.text.mid(m.capturedStart(), m.capturedLength());
        }
        auto texts = piece.globalMatch(source.text);
        while (texts.hasNext()) {
            const auto m = texts.next();
            // A text of the code (not of a comment) that no location starts with.
            if (code.at(m.capturedStart()) == QLatin1Char('"') && !routes.contains(m.captured(1)))
                found << source.where(m.capturedStart()) + QStringLiteral("  ") + m.captured();
        }
    }
    EXPECT_TRUE(found.isEmpty()) << "requests made in screens (move them to data/):\n  "
                                 << found.join(QStringLiteral("\n  ")).toStdString();
}
