/*
 * Decides from a project's kind and step count whether it runs on tasks alone, and draws two small
 * labels. The step line sets its text once at construction and applies its style and bold head
 * again at each theme change, so the text and the head's length have to agree. The kind tag fixes
 * its kind at construction but reads its colours from the theme whenever it paints.
 */
#include "pieces/project_widgets.h"

#include "kit/theme.h"
#include "kit/base.h"
#include "kit/foundation/text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace pieces {

using namespace kit;
using namespace kit::foundation;

namespace project_widgets {

// Both conditions must hold: an internal project with 0 or 1 steps gives true, one with 2 steps
// gives false, and a project of another kind gives false even with no steps.
bool tasksOnly(const api::models::Project& project)
{
    return project.kind == QLatin1String("internal") && project.stepsTotal < 2;
}

} // namespace project_widgets

// ---- StepsLine

StepsLine::StepsLine(Fields fields, QWidget* parent) : VText(VTextFields{}, parent), _f(fields)
{
    setObjectName(QStringLiteral("stepsLine"));
    setText(textOf(_f));
    restyle();
    kit::onThemeChange(this, [this] { restyle(); });
}

QString StepsLine::textOf(const Fields& f)
{
    QString text =
        QString::number(f.done) + QStringLiteral(" of ") + QString::number(f.total) + QStringLiteral(" steps done");
    if (f.working > 0)
        text += QStringLiteral(" \u00B7 ") + QString::number(f.working) + QStringLiteral(" working");
    if (f.waiting > 0)
        text += QStringLiteral(" \u00B7 ") + QString::number(f.waiting) + QStringLiteral(" waiting for check");
    return text;
}

// Must build the same opening as textOf(), because restyle() uses the length as a span from
// position 0. For 3 of 8 it is 6, for 12 of 40 it is 8.
int StepsLine::headLength(const Fields& f)
{
    return int((QString::number(f.done) + QStringLiteral(" of ") + QString::number(f.total)).size());
}

void StepsLine::restyle()
{
    const VeColors& c = VeContext::c(this);
    setStyle(ts(this, {.size = 14, .height = 20, .color = c.ink2}));
    setSpans({TextSpan{.start = 0, .length = headLength(_f), .colour = c.ink, .weight = 600}});
}

// ---- ProjectKindTag

namespace {
constexpr qreal kTagSide = 7;
constexpr qreal kTagTop = 2;
constexpr qreal kTagLine = 16;
constexpr qreal kTagRadius = 6;
} // namespace

ProjectKindTag::ProjectKindTag(Fields fields, QWidget* parent)
    : QWidget(parent), _internal(fields.project.kind == QLatin1String("internal"))
{
    setObjectName(QStringLiteral("projectKindTag"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label());
}

QString ProjectKindTag::label() const { return _internal ? QStringLiteral("INTERNAL") : QStringLiteral("CLIENT"); }

QColor ProjectKindTag::background() const
{
    const VeColors& c = VeContext::c(this);
    return _internal ? c.chip : c.tone(QStringLiteral("blue")).background;
}

QColor ProjectKindTag::foreground() const
{
    const VeColors& c = VeContext::c(this);
    return _internal ? c.ink2 : c.tone(QStringLiteral("blue")).foreground;
}

TextStyle ProjectKindTag::style() const
{
    TextStyle s = ts(this, {.size = 11, .height = kTagLine, .weight = 700, .color = foreground()});
    s.letterSpacing = 0.3;
    return s;
}

// The label never changes after construction, so the cached size depends only on the font families
// and is measured again when those differ. Rounding up keeps a fractional text width from being
// cut; the height is 16 + 2 * 2 = 20.
QSize ProjectKindTag::sizeHint() const
{
    // Asked for at every level of a wrapping layout: measured once for the theme's fonts.
    const QStringList& families = theme::current().families;
    if (!_hint.isValid() || families != _hintFamilies) {
        const qreal text = QFontMetricsF(style().font()).horizontalAdvance(label());
        _hint = {qCeil(text + 2 * kTagSide), qCeil(kTagLine + 2 * kTagTop)};
        _hintFamilies = families;
    }
    return _hint;
}

void ProjectKindTag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kTagRadius, kTagRadius);
    p.fillPath(box, background());
    const TextStyle s = style();
    p.setFont(s.font());
    p.setPen(s.colour);
    // The same insets that sizeHint() added are taken off here, so the label gets the width it was
    // measured for.
    p.drawText(QRectF(rect()).adjusted(kTagSide, kTagTop, -kTagSide, -kTagTop), Qt::AlignCenter, label());
}

} // namespace pieces
