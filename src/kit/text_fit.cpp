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
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::ToolTip)
            update();
        return false;
    }

private:
    VText* _text;
};

// Keeps a VText showing its file name cut for its width; the whole name is kept aside.
class FileName : public QObject {
public:
    explicit FileName(VText* text) : QObject(text), _text(text), _whole(text->text())
    {
        text->setMaxLines(2);
        text->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::FontChange)
            fit();
        return false;
    }

private:
    void fit()
    {
        if (_fitting)
            return;
        _fitting = true;
        // Someone gave it another name meanwhile.
        if (_text->text() != _shown)
            _whole = _text->text();
        const int width = _text->width();
        const QString shown = width > 0 ? middleCut(_whole, _text->style().font(), width, 2) : _whole;
        _shown = shown;
        _text->setText(shown);
        const QString tip = shown != _whole ? plainTip(_whole) : QString();
        if (_text->toolTip() != tip)
            _text->setToolTip(tip);
        _fitting = false;
    }

    VText* _text;
    QString _whole;
    QString _shown;
    bool _fitting = false;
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
        const int tail = std::min(keep, std::max(keep / 3, extension));
        return text.left(keep - tail) + kEllipsis + text.right(tail);
    };
    // The most characters kept that still fit.
    int lo = 0, hi = int(text.size()) - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (linesAt(cut(mid), font, width) <= lines)
            lo = mid;
        else
            hi = mid - 1;
    }
    return cut(lo);
}

void showAsFileName(VText* text)
{
    if (!text || text->property("veFileName").toBool())
        return;
    text->setProperty("veFileName", true);
    new FileName(text);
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
