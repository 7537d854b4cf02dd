#include "screens/project.h"

#include "screens/placeholder.h"

ProjectMoneyScreen::ProjectMoneyScreen(QString id, QWidget* parent)
    : QWidget(parent)
    , _id(std::move(id))
{
    placeholder::build(this, QStringLiteral("ProjectMoneyScreen"), QStringLiteral("Money"),
                       {{QStringLiteral("id"), _id}});
}
