#pragma once
// The kit's layouts. Each answers heightForWidth with the same rule it places by, so text
// that wraps gets its height wherever it stands. Hidden children take no place and no gap.
#include <QLayout>
#include <QList>
#include <QScrollArea>

#include <optional>

namespace kit::foundation {

// Common bookkeeping: a list of items with a few values each.
class ItemsLayout : public QLayout {
    Q_OBJECT
public:
    using QLayout::QLayout;
    ~ItemsLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_slots.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    void invalidate() override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Both kept until the layout is invalidated (a child's size or visibility changed): a nested
    // layout asks its children for them many times over in one pass, each asking its own.
    QSize sizeHint() const final;
    QSize minimumSize() const final;

protected:
    struct Slot {
        QLayoutItem* item = nullptr;
        int stretch = 0;
        int minWidth = 0;
        int maxWidth = QWIDGETSIZE_MAX;
    };
    // Adds `w` (nullptr is ignored) with its values; at `index` when given (else at the end).
    void addSlot(QWidget* w, Slot values, Qt::Alignment alignment, int index = -1);
    // The visible items' slots, in order.
    QList<const Slot*> shown() const;
    // The height an item wants at `width`.
    static int heightOf(const QLayoutItem* item, int width);
    // The visible items' minimum sizes one above the other, `gap` apart, margins included.
    QSize stackedMinimum(int gap) const;
    // Height of the content (margins left out) at content width `width`.
    virtual int contentHeight(int width) const = 0;
    // Natural content width.
    virtual int contentWidth() const = 0;
    // The least size, margins included.
    virtual QSize leastSize() const = 0;

    QList<Slot> _slots;

private:
    mutable int _hfwWidth = -1;
    mutable int _hfwHeight = 0;
    mutable std::optional<QSize> _hint;
    mutable std::optional<QSize> _least;
};

// A column: children full width (or by their alignment), `gap` apart. A child added with a
// stretch shares the height left over after the others, the way a page body fills the room.
class ColLayout : public ItemsLayout {
    Q_OBJECT
public:
    explicit ColLayout(int gap = 0, QWidget* parent = nullptr);
    void addWidget(QWidget* w, int stretch = 0, Qt::Alignment alignment = {});
    void insertWidget(int index, QWidget* w, int stretch = 0, Qt::Alignment alignment = {});
    int gap() const { return _gap; }
    void setGap(int gap);

    QSize leastSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override;

protected:
    int contentHeight(int width) const override;
    int contentWidth() const override;

private:
    int _gap;
};

// A row of cells exactly (W - gaps) / n wide, each as tall as the tallest.
class EqualRowLayout : public ItemsLayout {
    Q_OBJECT
public:
    explicit EqualRowLayout(int gap = 0, QWidget* parent = nullptr);
    void addWidget(QWidget* w, Qt::Alignment alignment = {});
    int gap() const { return _gap; }
    void setGap(int gap);

    QSize leastSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

protected:
    int contentHeight(int width) const override;
    int contentWidth() const override;

private:
    // Left edge and width of cell i of n at content width w.
    QPair<int, int> cell(int i, int n, int w) const;
    int _gap;
};

// Children at their natural widths, wrapping onto new lines; `across` between neighbours on a
// line, `between` between lines; lines optionally centred.
class FlowLayout : public ItemsLayout {
    Q_OBJECT
public:
    explicit FlowLayout(int across = 0, int between = 0, QWidget* parent = nullptr);
    void addWidget(QWidget* w);
    using QLayout::setSpacing;
    void setSpacing(int across, int between);
    void setCentred(bool centred);
    bool centred() const { return _centred; }

    QSize leastSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

protected:
    int contentHeight(int width) const override;
    int contentWidth() const override;

private:
    // Lays out at content width w; places the items when `place` is true.
    int run(const QRect& area, bool place) const;
    int _across;
    int _between;
    bool _centred = false;
};

// A row when the width it is given (its whole geometry, margins included) is at least
// `threshold`, else a column. In the row, a child keeps its natural width clamped to its
// minWidth..maxWidth unless it has a stretch, when it shares what is left. In the column every
// child spans the width.
class RowColumnLayout : public ItemsLayout {
    Q_OBJECT
public:
    struct RowFit {
        int stretch = 0;
        int minWidth = 0;
        int maxWidth = QWIDGETSIZE_MAX;
    };
    explicit RowColumnLayout(int threshold, QWidget* parent = nullptr);
    void addWidget(QWidget* w) { addWidget(w, RowFit{}); }
    void addWidget(QWidget* w, RowFit fit);
    int threshold() const { return _threshold; }
    void setThreshold(int threshold);
    // Space between children in the row and in the column.
    void setRowSpacing(int spacing);
    void setColumnSpacing(int spacing);
    // Where the row's children stand: vertically within the row, horizontally when no child
    // stretches. Left and vertically centred by default.
    void setRowAlignment(Qt::Alignment alignment);

    bool isRowAt(int width) const { return width >= _threshold; }
    // The form the layout now has, by its current geometry.
    bool isRow() const { return isRowAt(geometry().width()); }

    int heightForWidth(int width) const override;
    QSize leastSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

protected:
    int contentHeight(int width) const override;
    int contentWidth() const override;

private:
    QList<int> rowWidths(int width) const;
    int rowHeight(int width) const;
    int columnHeight(int width) const;
    int _threshold;
    int _rowSpacing = 0;
    int _columnSpacing = 0;
    Qt::Alignment _rowAlignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// One child at most `maxWidth` wide: centred (Qt::AlignHCenter, the default) or at the left
// (Qt::AlignLeft). A child that expands vertically gets the full height; any other its own,
// at the top.
class MaxWidthLayout : public ItemsLayout {
    Q_OBJECT
public:
    explicit MaxWidthLayout(int maxWidth, Qt::Alignment alignment = Qt::AlignHCenter, QWidget* parent = nullptr);
    void setWidget(QWidget* w);
    int maxWidth() const { return _maxWidth; }
    void setMaxWidth(int maxWidth);

    QSize leastSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override;

protected:
    int contentHeight(int width) const override;
    int contentWidth() const override;

private:
    int _maxWidth;
    Qt::Alignment _alignment;
};

// A scroll area whose size hint follows its content up to a cap, so a short form gives a short
// dialog and a long one scrolls inside it. Transparent, no frame, no horizontal scrolling.
class ShrinkScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ShrinkScrollArea(QWidget* parent = nullptr);
    // Installs the content, made transparent.
    void setContent(QWidget* content);
    int cap() const { return _cap; }
    void setCap(int cap);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int _cap = QWIDGETSIZE_MAX;
};

} // namespace kit::foundation
