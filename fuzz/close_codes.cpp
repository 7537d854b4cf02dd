// The live connection's life as the server could lead it: "ready", frames and closes with any
// code, in any order, with wakes in between. A 4403 always ends the session (tokens gone,
// nothing reconnects); no other code ever clears the tokens.
#include "fuzz.h"
#include "live_parts.h"

#include <QThread>

#include <memory>
#include <optional>

#include "core/api.h"
#include "core/realtime.h"
#include "platform/time/timing.h"

using namespace core;

namespace {

using fuzz::HeldTokens;

class ScriptedSocket final : public LiveSocket {
public:
    QCoro::Task<> ready() override { co_return; }
    void send(const QString&) override {}
    void close() override { _open = false; }
    std::optional<int> closeCode() const override { return _code; }
    void hear(const QString& text)
    {
        if (_open)
            emit frame(text, true);
    }
    bool isOpen() const { return _open; }
    void end(int code)
    {
        if (!_open)
            return;
        _open = false;
        _code = code;
        emit ended();
    }

private:
    bool _open = true;
    std::optional<int> _code;
};

const int interesting[] = {1000, 1001, 1005, 1006, 1008, 1009, 1011, 1012,
                           3000, 4000, 4400, 4401, 4402, 4403, 4404, 4999};

void settle() { fuzz::settle(4); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    platform::time::setScale(0.0); // every back-off: the next turn
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Nothing listens there: a renewal gets no answer at once and keeps the tokens.
    auto api = std::make_shared<Api>(QStringLiteral("http://127.0.0.1:9"), std::make_shared<HeldTokens>());
    QCoro::waitFor(api->load());
    int signedOut = 0;
    api->onSignedOut = [&signedOut] { ++signedOut; };
    std::shared_ptr<ScriptedSocket> socket;
    int opened = 0;
    {
        Realtime live(api, [&](const QUrl&) -> std::shared_ptr<LiveSocket> {
            ++opened;
            socket = std::make_shared<ScriptedSocket>();
            return socket;
        });
        live.subscribe(QStringLiteral("org:o1"));
        live.start();
        settle();
        bool ended = false;
        for (size_t i = 0; i + 1 < size && !ended; i += 2) {
            const uint8_t op = data[i] % 4;
            const uint8_t arg = data[i + 1];
            if (op == 0 && socket) {
                socket->hear(QStringLiteral(R"({"type":"ready"})"));
            } else if (op == 1 && socket) {
                const int code = arg < 128 ? interesting[arg % std::size(interesting)] : 1000 + arg * 17;
                const int before = opened;
                // A socket the client has already let go of (its opening timed out) ends nothing.
                const bool wasOpen = socket->isOpen();
                socket->end(code);
                settle();
                if (code == 4403 && wasOpen) {
                    if (signedOut != 1 || api->refreshToken() || api->accessToken())
                        fuzz::fail();
                    settle();
                    if (opened != before)
                        fuzz::fail(); // nothing reconnects after the session ended
                    ended = true;
                }
            } else if (op == 2) {
                live.wake();
            } else if (socket) {
                socket->hear(QString::fromLatin1(reinterpret_cast<const char*>(data + i), 2));
            }
            settle();
            if (!ended && (signedOut != 0 || !api->refreshToken()))
                fuzz::fail();
        }
        live.stop();
        settle();
    }
    settle();
    // A renewal still under way holds the Api, and with it the network's thread, until its refused
    // connection is answered. Each input waits for its own to go: a thread left running at exit
    // races with Qt's globals as they are torn down.
    const std::weak_ptr<Api> gone = api;
    api.reset();
    for (int i = 0; i < 10000 && !gone.expired(); ++i) {
        fuzz::settle(1);
        if (!gone.expired())
            QThread::usleep(1000);
    }
    return 0;
}
