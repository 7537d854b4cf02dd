#include "screens/project.h"

#include "screens/placeholder.h"

ProjectScreen::ProjectScreen(QString id, QString tab, QWidget* parent)
    : QWidget(parent)
    , _id(std::move(id))
    , _tab(std::move(tab))
{
    placeholder::build(this, QStringLiteral("ProjectScreen"), QStringLiteral("Project"),
                       {{QStringLiteral("id"), _id},
                        {QStringLiteral("tab"), _tab}});
}

ProjectListsScreen::ProjectListsScreen(QString id, QWidget* parent)
    : QWidget(parent)
    , _id(std::move(id))
{
    placeholder::build(this, QStringLiteral("ProjectListsScreen"), QStringLiteral("Lists"),
                       {{QStringLiteral("id"), _id}});
}

ProjectMoneyScreen::ProjectMoneyScreen(QString id, QWidget* parent)
    : QWidget(parent)
    , _id(std::move(id))
{
    placeholder::build(this, QStringLiteral("ProjectMoneyScreen"), QStringLiteral("Money"),
                       {{QStringLiteral("id"), _id}});
}
