#include "screens/auth/starting.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/theme.h"
#include "kit/kit_buttons.h"

StartingScreen::StartingScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartingScreen"));
    auto* column = new QVBoxLayout(this);
    auto* spinner = new Spinner({.size = 36, .stroke = 3.5});
    spinner->setObjectName(QStringLiteral("starting.spinner"));
    column->addWidget(spinner, 0, Qt::AlignCenter);
}

void StartingScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), VeContext::c(this).page);
}
