// The namespace check names what would put a name in the one global scope: a class defined or
// declared ahead outside every namespace in a header, and a `using namespace` outside every
// namespace block in any file, which in a unity batch reaches into the files after it.
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tools.h"

namespace {

using lint::Ran;
using lint::runTool;
using lint::writeFile;

} // namespace

TEST(Namespaces, TheCheckNamesWhatSitsAtGlobalScope)
{
#ifndef VELMO_PYTHON
    GTEST_SKIP() << "no Python 3";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("src"));
    writeFile(root + "/screens/task/list.cpp",
              "#include \"screens/task/list.h\"\n"
              "using namespace kit;\n"
              "namespace screens::task {\n"
              "using namespace pieces;\n"
              "namespace {\n"
              "struct Row {};\n"
              "}\n"
              "}\n");
    writeFile(root + "/screens/task/list.h",
              "#pragma once\n"
              "class QWidget;\n"
              "namespace kit {\n"
              "class Holder;\n"
              "}\n"
              "// using namespace kit; in a comment\n"
              "const char* kText = \"using namespace kit;\";\n"
              "class TaskList;\n"
              "namespace screens::task {\n"
              "class TaskList {};\n"
              "}\n");
    writeFile(root + "/app.h", "#pragma once\nstruct Root {};\n");
    writeFile(root + "/app.cpp", "namespace app {\nusing namespace kit;\n}\n");
    writeFile(root + "/data/reads.h", "#pragma once\nstruct Deeper {};\n");
    const QString script = QStringLiteral(VELMO_SOURCE_DIR "/cmake/check_namespaces.py");
    const auto check = [&] {
        return runTool(QStringLiteral(VELMO_PYTHON), {script, root, QStringLiteral("screens"), QStringLiteral(".")});
    };

    const Ran r = check();
    EXPECT_NE(r.code, 0);
    const QString out = r.output;
    EXPECT_TRUE(out.contains("screens/task/list.cpp:2: using namespace kit at global scope")) << out.toStdString();
    EXPECT_TRUE(out.contains("screens/task/list.h:8: class TaskList declared ahead at global scope"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("app.h:2: struct Root at global scope")) << out.toStdString();
    // Inside a namespace block, in a comment or a literal, Qt's own class declared ahead, a
    // source's own class in its anonymous namespace, and a subfolder of the root's files ("."
    // is the files directly in it): none is named.
    EXPECT_TRUE(out.contains("3 global-scope")) << out.toStdString();
    EXPECT_FALSE(out.contains("Deeper")) << out.toStdString();

    // Moved into their namespaces, it passes.
    writeFile(root + "/screens/task/list.cpp", "namespace screens::task {\nusing namespace kit;\n}\n");
    writeFile(root + "/screens/task/list.h", "#pragma once\nnamespace screens::task {\nclass TaskList;\n}\n");
    writeFile(root + "/app.h", "#pragma once\nnamespace app {\nstruct Root {};\n}\n");
    const Ran fixed = check();
    EXPECT_EQ(fixed.code, 0) << fixed.output.toStdString();
#endif
}

// The Windows host's files build apart: a using-directive there may name only what they declare.
TEST(Namespaces, TheFilesThatBuildApartNameOnlyTheirOwnNamespaces)
{
#ifndef VELMO_PYTHON
    GTEST_SKIP() << "no Python 3";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    writeFile(root + "/host/core/startup.h", "#pragma once\nnamespace host {\nstruct POINT {};\n}\n");
    writeFile(root + "/stub/engine.cpp",
              "#include <string>\n"
              "using namespace kit;\n"
              "namespace {\n"
              "using namespace host;\n"
              "using namespace std::string_literals;\n"
              "using namespace pieces::rows;\n"
              "}\n");
    const QString script = QStringLiteral(VELMO_SOURCE_DIR "/cmake/check_namespaces.py");
    const auto check = [&] {
        return runTool(QStringLiteral(VELMO_PYTHON),
                       {script, QStringLiteral("--apart"), root, QStringLiteral("host"), QStringLiteral("stub")});
    };

    const Ran r = check();
    EXPECT_NE(r.code, 0);
    const std::string out = r.output.toStdString();
    EXPECT_NE(out.find("stub/engine.cpp:2: using namespace kit at global scope"), std::string::npos) << out;
    EXPECT_NE(out.find("stub/engine.cpp:2: using namespace kit: no file of this build declares it"), std::string::npos)
        << out;
    EXPECT_NE(out.find("stub/engine.cpp:6: using namespace pieces::rows: no file"), std::string::npos) << out;
    // Its own namespace and the standard library's are there; a global struct mirrors the system's.
    EXPECT_NE(out.find("3 using-directives out of place"), std::string::npos) << out;

    writeFile(root + "/stub/engine.cpp", "namespace {\nusing namespace host;\n}\n");
    const Ran fixed = check();
    EXPECT_EQ(fixed.code, 0) << fixed.output.toStdString();
#endif
}
