// The update feed as the download host could write it: any JSON object gives a release, none,
// or an UpdateError; a release always names a file and a size within range.
#include "fuzz.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/updates.h"

using namespace core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data, size));
    if (!doc.isObject())
        return 0;
    try {
        const std::optional<updates::Release> release = updates::releaseFrom(doc.object());
        if (!release)
            return 0;
        if (release->fileName.isEmpty() || release->version.isEmpty() || release->size < 0)
            fuzz::fail();
        (void)updates::isNewer(release->version, QStringLiteral("1.0.0"));
        (void)updates::versionParts(release->version);
    } catch (const updates::UpdateError&) {}
    return 0;
}
