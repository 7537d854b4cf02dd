// Start-up: the console rule, the order of the steps, the exit codes, and the arguments.
#include "engine_window.h"
#include "fakes.h"
#include "startup.h"
#include "text.h"
#include "utf8_cases.h"
#include "velmo_version.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Runs the host's start-up code against a fake Win32 layer and a fake engine, then checks exit
// codes, converted text and the calls recorded in a shared log. A test sets switches on win or
// engine first, calls the host function, then reads the log. RunHost stays in its message loop
// until something ends it, so a test that gets that far must supply a closing message or a failing
// read. The last test uses no fakes and compares the resource script on disk with the version
// constant.
struct StartUp : fake::Host {
    // The user closes the main window once the loop waits for messages.
    void closeWhenIdle()
    {
        win.whenQueueEmpty = [this] {
            for (auto& [h, w] : win.windows)
                if (w.alive && w.className == host::kWindowClassName)
                    win.queue.push_back(MSG{h, WM_CLOSE, 0, 0, 0, {}});
        };
    }
};

} // namespace

TEST_F(StartUp, RunsItsStepsInOrderAndEndsWithZeroWhenTheWindowCloses)
{
    // The first entry is the program's name. The empty one in the middle shows that empty
    // arguments keep their place.
    win.commandLine = std::vector<std::u16string>{u"velmo.exe", u"a", u"", u"b"};
    closeWhenIdle();
    EXPECT_EQ(host::RunHost(win, engine), 0);
    // Message 16 is the WM_CLOSE queued by closeWhenIdle. Dispatching it destroys the controller
    // before the quit message is posted, and COM is released last.
    const std::vector<std::string> order = {
        "AttachConsole 4294967295",
        "CoInitializeEx 2",
        "CommandLineToArgvW <the command line>",
        "LocalFree argv",
        "CreateWindowExW 0 ENGINE_RUNNER_WIN32_WINDOW Velmo " + std::to_string(WS_OVERLAPPEDWINDOW) + " 10 10 1280 720",
        "ViewControllerCreate",
        "GetMessageW 0 0 0",
        "TranslateMessage 16",
        "DispatchMessageW 16",
        "ViewControllerDestroy",
        "PostQuitMessage 0",
        "CoUninitialize",
    };
    EXPECT_TRUE(fake::inOrder(log, order));
    const auto& started = engine.started.at(0);
    EXPECT_EQ(started.args, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(started.app, "data\\app.so");
}

TEST_F(StartUp, AWindowThatCannotOpenEndsWithOneBeforeAnyLoop)
{
    engine.fail = fake::Engine::Fail::View;
    EXPECT_EQ(host::RunHost(win, engine), 1);
    EXPECT_FALSE(fake::hasPrefix(log, "GetMessageW"));
    EXPECT_FALSE(fake::hasPrefix(log, "CoUninitialize"));
    EXPECT_FALSE(fake::hasPrefix(log, "ShowWindow"));
    // The controller exists by the time the view turns out to be missing, so it must still be
    // destroyed, and only once.
    EXPECT_EQ(fake::count(log, "ViewControllerDestroy"), 1);
}

TEST_F(StartUp, AFailedMessageReadEndsTheLoop)
{
    win.queue.push_back(MSG{nullptr, 0xFFFF, 0, 0, 0, {}}); // the fake answers -1 for it
    EXPECT_EQ(host::RunHost(win, engine), 0);
    // GetMessageW reports failure as -1, which is not zero, so a loop that only tested for zero
    // would read again.
    EXPECT_EQ(fake::count(log, "GetMessageW"), 1);
    EXPECT_TRUE(fake::has(log, "CoUninitialize"));
}

TEST_F(StartUp, OpensAConsoleOnlyUnderADebuggerWithoutAParentConsole)
{
    // All four combinations: an attached parent console wins even under a debugger, and only the
    // last row opens a new one.
    const struct {
        bool attaches, debugger, opens;
    } rows[] = {{true, false, false}, {true, true, false}, {false, false, false}, {false, true, true}};
    for (const auto& r : rows) {
        // The rows share one fixture, so entries left from an earlier run would falsify the checks
        // below.
        log.clear();
        win.attachSucceeds = r.attaches;
        win.debuggerPresent = r.debugger;
        closeWhenIdle();
        EXPECT_EQ(host::RunHost(win, engine), 0);
        EXPECT_EQ(fake::has(log, "AllocConsole"), r.opens) << r.attaches << r.debugger;
        if (r.opens) {
            EXPECT_LT(fake::at(log, "ResyncOutputStreams"), fake::at(log, "CoInitializeEx"));
        }
    }
}

TEST_F(StartUp, TheDebugConsoleTakesOverTheStandardStreams)
{
    // If reopening fails, descriptor 7 is duplicated onto 1 and then 2 instead. If no console is
    // allocated, the streams stay untouched.
    const struct {
        bool allocates, reopens;
        std::vector<std::string> expected;
    } rows[] = {
        {true,
         true,
         {"AllocConsole", "ReopenStream 1 CONOUT$ w", "ReopenStream 2 CONOUT$ w", "SyncWithStdio",
          "ResyncOutputStreams"}},
        {true,
         false,
         {"AllocConsole", "ReopenStream 1 CONOUT$ w", "Dup2 7 1", "ReopenStream 2 CONOUT$ w", "Dup2 7 2",
          "SyncWithStdio", "ResyncOutputStreams"}},
        {false, true, {"AllocConsole"}},
    };
    for (const auto& r : rows) {
        log.clear();
        win.allocSucceeds = r.allocates;
        win.reopenSucceeds = r.reopens;
        host::OpenDebugConsole(win, engine);
        EXPECT_EQ(log, r.expected);
    }
}

TEST_F(StartUp, WideTextBecomesUtf8StrictlyOrEmpty)
{
    for (const auto& r : Utf8Cases()) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(host::Utf16ToUtf8(r.in), r.out);
        log.clear();
        // Malformed input, which has no value in the strict conversion, comes out of ToUtf8 as an
        // empty string.
        EXPECT_EQ(host::ToUtf8(win, r.in.c_str()), r.out.value_or(""));
        // Measured with the terminator counted, then converted without it.
        EXPECT_TRUE(fake::has(log, "WideCharToMultiByte 65001 128 -1 0"));
        // For example, a single U+00E9 is one UTF-16 unit and two UTF-8 bytes, so the second call
        // ends in "1 2".
        if (r.out && !r.out->empty()) {
            EXPECT_TRUE(fake::has(log,
                                  "WideCharToMultiByte 65001 128 " + std::to_string(r.in.size()) + " "
                                      + std::to_string(r.out->size())));
        } else {
            EXPECT_EQ(fake::count(log, "WideCharToMultiByte"), 1);
        }
    }
    EXPECT_EQ(host::ToUtf8(win, nullptr), "");
}

TEST_F(StartUp, ArgumentsWithoutTheProgramsName)
{
    using Args = std::vector<std::string>;
    // A lone surrogate turns into an empty argument but keeps its position, so later arguments do
    // not shift.
    const struct {
        std::optional<std::vector<std::u16string>> commandLine;
        Args expected;
    } rows[] = {
        {std::vector<std::u16string>{u"velmo.exe", u"a", u"", u"b"}, Args{"a", "", "b"}},
        {std::vector<std::u16string>{u"velmo.exe"}, Args{}},
        {std::vector<std::u16string>{u"velmo.exe", u"\xDC00", u"\u00E9t\u00E9"}, Args{"", "\xC3\xA9t\xC3\xA9"}},
        {std::nullopt, Args{}}, // the line could not be split
    };
    for (const auto& r : rows) {
        log.clear();
        win.commandLine = r.commandLine;
        EXPECT_EQ(host::ReadArguments(win), r.expected);
        // The argument block is freed exactly when the split returned one.
        EXPECT_EQ(fake::has(log, "LocalFree argv"), r.commandLine.has_value());
    }
}

TEST(HostResources, TheVersionBlockCarriesTheOneVersionValue)
{
    std::ifstream file(VELMO_HOST_RC);
    ASSERT_TRUE(file) << VELMO_HOST_RC;
    std::stringstream text;
    text << file.rdbuf();
    const std::string rc = text.str();

    const std::string version = VELMO_VERSION;
    const auto plus = version.find('+');
    // Without a plus sign, npos + 1 wraps to 0 and the whole version would be appended to itself
    // below.
    ASSERT_NE(plus, std::string::npos);
    std::string numbers = version.substr(0, plus) + "." + version.substr(plus + 1);
    for (char& c : numbers)
        if (c == '.')
            c = ',';
    // The line feed after the numbers stops 1,2,3,4 from matching 1,2,3,45. Block 040904e4 joins
    // language 0409 and code page 04e4, which is 1252, as in the Translation line.
    const std::vector<std::string> lines = {
        "101 ICON ",
        "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST ",
        " FILEVERSION " + numbers + "\n",
        " PRODUCTVERSION " + numbers + "\n",
        "VALUE \"ProductVersion\", \"" + version + "\"",
        "VALUE \"FileVersion\", \"" + version + "\"",
        std::string("VALUE \"ProductName\", \"Velmo\""),
        std::string("VALUE \"FileDescription\", \"Velmo\""),
        std::string("VALUE \"InternalName\", \"velmo\""),
        std::string("VALUE \"OriginalFilename\", \"velmo.exe\""),
        std::string("BLOCK \"040904e4\""),
        std::string("VALUE \"Translation\", 0x0409, 1252"),
    };
    for (const std::string& line : lines)
        EXPECT_NE(rc.find(line), std::string::npos) << line;
}
