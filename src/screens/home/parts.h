#pragma once
// Small pieces the home panels share.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "api/models/tasks.h"
#include "screens/home/rules.h"
#include "kit/foundation/icons.h"
#include "kit/base.h"

namespace kit {
class VeColors;
}
namespace kit::foundation {
class VText;
}

namespace screens::home {

// An icon `px` square in a colour of the current theme, repainted with it.
class Glyph : public QWidget {
    Q_OBJECT
public:
    using Colour = std::function<QColor(const kit::VeColors&)>;
    Glyph(kit::foundation::Icon icon, qreal px, Colour colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::foundation::Icon _icon;
    qreal _px;
    Colour _colour;
};

// A plain text in a colour of the theme, restyled when the theme changes.
using Role = kit::ThemeColour kit::VeColors::*;
kit::foundation::VText* label(const QString& text, kit::TsArgs args, Role role = nullptr, int maxLines = 0);

// A titled group of task rows: the title with an optional "See all <total>" link, then the
// rows in a list card 10 below.
struct GroupArgs {
    QString title;
    QList<api::models::TaskCard> tasks;
    std::optional<qint64> total = {};
    QString bucket = {};
    bool titled = true; // false: the rows' card alone
};
QWidget* taskGroup(const GroupArgs& args);

// A GroupTitle with a list card of the rows 10 below it.
QWidget* titledCard(const QString& title, std::optional<qint64> count, QList<QWidget*> rows,
                    QWidget* trailing = nullptr);

// Follows a row's target from `context`.
void follow(const QWidget* context, const Target& target);

} // namespace screens::home
