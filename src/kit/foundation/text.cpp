/*
 * Lays out, measures and paints styled text with a line limit, an ellipsis, or shrinking to fit.
 * TextBlock does the work without a widget: shaped() builds one QTextLayout, lineUp() breaks it
 * into lines for a width, and layOut() records the measurements, which laidAt() caches for a few
 * widths. The one shaped layout is shared by measuring and painting, and _linedAt records the
 * width its lines currently fit, so lineUp() must run before its lines are read. Setters report
 * whether anything changed and drop stale results through changed(). VText wraps a block as a
 * widget, passing on size hints, theme changes and the accessible name.
 */
#include "kit/foundation/text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <QtMath>

#include <algorithm>
#include <climits>

namespace kit::foundation {

namespace {

const QChar kEllipsis(0x2026);
// A line width so large that only a hard break ends a line.
constexpr qreal kUnbounded = 1e7;

// Hard line breaks as QTextLayout understands them.
QString layoutText(const QString& text)
{
    QString s = text;
    // The pair goes first: replacing the single characters before it would turn one "\r\n" into
    // two breaks.
    s.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    s.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return s;
}

// Trailing spaces go along with the separators, so an added ellipsis sits right against the last
// word.
QString withoutBreaks(QString s)
{
    while (!s.isEmpty() && (s.back() == QChar::LineSeparator || s.back().isSpace()))
        s.chop(1);
    return s;
}

// Formats for `text`, which starts at `offset` of the full text: the spans, and padding that
// makes every digit as wide as the widest when the font's figures are proportional.
QList<QTextLayout::FormatRange> formatsFor(const QString& text, int offset, const QList<TextSpan>& spans,
                                           const TextStyle& style, const QFont& font)
{
    QList<QTextLayout::FormatRange> out;
    for (const TextSpan& span : spans) {
        // Clips the span to this piece of text and makes it relative to it. A span at 10 of length
        // 5 with an offset of 12 becomes 0 to 3; one lying wholly outside is skipped.
        const int from = qMax(span.start - offset, 0);
        const int to = qMin(span.start + span.length - offset, int(text.size()));
        if (to <= from)
            continue;
        QTextLayout::FormatRange r;
        r.start = from;
        r.length = to - from;
        // The colour is resolved here and stored in the layout's formats, so a later theme change
        // shows only after the text is shaped again.
        if (span.colour.isValid())
            r.format.setForeground(span.colour.now());
        if (span.weight > 0)
            r.format.setFontWeight(span.weight);
        out.append(r);
    }
    if (style.tabular) {
        QFontMetricsF fm(font);
        qreal widest = 0;
        qreal advance[10];
        for (int d = 0; d < 10; ++d) {
            advance[d] = fm.horizontalAdvance(QChar(u'0' + d));
            widest = qMax(widest, advance[d]);
        }
        for (int i = 0; i < text.size(); ++i) {
            const int d = text.at(i).unicode() - u'0';
            if (d < 0 || d > 9 || qFuzzyCompare(advance[d], widest))
                continue;
            QTextLayout::FormatRange r;
            r.start = i;
            r.length = 1;
            r.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            // This spacing replaces the font's own for the digit, so the style's spacing is added
            // back in. With a widest digit of 8 and a "1" of 5, the "1" gets 3 extra.
            r.format.setFontLetterSpacing(style.letterSpacing + widest - advance[d]);
            out.append(r);
        }
    }
    return out;
}

class VTextAccessible : public QAccessibleWidget {
public:
    explicit VTextAccessible(VText* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        // An accessible name set explicitly wins; otherwise the shown text is read out.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<VText*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* textAccessibleFactory(const QString& key, QObject* object)
{
    // The name comes from the meta object so that it matches the namespaced key Qt passes.
    // Returning null leaves other objects to the other factories.
    if (key == QLatin1String(VText::staticMetaObject.className()) && object && object->isWidgetType())
        return new VTextAccessible(static_cast<VText*>(object));
    return nullptr;
}

void installAccessibleOnce()
{
    // The static's initialiser runs once per process, however many VText widgets are constructed.
    static const bool done = [] {
        QAccessible::installFactory(textAccessibleFactory);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

// setStyle() ignores a style that compares equal, so a field missing from this comparison could
// change without any effect on screen.
bool TextStyle::operator==(const TextStyle& o) const
{
    return size == o.size && lineHeight == o.lineHeight && weight == o.weight && colour.same(o.colour)
        && letterSpacing == o.letterSpacing && families == o.families && tabular == o.tabular;
}

bool TextSpan::operator==(const TextSpan& o) const
{
    return start == o.start && length == o.length && colour.same(o.colour) && weight == o.weight;
}

QFont TextStyle::font() const
{
    QFont f;
    f.setFamilies(families);
    f.setStyleHint(QFont::SansSerif);
    // Qt rejects pixel sizes of zero or less, hence the floor of 1. Sizes are rounded to whole
    // pixels, so 13.6 becomes 14.
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(QFont::Weight(qBound(100, weight, 900)));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// The measurements for one width. The height already includes the scale, while glyphTop and ascent
// are unscaled and must be multiplied by whoever uses them.
struct TextBlock::Laid {
    qreal width = -1;
    std::unique_ptr<QTextLayout> tail; // the cut last line with its ellipsis
    int lines = 0;
    bool truncated = false;
    qreal scale = 1;
    qreal height = 0;   // pixels
    qreal glyphTop = 0; // top of the glyphs inside a line box
    qreal ascent = 0;
    QStringList texts;
};

namespace {
// Widths remembered per text: a layout pass asks for a handful at most.
constexpr std::size_t kWidthsKept = 4;
} // namespace

// ---- TextBlock

TextBlock::TextBlock(VTextFields fields) : _f(std::move(fields)) {}

// Defined here because destroying the cached Laid entries needs the complete type.
TextBlock::~TextBlock() = default;

bool TextBlock::setText(const QString& text)
{
    if (text == _f.text)
        return false;
    _f.text = text;
    changed();
    return true;
}

bool TextBlock::setStyle(const TextStyle& style)
{
    if (style == _f.style)
        return false;
    _f.style = style;
    // The font depends on the style alone, so this is the one setter that drops it; changed()
    // leaves it in place.
    _font.reset();
    changed();
    return true;
}

bool TextBlock::setMaxLines(int lines)
{
    // Zero means no limit, and negative values are treated as zero.
    lines = qMax(0, lines);
    if (lines == _f.maxLines)
        return false;
    _f.maxLines = lines;
    changed();
    return true;
}

bool TextBlock::setAlignment(Qt::Alignment alignment)
{
    if (alignment == _f.alignment)
        return false;
    // Alignment only moves lines when they are painted or a baseline is asked for, so the layouts
    // stay valid and changed() is not called.
    _f.alignment = alignment;
    return true;
}

bool TextBlock::setScaleDown(bool on)
{
    if (on == _f.scaleDown)
        return false;
    _f.scaleDown = on;
    changed();
    return true;
}

bool TextBlock::setSpans(const QList<TextSpan>& spans)
{
    if (spans == _f.spans)
        return false;
    _f.spans = spans;
    changed();
    return true;
}

void TextBlock::reshape() { changed(); }

// Only the spans matter here: the style's own colour is looked up at each paint and needs no
// reshaping.
bool TextBlock::followsTheme() const
{
    return std::any_of(_f.spans.begin(), _f.spans.end(), [](const TextSpan& s) { return s.colour.follows(); });
}

// Drops everything derived from the text, style, spans and limits. The next measurement or paint
// rebuilds it on demand.
void TextBlock::changed()
{
    _laid.clear();
    _shaped.reset();
    _linedAt = -1;
    _natural = -1;
}

QTextLayout& TextBlock::shaped() const
{
    if (!_shaped) {
        const QString text = layoutText(_f.text);
        const QFont& f = font();
        _shaped = std::make_unique<QTextLayout>(text, f);
        QTextOption option;
        // When scaling down, lines end only at hard breaks and the block shrinks to fit. Otherwise
        // a word too long for a line may be broken anywhere.
        option.setWrapMode(_f.scaleDown ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        _shaped->setTextOption(option);
        _shaped->setFormats(formatsFor(text, 0, _f.spans, _f.style, f));
        // The glyphs stay after the lines are laid, for painting.
        _shaped->setCacheEnabled(true);
        _linedAt = -1;
    }
    return *_shaped;
}

void TextBlock::lineUp(qreal width) const
{
    QTextLayout& layout = shaped();
    // qFuzzyCompare is unreliable near zero, so both sides are shifted by one.
    if (_linedAt >= 0 && qFuzzyCompare(_linedAt + 1, width + 1))
        return;
    const QFontMetricsF fm(font());
    const qreal lh = _f.style.lineHeightPx();
    // Centres the glyphs in the line box: a line height of 20 with ascent 11 and descent 3 leaves
    // 3 above. A line height smaller than the font makes this negative.
    const qreal glyphTop = (lh - (fm.ascent() + fm.descent())) / 2;
    const qreal lineWidth = _f.scaleDown ? kUnbounded : qMax<qreal>(width, 1);
    const int limit = _f.maxLines > 0 ? _f.maxLines : INT_MAX;
    layout.beginLayout();
    for (int n = 0;; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        if (n == limit)
            break; // the first line not shown: it only tells that the text was cut
        line.setPosition(QPointF(0, n * lh + glyphTop));
    }
    layout.endLayout();
    _linedAt = width;
}

std::unique_ptr<TextBlock::Laid> TextBlock::layOut(qreal width) const
{
    auto laid = std::make_unique<Laid>();
    laid->width = width;
    const QFont& f = font();
    const QFontMetricsF fm(f);
    const qreal lh = _f.style.lineHeightPx();
    laid->ascent = fm.ascent();
    laid->glyphTop = (lh - (fm.ascent() + fm.descent())) / 2;
    const qreal lineWidth = _f.scaleDown ? kUnbounded : qMax<qreal>(width, 1);

    lineUp(width);
    const QTextLayout& body = shaped();
    const QString& text = body.text();
    const int limit = _f.maxLines > 0 ? _f.maxLines : INT_MAX;
    // The probe line that lineUp() may have added is not counted as shown.
    const int n = qMin(body.lineCount(), limit);
    laid->truncated = body.lineCount() > limit;
    laid->lines = n;

    qreal widest = 0;
    for (int i = 0; i < n; ++i) {
        const QTextLine line = body.lineAt(i);
        if (i == n - 1 && laid->truncated) {
            const int start = line.textStart();
            // The ellipsis is added even when the line itself fits, since text follows it. If the
            // result is then too wide, elidedText removes more characters; when scaling down it
            // stays whole and shrinks with the rest.
            QString cut = withoutBreaks(text.mid(start, line.textLength())) + kEllipsis;
            if (!_f.scaleDown)
                cut = fm.elidedText(cut, Qt::ElideRight, lineWidth);
            laid->tail = std::make_unique<QTextLayout>(cut, f);
            QTextOption tailOption;
            tailOption.setWrapMode(QTextOption::NoWrap);
            laid->tail->setTextOption(tailOption);
            // The tail is a separate layout starting at zero, so its start in the full text is
            // passed for the spans to land on the right characters.
            laid->tail->setFormats(formatsFor(cut, start, _f.spans, _f.style, f));
            laid->tail->beginLayout();
            QTextLine t = laid->tail->createLine();
            t.setLineWidth(kUnbounded);
            t.setPosition(QPointF(0, i * lh + laid->glyphTop));
            laid->tail->endLayout();
            laid->texts.append(cut);
            widest = qMax(widest, t.naturalTextWidth());
        } else {
            laid->texts.append(withoutBreaks(text.mid(line.textStart(), line.textLength())));
            widest = qMax(widest, line.naturalTextWidth());
        }
    }
    // Only ever shrinks: a widest line of 250 in a width of 200 gives 0.8, and two lines of 20
    // then take 32 pixels instead of 40.
    if (_f.scaleDown && widest > width && widest > 0 && width > 0)
        laid->scale = width / widest;
    laid->height = n * lh * laid->scale;
    return laid;
}

const QFont& TextBlock::font() const
{
    // One font for every layout of this text: a fresh one looks its font files up again.
    if (!_font)
        _font = _f.style.font();
    return *_font;
}

const TextBlock::Laid& TextBlock::laidAt(qreal width) const
{
    for (auto it = _laid.begin(); it != _laid.end(); ++it) {
        if (qFuzzyCompare((*it)->width + 1, width + 1)) {
            // Moves the hit to the front and keeps the order of the others, so [A, B, C] with a
            // hit on C becomes [C, A, B]. The last entry is therefore the least recently used, and
            // the one dropped when the cache is full.
            if (it != _laid.begin())
                std::rotate(_laid.begin(), it, it + 1);
            return *_laid.front();
        }
    }
    if (_laid.size() >= kWidthsKept)
        _laid.pop_back();
    // Entries are held by pointer, so a returned reference survives reordering and ends only when
    // its entry is evicted or changed() clears the cache.
    _laid.insert(_laid.begin(), layOut(width));
    return *_laid.front();
}

qreal TextBlock::naturalWidth() const
{
    if (_natural < 0) {
        // The shaped text on unbounded lines: only its hard breaks end a line.
        QTextLayout& layout = shaped();
        layout.beginLayout();
        qreal widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(kUnbounded);
            widest = qMax(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        // The shared layout now holds unbounded, unpositioned lines, so the next lineUp() has to
        // break them again.
        _linedAt = -1;
        _natural = widest;
    }
    return _natural;
}

QStringList TextBlock::visibleLines(qreal width) const { return laidAt(width).texts; }
bool TextBlock::isTruncated(qreal width) const { return laidAt(width).truncated; }
qreal TextBlock::scaleFactor(qreal width) const { return laidAt(width).scale; }

// The result is negative when a bottom-aligned or centred block is taller than the given height,
// so it overflows at the top.
qreal TextBlock::blockTop(const Laid& laid, qreal height) const
{
    if (_f.alignment & Qt::AlignBottom)
        return height - laid.height;
    if (_f.alignment & Qt::AlignVCenter)
        return (height - laid.height) / 2;
    return 0;
}

qreal TextBlock::baseline(int line, QSizeF size) const
{
    const Laid& laid = laidAt(size.width());
    return blockTop(laid, size.height()) + (line * _f.style.lineHeightPx() + laid.glyphTop + laid.ascent) * laid.scale;
}

// The small subtraction keeps rounding noise such as 40.0000001 from costing a whole extra pixel.
int TextBlock::heightForWidth(int width) const { return qCeil(laidAt(width).height - 1e-6); }

QSize TextBlock::sizeHint() const
{
    const int w = qCeil(naturalWidth() - 1e-6);
    return {w, heightForWidth(w)};
}

QSize TextBlock::minimumSizeHint() const
{
    const int lh = qCeil(_f.style.lineHeightPx());
    if (_f.scaleDown)
        return {0, 0};
    const qreal ellipsis = QFontMetricsF(font()).horizontalAdvance(kEllipsis);
    // At its narrowest, the text needs room for an ellipsis, or for its own width if that is less:
    // a text of 5 with an ellipsis of 12 asks for 5.
    return {qMin(qCeil(naturalWidth()), qCeil(ellipsis)), lh};
}

void TextBlock::paint(QPainter& p, const QRectF& box, const QColor& ink) const
{
    const qreal width = box.width();
    const Laid& laid = laidAt(width);
    p.save();
    // As a text widget's own painter has it, whatever the owner drew before.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(_f.style.colour.isValid() ? _f.style.colour.now() : ink);
    // The move comes before the scaling because blockTop is in real pixels, while the line
    // positions are unscaled.
    p.translate(box.left(), box.top() + blockTop(laid, box.height()));
    if (laid.scale != 1)
        p.scale(laid.scale, laid.scale);
    // The width in unscaled units, as the line widths are: 200 at a scale of 0.8 gives 250.
    const qreal room = width / laid.scale;
    auto x = [&](qreal lineWidth) -> qreal {
        if (_f.alignment & Qt::AlignRight)
            return room - lineWidth;
        if (_f.alignment & Qt::AlignHCenter)
            return (room - lineWidth) / 2;
        return 0;
    };
    // The shortened tail replaces the last body line, which would otherwise be drawn beneath it.
    const int bodyLines = laid.tail ? laid.lines - 1 : laid.lines;
    // The measurements may come from the cache while the shared layout was last broken for another
    // width, or by naturalWidth(), so its lines are restored before drawing.
    lineUp(width);
    for (int i = 0; i < bodyLines; ++i) {
        const QTextLine line = _shaped->lineAt(i);
        // The vertical offset is zero because each line already carries its position from
        // lineUp().
        line.draw(&p, QPointF(x(line.naturalTextWidth()), 0));
    }
    if (laid.tail) {
        const QTextLine line = laid.tail->lineAt(0);
        line.draw(&p, QPointF(x(line.naturalTextWidth()), 0));
    }
    p.restore();
}

// ---- VText

VText::VText(VTextFields fields, QWidget* parent) : QWidget(parent), _b(std::move(fields))
{
    installAccessibleOnce();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag, layouts would not ask heightForWidth() and wrapped text would not get the
    // height it needs.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

VText::VText(const QString& text, const TextStyle& style, QWidget* parent) : VText(VTextFields(), parent)
{
    _b.setText(text);
    _b.setStyle(style);
}

VText::~VText() = default;

void VText::setText(const QString& text)
{
    if (!_b.setText(text))
        return;
    changed();
    // Assistive tools are told only when one is active, and only after a real change, because the
    // text can serve as the accessible name.
    if (QAccessible::isActive()) {
        QAccessibleEvent e(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&e);
    }
}

void VText::setStyle(const TextStyle& style)
{
    if (_b.setStyle(style))
        changed();
}

void VText::setMaxLines(int lines)
{
    if (_b.setMaxLines(lines))
        changed();
}

void VText::setAlignment(Qt::Alignment alignment)
{
    if (_b.setAlignment(alignment))
        update();
}

void VText::setScaleDown(bool on)
{
    if (_b.setScaleDown(on))
        changed();
}

void VText::setSpans(const QList<TextSpan>& spans)
{
    if (_b.setSpans(spans))
        changed();
}

void VText::changed()
{
    // The size hints may differ now, so the parent layout must ask again; the repaint covers
    // changes that leave the size as it was.
    updateGeometry();
    update();
}

QStringList VText::visibleLines() const { return _b.visibleLines(width()); }
bool VText::isTruncated() const { return _b.isTruncated(width()); }
qreal VText::scaleFactor() const { return _b.scaleFactor(width()); }
qreal VText::naturalWidth() const { return _b.naturalWidth(); }
qreal VText::baseline(int line) const { return _b.baseline(line, size()); }
int VText::heightForWidth(int width) const { return _b.heightForWidth(width); }
QSize VText::sizeHint() const { return _b.sizeHint(); }
QSize VText::minimumSizeHint() const { return _b.minimumSizeHint(); }

void VText::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void VText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // A theme change: spans in a colour of the theme are shaped again in the new one.
        if (_b.followsTheme()) {
            // Drops the formats holding the old colours before the new layout and repaint are
            // requested.
            _b.reshape();
            changed();
        }
        update();
    }
}

void VText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The palette's colour is the fallback ink, used when the style has no valid colour of its
    // own.
    _b.paint(p, QRectF(rect()), palette().color(QPalette::WindowText));
}

} // namespace kit::foundation
