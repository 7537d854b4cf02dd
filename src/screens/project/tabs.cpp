#include "screens/project/tabs.h"

#include "ui/kit.h"

namespace project {

const QList<TabSpec>& tabSpecs()
{
    // Made on the first call and kept from then on, so the returned reference stays valid.
    static const QList<TabSpec> specs{
        {&overviewTab, true},
        {&planTab, false}, // follows the overview and the plan itself
        {&tasksTab, false},
        {&purchaseTab, true},
    };
    return specs;
}

QWidget* standInTab(const QString& name, const QString& title, const models::Project& project)
{
    auto* head = new VText(VTextFields{.text = title, .style = ts({.size = 17, .height = 24, .weight = 600})});
    auto* values = new VText(VTextFields{.text = QStringLiteral("project: ") + project.id,
                                         .style = ts({.size = 15, .height = 22})});
    values->setObjectName(QStringLiteral("placeholderValues"));
    auto* card = new VeCard({.child = new Col({.gap = 6, .children = {head, values}})});
    card->setObjectName(name);
    card->setProperty("standIn", true);
    return card;
}

} // namespace project
