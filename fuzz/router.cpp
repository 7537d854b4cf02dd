// Any text as a location: parsed, matched against the application's route table, and sent
// through the redirect of every session status.
#include "fuzz.h"

#include <memory>

#include "app.h"
#include "core/session.h"
#include "platform/router/location.h"
#include "platform/state/state.h"
#include "velmo_app.h"

using namespace core;
using namespace kit;

namespace {
std::shared_ptr<platform::router::Router> g_router;
const SessionStatus statuses[] = {SessionStatus::starting, SessionStatus::offline, SessionStatus::signedOut,
                                  SessionStatus::noCompany, SessionStatus::ready};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    static platform::state::Container container;
    static platform::state::ContainerScope scope(container);
    g_router = app::makeRouter([] { return SessionStatus::starting; }, QStringLiteral("/starting"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::text(data, size);
    const platform::router::Location at = platform::router::Location::parse(text);
    if (!at.path.startsWith('/') || platform::router::Location::parse(at.uri).uri != at.uri)
        fuzz::fail(); // parsing its own canonical text gives it back
    (void)at.queryValue(QStringLiteral("tab"));
    if (auto m = g_router->match(text)) {
        for (auto it = m->params.cbegin(); it != m->params.cend(); ++it)
            (void)it.value().size();
    }
    for (SessionStatus s : statuses)
        if (auto to = app::statusRedirect(s, at.path); to && !to->startsWith('/'))
            fuzz::fail();
    return 0;
}
