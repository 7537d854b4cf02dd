#pragma once
// Whether the user sees a project's money: the project's Purchase tab, the purchase screens and
// the money pages ask this one rule.
#include "api/models/projects.h"

namespace pieces {

// Never for an internal project; otherwise for the owner, the manager and the helpers.
inline bool seesMoney(const api::models::Project& project, bool owner)
{
    if (project.kind == QLatin1String("internal"))
        return false;
    if (owner)
        return true;
    const QString job = project.myJob.value_or(QString());
    return job == QLatin1String("manager") || job == QLatin1String("helper");
}

} // namespace pieces
