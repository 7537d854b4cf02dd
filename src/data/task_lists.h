#pragma once
// The server paths of task lists, as taskListProvider takes them: a list is named by its path,
// so every screen that shows one spells it here, once.
#include <QString>
#include <QStringList>

#include <optional>

namespace data::taskLists {

// "/me/tasks/": the signed-in person's own.
QString mine();
// "/orgs/<org>/tasks/?state=open": everyone's open tasks.
QString openInOrg(const QString& org);
// "/projects/<project>/tasks/?state=open".
QString openInProject(const QString& project);
// A project's tasks tab: "done" lists the finished ones, anything else the open ones.
QString ofProject(const QString& project, const QString& filter);
// The tasks of one step: "/projects/<project>/tasks/?step=<step>".
QString ofStep(const QString& project, const QString& step);
// The tasks made from a quotation: "/orgs/<org>/tasks/?quotation=<id>".
QString ofQuotation(const QString& org, const QString& quotation);

// A list path from a route is sent only when it is a server path under "/me/", "/orgs/<org>/"
// or "/projects/", with no way out of it ("..", "//", "\", "://", "#").
bool pathAllowed(const QString& path, const QString& org);

// The server lists of a view, in merge order. A given path is the only list; a refused one
// gives none.
QStringList listPaths(const std::optional<QString>& path, const QString& view, const QString& state,
                      const QString& org);

} // namespace data::taskLists
