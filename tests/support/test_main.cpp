// One main for every test program: a QApplication on the offscreen platform, then GoogleTest;
// after the last test, no thread of the network module may be left.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/updates.h"
#include "support/threads.h"

namespace {

// The name of the test that ran last, for a failure that only shows after it.
class LastTest : public ::testing::EmptyTestEventListener {
public:
    std::string name;

private:
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        name = std::string(info.test_suite_name()) + "." + info.name();
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    qputenv("VELMO_TEST", "1");
    ::testing::InitGoogleTest(&argc, argv);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    auto* last = new LastTest; // the listeners own it
    ::testing::UnitTest::GetInstance()->listeners().Append(last);
    int result = RUN_ALL_TESTS();
    // Managers that a test let go are deleted on the loop's next turn; that turn is now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A network thread still running here races the static destructors at exit.
    if (!last->name.empty() && !test::noNetworkThreadWithin()) {
        std::fprintf(stderr,
                     "[  FAILED  ] a thread of the network module outlived the tests (%s); the last test was %s: "
                     "something keeps a network access manager alive past its test\n",
                     qPrintable(test::networkThreads().join(QStringLiteral(", "))), last->name.c_str());
        result = 1;
    }
    core::updates::close();
    return result;
}
