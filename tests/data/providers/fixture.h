#pragma once
// A container wired to the loopback server: the real Api (tokens "a1"/"r1"), the real Realtime
// live on the server's WebSocket, the real tick counters; the chosen organisation is a value
// the test sets. Timers are shortened and the clock stands at 15 March 2025, noon.
#include "core/api.h"
#include "core/realtime.h"
#include "core/session.h"
#include "core/sync.h"
#include "platform/time/timing.h"
#include "support/memory_token_store.h"
#include "support/qt_print.h"
#include "support/records.h"
#include "support/test_server.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

// Readable failure messages.
inline void PrintTo(const QByteArray& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace providertest {

// Stands in for the session's choice of organisation.
inline const auto orgChoice = platform::state::notifierProvider<platform::state::StateNotifier<QString>>(
    platform::state::keepAlive, [](platform::state::Ref&) {
        return std::make_shared<platform::state::StateNotifier<QString>>(QStringLiteral("o1"));
    });

// A copyable view of a provider or family member (plain providers are not copyable).
template<class Loc, class Get>
platform::state::detail::View<Loc, Get> viewOf(const platform::state::detail::View<Loc, Get>& v)
{
    return v;
}

inline QJsonObject parse(const QString& frame) { return QJsonDocument::fromJson(frame.toUtf8()).object(); }

class Fixture : public ::testing::Test {
protected:
    explicit Fixture(double scale = 0.02) : _scale(scale) {}

    void SetUp() override
    {
        platform::time::setScale(_scale);
        platform::time::setClock([] { return QDateTime(QDate(2025, 3, 15), QTime(12, 0)); });
        _server.onFrame([](test::TestServer& s, int index, const QString& frame) {
            const QString type = parse(frame).value("type").toString();
            if (type == "auth")
                s.send(QJsonObject{{"type", "ready"}}, index);
            else if (type == "ping")
                s.send(QJsonObject{{"type", "pong"}}, index);
        });
        _box = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
            core::serverProvider.overrideWithValue(_server.base()),
            core::tokenStoreProvider.overrideWithValue(std::shared_ptr<core::TokenStore>(_store)),
            core::orgIdProvider.overrideWith([](platform::state::Ref& ref) { return ref.watch(orgChoice); }),
        });
        ASSERT_TRUE(test::run(_box->read(core::apiProvider)->load()).ok());
        _live = _box->read(core::realtimeProvider);
        _live->start();
        ASSERT_TRUE(test::waitUntil([&] { return _live->connected(); }));
    }

    void TearDown() override
    {
        _live.reset();
        _box.reset();
        platform::time::setClock(nullptr);
        platform::time::setScale(1.0);
    }

    // Bumps one tick counter, as the sync hub's flush does.
    void bump(const QString& topic)
    {
        auto tick = _box->read(core::tickProvider(topic).notifier);
        tick->setState(tick->state() + 1);
    }

    void setOrg(const QString& org) { _box->read(orgChoice.notifier)->setState(org); }

    // Lets the container run what is queued (re-runs, disposals).
    static void turn()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // "subscribe project:x1", "unsubscribe task:t1", ... as the server received them.
    QStringList topicFrames() const
    {
        QStringList out;
        for (const QString& f : _server.frames()) {
            const QJsonObject o = parse(f);
            const QString type = o.value("type").toString();
            if (type == "subscribe" || type == "unsubscribe")
                out.append(type + " " + o.value("topic").toString());
        }
        return out;
    }

    test::TestServer _server;
    std::shared_ptr<test::MemoryTokenStore> _store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    std::unique_ptr<platform::state::Container> _box;
    std::shared_ptr<core::Realtime> _live;

private:
    double _scale;
};

// Valid minimal replies of the records read with `one`.
inline QJsonValue instant() { return QStringLiteral("2024-03-05T10:00:00Z"); }
inline QJsonValue day() { return QStringLiteral("2024-03-05"); }
inline QJsonObject stamped(QJsonObject o)
{
    o.insert("created_at", instant());
    o.insert("updated_at", instant());
    return o;
}
inline QJsonObject projectJson() { return stamped({{"manager", QJsonObject()}}); }
using test::taskJson;

} // namespace providertest
