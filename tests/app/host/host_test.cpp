// The program and its engine: start, the first frame, failure without a display.
#include "velmo_engine.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// `finished` has to be looked at along with `code`, which alone doesn't tell whether the program
// ended in time.
struct RunResult {
    int code;
    bool finished;
};

// Runs the program as a separate process with exactly the given environment and waits up to 20
// seconds.
RunResult runVelmo(const QProcessEnvironment& env, const QStringList& args = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMO_BIN), args);
    const bool finished = p.waitForFinished(20000);
    if (!finished)
        p.kill();
    // A crash has no usable exit code and is reported as -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, finished};
}

// Keeps the rest of the environment but takes out the display and platform settings, so the
// desktop the tests run on doesn't leak into the program.
QProcessEnvironment cleanEnv()
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    return env;
}

} // namespace

TEST(Host, WithoutADisplayEndsAtOnceWithOne)
{
    const RunResult r = runVelmo(cleanEnv());
    ASSERT_TRUE(r.finished);
    // An abort would give -1, so 1 shows that the program ended in an orderly way.
    EXPECT_EQ(r.code, 1);
}

TEST(Host, DrawsItsFirstFrameAndQtNeverReadsTheArguments)
{
    auto env = cleanEnv();
    // Qt's offscreen platform draws without any display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELMO_EXIT_AFTER_FIRST_FRAME", "1");
    EXPECT_EQ(runVelmo(env).code, 0);
    // Were these Qt's, "-platform xcb" would fail for want of a display.
    EXPECT_EQ(runVelmo(env, {"-platform", "xcb", "-style", "nonsense"}).code, 0);
}

namespace {
// Globals, because the callback is a plain function and is registered without user data.
int g_frames = 0;
bool g_visibleAtFrame = false;
QWidget* topLevelTitled(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title)
            return w;
    return nullptr;
}
void onFrame(void*)
{
    ++g_frames;
    if (QWidget* w = topLevelTitled("Velmo"))
        g_visibleAtFrame = w->isVisible();
}
} // namespace

TEST(Engine, OpensTheWindowHiddenThenCallsBackOnceAfterTheFirstFrame)
{
    const QByteArray lib = QByteArray(VELMO_DATA_DIR) + "/app.so";
    velmo_project project{};
    project.struct_size = sizeof project;
    project.app_library_path = lib.constData();
    velmo_toplevel* top = velmo_toplevel_open("Velmo", 10, 10, 1280, 720, &project);
    ASSERT_NE(top, nullptr);
    QWidget* w = topLevelTitled("Velmo");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->geometry(), QRect(10, 10, 1280, 720));

    // Set before the window is shown, so that the first frame can't slip by uncounted.
    velmo_toplevel_set_next_frame_callback(top, onFrame, nullptr);
    velmo_toplevel_show(top);
    EXPECT_TRUE(QTest::qWaitFor([] { return g_frames > 0; }, 5000));
    // Asks for another repaint and gives it time to happen. The count must stay at 1, as the
    // callback fires once per registration.
    w->update();
    QTest::qWait(50);
    EXPECT_EQ(g_frames, 1);
    EXPECT_TRUE(g_visibleAtFrame);
    velmo_toplevel_destroy(top);
}

TEST(Engine, RefusesAProjectWithoutItsLibrary)
{
    velmo_project project{};
    project.struct_size = sizeof project;
    project.app_library_path = "/nonexistent/app.so";
    // A library that doesn't exist and a null project both give a null handle, so there is nothing
    // to destroy.
    EXPECT_EQ(velmo_toplevel_open("Velmo", 10, 10, 1280, 720, &project), nullptr);
    EXPECT_EQ(velmo_toplevel_open("Velmo", 10, 10, 1280, 720, nullptr), nullptr);
}
