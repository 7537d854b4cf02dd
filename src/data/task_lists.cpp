/*
 * Spells the server paths of task lists and picks the ones a view loads. The small builders put a
 * query behind an organisation's, a project's or the person's own task path. listPaths combines
 * them by view and state, unless it is given a path, which must first pass pathAllowed.
 */
#include "data/task_lists.h"

#include "data/request.h"

namespace data::taskLists {

namespace {
QString orgTasks(const QString& org) { return request::record("orgs", org, QStringLiteral("tasks/")); }
QString projectTasks(const QString& project) { return request::record("projects", project, QStringLiteral("tasks/")); }
} // namespace

QString mine() { return QStringLiteral("/me/tasks/"); }

QString openInOrg(const QString& org) { return orgTasks(org) + QStringLiteral("?state=open"); }

QString openInProject(const QString& project) { return projectTasks(project) + QStringLiteral("?state=open"); }

QString ofProject(const QString& project, const QString& filter)
{
    // Any filter other than "done", an empty one included, falls back to the open tasks.
    return projectTasks(project)
        + (filter == QLatin1String("done") ? QStringLiteral("?status=done") : QStringLiteral("?state=open"));
}

QString ofStep(const QString& project, const QString& step)
{
    return projectTasks(project) + u'?' + request::entry(QStringLiteral("step"), step);
}

QString ofQuotation(const QString& org, const QString& quotation)
{
    return orgTasks(org) + u'?' + request::entry(QStringLiteral("quotation"), quotation);
}

bool pathAllowed(const QString& path, const QString& org)
{
    // These are refused anywhere in the text, the query included, before any prefix is looked at.
    for (const char* bad : {"..", "//", "\\", "://", "#"})
        if (path.contains(QLatin1String(bad)))
            return false;
    if (path.startsWith(QLatin1String("/me/")) || path.startsWith(QLatin1String("/projects/")))
        return true;
    // The closing slash is part of the prefix: with org 7, "/orgs/7/tasks/" passes and
    // "/orgs/70/tasks/" does not. Without an organisation no "/orgs/" path passes.
    return !org.isEmpty() && path.startsWith(QStringLiteral("/orgs/") + request::segment(org) + u'/');
}

QStringList listPaths(const std::optional<QString>& path, const QString& view, const QString& state, const QString& org)
{
    // A given path overrides view and state, and a refused one does not fall back to them.
    if (path)
        return pathAllowed(*path, org) ? QStringList{*path} : QStringList{};
    const QString list = orgTasks(org);
    const bool all = view == QLatin1String("all");
    // Any view but "all" means the person's own. Its tasks to approve come first, since the order
    // here is the merge order.
    if (state == QLatin1String("open"))
        return all ? QStringList{openInOrg(org)}
                   : QStringList{mine() + QStringLiteral("?bucket=to_approve"), mine() + QStringLiteral("?state=open")};
    if (all)
        return {list + QStringLiteral("?status=") + state + QStringLiteral("&ordering=updated")};
    // Two lists for the person's own view: for "done", their own tasks with that status, then the
    // organisation's done tasks that they created.
    return {mine() + QStringLiteral("?status=") + state + QStringLiteral("&ordering=updated"),
            list + QStringLiteral("?status=") + state + QStringLiteral("&created_by=me&ordering=updated")};
}

} // namespace data::taskLists
