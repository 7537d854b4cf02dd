// The replies that carry tokens (a sign-in's, a renewal's) in any shape: the two tokens come out
// as texts, or a RecordError; nothing else escapes.
#include "fuzz.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "api/models/record_error.h"
#include "core/token_replies.h"

using namespace core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Scalars too: the Api hands a top-level scalar on as it is.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + fuzz::bytes(data, size) + "]");
    if (!doc.isArray() || doc.array().size() != 1)
        return 0;
    const QJsonValue reply = doc.array().at(0);
    try {
        const TokenPair pair = tokens::fromSignIn(reply);
        const QJsonObject t = reply.toObject().value(QLatin1String("tokens")).toObject();
        if (pair.access != t.value(QLatin1String("access")).toString()
            || pair.refresh != t.value(QLatin1String("refresh")).toString())
            fuzz::fail();
    } catch (const api::models::RecordError&) {}
    try {
        const TokenPair pair = tokens::fromRenewal(reply, QStringLiteral("kept"));
        const QJsonValue fresh = reply.toObject().value(QLatin1String("refresh"));
        if (!fresh.isString() && pair.refresh != QLatin1String("kept"))
            fuzz::fail();
    } catch (const api::models::RecordError&) {}
    return 0;
}
