/*
 * Fills the money screen with a placeholder carrying its title.
 */
#include "screens/stats.h"

#include "screens/placeholder.h"

MoneyScreen::MoneyScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("MoneyScreen"), QStringLiteral("Money, all projects"));
}
