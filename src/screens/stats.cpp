#include "screens/stats.h"

#include "screens/placeholder.h"

StatsScreen::StatsScreen(std::optional<QString> person, QWidget* parent)
    : QWidget(parent)
    , _person(std::move(person))
{
    placeholder::build(this, QStringLiteral("StatsScreen"), QStringLiteral("Numbers"),
                       {{QStringLiteral("person"), placeholder::text(_person)}});
}

PeopleStatsScreen::PeopleStatsScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("PeopleStatsScreen"), QStringLiteral("Everyone’s numbers"));
}

MoneyScreen::MoneyScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("MoneyScreen"), QStringLiteral("Money, all projects"));
}
