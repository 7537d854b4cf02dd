#pragma once
// What the targets of the live connection share: tokens held in memory, a socket that is open at
// once, a few turns of the event loop, and a connection past the server's "ready".
#include <QCoreApplication>
#include <QString>

#include <cstdlib>
#include <memory>
#include <optional>

#include "core/api.h"
#include "core/realtime.h"

namespace fuzz {

class HeldTokens final : public TokenStore {
public:
    QCoro::Task<std::optional<TokenPair>> read() override { co_return TokenPair{"a1", "r1"}; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> clear() override { co_return; }
};

// Open at once; what the client says is dropped.
class OpenSocket final : public LiveSocket {
public:
    QCoro::Task<> ready() override { co_return; }
    void send(const QString&) override {}
    void close() override { _closed = true; }
    std::optional<int> closeCode() const override { return std::nullopt; }
    void hear(const QString& text) { emit frame(text, true); }
    bool closed() const { return _closed; }

private:
    bool _closed = false;
};

inline void settle(int turns = 3)
{
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents();
}

// `tearDown` runs at exit before Qt's own globals go: the network's thread is still running
// then, and an Api destroyed after them crashes inside Qt. Call it once everything is made.
inline void tearDownAtExit(void (*tearDown)())
{
    static void (*const run)() = tearDown;
    std::atexit([] {
        run();
        settle();
    });
}

// `live` past "ready" on the socket its connector last made (`socket`), connected anew when a
// frame ended the last one.
inline void connectLive(Realtime& live, const std::shared_ptr<OpenSocket>& socket)
{
    if (live.connected() && socket && !socket->closed())
        return;
    live.start();
    for (int i = 0; i < 20 && !(socket && !socket->closed()); ++i)
        settle();
    if (socket)
        socket->hear(QStringLiteral(R"({"type":"ready"})"));
    settle();
}

} // namespace fuzz
