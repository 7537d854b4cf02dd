#pragma once
// The tests' loopback server (HTTP and the WebSocket on one port) on a thread of its own, so
// that answering and sending cost the client's main thread nothing, and a clock of that main
// thread's CPU time that the server's thread can read.
//
//   ThreadedServer live;
//   live.call([](test::TestServer& s) { s.on("GET", "/api/v1/me/", test::Reply::json(...)); });
//   ... the client against live.base() ...
//   live.call([&](test::TestServer& s) { s.send(notice); });
#include "support/test_server.h"

#include <QObject>
#include <QThread>

#include <ctime>
#include <pthread.h>
#include <type_traits>

class ThreadedServer {
public:
    ThreadedServer()
    {
        _thread.start();
        _anchor.moveToThread(&_thread);
        QMetaObject::invokeMethod(
            &_anchor,
            [this] {
                _server = new test::TestServer;
                test::answerLive(*_server);
                _base = _server->base();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ThreadedServer()
    {
        QMetaObject::invokeMethod(
            &_anchor,
            [this] {
                delete _server;
                _server = nullptr;
            },
            Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }

    // Runs f(server) on the server's thread and waits for it.
    template<class F>
    auto call(F f)
    {
        using R = std::invoke_result_t<F, test::TestServer&>;
        if constexpr (std::is_void_v<R>) {
            QMetaObject::invokeMethod(
                &_anchor, [&] { f(*_server); }, Qt::BlockingQueuedConnection);
        } else {
            R out{};
            QMetaObject::invokeMethod(
                &_anchor, [&] { out = f(*_server); }, Qt::BlockingQueuedConnection);
            return out;
        }
    }
    // Queues f(server) on the server's thread without waiting.
    template<class F>
    void post(F f)
    {
        QMetaObject::invokeMethod(
            &_anchor, [this, f] { f(*_server); }, Qt::QueuedConnection);
    }

    QString base() const { return _base; }

private:
    QThread _thread;
    QObject _anchor;
    test::TestServer* _server = nullptr;
    QString _base;
};

// The CPU time the calling thread's process gave one thread so far, in ms; readable from any
// thread once taken with threadClock() on that thread.
inline clockid_t threadClock()
{
    clockid_t id{};
    pthread_getcpuclockid(pthread_self(), &id);
    return id;
}
inline double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
