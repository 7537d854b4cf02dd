// The layers stay apart however an include is spelt: a layer's include root does not hold a
// higher layer's headers, nor an area's another area's that it does not name, so the compiler
// finds none, and the layer check names the rule for an angled include as for a quoted one.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tools.h"

namespace {

using lint::Ran;
using lint::runTool;
using lint::writeFile;

// Each layer has a folder of its own below this one, so a header is within a layer's reach when
// kRoots/<layer>/<header> exists.
const QString kRoots = QStringLiteral(VELMO_LAYER_ROOTS);
// The real tree serves only to prove that the headers in the table exist; the tests of the check
// script write small trees of their own.
const QString kSource = QStringLiteral(VELMO_SOURCE_DIR "/src");

} // namespace

// Each case is tried twice over: first by looking for the file in the layer's include root, then
// by compiling a one-line probe against that root alone.
TEST(Layers, AHigherLayersHeaderIsOutOfReachInAnySpelling)
{
    struct Case {
        const char* layer;
        const char* header; // a real header of a layer above it, or one it may not use
        // The counter-proof: a layer whose root does hold the header. Without it a mistyped header
        // or an empty set of roots would pass as "out of reach".
        const char* reachedFrom;
    };
    // The first row, traced: src/screens/task.h exists, the screens_task root holds
    // screens/task.h, the kit root does not, and a probe with the kit root as its only -I must
    // fail to compile in both spellings.
    const Case cases[] = {
        {"kit", "screens/task.h", "screens_task"},
        {"kit", "scaffold/screen.h", "pieces"},
        {"kit", "data/reads/tasks.h", "pieces"},
        {"kit", "core/files.h", "pieces"},
        {"core", "kit/chips.h", "pieces"},
        {"core", "data/reads/tasks.h", "data"},
        {"data", "kit/holder.h", "pieces"},
        {"api", "core/api.h", "core"},
        {"platform", "core/api.h", "core"},
        {"router", "kit/chips.h", "pieces"},
        {"pieces", "screens/task.h", "screens_task"},
        // The frame knows nothing of the record widgets that stand in it.
        {"scaffold", "pieces/task_rows.h", "pieces"},
        // An area reaches another only when it names it, and then that one's top header.
        {"screens_buying", "screens/task/parts.h", "screens_task"},
        {"screens_home", "screens/task.h", "screens_task"},
        {"screens_projects", "screens/buying.h", "app"},
        {"screens_projects", "screens/plan/parts.h", "screens_plan"},
        {"screens_plan", "screens/projects.h", "screens_projects"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " including " + c.header);
        // The header is there, and reached by the layer that may use it.
        ASSERT_TRUE(QFile::exists(kSource + u'/' + QString::fromLatin1(c.header)));
        // A failed ASSERT leaves the whole test, so a stale row here also hides the rows after it.
        ASSERT_TRUE(QFile::exists(kRoots + u'/' + c.reachedFrom + u'/' + c.header));
        EXPECT_FALSE(QFile::exists(kRoots + u'/' + c.layer + u'/' + c.header));
        for (const char* spelling : {"#include <%1>\n", "#include \"%1\"\n"}) {
            // The probe lies outside the source tree because a quoted include searches the
            // including file's own folder first, and must find nothing there.
            const QString probe = dir.filePath(QStringLiteral("probe.cpp"));
            writeFile(probe, QString::fromLatin1(spelling).arg(QString::fromLatin1(c.header)).toUtf8());
            const Ran r = runTool(QStringLiteral(VELMO_CXX), {"-fsyntax-only", "-I" + kRoots + u'/' + c.layer, probe});
            EXPECT_NE(r.code, 0) << r.output.toStdString();
            // A nonzero exit could come from any trouble with the compiler, so the output has to
            // mention the header too.
            EXPECT_TRUE(r.output.contains(QString::fromLatin1(c.header))) << r.output.toStdString();
        }
    }
}

TEST(Layers, TheCheckNamesAnAngledIncludeOfAHigherLayer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("src"));
    // The forbidden include is on the third line, the number the report is expected to give.
    writeFile(root + "/kit/holder.cpp", "#include \"kit/holder.h\"\n#include <QWidget>\n#include <screens/task.h>\n");
    writeFile(root + "/kit/holder.h", "#pragma once\n");
    // This path climbs out of kit/ and matches no map entry as written; the check has to resolve
    // it against the including file's folder.
    writeFile(root + "/kit/row.cpp", "#include \"../screens/task.h\"\n");
    // One include is allowed through a whole layer (platform), the other through a single named
    // header (core/theme.h). Both targets stand only in the map, not on disk.
    writeFile(root + "/kit/fine.cpp", "#include <platform/state/state.h>\n#include <core/theme.h>\n");
    writeFile(root + "/screens/task.h", "#pragma once\n");
    // A "file" line gives a layer and a path it owns; a "uses" line gives a layer and a
    // comma-separated list of the layers or single headers open to it.
    const QByteArray map = "file kit kit/holder.cpp\nfile kit kit/holder.h\nfile kit kit/row.cpp\n"
                           "file kit kit/fine.cpp\nfile screens screens/task.h\n"
                           "file platform platform/state/state.h\nfile core core/theme.h\n"
                           "file core core/api.h\nuses kit platform,core/theme.h\nuses screens kit\n";
    writeFile(dir.filePath("map.txt"), map);
    const QString script = QStringLiteral(VELMO_SOURCE_DIR "/cmake/check_layers.cmake");
    // Each call runs the script afresh on the tree as it then stands, so the same lambda serves
    // before and after the repair. CMake needs the -D definitions ahead of -P.
    const auto check = [&](const QString& layer) {
        return runTool(QStringLiteral(VELMO_CMAKE),
                       {"-DLAYER=" + layer, "-DROOT=" + root, "-DMAP=" + dir.filePath("map.txt"),
                        "-DSTAMP=" + dir.filePath("stamp"), "-P", script});
    };
    const Ran kit = check(QStringLiteral("kit"));
    EXPECT_NE(kit.code, 0);
    // CMake may wrap long messages; folding all whitespace into single spaces lets whole sentences
    // be matched.
    const QString out = kit.output.simplified();
    EXPECT_TRUE(out.contains("kit/holder.cpp:3: includes <screens/task.h> of the screens layer")) << out.toStdString();
    EXPECT_TRUE(out.contains("kit/row.cpp:1: includes \"../screens/task.h\" of the screens layer"))
        << out.toStdString();
    // The layer itself heads the list although its "uses" line does not name it.
    EXPECT_TRUE(out.contains("the kit layer may include only kit, platform, core/theme.h")) << out.toStdString();
    EXPECT_FALSE(out.contains("fine.cpp")) << out.toStdString();
    // A failed run must leave no stamp. This has to be asked before the second run, which writes
    // to the same path.
    EXPECT_FALSE(QFile::exists(dir.filePath("stamp")));

    // Fixed, it passes.
    writeFile(root + "/kit/holder.cpp", "#include \"kit/holder.h\"\n");
    // This resolves to kit/holder.h, a file of the same layer.
    writeFile(root + "/kit/row.cpp", "#include \"holder.h\"\n");
    const Ran fixed = check(QStringLiteral("kit"));
    EXPECT_EQ(fixed.code, 0) << fixed.output.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("stamp")));
}

TEST(Layers, AnAreaReachesOnlyTheTopHeaderOfAnAreaItNames)
{
    // Named, the top header is in the area's root with what it includes of its own area, so that
    // it compiles; the check allows the top header alone.
    for (const char* header : {"screens/plan.h", "screens/plan/step_screen.h"})
        EXPECT_TRUE(QFile::exists(kRoots + "/screens_projects/" + header)) << header;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("src"));
    writeFile(root + "/screens/projects/tab.cpp",
              "#include \"screens/plan.h\"\n#include <screens/plan/parts.h>\n#include \"pieces/task_rows.h\"\n");
    writeFile(root + "/screens/projects/menu.cpp", "#include <screens/task/parts.h>\n");
    // An area may include its own inner headers, and tab.cpp is not blamed for what plan.h brings
    // in.
    writeFile(root + "/screens/plan.h", "#pragma once\n#include \"screens/plan/parts.h\"\n");
    writeFile(root + "/screens/plan/parts.h", "#pragma once\n");
    writeFile(root + "/screens/task/parts.h", "#pragma once\n");
    writeFile(root + "/pieces/task_rows.h", "#pragma once\n");
    // The empty list after "uses pieces" opens no other layer to it. For screens_projects,
    // screens_plan is open by one header and screens_task not at all.
    const QByteArray map =
        "file screens_projects screens/projects/tab.cpp\nfile screens_projects screens/projects/menu.cpp\n"
        "file screens_plan screens/plan.h\nfile screens_plan screens/plan/parts.h\n"
        "file screens_task screens/task/parts.h\nfile pieces pieces/task_rows.h\n"
        "uses pieces \nuses screens_plan pieces\nuses screens_task pieces\n"
        "uses screens_projects pieces,screens/plan.h\n";
    writeFile(dir.filePath("map.txt"), map);
    const Ran r = runTool(QStringLiteral(VELMO_CMAKE),
                          {"-DLAYER=screens_projects", "-DROOT=" + root, "-DMAP=" + dir.filePath("map.txt"),
                           "-DSTAMP=" + dir.filePath("stamp"), "-P",
                           QStringLiteral(VELMO_SOURCE_DIR "/cmake/check_layers.cmake")});
    EXPECT_NE(r.code, 0);
    const QString out = r.output.simplified();
    EXPECT_TRUE(out.contains("screens/projects/tab.cpp:2: includes <screens/plan/parts.h> of the screens_plan layer"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("screens/projects/menu.cpp:1: includes <screens/task/parts.h> of the screens_task layer"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("the screens_projects layer may include only screens_projects, pieces, screens/plan.h"))
        << out.toStdString();
    // The two are plan/parts.h in tab.cpp and task/parts.h in menu.cpp. The count also shows that
    // the allowed includes in tab.cpp were not reported.
    EXPECT_TRUE(out.contains("2 include(s) in the screens_projects layer of what it may not use")) << out.toStdString();
}
