// Loading a seed: an id that stands twice in a table stops the load, naming it and both files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "demo.h"

using namespace kit;

namespace {

// Loads seed folders through the demo's own loader and judges each by one string, the reason for
// the fault, which is empty when the seed loads. Small folders of two files are written for the
// faults; the shipped seed takes the same path. A write counts only if every byte was taken, and
// the file is closed on return, so the loader finds it complete.
bool write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

QString load(const QString& folder)
{
    demo::Options o;
    o.seedDir = folder;
    o.quiet = true;
    demo::World w(o);
    QString why;
    return w.load(&why) ? QString() : why;
}

TEST(Seed, TheShippedSeedLoads) { EXPECT_EQ(load(QStringLiteral(VELMO_DEMO_SEED)), QString()); }

TEST(Seed, ARepeatedIdNamesItselfAndBothFiles)
{
    struct Case {
        const char* name;
        QByteArray a, b;
        QString fault; // empty: loads
    };
    // An id must be unique within its table, not across tables, and records without an id are not
    // compared.
    const Case cases[] = {
        {"across files", R"({"tasks": [{"id": "t-1"}]})", R"({"tasks": [{"id": "t-2"}, {"id": "t-1"}]})",
         R"(id "t-1" of "tasks" stands in a.json and in b.json)"},
        {"in one file", R"({"tasks": [{"id": "t-1"}, {"id": "t-1"}]})", R"({})",
         R"(id "t-1" of "tasks" stands in a.json and in a.json)"},
        {"same id, other tables", R"({"tasks": [{"id": "x"}]})", R"({"projects": [{"id": "x"}]})", {}},
        {"records without ids", R"({"team": [{"user": "u"}, {"user": "u"}]})", R"({})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps the files of one row out of the next load.
        QTemporaryDir dir;
        ASSERT_TRUE(write(dir.filePath("a.json"), c.a));
        ASSERT_TRUE(write(dir.filePath("b.json"), c.b));
        EXPECT_EQ(load(dir.path()), c.fault);
    }
}

} // namespace
