// The Purchase tab: the buying screens' own tab for the project.
#include "screens/buying/project_tab.h"
#include "screens/projects/tabs.h"

namespace project {

QWidget* purchaseTab(const TabInput& input) { return new ProjectPurchaseTab(input.overview.project); }

} // namespace project
