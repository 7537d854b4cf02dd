// velmo-demo: a small application server for trying, showing and photographing the client. It
// holds one organisation in memory, loaded at start from the JSON files in seed/, answers the
// client's requests under /api/v1 like the real server (tokens, the error envelope, live
// notices) and forgets every change when it stops; the sign-ins it gave stay valid across a
// restart (their key is kept in the user's data folder).
//
//   velmo-demo [port] [--seed DIR] [--access-ttl SECONDS] [--approve-after SECONDS] [--quiet]
//
// Port 0 (the default) takes a free one. The first line of output is always
// "listening http://127.0.0.1:<port>"; the sign-ins follow, then the one-time codes (there is no
// e-mail) and one line per write.
//
// Adding an area (what a new screen reads and writes):
//   1. Put its records in a new seed file, seed/<area>.json: an object whose keys name tables,
//      each a list of records with an "id" ({"projects": [{"id": "p-1", ...}]}). A key that
//      begins with "_" is a comment. Tables of the same name in several files are joined.
//   2. Write tools/demo/<area>.cpp with one DEMO_AREA(<area>) { ... } block that registers its
//      routes: routes.get("/orgs/:org/projects/", [](Call& c) { ... return Reply::json(...); });
//      Paths are those after /api/v1; c.userId is the signed-in user (Access::open for routes
//      without a token); c.world.table("projects") / find / where / insert read and change the
//      data; Reply::fields({...}) gives the error envelope with messages under form fields.
//   3. After every write, tell the clients: c.world.notify("project.changed",
//      {{"project_id", id}}) (or notifyUser, notifyTopic for "project:<id>" subscribers, or
//      addNotice for an inbox entry), so that every open window follows.
//   The build picks up the new .cpp by itself; records.h holds the shapes areas share.
#include "demo.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>

#ifndef VELMO_DEMO_SEED
#define VELMO_DEMO_SEED "seed"
#endif

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: velmo-demo [port] [--seed DIR] [--access-ttl SECONDS] [--approve-after SECONDS] [--quiet]\n");
}

void printSignIns(demo::World& w)
{
    auto signIn = [&](const char* role, const QString& userId) {
        if (const QJsonObject* p = w.person(userId))
            std::printf("  %-8s %s  password %s\n", role, qPrintable(p->value("email").toString()),
                        qPrintable(p->value("password").toString()));
    };
    auto member = [&](const char* role) -> QString {
        const QJsonObject* m = w.first(
            "memberships", [&](const QJsonObject& x) { return x.value("role").toString() == QLatin1String(role); });
        return m ? m->value("user").toString() : QString();
    };
    std::printf("demo sign-ins:\n");
    const QString owner = member("owner");
    signIn("owner", owner);
    signIn("member", member("member"));
    // Someone of another company, and someone of none, to try what each may not see or change.
    const QJsonObject* ours = w.first("memberships", [&](const QJsonObject& x) { return x.value("user") == owner; });
    if (const QJsonObject* other = w.first("memberships", [&](const QJsonObject& x) {
            return ours && x.value("org") != ours->value("org")
                && !w.membership(ours->value("org").toString(), x.value("user").toString());
        }))
        signIn("other", other->value("user").toString());
    if (const QJsonObject* none = w.first("people", [&](const QJsonObject& p) {
            const QJsonValue id = p.value("id");
            return !w.first("memberships", [&](const QJsonObject& x) { return x.value("user") == id; })
                && !w.first("join_requests", [&](const QJsonObject& x) {
                       return x.value("user") == id && x.value("status").toString() == QLatin1String("pending");
                   });
        }))
        signIn("none", none->value("id").toString());
    // Someone of two companies, to try switching between them.
    if (const QJsonObject* both = w.first("people", [&](const QJsonObject& p) {
            return w.where("memberships", [&](const QJsonObject& x) { return x.value("user") == p.value("id"); }).size()
                > 1;
        }))
        signIn("both", both->value("id").toString());
    if (const QJsonObject* r = w.first("join_requests", [](const QJsonObject& x) {
            return x.value("status").toString() == QLatin1String("pending");
        }))
        signIn("waiting", r->value("user").toString());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Photos are drawn with QPainter; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmo-demo"));

    demo::Options options;
    options.seedDir = QStringLiteral(VELMO_DEMO_SEED);
    // The sessions outlive a restart: the client stays signed in while the demo is stopped and started.
    if (const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); !data.isEmpty())
        options.keyFile = data + QStringLiteral("/token-key");
    quint16 port = 0;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        bool ok = true;
        if (a == QLatin1String("--seed"))
            options.seedDir = value();
        else if (a == QLatin1String("--access-ttl"))
            options.accessTtlMs = int(value().toDouble(&ok) * 1000);
        else if (a == QLatin1String("--approve-after"))
            options.approveAfterMs = int(value().toDouble(&ok) * 1000);
        else if (a == QLatin1String("--quiet"))
            options.quiet = true;
        else if (a == QLatin1String("--port"))
            port = value().toUShort(&ok);
        else
            port = a.toUShort(&ok);
        if (!ok) {
            usage();
            return 2;
        }
    }

    demo::World world(options);
    QString why;
    if (!world.load(&why)) {
        std::fprintf(stderr, "velmo-demo: %s\n", qPrintable(why));
        return 1;
    }
    auto server = demo::startServer(world, port, &why);
    if (!server) {
        std::fprintf(stderr, "velmo-demo: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("listening http://127.0.0.1:%u\n", unsigned(demo::portOf(*server)));
    printSignIns(world);

    // A polite end on Ctrl+C or a kill from the run command.
    for (int sig : {SIGINT, SIGTERM})
        std::signal(sig, [](int) { QCoreApplication::quit(); });
    const int code = app.exec();
    server.reset();
    return code;
}
