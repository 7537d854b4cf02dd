/*
 * Measures wrapped text to shorten file names, and keeps the tooltip of a VText in step with
 * whether it is cut. `tipWhenCut` attaches a CutTip as child and event filter, which sets or
 * clears the tooltip as events arrive. `middleCut` works without a widget: it searches for the
 * longest cut that `linesAt` finds within the limit. The two row functions hand over to VeRow and
 * ignore null.
 */
#include "kit/text_fit.h"

#include <QEvent>
#include <QTextDocument>
#include <QTextLayout>
#include <QVariant>

#include <algorithm>

#include "kit/foundation/text.h"
#include "kit/cards.h"

namespace kit {

using namespace foundation;

namespace {

const QChar kEllipsis(0x2026);

// How many lines `text` takes `width` wide, wrapped as VText wraps.
int linesAt(const QString& text, const QFont& font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int n = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++n;
    }
    layout.endLayout();
    return n;
}

class CutTip : public QObject {
public:
    explicit CutTip(VText* text) : QObject(text), _text(text) { text->installEventFilter(this); }

    void update()
    {
        const QString tip = _text->isTruncated() ? plainTip(_text->text()) : QString();
        if (_text->toolTip() != tip)
            _text->setToolTip(tip);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A ToolTip event comes just before the tip is shown, so a text changed since the last
        // resize is caught too.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::ToolTip)
            update();
        return false;
    }

private:
    VText* _text;
};

} // namespace

QString plainTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void tipWhenCut(VText* text)
{
    // The property marks a text that has its filter, so a repeated call adds no second one.
    if (!text || text->property("veCutTip").toBool())
        return;
    text->setProperty("veCutTip", true);
    (new CutTip(text))->update();
}

QString middleCut(const QString& text, const QFont& font, qreal width, int lines)
{
    width = std::max<qreal>(width, 1);
    if (text.size() < 2 || lines < 1 || linesAt(text, font, width) <= lines)
        return text;
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    const int extension = dot > 0 ? int(text.size() - dot) : 0;
    auto cut = [&](int keep) {
        // With `report.pdf` the extension is 4, so keeping 6 gives `re`, the ellipsis and `.pdf`.
        // When fewer than 4 are kept, the tail takes them all.
        const int tail = std::min(keep, std::max(keep / 3, extension));
        return text.left(keep - tail) + kEllipsis + text.right(tail);
    };
    // The most characters kept that still fit.
    int lo = 0, hi = int(text.size()) - 1;
    while (lo < hi) {
        // Rounded up: with lo 0 and hi 1, rounding down would try 0 for ever.
        const int mid = (lo + hi + 1) / 2;
        if (linesAt(cut(mid), font, width) <= lines)
            lo = mid;
        else
            hi = mid - 1;
    }
    return cut(lo);
}

void fileNameRow(VeRow* row)
{
    if (row)
        row->showTitleAsFileName();
}

void oneLineRow(VeRow* row)
{
    if (row)
        row->holdToOneLine();
}

} // namespace kit
