// What a refused reply leaves in the process: three replies that never end, each stopped at the
// 32 MB cap, and the resident memory before and after (with the allocator asked to give back
// what it keeps). The tests check what the client holds; this prints what the system sees.
#include <QCoreApplication>
#include <QFile>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "core/api.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/wait.h"

using namespace core;

namespace {

constexpr double MB = 1 << 20;

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::TestServer server;
    auto api = std::make_shared<Api>(server.base(), std::make_shared<test::MemoryTokenStore>("a1", "r1"));
    test::run(api->load());
    server.on("GET", "/api/v1/ping/", test::Reply::json(1));
    test::run(api->get("/ping/")); // what the network stack sets up once is in the baseline
    Api::Limits limits;
    limits.totalMs = 120'000;
    api->setLimits(limits);
    server.on("GET", "/api/v1/me/", test::Reply::stream(QByteArray(64 * 1024, ' '), 0));

    const qint64 before = residentBytes();
    int refused = 0;
    for (int round = 0; round < 3; ++round)
        if (test::run(api->get("/me/"), 60000).errorAs<ApiError>())
            ++refused;
    test::waitUntil([&] { return api->holding().replies == 0; }, 20000);
    const qint64 after = residentBytes();
    ::malloc_trim(0);
    const qint64 trimmed = residentBytes();
    std::printf("three endless replies, %d refused at the %.0f MB cap (the most kept at once: %.1f MB)\n", refused,
                double(limits.maxReply) / MB, double(api->holding().mostBodyBytes) / MB);
    std::printf("  resident before   %.1f MB\n", double(before) / MB);
    std::printf("  resident after    %.1f MB (+%.1f)\n", double(after) / MB, double(after - before) / MB);
    std::printf("  after malloc_trim %.1f MB (+%.1f; target: under 20 MB more)\n", double(trimmed) / MB,
                double(trimmed - before) / MB);
    return refused == 3 ? 0 : 1;
}
