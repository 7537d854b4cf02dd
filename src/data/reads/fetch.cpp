#include "data/reads/fetch.h"

#include "core/realtime.h"
#include "core/session.h"
#include "core/sync.h"

#include <QLatin1String>

namespace reads {

const QJsonObject pageOf100{{"page_size", 100}};
const QString pageSuffix = QStringLiteral("page_size=100");

std::shared_ptr<Api> prepare(const rx::Ref& ref, const QStringList& topics, const QString& live)
{
    if (!topics.isEmpty())
        SyncRef::refreshOn(ref, topics);
    if (!live.isEmpty())
        ref.watch(liveTopicProvider(live));
    return ref.watch(apiProvider);
}

QString chosenOrg(const rx::Ref& ref)
{
    const QString org = ref.watch(orgIdProvider);
    if (org.isEmpty())
        throw ApiError(0, QStringLiteral("No company is chosen."));
    return org;
}

QString orgRoot(const rx::Ref& ref) { return "/orgs/" + request::segment(chosenOrg(ref)); }

QString under(const QString& root, const QString& id, const char* tail)
{
    return root + request::segment(id) + u'/' + QLatin1String(tail);
}

} // namespace reads
