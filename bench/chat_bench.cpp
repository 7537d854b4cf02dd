// A chat room of 2,000 messages in the pane, offscreen, against a small loopback server of its
// own: from the room's messages at hand to the first painted frame, "Older messages" putting 100
// more in front (with the reader's place kept), and a scroll from the newest to the oldest, one
// frame per half view. Target: every frame within 16 ms. Receiving and decoding the replies is
// timed apart, from the server's write to the room's state holding them. Prints; checks nothing.
#include "bench.h"
#include "core/api.h"
#include "core/prefs.h"
#include "core/session.h"
#include "core/theme.h"
#include "data/chat.h"
#include "data/data.h"
#include "screens/chat.h"
#include "kit/foundation/animation.h"
#include "kit/kit.h"
#include "velmo_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRoom = 2000;
constexpr int kOlder = 100;
constexpr int kShort = 30; // a short room beside it: the first frame must not grow with the length

QJsonObject message(int n)
{
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-qint64(kRoom + kOlder - n) * 420);
    const bool mine = n % 3 == 0;
    return {
        {"id", QString("m%1").arg(n)},
        {"org", "o1"},
        {"project", "p1"},
        {"author",
         QJsonObject{{"id", mine ? "u1" : QString("u%1").arg(2 + n % 4)},
                     {"email", "x@y.z"},
                     {"full_name", mine ? "Zia Rao" : QString("Person %1").arg(n % 4)}}},
        {"body", QString("Message %1 about the site, the drawings and what comes next.").arg(n).repeated(1 + n % 3)},
        {"created_at", at.toString(Qt::ISODate)},
        {"changeable_until", at.addSecs(7200).toString(Qt::ISODate)}};
}

// Newest first, as the server sends them.
QByteArray page(int newest, int oldest, bool hasMore)
{
    QJsonArray results;
    for (int n = newest; n >= oldest; --n)
        results.append(message(n));
    return QJsonDocument(QJsonObject{{"results", results}, {"has_more", hasMore}}).toJson(QJsonDocument::Compact);
}

// Answers each request on its connection and closes it.
class Server : public QTcpServer {
public:
    QElapsedTimer lastReply;
    Server()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
        });
    }

private:
    void answer(QTcpSocket* s)
    {
        QByteArray& got = _pending[s];
        got += s->readAll();
        const qsizetype head = got.indexOf("\r\n\r\n");
        if (head < 0)
            return;
        const QByteArray line = got.left(got.indexOf("\r\n"));
        const QByteArray path = line.split(' ').value(1);
        QByteArray body = "{}";
        if (line.startsWith("GET") && path.contains("/projects/p2/chat/messages/"))
            body = page(kShort, 1, false);
        else if (line.startsWith("GET") && path.contains("/chat/messages/"))
            body = path.contains("before=") ? page(kOlder, 1, false) : page(kRoom + kOlder, kOlder + 1, true);
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->flush();
        s->disconnectFromHost();
        _pending.remove(s);
        lastReply.start();
    }
    QHash<QTcpSocket*, QByteArray> _pending;
};

class Tokens final : public TokenStore {
public:
    QCoro::Task<std::optional<TokenPair>> read() override { co_return TokenPair{"a", "r"}; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> clear() override { co_return; }
};

// Runs what is pending and paints the window through its backing store, as a frame does; its
// wall-clock ms.
double frame(QWidget* w)
{
    QElapsedTimer t;
    t.start();
    QCoreApplication::processEvents();
    w->repaint();
    return t.nsecsElapsed() / 1e6;
}

// The UI thread's own CPU time: what the frame costs it, less the time the machine's load takes
// away (the wall-clock figure is the one judged).
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template<class F>
bool waitFor(F done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace

int main(int argc, char** argv)
{
    bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    bench::prepareWidgets();

    Server server;
    server.listen(QHostAddress::LocalHost);
    QTemporaryDir dir;
    rx::Container box(std::vector<rx::Override>{
        serverProvider.overrideWithValue(QString("http://127.0.0.1:%1").arg(server.serverPort())),
        tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(std::make_shared<Tokens>())),
        orgIdProvider.overrideWithValue(QString("o1")),
        myIdProvider.overrideWithValue(QString("u1")),
        prefsProvider.overrideWithValue(Prefs::openFile(dir.filePath("prefs.ini"))),
    });
    rx::ContainerScope scope(box);
    bench::loadApi(*box.read(apiProvider));

    // The room's state, watched from here: the moment it holds a page is stamped.
    QElapsedTimer atHand;
    double decodedMs = -1;
    qsizetype held = 0;
    rx::Subscription watch = box.listen(chatProvider("p1"), [&](const ChatState& state) {
        if (state.messages.size() == held)
            return;
        held = state.messages.size();
        decodedMs = server.lastReply.nsecsElapsed() / 1e6;
        atHand.start();
    });
    waitFor([&] { return held == kRoom; });
    std::printf(
        "room of %d messages: server write to the room's state holding them (receive, decode, convert) %.1f ms\n",
        kRoom, decodedMs);
    bool shortHeld = false;
    rx::Subscription watchShort =
        box.listen(chatProvider("p2"), [&](const ChatState& state) { shortHeld = !state.messages.isEmpty(); });
    waitFor([&] { return shortHeld; });

    QWidget window;
    window.resize(420, 800);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.show();
    QCoreApplication::processEvents();

    // 1. The first frame, the messages at hand: the pane's own work. The first pane of the
    // process also loads fonts and styles; the second is what opening a room costs later.
    auto open = [&](const char* room, int length, const char* which) {
        const double cpuAtStart = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        auto* pane = new ChatPane(room, "Site", 300);
        column->addWidget(pane);
        waitFor([&] { return pane->messageList() && pane->madeCount() > 0; });
        QScrollBar* bar = pane->messageList()->verticalScrollBar();
        // ...until the list's length has settled.
        for (int last = -1, same = 0; same < 2 && timer.elapsed() < 10000;) {
            QCoreApplication::processEvents();
            same = bar->maximum() == last ? same + 1 : 0;
            last = bar->maximum();
        }
        const double built = timer.nsecsElapsed() / 1e6;
        const double first = built + frame(&window);
        const double cpu = threadCpuMs() - cpuAtStart;
        std::printf(
            "room of %4d messages, at hand, %s: first frame %.1f ms (target <= 16; %.1f ms of it the UI thread's "
            "own CPU time; %.1f ms to made, %d bubbles made, %s)\n",
            length, which, first, cpu, built, pane->madeCount(),
            bar->value() == bar->maximum() ? "at the newest" : "NOT at the newest");
        return pane;
    };
    delete open("p1", kRoom, "first pane of the process");
    delete open("p2", kShort, "a later pane");
    ChatPane* pane = open("p1", kRoom, "a later pane");
    QScrollBar* bar = pane->messageList()->verticalScrollBar();

    // 2. A scroll from the newest to the oldest, half a view per frame; bubbles are made on the way.
    const QString oldest = QString("m%1").arg(kOlder + 1);
    std::vector<double> frames;
    const int stepPx = pane->messageList()->viewport()->height() / 2;
    for (int guard = 0; guard < 100000; ++guard) {
        const bool top = bar->value() == 0 && pane->messageWidget(oldest);
        if (top)
            break;
        QElapsedTimer t;
        t.start();
        bar->setValue(std::max(0, bar->value() - stepPx));
        frame(&window);
        frames.push_back(t.nsecsElapsed() / 1e6);
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    const double worst = sorted.empty() ? 0 : sorted.back();
    const double p95 = sorted.empty() ? 0 : sorted[size_t(0.95 * double(sorted.size() - 1))];
    const auto over = std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16.0; });
    std::printf("scroll through %d messages: %zu frames, median %.2f ms, p95 %.2f ms, worst %.2f ms, %lld over 16 ms; "
                "%d bubbles made at the top (target: none over 16 ms)\n",
                kRoom, frames.size(), sorted.empty() ? 0 : sorted[sorted.size() / 2], p95, worst,
                static_cast<long long>(over), pane->madeCount());

    // 3. "Older messages": 100 more in front, the message in view stays where it was.
    auto* older = pane->findChild<QWidget*>("chat.older");
    QWidget* anchor = pane->messageWidget(oldest);
    const int before = anchor ? anchor->mapTo(pane->messageList()->viewport(), QPoint()).y() : -1;
    if (older && older->isVisible())
        static_cast<Pressable*>(older)->click();
    waitFor([&] { return held == kRoom + kOlder; });
    const double olderDecoded = decodedMs;
    waitFor([&] { return pane->messageWidget(QString("m%1").arg(kOlder)) != nullptr; });
    frame(&window);
    const double olderFrame = atHand.nsecsElapsed() / 1e6;
    anchor = pane->messageWidget(oldest);
    const int after = anchor ? anchor->mapTo(pane->messageList()->viewport(), QPoint()).y() : -1;
    std::printf(
        "older %d: at hand to painted frame %.1f ms (server write to state %.1f ms); message %s at %d px before, "
        "%d px after\n",
        kOlder, olderFrame, olderDecoded, qPrintable(oldest), before, after);
    return 0;
}
