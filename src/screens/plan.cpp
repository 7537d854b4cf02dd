/*
 * Both screens are filled by the placeholder builder: the step screen shows the id it was given,
 * the other only its title.
 */
#include "screens/plan.h"

#include "screens/placeholder.h"

StepScreen::StepScreen(QString id, QWidget* parent)
    : QWidget(parent)
    , _id(std::move(id))
{
    placeholder::build(this, QStringLiteral("StepScreen"), QStringLiteral("Step"),
                       {{QStringLiteral("id"), _id}});
}

StandardStepsScreen::StandardStepsScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("StandardStepsScreen"), QStringLiteral("Standard steps"));
}
