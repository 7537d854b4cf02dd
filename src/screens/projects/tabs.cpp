#include "screens/projects/tabs.h"

namespace screens::projects {

const QList<TabSpec>& tabSpecs()
{
    static const QList<TabSpec> specs{
        {&overviewTab, true},
        {&planTab, false}, // follows the overview and the plan itself
        {&tasksTab, false},
        {&purchaseTab, true},
    };
    return specs;
}

} // namespace screens::projects
