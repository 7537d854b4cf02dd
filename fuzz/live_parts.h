#pragma once
// What the targets of the live connection share: tokens held in memory, a socket that is open at
// once, a few turns of the event loop, and a connection past the server's "ready".
#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/api.h"
#include "core/realtime.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define VELMO_FUZZ_LSAN 1
#endif
#endif

namespace fuzz {

class HeldTokens final : public core::TokenStore {
public:
    QCoro::Task<std::optional<core::TokenPair>> read() override { co_return core::TokenPair{"a1", "r1"}; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> clear() override { co_return; }
};

// Open at once; what the client says is dropped.
class OpenSocket final : public core::LiveSocket {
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

// At exit the network's own thread is still running, and tearing the Api down then, before Qt's
// own globals go or after, races with it inside Qt. A target that holds an Api ends without
// tearing anything down, once the leak check that exit would have run is done.
inline void endWithoutTearDown()
{
    std::atexit([] {
#if VELMO_FUZZ_LSAN
        __lsan_do_leak_check();
#endif
        std::fflush(nullptr);
        std::_Exit(0);
    });
}

// `live` past "ready" on the socket its connector last made (`socket`), connected anew when a
// frame ended the last one.
inline void connectLive(core::Realtime& live, const std::shared_ptr<OpenSocket>& socket)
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
