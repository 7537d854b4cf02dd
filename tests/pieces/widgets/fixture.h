/*
 * Gives a test a state container whose server address, token store, organisation, signed-in user
 * and owner flag are overridden, and makes it the current container through a scope. The user and
 * the owner flag come from two notifiers, so setMe() and setOwner() change them while widgets are
 * alive. A test calls turn() after such a change and before it looks at a widget, so that what
 * watches the value has run again.
 */
#pragma once
// A state container over the loopback server for the kit's self-watching pieces: the real Api
// (tokens "a1"/"r1") and whatever the test scripts on the server. The signed-in user, the
// organisation and the owner flag are values the test sets.
#include "core/api.h"
#include "core/session.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "scaffold/avatar.h"
#include "velmo_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <gtest/gtest.h>

#include <memory>

namespace piecestest {

inline const auto myIdChoice = platform::state::notifierProvider<platform::state::StateNotifier<QString>>(
    platform::state::keepAlive, [](platform::state::Ref&) {
        return std::make_shared<platform::state::StateNotifier<QString>>(QStringLiteral("u1"));
    });
inline const auto ownerChoice = platform::state::notifierProvider<platform::state::StateNotifier<bool>>(
    platform::state::keepAlive,
    [](platform::state::Ref&) { return std::make_shared<platform::state::StateNotifier<bool>>(false); });

inline void loadFonts()
{
    // A static local is initialised once per process, so later calls do not register the fonts
    // again.
    static const bool done = [] {
        for (const QString& f : QDir(QStringLiteral(":/fonts/plex")).entryList())
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/plex/") + f);
        return true;
    }();
    (void)done;
}

// Lets the container run what is queued (re-runs, disposals) and the widgets settle.
inline void turn()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadFonts();
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            core::serverProvider.overrideWithValue(_server.base()),
            core::tokenStoreProvider.overrideWithValue(std::shared_ptr<core::TokenStore>(_store)),
            core::orgIdProvider.overrideWithValue(QStringLiteral("o1")),
            core::myIdProvider.overrideWith([](platform::state::Ref& ref) { return ref.watch(myIdChoice); }),
            core::isOwnerProvider.overrideWith([](platform::state::Ref& ref) { return ref.watch(ownerChoice); }),
        });
        _use = std::make_unique<platform::state::ContainerScope>(*_box);
        // A fatal failure in SetUp() keeps the test body from running, so tests can count on a
        // loaded api.
        ASSERT_TRUE(test::run(_box->read(core::apiProvider)->load()).ok());
    }

    void TearDown() override
    {
        // The scope refers to the container, so it goes first.
        _use.reset();
        _box.reset();
        // Scale and clock are shared by the whole process; a value left here would reach the next
        // test.
        platform::time::setScale(1.0);
        platform::time::setClock(nullptr);
    }

    void setOwner(bool owner) { _box->read(ownerChoice.notifier)->setState(owner); }
    void setMe(const QString& id) { _box->read(myIdChoice.notifier)->setState(id); }

    test::TestServer _server;
    std::shared_ptr<test::MemoryTokenStore> _store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    // Declared after the server and the store, so it is destroyed before them.
    std::unique_ptr<platform::state::Container> _box;
    std::unique_ptr<platform::state::ContainerScope> _use;
};

} // namespace piecestest
