#pragma once
// The kit's one text primitive. Every line box is exactly `lineHeight` tall with the glyphs
// centred in it, so texts line up to the type scale whatever the font's own metrics say.
// The text is always plain: server text never draws markup or loads a resource.
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QRectF>
#include <QWidget>

#include "kit/theme_colour.h"

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace kit::foundation {

struct TextStyle {
    qreal size = 15;              // font size, logical pixels (rounded to whole pixels)
    qreal lineHeight = 0;         // line box height, logical pixels; 0 means size + 7
    int weight = 400;             // 100..900
    kit::ThemeColour colour = {}; // invalid: the widget palette's WindowText; a role: its colour now
    qreal letterSpacing = 0;      // logical pixels after each character
    QStringList families = {QStringLiteral("IBM Plex Sans"), QStringLiteral("Segoe UI"), QStringLiteral("Roboto")};
    bool tabular = false; // every digit as wide as the widest

    qreal lineHeightPx() const { return lineHeight > 0 ? lineHeight : size + 7; }
    QFont font() const;
    bool operator==(const TextStyle& other) const;
};

// A run drawn in another colour and/or weight (0 keeps the style's weight).
struct TextSpan {
    int start = 0;
    int length = 0;
    kit::ThemeColour colour = {};
    int weight = 0;
    bool operator==(const TextSpan& other) const;
};

struct VTextFields {
    QString text = {};
    TextStyle style = {};
    int maxLines = 0; // 0: no limit; the last shown line of a
                      // cut text ends with an ellipsis; 1 elides
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool scaleDown = false; // no wrapping; shrink (never enlarge) to fit
    QList<TextSpan> spans = {};
};

// A text laid out and painted for its owner: the engine of VText, for a widget that draws a
// few texts itself instead of holding a widget for each (a list row).
class TextBlock {
public:
    explicit TextBlock(VTextFields fields = {});
    ~TextBlock();
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    const VTextFields& fields() const { return _f; }
    QString text() const { return _f.text; }
    const TextStyle& style() const { return _f.style; }
    int maxLines() const { return _f.maxLines; }
    Qt::Alignment alignment() const { return _f.alignment; }
    bool scaleDown() const { return _f.scaleDown; }
    // Each returns whether anything changed.
    bool setText(const QString& text);
    bool setStyle(const TextStyle& style);
    bool setMaxLines(int lines);
    bool setAlignment(Qt::Alignment alignment);
    bool setScaleDown(bool on);
    bool setSpans(const QList<TextSpan>& spans);
    // Lays the text out again: its spans follow the theme and it changed.
    void reshape();
    bool followsTheme() const;

    // What is drawn `width` wide: the lines' texts (the cut one with its ellipsis), whether the
    // text was cut, and the shrink factor of scaleDown (1 when it fits).
    QStringList visibleLines(qreal width) const;
    bool isTruncated(qreal width) const;
    qreal scaleFactor(qreal width) const;
    // The width of the longest hard line laid out on one line.
    qreal naturalWidth() const;
    // Baseline of line `line` (0-based) from the top of a box of `size`.
    qreal baseline(int line, QSizeF size) const;
    int heightForWidth(int width) const;
    QSize sizeHint() const;
    QSize minimumSizeHint() const;
    const QFont& font() const;

    // Draws the text into `box`, in its style's colour or else `ink`.
    void paint(QPainter& painter, const QRectF& box, const QColor& ink) const;

private:
    struct Laid;
    void changed();
    const Laid& laidAt(qreal width) const;
    std::unique_ptr<Laid> layOut(qreal width) const;
    qreal blockTop(const Laid& laid, qreal height) const;
    QTextLayout& shaped() const;
    void lineUp(qreal width) const;

    VTextFields _f;
    // The text and its lines for the width _linedAt. Laying the lines out for another width
    // shapes the whole text again (the layout keeps its glyphs only until the next lay-out), so
    // each width's measures are kept in _laid and the lines only for the last.
    mutable std::unique_ptr<QTextLayout> _shaped;
    mutable qreal _linedAt = -1;
    mutable std::vector<std::unique_ptr<Laid>> _laid; // by width, the latest first
    mutable qreal _natural = -1;
    mutable std::optional<QFont> _font;
};

class VText : public QWidget {
    Q_OBJECT
public:
    explicit VText(VTextFields fields = {}, QWidget* parent = nullptr);
    VText(const QString& text, const TextStyle& style, QWidget* parent = nullptr);
    ~VText() override;

    QString text() const { return _b.text(); }
    void setText(const QString& text);
    const TextStyle& style() const { return _b.style(); }
    void setStyle(const TextStyle& style);
    int maxLines() const { return _b.maxLines(); }
    void setMaxLines(int lines);
    Qt::Alignment alignment() const { return _b.alignment(); }
    void setAlignment(Qt::Alignment alignment);
    bool scaleDown() const { return _b.scaleDown(); }
    void setScaleDown(bool on);
    void setSpans(const QList<TextSpan>& spans);

    // What is drawn at the current width: the lines' texts (the cut one with its ellipsis),
    // whether the text was cut, and the shrink factor of scaleDown (1 when it fits).
    QStringList visibleLines() const;
    bool isTruncated() const;
    qreal scaleFactor() const;
    // The width of the longest hard line laid out on one line.
    qreal naturalWidth() const;
    // Baseline of line `line` (0-based) from the widget's top, at the current width.
    qreal baseline(int line = 0) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void changed();

    TextBlock _b;
};

} // namespace kit::foundation
