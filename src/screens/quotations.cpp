/*
 * Defines both quotation screens as placeholders: each constructor hands its names to
 * placeholder::build, and the one for a single quotation also passes its id.
 */
#include "screens/quotations.h"

#include "screens/placeholder.h"

QuotationsScreen::QuotationsScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("QuotationsScreen"), QStringLiteral("Quotations"));
}

QuotationScreen::QuotationScreen(QString id, QWidget* parent)
    : QWidget(parent)
    , _id(std::move(id))
{
    placeholder::build(this, QStringLiteral("QuotationScreen"), QStringLiteral("Quotation"),
                       {{QStringLiteral("id"), _id}});
}
