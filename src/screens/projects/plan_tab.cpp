// The Plan tab: the project's plan, built in the plan area.
#include "screens/plan.h"
#include "screens/projects/tabs.h"

namespace screens::projects {

QWidget* planTab(const TabInput& input) { return plan::planTab(input.overview.project); }

} // namespace screens::projects
