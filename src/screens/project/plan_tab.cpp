// The Plan tab. Until the plan's own tab is built it stands in with what it was given.
#include "screens/project/tabs.h"

namespace project {

QWidget* planTab(const TabInput& input)
{
    return standInTab(QStringLiteral("PlanTab"), QStringLiteral("Plan"), input.overview.project);
}

} // namespace project
