/*
 * Fills the three purchase screens through placeholder::build, passing each screen's object name
 * and title and, for two of them, the arguments it was opened with.
 */
#include "screens/buying.h"

#include "screens/placeholder.h"

PurchasesScreen::PurchasesScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::build(this, QStringLiteral("PurchasesScreen"), QStringLiteral("Buying"));
}

PurchaseScreen::PurchaseScreen(QString id, QWidget* parent)
    : QWidget(parent)
    , _id(std::move(id))
{
    placeholder::build(this, QStringLiteral("PurchaseScreen"), QStringLiteral("Purchase request"),
                       {{QStringLiteral("id"), _id}});
}

AskToBuyScreen::AskToBuyScreen(Args args, QWidget* parent)
    : QWidget(parent)
    , _project(std::move(args.project))
    , _lines(std::move(args.lines))
    , _edit(std::move(args.edit))
{
    // Reads the members and not args, since the initialisers above have already moved the values
    // out of it.
    placeholder::build(this, QStringLiteral("AskToBuyScreen"), QStringLiteral("Ask to buy"),
                       {{QStringLiteral("project"), placeholder::text(_project)},
                        {QStringLiteral("lines"), placeholder::text(_lines)},
                        {QStringLiteral("edit"), placeholder::text(_edit)}});
}
