/*
 * Builds and paints the buttons of the bars, and gives the small layout and paint helpers used
 * around them. Each button hands its tap to the callback it was given through Pressable's
 * onPressed, and an empty callback makes the tap do nothing. Theme colours are looked up at paint
 * time rather than stored.
 */
#include "scaffold/bars.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

#include <utility>

#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/theme.h"

namespace scaffold {

using namespace kit;
using namespace kit::foundation;

// The layout installs itself on `owner`, which must not have one yet, and belongs to it from then
// on.
QVBoxLayout* bareColumn(QWidget* owner)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QHBoxLayout* bareRow(QWidget* owner, int spacing)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void onPaint(QWidget* w, std::function<void(QPainter&, QWidget*)> paint)
{
    struct Hook : QObject {
        Hook(QWidget* w, std::function<void(QPainter&, QWidget*)> f) : QObject(w), paint(std::move(f)) {}
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) {
                auto* target = static_cast<QWidget*>(o);
                QPainter p(target);
                paint(p, target);
            }
            return false;
        }
        std::function<void(QPainter&, QWidget*)> paint;
    };
    // A child of `w`, so the hook and whatever its callback holds go away with the widget; a
    // second call adds a second hook.
    w->installEventFilter(new Hook(w, std::move(paint)));
}

// ---- BarButton

BarButton::BarButton(Fields fields, QWidget* parent) : Pressable(parent), _f(std::move(fields))
{
    setObjectName(QStringLiteral("barButton"));
    setToolTip(_f.tooltip.toHtmlEscaped());
    setAccessibleName(_f.tooltip);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    onPressed = [this] {
        if (_f.onTap)
            _f.onTap();
    };
}

QPainterPath BarButton::shape() const
{
    QPainterPath path;
    path.addEllipse(QRectF(rect()));
    return path;
}

void BarButton::paintContent(QPainter& p)
{
    const QColor colour = _f.colour.isValid() ? ThemeColour(_f.colour) : VeContext::c(this).ink;
    drawIcon(p, _f.icon, QRectF(rect()), colour, _f.iconSize);
}

// ---- PlusButton and NewButton

namespace {
// Used for measuring and for drawing, so the label fits the width that sizeHint() reserved.
TextStyle plusLabelStyle(const QWidget* w) { return ts(w, {.size = 16, .height = 22, .weight = 600}); }
} // namespace

PlusButton::PlusButton(QString label, std::function<void()> onTap, Look look, QWidget* parent)
    : Pressable(parent), _label(std::move(label)), _onTap(std::move(onTap)), _look(look)
{
    setAccessibleName(_label);
    setRadius(_look.radius);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    onPressed = [this] {
        if (_onTap)
            _onTap();
    };
}

QSize PlusButton::sizeHint() const
{
    const qreal text = QFontMetricsF(plusLabelStyle(this).font()).horizontalAdvance(_label);
    // The 8 between icon and label appears again in paintContent() and must stay the same there.
    // With the default look and a label 60.5 wide: 14 + 20 + 8 + 60.5 + 18 = 120.5, rounded up to
    // 121.
    return {qCeil(_look.left + _look.icon + 8 + text + _look.right), qRound(_look.height)};
}

void PlusButton::paintBackground(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Inside the focus ring while it shows, so the ring stands apart from the fill.
    const QRectF box = fillRect();
    // Less the inset, so the corners stay concentric with the outer shape: radius 10 with the box
    // 3 further in gives 7.
    const qreal radius = _look.radius - (box.left() - rect().left());
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    p.fillPath(path, VeContext::c(this).button);
}

void PlusButton::paintContent(QPainter& p)
{
    const QColor on = VeContext::c(this).onButton;
    drawIcon(p, Icon::add, QRectF(_look.left, (height() - _look.icon) / 2.0, _look.icon, _look.icon), on, _look.icon);
    p.setFont(plusLabelStyle(this).font());
    p.setPen(on);
    const qreal x = _look.left + _look.icon + 8;
    p.drawText(QRectF(x, 0, width() - x - _look.right, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
}

// The base is built first and copies label and callback; only then does `_f` take `fields` by
// move, so neither is read after the move.
NewButton::NewButton(NewButtonFields fields, QWidget* parent)
    : PlusButton(fields.label, fields.onPressed, {.height = 56, .radius = 16, .icon = 24, .left = 16, .right = 20},
                 parent),
      _f(std::move(fields))
{
    setObjectName(QStringLiteral("newButton"));
}

} // namespace scaffold
