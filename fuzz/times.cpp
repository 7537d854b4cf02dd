// The server's instants and days: the bytes as a JSON text, and as any JSON value when they
// are one. A value that cannot be read ends as a RecordError and never otherwise; what reads
// is a valid instant or day.
#include "fuzz.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "api/models/record_error.h"
#include "api/models/time.h"

namespace {
void readBoth(const QJsonValue& v)
{
    try {
        if (!api::models::parseTime(v).isValid())
            fuzz::fail();
    } catch (const api::models::RecordError&) {}
    try {
        if (!api::models::parseDay(v).isValid())
            fuzz::fail();
    } catch (const api::models::RecordError&) {}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw = fuzz::bytes(data, size);
    readBoth(QJsonValue(QString::fromUtf8(raw)));
    const QJsonDocument doc = QJsonDocument::fromJson("[" + raw + "]");
    if (doc.isArray() && !doc.array().isEmpty())
        readBoth(doc.array().at(0));
    return 0;
}
