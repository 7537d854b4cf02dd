/*
 * Builds plain rows of widgets and draws the filter pill. The pill measures itself in sizeHint()
 * and places its icon and label by hand in paintContent(), so both must use the same font and
 * paddings. The chosen state is held by Pressable, and both paint methods read it from there.
 */
#include "screens/buying/parts.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "kit/theme.h"
#include "kit/foundation/text.h"

namespace screens::buying {

using namespace kit;
using namespace kit::foundation;

QWidget* rowOf(const QList<QWidget*>& children, int gap, bool stretch)
{
    auto* row = new QWidget;
    QHBoxLayout* h = scaffold::bareRow(row, gap);
    // Null entries are skipped, so a caller can pass an optional widget straight in.
    for (QWidget* w : children)
        if (w)
            h->addWidget(w, 0, Qt::AlignVCenter);
    if (stretch)
        h->addStretch(1);
    return row;
}

namespace {

QFont pillFont()
{
    TextStyle s;
    s.size = 15;
    s.weight = 600;
    return s.font();
}

} // namespace

FilterPill::FilterPill(QString label, Icon icon, bool selected, std::function<void()> onTap, QWidget* parent)
    : Pressable(parent), _label(std::move(label)), _icon(icon)
{
    setObjectName(QStringLiteral("buying.pill"));
    setAccessibleName(_label);
    // Drawn and reported from one state.
    setChosen(selected);
    setRadius(20);
    onPressed = std::move(onTap);
    kit::onThemeChange(this, [this] { update(); });
}

QSize FilterPill::sizeHint() const
{
    const int text = QFontMetrics(pillFont()).horizontalAdvance(_label);
    // The 16, 17 and 6 are repeated in paintContent(): a label 60 wide gives 16 + 23 + 60 + 16 =
    // 115 with an icon and 92 without.
    return {16 + (_icon != Icon::none ? 17 + 6 : 0) + text + 16, 40};
}

QPainterPath FilterPill::shape() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return path;
}

void FilterPill::paintBackground(QPainter& p)
{
    const VeColors& c = VeContext::c(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 1.5 pen is taken off each side, so the outline is not cut at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    p.setPen(QPen(isChosen() ? c.primary : c.strongLine, 1.5));
    p.setBrush(isChosen() ? c.primary : c.surface);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

void FilterPill::paintContent(QPainter& p)
{
    const VeColors& c = VeContext::c(this);
    const QColor ink = isChosen() ? c.onPrimary : c.ink;
    qreal x = 16;
    if (_icon != Icon::none) {
        drawIcon(p, _icon, QRectF(x, (height() - 17) / 2.0, 17, 17), ink, 17);
        x += 17 + 6;
    }
    p.setFont(pillFont());
    p.setPen(ink);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
}

} // namespace screens::buying
