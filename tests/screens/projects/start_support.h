#pragma once
// What the start-form tests share: a standard step as the server sends it, and the router
// that opens the form from home with a blank project screen behind it.
#include <QJsonObject>
#include <QString>

#include <memory>

#include "platform/router/router.h"
#include "screens/projects.h"
#include "support/records.h"

namespace starttest {

inline QJsonObject tpl(const char* id, const char* track, const char* kind, bool on)
{
    return test::stepTemplate(id, {{"track", track}, {"kind", kind}, {"default_on", on}});
}

// `blank` builds the pages around the form (the fixture's stub).
inline std::shared_ptr<platform::router::Router> startRouter(QWidget* (*blank)(const platform::router::RouteState&))
{
    using platform::router::Route;
    platform::router::RouterConfig config{.routes = {Route{.path = "/home", .builder = blank},
                                                     Route{.path = "/project/start",
                                                           .builder =
                                                               [](const platform::router::RouteState& s) {
                                                                   return new screens::projects::StartProjectScreen(
                                                                       s.query("quotation"),
                                                                       s.query("internal") == QString("1"));
                                                               }},
                                                     Route{.path = "/project/:id", .builder = blank}},
                                          .initialLocation = "/home"};
    return std::make_shared<platform::router::Router>(std::move(config));
}

} // namespace starttest
