// What the demo refuses before it reads a body, as a real server would: too large by the declared
// length, no sign-in, no length at all; and what it refuses after: a body that is no JSON object,
// amounts and quantities beyond what the records hold. Files keep their whole name, reachable.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QWebSocket>
#include <QTemporaryDir>

#include "whole/demo/demo_world.h"

using namespace core;
using namespace kit;

namespace {

class DemoLimits : public DemoWorld {
protected:
    // Sends `head` (and `body`, when given) on a fresh connection and gives the answer's status
    // line, read as soon as it comes: nothing else is sent.
    QByteArray answerTo(const QByteArray& head, const QByteArray& body = {})
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, demo::portOf(*_server));
        if (!socket.waitForConnected(3000))
            return "no connection";
        socket.write(head + "\r\n" + body);
        QByteArray got;
        test::waitUntil([&] {
            got += socket.readAll();
            return got.contains("\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
        });
        return got.left(got.indexOf("\r\n"));
    }

    QByteArray token(const QString& user) { return "Authorization: Bearer " + _world->issue(user).access.toLatin1(); }
};

TEST_F(DemoLimits, TheHeadDecidesBeforeTheBodyIsSent)
{
    const QByteArray owner = token("u-anita");
    struct Case {
        const char* what;
        QByteArray head;
        QByteArray status;
    };
    const Case cases[] = {
        {"300 MB without a token",
         "PATCH /api/v1/tasks/t-101/ HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
         "Content-Length: 314572800\r\n",
         "HTTP/1.1 413"},
        {"a form's 2 MB, signed in",
         "PATCH /api/v1/tasks/t-101/ HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 2097152\r\n"
             + owner + "\r\n",
         "HTTP/1.1 413"},
        {"a 40 MB upload, signed in",
         "POST /api/v1/tasks/t-101/attachments/ HTTP/1.1\r\nHost: x\r\n"
         "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 41943040\r\n"
             + owner + "\r\n",
         "HTTP/1.1 413"},
        {"a small body without a token",
         "PATCH /api/v1/tasks/t-101/ HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 900\r\n",
         "HTTP/1.1 401"},
        {"a body of an unknown token",
         "PATCH /api/v1/tasks/t-101/ HTTP/1.1\r\nHost: x\r\nContent-Length: 900\r\nAuthorization: Bearer x.y\r\n",
         "HTTP/1.1 401"},
        {"a body without a length",
         "POST /api/v1/tasks/t-101/comments/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n" + owner + "\r\n",
         "HTTP/1.1 411"},
    };
    for (const Case& c : cases) {
        const QByteArray answer = answerTo(c.head);
        EXPECT_TRUE(answer.startsWith(c.status)) << c.what << ": " << answer.toStdString();
    }

    // The demo is still whole, and keeps what nobody may send.
    const auto api = signedIn("u-anita");
    const auto task = test::run(api->get("/tasks/t-101/"));
    ASSERT_TRUE(task.ok());
    EXPECT_EQ(task.get().toObject().value("title").toString(), "Measure the kitchen wall for the shelves");
}

TEST_F(DemoLimits, RequestsOnOneConnectionAreFramedByTheirLengths)
{
    // A body that looks like a request head is a body; the next request is judged by its own.
    const QByteArray owner = token("u-anita");
    const QByteArray body = R"({"body": "PATCH / HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n"})";
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, demo::portOf(*_server));
    ASSERT_TRUE(socket.waitForConnected(3000));
    QByteArray got;
    auto answers = [&](int n) {
        return test::waitUntil([&] {
            got += socket.readAll();
            return got.count("HTTP/1.1 ") == n;
        });
    };
    for (int i = 0; i < 2; ++i) {
        socket.write("POST /api/v1/tasks/t-101/comments/ HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                     "Content-Length: "
                     + QByteArray::number(body.size()) + "\r\n" + owner + "\r\n\r\n" + body.left(9));
        test::settle(20);
        socket.write(body.mid(9));
        ASSERT_TRUE(answers(i + 1)) << got.toStdString();
    }
    socket.write("PATCH /api/v1/tasks/t-101/ HTTP/1.1\r\nHost: x\r\nContent-Length: 314572800\r\n\r\n");
    ASSERT_TRUE(answers(3)) << got.toStdString();
    EXPECT_EQ(got.count("HTTP/1.1 201"), 2) << got.toStdString();
    EXPECT_TRUE(got.contains("HTTP/1.1 413")) << got.toStdString();
}

TEST_F(DemoLimits, WhatTheRecordsCannotHoldIsRefusedUnderItsField)
{
    const auto api = signedIn("u-rahul");
    struct Case {
        const char* what;
        QString path;
        QJsonObject body;
        QString field; // empty: accepted
    };
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QJsonObject expense{{"spent_on", today}, {"category", "travel"}, {"description", "Auto"}};
    auto with = [](QJsonObject o, const char* key, const QJsonValue& v) {
        o.insert(QLatin1String(key), v);
        return o;
    };
    const Case cases[] = {
        {"an amount of 32 digits", "/orgs/o-brightline/expenses/",
         with(expense, "amount", "99999999999999999999999999999999.999"), "amount"},
        {"three decimals", "/orgs/o-brightline/expenses/", with(expense, "amount", "12.345"), "amount"},
        {"the largest amount", "/orgs/o-brightline/expenses/", with(expense, "amount", "9999999999.99"), ""},
        {"a quantity of 20 digits", "/projects/proj-kapoor-villa/materials/",
         QJsonObject{{"item", "Edge band"}, {"quantity", "12345678901234567890"}, {"unit", "m"}}, "quantity"},
        {"a line's cost inside a purchase", "/orgs/o-brightline/purchases/",
         QJsonObject{
             {"kind", "company"},
             {"lines",
              QJsonArray{QJsonObject{
                  {"item", "Toner"}, {"quantity", "1"}, {"unit", "pc"}, {"estimated_cost", "100000000000000.00"}}}}},
         "estimated_cost"},
    };
    for (const Case& c : cases) {
        const auto out = test::run(api->post(c.path, c.body));
        if (c.field.isEmpty()) {
            EXPECT_TRUE(out.ok()) << c.what;
            continue;
        }
        const auto e = out.errorAs<ApiError>();
        ASSERT_TRUE(e) << c.what;
        EXPECT_EQ(e->status, 400) << c.what;
        EXPECT_TRUE(e->field(c.field).has_value()) << c.what << ": " << e->message.toStdString();
    }

    // A body that is no JSON object is refused, not taken as an empty one.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, demo::portOf(*_server));
    ASSERT_TRUE(socket.waitForConnected(3000));
    const QByteArray bad = "{\"title\": ";
    socket.write("PATCH /api/v1/tasks/t-101/ HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: "
                 + QByteArray::number(bad.size()) + "\r\nAuthorization: Bearer "
                 + _world->issue("u-anita").access.toLatin1() + "\r\n\r\n" + bad);
    QByteArray got;
    test::waitUntil([&] { return (got += socket.readAll()).contains("\r\n\r\n"); });
    EXPECT_TRUE(got.startsWith("HTTP/1.1 400")) << got.toStdString();
}

// The client, still sending a file too large, reads the refusal as its message.
TEST_F(DemoLimits, AFileTooLargeReachesTheClientAsItsMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath("scan.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(26 << 20, 'x'));
    f.close();
    const auto api = signedIn("u-rahul");
    const auto out = test::run(api->upload("/tasks/t-101/attachments/", UploadFile{"scan.pdf", f.fileName()}), 20000);
    const auto e = out.errorAs<ApiError>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->status, 413);
    EXPECT_EQ(e->message, "This file is too big.");
}

TEST_F(DemoLimits, AnUploadKeepsItsWholeNameAndStaysReachable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath("plan.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n%%EOF\n");
    f.close();
    const auto api = signedIn("u-rahul");
    for (const QString& name :
         {QStringLiteral("a/b#c?d%e.pdf"), QStringLiteral("plan 50%.pdf"), QStringLiteral("..%2F..%2Fkey.pdf")}) {
        const auto sent =
            test::run(api->upload("/orgs/o-brightline/chat/messages/", UploadFile{name, f.fileName()}, "file", {}));
        ASSERT_TRUE(sent.ok()) << name.toStdString();
        const QJsonObject file = sent.get().toObject().value("file").toObject();
        EXPECT_EQ(file.value("name").toString(), name);
        const auto bytes = test::run(api->bytes(file.value("url").toString()));
        ASSERT_TRUE(bytes.ok()) << file.value("url").toString().toStdString();
        EXPECT_EQ(bytes.get(), QByteArray("%PDF-1.4\n%%EOF\n"));
    }
}

// A live connection must sign in within the client's own wait for "ready", and only so many may
// wait at once: one that never signs in is closed, one beyond the bound at once, and a
// connection that signed in stays.
TEST(DemoSockets, AConnectionThatDoesNotSignInIsClosedAndFewMayWait)
{
    std::unique_ptr<demo::World> world;
    demo::ServerPtr server;
    demo::Options options;
    options.signInWithinMs = 300;
    options.waitingSocketsMax = 3;
    test::startDemo(world, server, options);
    ASSERT_TRUE(server);
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws/").arg(demo::portOf(*server)));
    struct Socket {
        QWebSocket socket;
        bool closed = false;
        bool ready = false;
    };
    auto open = [&](std::vector<std::unique_ptr<Socket>>& into, int n) {
        for (int i = 0; i < n; ++i) {
            auto s = std::make_unique<Socket>();
            Socket* raw = s.get();
            QObject::connect(&raw->socket, &QWebSocket::disconnected, &raw->socket, [raw] { raw->closed = true; });
            QObject::connect(&raw->socket, &QWebSocket::textMessageReceived, &raw->socket,
                             [raw](const QString& text) { raw->ready = raw->ready || text.contains("ready"); });
            raw->socket.open(url);
            // Turned away at once, it may close before it is seen open.
            EXPECT_TRUE(
                test::waitUntil([&] { return raw->closed || raw->socket.state() == QAbstractSocket::ConnectedState; }));
            into.push_back(std::move(s));
        }
    };
    // One signs in at once and stays; three wait; the fourth waiter is turned away.
    std::vector<std::unique_ptr<Socket>> signedIn, waiting, beyond;
    open(signedIn, 1);
    signedIn[0]->socket.sendTextMessage(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"type", "auth"}, {"token", world->issue("u-anita").access}})
                              .toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(test::waitUntil([&] { return signedIn[0]->ready; }));
    open(waiting, 3);
    open(beyond, 1);
    ASSERT_TRUE(test::waitUntil([&] { return beyond[0]->closed; }));
    EXPECT_EQ(beyond[0]->socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);

    ASSERT_TRUE(test::waitUntil(
        [&] { return std::all_of(waiting.begin(), waiting.end(), [](const auto& s) { return s->closed; }); }));
    for (const auto& s : waiting)
        EXPECT_EQ(int(s->socket.closeCode()), 4401);
    EXPECT_FALSE(signedIn[0]->closed);

    // The waiting room is free again.
    std::vector<std::unique_ptr<Socket>> later;
    open(later, 1);
    test::settle(50);
    EXPECT_FALSE(later[0]->closed);
}

} // namespace
