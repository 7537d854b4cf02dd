// The error envelope of the server through the Api's error mapping. The first byte picks the
// status, the second whether the body says it is JSON; the rest is the body. Every failure
// must carry a message for the user, and every field message asked for must be answerable.
#include "fuzz.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/api.h"

using namespace core;

namespace {
const int statuses[] = {0, 400, 401, 403, 404, 409, 413, 422, 429, 500, 502, 503, 302, 418};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int status = statuses[data[0] % (sizeof statuses / sizeof *statuses)];
    const QByteArray type = (data[1] & 1) ? QByteArray("application/json; charset=utf-8")
        : (data[1] & 2)                   ? QByteArray("text/html")
                                          : QByteArray();
    const QByteArray body = fuzz::bytes(data + 2, size - 2);
    const ApiError e = Api::errorFor(status, body, type);
    if (e.message.isEmpty() || e.status != status)
        fuzz::fail();
    (void)e.what();
    (void)e.onlyFields();
    // The names the body itself gives, and one it never does.
    const QJsonObject fields =
        QJsonDocument::fromJson(body).object().value("error").toObject().value("fields").toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        (void)e.field(it.key());
    const QString absent = QStringLiteral("\u0001absent");
    if (!fields.contains(absent) && e.field(absent))
        fuzz::fail();
    return 0;
}
