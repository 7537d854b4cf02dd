#include "screens/placeholder.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "ui/screen.h"

namespace placeholder {

QString text(const std::optional<QString>& value) { return value ? *value : QStringLiteral("none"); }

QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString text(const QSet<QString>& values)
{
    if (values.isEmpty())
        return QStringLiteral("none");
    // A QSet has no fixed iteration order, so the values are sorted to give the same text each
    // time: {"b", "a"} becomes "a, b".
    QStringList sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(QStringLiteral(", "));
}

namespace {
QLabel* valuesLabel(const QList<std::pair<QString, QString>>& values)
{
    QStringList lines;
    for (const auto& [key, value] : values)
        lines << key + QStringLiteral(": ") + value;
    auto* body = new QLabel;
    body->setObjectName(QStringLiteral("placeholderValues"));
    // Without this QLabel guesses the format, and a value such as "<b>x</b>" would be rendered as
    // markup.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->setText(lines.join(QLatin1Char('\n')));
    return body;
}
} // namespace

void build(QWidget* screen, const QString& name, const QString& title,
           const QList<std::pair<QString, QString>>& values)
{
    screen->setObjectName(name);
    screen->setProperty("standIn", true); // so a walk through every route can tell it from a screen
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    QList<QWidget*> children;
    if (!values.isEmpty())
        children << valuesLabel(values);
    column->addWidget(new Screen({.title = title, .children = children}));
}

void buildGate(QWidget* screen, const QString& name, const QString& title,
               const QList<std::pair<QString, QString>>& values)
{
    screen->setObjectName(name);
    screen->setProperty("standIn", true); // so a walk through every route can tell it from a screen
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(24, 20, 24, 28);
    column->setSpacing(12);

    auto* heading = new QLabel(screen);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    heading->setText(title);
    column->addWidget(heading);

    if (!values.isEmpty())
        column->addWidget(valuesLabel(values));
    // The stretch takes the spare height and keeps the heading and values at the top.
    column->addStretch(1);
}

} // namespace placeholder
