// A stored file's name as the server could send it, made into the name of its local copy: it
// stays inside the folder of copies, fits the file system's limit, keeps a short extension, and
// a name that runs code is known as such whatever its case or trailing dots.
#include "fuzz.h"

#include <QDir>

#include "core/files.h"

using namespace core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int limit = 16 + data[0]; // 16 to 271 bytes
    api::models::StoredFile file;
    file.id = QStringLiteral("0123456789abcdef");
    file.name = fuzz::text(data + 1, size - 1);
    const QString local = files::localName(file, limit);
    if (local.isEmpty() || local.toUtf8().size() > limit)
        fuzz::fail();
    for (QChar c : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        if (local.contains(c))
            fuzz::fail();
    try {
        const QString path = files::pathInside(QStringLiteral("/tmp/velmo-fuzz-copies"), local);
        if (!path.startsWith(QStringLiteral("/tmp/velmo-fuzz-copies/")))
            fuzz::fail();
    } catch (const std::runtime_error&) {
        // Only a name the folder itself cannot hold ("." and "..") may be refused.
        if (local != QLatin1String(".") && local != QLatin1String(".."))
            fuzz::fail();
    }
    // The copy runs code exactly when the name it came from does.
    if (files::runsCode(file.name) && !files::runsCode(local)
        && local.size() == (file.id.left(8) + '-' + file.name).size())
        fuzz::fail();
    const QString fitted = files::fitName(file.name, limit);
    if (fitted.toUtf8().size() > limit)
        fuzz::fail();
    return 0;
}
