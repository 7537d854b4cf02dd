// The Purchase tab: the project's purchases, a piece the buying screens share.
#include "pieces/project_purchase_tab.h"
#include "screens/projects/tabs.h"

namespace screens::projects {

QWidget* purchaseTab(const TabInput& input) { return new pieces::ProjectPurchaseTab(input.overview.project); }

} // namespace screens::projects
