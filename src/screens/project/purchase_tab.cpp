// The Purchase tab. Until the buying screens' own tab is built it stands in with what it was
// given.
#include "screens/project/tabs.h"

namespace project {

QWidget* purchaseTab(const TabInput& input)
{
    return standInTab(QStringLiteral("ProjectPurchaseTab"), QStringLiteral("Purchase"), input.overview.project);
}

} // namespace project
