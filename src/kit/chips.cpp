/*
 * Small display pieces that show state and short texts: coloured chips and the wrapping row that
 * holds them, a dot, and styled text blocks with or without a box. The chip and the dot paint
 * themselves from their stored fields, while the text pieces put text children in a layout. Theme
 * colours used in painting are looked up at paint time, so nothing about them is stored. A style
 * handed to a text child is fixed once set, so those pieces set it at the end of construction and
 * again from a theme-change callback, which needs the child to exist first.
 */
#include "kit/chips.h"

#include "kit/theme.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/text.h"
#include "kit/base.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>
#include <functional>

namespace kit {

using namespace foundation;

namespace {

// An icon painted at an exact size in a colour read at paint time.
class Glyph : public QWidget {
public:
    // The callback runs at every paint, so whatever it captures must live as long as the glyph;
    // the callers here capture the parent widget.
    Glyph(Icon icon, qreal px, std::function<QColor()> colour, QWidget* parent)
        : QWidget(parent), _icon(icon), _px(px), _colour(std::move(colour))
    {
        // Rounded up so that a fractional size is not clipped: 14.5 gives a 15-px widget, with the
        // icon still drawn at 14.5.
        setFixedSize(qCeil(px), qCeil(px));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawIcon(p, _icon, QRectF(0, 0, _px, _px), _colour(), _px);
    }

private:
    Icon _icon;
    qreal _px;
    std::function<QColor()> _colour;
};

// A flow whose items stand centred on their line's height.
class ChipFlow : public FlowLayout {
public:
    ChipFlow(QWidget* parent) : FlowLayout(8, 8, parent) {}
    // Takes two passes, because a line's tallest item is known only once the whole line has been
    // seen. The base layout places the items first, and items with the same top then count as one
    // line.
    void setGeometry(const QRect& rect) override
    {
        FlowLayout::setGeometry(rect);
        QMap<int, int> lineHeight; // top -> tallest
        for (int i = 0; i < count(); ++i) {
            QLayoutItem* it = itemAt(i);
            // A hidden item must not raise its line's height with an old geometry.
            if (it->isEmpty())
                continue;
            const QRect g = it->geometry();
            lineHeight[g.top()] = qMax(lineHeight.value(g.top()), g.height());
        }
        for (int i = 0; i < count(); ++i) {
            QLayoutItem* it = itemAt(i);
            if (it->isEmpty())
                continue;
            const QRect g = it->geometry();
            it->setGeometry(g.translated(0, (lineHeight.value(g.top()) - g.height()) / 2));
        }
    }
};

constexpr int kChipH = 24;
constexpr int kChipPad = 8;
constexpr qreal kChipIcon = 15;
constexpr int kChipIconGap = 5;

} // namespace

// ---- VeChip

VeChip::VeChip(VeChipFields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    // Maximum lets a layout squeeze the chip below its hint but not stretch it beyond its text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(kChipH);
    // The whole text, even when the painted one is cut.
    setAccessibleName(_f.text);
}

QColor VeChip::background() const { return VeContext::c(this).tone(_f.tone).background; }
QColor VeChip::foreground() const { return VeContext::c(this).tone(_f.tone).foreground; }

// Hides QWidget::font(), which is not virtual. Measuring, cutting and painting must all use this
// font, or the hint would not match the drawn text.
QFont VeChip::font() const { return ts(this, {.size = 13, .height = 13 * 1.2, .weight = 600}).font(); }

// Where the text starts: 8 without an icon, 8 + 15 + 5 = 28 with one. The size hints, the cut and
// the painting share it.
qreal VeChip::textLeft() const { return kChipPad + (_f.icon != Icon::none ? kChipIcon + kChipIconGap : 0); }

QString VeChip::shownText() const
{
    // The width left between the text's start and the right padding, held at 0 when the chip is
    // narrower than those.
    return QFontMetricsF(font()).elidedText(_f.text, Qt::ElideRight, qMax<qreal>(0, width() - textLeft() - kChipPad));
}

QSize VeChip::sizeHint() const
{
    const qreal w = textLeft() + QFontMetricsF(font()).horizontalAdvance(_f.text) + kChipPad;
    // Rounded up, since losing a fraction of a pixel would cut the text with an ellipsis at the
    // chip's own preferred width.
    return {int(std::ceil(w)), kChipH};
}

// Leaves no room for text: 16 wide without an icon, 36 with one.
QSize VeChip::minimumSizeHint() const { return {int(std::ceil(textLeft())) + kChipPad, kChipH}; }

void VeChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    const QColor fg = foreground();
    const qreal cy = height() / 2.0;
    if (_f.icon != Icon::none)
        drawIcon(p, _f.icon, QRectF(kChipPad, cy - kChipIcon / 2, kChipIcon, kChipIcon), fg, kChipIcon);
    const QFont f = font();
    const QFontMetricsF fm(f);
    p.setFont(f);
    p.setPen(fg);
    // drawText takes the baseline, so this centres the span from ascent to descent. With ascent
    // 13, descent 4 and a middle of 12, the baseline is 16.5 and the span runs from 3.5 to 20.5.
    p.drawText(QPointF(textLeft(), cy + (fm.ascent() - fm.descent()) / 2), shownText());
}

// ---- ChipRow

ChipRow::ChipRow(ChipRowFields fields, QWidget* parent) : QWidget(parent)
{
    auto* flow = new ChipFlow(this);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget* chip : fields.chips) {
        if (chip)
            flow->addWidget(chip);
    }
}

// ---- Dot

Dot::Dot(DotFields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    setFixedSize(qCeil(_f.size), qCeil(_f.size));
}

void Dot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_f.color);
    p.drawEllipse(QRectF(0, 0, _f.size, _f.size));
}

// ---- Mono

QStringList Mono::families()
{
    // "monospace" is the generic family the font configuration resolves on Linux.
    return {QStringLiteral("IBM Plex Mono"), QStringLiteral("Consolas"), QStringLiteral("Roboto Mono"),
            QStringLiteral("monospace")};
}

Mono::Mono(MonoFields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    auto* col = new ColLayout(0, this);
    col->setContentsMargins(0, 0, 0, 0);
    _text = new VText(VTextFields{.text = _f.text}, this);
    col->addWidget(_text);
    restyle();
    kit::onThemeChange(this, [this] { restyle(); });
}

void Mono::restyle()
{
    TextStyle s = ts(this, {.size = _f.size, .weight = 500, .color = VeContext::c(this).muted});
    // Set on the finished style, replacing whatever families it came with.
    s.families = families();
    _text->setStyle(s);
}

// ---- Muted

Muted::Muted(MutedFields fields, QWidget* parent) : QWidget(parent)
{
    auto* col = new ColLayout(0, this);
    col->setContentsMargins(0, 0, 0, 0);
    _text = new VText(VTextFields{.text = fields.text}, this);
    col->addWidget(_text);
    // Captures only the widget, no constructor local, so it can still run after the constructor
    // has returned.
    auto restyle = [this] { _text->setStyle(ts(this, {.size = 13, .height = 18, .color = VeContext::c(this).muted})); };
    restyle();
    kit::onThemeChange(this, restyle);
}

// ---- EmptyNote

EmptyNote::EmptyNote(EmptyNoteFields fields, QWidget* parent) : QWidget(parent)
{
    auto* col = new ColLayout(0, this);
    col->setContentsMargins(12, 28, 12, 28);
    if (fields.icon != Icon::none) {
        _icon = new Glyph(
            fields.icon, 32, [this] { return VeContext::c(this).muted; }, this);
        _icon->setObjectName(QStringLiteral("emptyNote.icon"));
        col->addWidget(_icon, 0, Qt::AlignHCenter);
        // The column starts with no gap; only an icon above the text calls for one.
        col->setGap(10);
    }
    _text = new VText(VTextFields{.text = fields.text, .alignment = Qt::AlignHCenter | Qt::AlignTop}, this);
    _text->setObjectName(QStringLiteral("emptyNote.text"));
    col->addWidget(_text);
    restyle();
    kit::onThemeChange(this, [this] { restyle(); });
}

void EmptyNote::restyle() { _text->setStyle(ts(this, {.color = VeContext::c(this).muted})); }

// ---- InfoBox

InfoBox::InfoBox(InfoBoxFields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    // The colour is asked for at paint time, so the icon follows the tone without being touched in
    // restyle().
    _icon = new Glyph(
        _f.icon, 20, [this] { return foreground(); }, this);
    _icon->setObjectName(QStringLiteral("infoBox.icon"));
    row->addWidget(_icon, 0, Qt::AlignTop);
    auto* texts = new QWidget(this);
    auto* col = new ColLayout(2, texts);
    col->setContentsMargins(0, 0, 0, 0);
    _text = new VText(VTextFields{.text = _f.text}, texts);
    _text->setObjectName(QStringLiteral("infoBox.text"));
    col->addWidget(_text);
    if (!_f.sub.isEmpty()) {
        _sub = new VText(VTextFields{.text = _f.sub}, texts);
        _sub->setObjectName(QStringLiteral("infoBox.sub"));
        col->addWidget(_sub);
    }
    // The stretch gives the texts all the width the icon leaves; both keep to the top, so the icon
    // stays by the first line when the text wraps.
    row->addWidget(texts, 1, Qt::AlignTop);
    restyle();
    kit::onThemeChange(this, [this] { restyle(); });
}

QColor InfoBox::background() const { return VeContext::c(this).tone(_f.tone).background; }
QColor InfoBox::foreground() const { return VeContext::c(this).tone(_f.tone).foreground; }

void InfoBox::restyle()
{
    _text->setStyle(ts(this, {.weight = 600, .color = foreground()}));
    // Made only when a second text was given.
    if (_sub)
        _sub->setStyle(ts(this, {.size = 14, .height = 20}));
    // The box behind the texts is painted by this widget, so new text styles alone would not
    // redraw it.
    update();
}

void InfoBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

// ---- NoteBox

NoteBox::NoteBox(NoteBoxFields fields, QWidget* parent) : QWidget(parent)
{
    auto* col = new ColLayout(0, this);
    col->setContentsMargins(10, 8, 10, 8);
    _text = new VText(VTextFields{.text = fields.text}, this);
    col->addWidget(_text);
    auto restyle = [this] { _text->setStyle(ts(this, {.size = 14, .height = 20})); };
    restyle();
    kit::onThemeChange(this, restyle);
}

void NoteBox::paintEvent(QPaintEvent*)
{
    const VeColors& c = VeContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.line, 1));
    p.setBrush(c.soft);
    // Moved in by half the pen's width so the 1-px border covers whole pixels: at 100 wide the
    // outline runs from 0.5 to 99.5. The radius of 7.5 along the pen's middle gives 8 at the outer
    // edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
}

} // namespace kit
