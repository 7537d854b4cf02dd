// The entry point as the engine runs it, over the real secure store and a settings folder that
// cannot be made (a file stands where it would go): a change of theme shows at once, and the
// person is told once that it will not be kept.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app.h"
#include "core/api.h"
#include "kit/theme.h"
#include "kit/wide.h"
#include "pieces/task_rows.h"
#include "support/store_app.h"
#include "support/toasts.h"
#include "support/wait.h"

using namespace core;
using namespace kit;
using namespace pieces;

namespace {

const QString service = QStringLiteral("velmo-entry-test");
const QString notKept = QStringLiteral("Velmo could not save your settings, so changes last only until it closes.");

class Entry : public test::StoreApp {
protected:
    void SetUp() override
    {
        answerAnn();
        ASSERT_TRUE(test::run(SecureTokenStore(service).write("a1", "r1"), 60000).ok());
        qputenv("VELMO_STORE_SERVICE", service.toUtf8());
        qputenv("VELMO_SERVER", _server.base().toUtf8());
        QFile blocker(_dir.filePath("config"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName());
    }
    void TearDown() override
    {
        app::stop(); // the root first, then the window it stood in
        StoreApp::TearDown();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        qunsetenv("VELMO_STORE_SERVICE");
        qunsetenv("VELMO_SERVER");
        (void)test::run(SecureTokenStore(service).clear(), 60000);
    }

    // The root app::main gives, in a window as the engine makes one.
    QWidget* start()
    {
        QWidget* root = app::main();
        _window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(root);
        _window->resize(1280, 720);
        _window->show();
        return root;
    }
};

TEST_F(Entry, ASettingThatCannotBeSavedTakesEffectAndSaysSoOnce)
{
    test::ToastLog toasts;
    QWidget* root = start();
    platform::router::Router* router = nullptr;
    ASSERT_TRUE(
        test::waitUntil([&] { return (router = wide::routerOf(root)) && router->location() == "/home"; }, 60000));
    router->go(QStringLiteral("/more"));
    // The screen builds its switcher again at each change of theme.
    SwitcherBase* look = nullptr;
    auto shownLook = [&] {
        return (look = root->findChild<SwitcherBase*>(QStringLiteral("more.look"))) && look->isVisible();
    };
    ASSERT_TRUE(test::waitUntil(shownLook));

    const Brightness before = theme::current().brightness;
    const int other = before == Brightness::dark ? 0 : 1; // Light, Dark
    look->segments()[other]->click();
    ASSERT_TRUE(test::waitUntil([&] { return theme::current().brightness != before; }));
    ASSERT_TRUE(toasts.waitFor(notKept));

    test::settle(50);
    ASSERT_TRUE(test::waitUntil(shownLook));
    look->segments()[1 - other]->click();
    ASSERT_TRUE(test::waitUntil([&] { return theme::current().brightness == before; }));
    test::settle(200);
    EXPECT_EQ(toasts.texts().count(notKept), 1) << toasts.texts().join(" | ").toStdString();
}

} // namespace
