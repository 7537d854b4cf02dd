// The chat's live notices as the server could send them, through the live connection and the
// sync hub into two open rooms (the organisation's and a project's): the rooms never hold two
// messages with one id, whatever arrives.
#include "fuzz.h"
#include "live_parts.h"

#include <QSet>

#include <memory>
#include <optional>

#include "core/api.h"
#include "core/realtime.h"
#include "core/session.h"
#include "core/sync.h"
#include "data/chat.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"

using namespace core;
using namespace data;

namespace {

using fuzz::HeldTokens;
using fuzz::OpenSocket;
using fuzz::settle;

std::shared_ptr<Realtime> g_live;
std::shared_ptr<OpenSocket> g_socket;
std::unique_ptr<platform::state::Container> g_container;
std::vector<platform::state::Subscription> g_rooms;

void expectDistinctIds(const QString& key)
{
    const ChatState state = g_container->read(chatProvider(key));
    QSet<QString> ids;
    for (const api::models::ChatMessage& m : state.messages)
        ids.insert(m.id);
    if (ids.size() != state.messages.size())
        fuzz::fail();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    platform::time::setScale(0.0);
    // Nothing listens there: the rooms' loads and read marks fail at once.
    auto api = std::make_shared<Api>(QStringLiteral("http://127.0.0.1:9"), std::make_shared<HeldTokens>());
    QCoro::waitFor(api->load());
    g_live = std::make_shared<Realtime>(api, [](const QUrl&) -> std::shared_ptr<LiveSocket> {
        g_socket = std::make_shared<OpenSocket>();
        return g_socket;
    });
    g_container = std::make_unique<platform::state::Container>(std::vector<platform::state::Override>{
        apiProvider.overrideWithValue(api),
        realtimeProvider.overrideWithValue(g_live),
        orgIdProvider.overrideWithValue(QStringLiteral("o1")),
        myIdProvider.overrideWithValue(QStringLiteral("u1")),
    });
    for (const char* key : {"org", "p1"})
        g_rooms.push_back(g_container->listen(chatProvider(QString::fromLatin1(key)), [](const ChatState&) {}));
    settle();
    fuzz::endWithoutTearDown();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::connectLive(*g_live, g_socket);
    // One frame per line: a run of notices, as a busy room sends them.
    const QList<QByteArray> frames = fuzz::bytes(data, size).split('\n');
    for (const QByteArray& frame : frames) {
        if (g_socket)
            g_socket->hear(QString::fromUtf8(frame));
        settle();
    }
    expectDistinctIds(QStringLiteral("org"));
    expectDistinctIds(QStringLiteral("p1"));
    return 0;
}
