#include "screens/projects.h"

#include "screens/placeholder.h"

StartProjectScreen::StartProjectScreen(std::optional<QString> quotation, bool internal, QWidget* parent)
    : QWidget(parent)
    , _quotation(std::move(quotation))
    , _internal(internal)
{
    placeholder::build(this, QStringLiteral("StartProjectScreen"), QStringLiteral("Start a project"),
                       {{QStringLiteral("quotation"), placeholder::text(_quotation)},
                        {QStringLiteral("internal"), placeholder::text(_internal)}});
}
