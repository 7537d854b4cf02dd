#pragma once
// Small pieces the buying screens share: a holder whose child is swapped, a text line, a bare
// row, an icon on its own and the stadium filter pill.
#include <QHBoxLayout>
#include <QString>
#include <QWidget>

#include <functional>

#include "kit/theme.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/text.h"
#include "kit/holder.h"
#include "kit/base.h"
#include "kit/wide.h"
#include "platform/router/router.h"

namespace kit::foundation {
class VText;
}
#include "kit/loaded.h"
#include "scaffold/screen.h"

namespace screens::buying {

// Pushes an application path on the router of the window that holds `context`.
inline void push(const QWidget* context, const QString& path)
{
    if (platform::router::Router* router = kit::wide::routerOf(context))
        router->push(path);
}

// A row of widgets `gap` apart, stretched at the end.
QWidget* rowOf(const QList<QWidget*>& children, int gap, bool stretch = true);

// A stadium 40 high: an optional icon before the label; filled in the primary colour when
// selected.
class FilterPill : public kit::foundation::Pressable {
    Q_OBJECT
public:
    FilterPill(QString label, kit::foundation::Icon icon, bool selected, std::function<void()> onTap,
               QWidget* parent = nullptr);
    QString label() const { return _label; }
    bool isSelected() const { return isChosen(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QPainterPath shape() const override;
    void paintBackground(QPainter& p) override;
    void paintContent(QPainter& p) override;

private:
    QString _label;
    kit::foundation::Icon _icon;
};

// A money amount as a one-line text in tabular figures.
kit::foundation::VText* amountText(const QWidget* context, const QString& text, kit::TsArgs args);

} // namespace screens::buying
