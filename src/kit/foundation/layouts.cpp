/*
 * Arranges widgets for Qt's layout system, with a shared base that stores the items and answers
 * the size questions, and derived layouts that supply the measuring and the placing. Qt asks for a
 * hint, a minimum or a height for a width; the base adds the margins, keeps the answers until
 * invalidate(), and leaves the sums to contentWidth, contentHeight and leastSize. setGeometry then
 * places the items with the same helpers that measured them, so the two passes agree on how items
 * wrap and share the width. Hidden items drop out of both passes. The scroll area at the end is a
 * widget, not a layout: it is as tall as its content up to a cap, and scrolls beyond it.
 */
#include "kit/foundation/layouts.h"

#include <QEvent>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace kit::foundation {

// ---- ItemsLayout

ItemsLayout::~ItemsLayout()
{
    // The layout owns its items but not the widgets in them: deleting a QWidgetItem leaves its
    // widget to the parent widget.
    for (const Slot& s : std::as_const(_slots))
        delete s.item;
}

void ItemsLayout::addItem(QLayoutItem* item)
{
    // A null item must never enter _slots, because shown() and the destructor's callers of the
    // list use each item without a check.
    if (!item)
        return;
    _slots.append(Slot{.item = item});
    invalidate();
}

QLayoutItem* ItemsLayout::itemAt(int index) const
{
    // QLayout walks the items from 0 until the first null, so an index past the end has to answer
    // null and not assert.
    return index >= 0 && index < _slots.size() ? _slots.at(index).item : nullptr;
}

QLayoutItem* ItemsLayout::takeAt(int index)
{
    if (index < 0 || index >= _slots.size())
        return nullptr;
    // Ownership passes to the caller here; the destructor no longer sees the item, so the caller
    // has to delete it, as MaxWidthLayout::setWidget does.
    QLayoutItem* item = _slots.takeAt(index).item;
    invalidate();
    return item;
}

// Drops every cached answer and then lets QLayout ask for a new layout pass. Qt also calls this
// when a child's size hints change, so whatever alters a measurement (a gap, a threshold, a slot)
// has to end up here, or the old sizes would go on being used.
void ItemsLayout::invalidate()
{
    _hfwWidth = -1;
    _hint.reset();
    _least.reset();
    QLayout::invalidate();
}

// The way a widget gets into a layout here. The caller fills in the stretch and the width limits,
// and this adds the item. An index outside the present slots, including one equal to their number,
// appends.
void ItemsLayout::addSlot(QWidget* w, Slot values, Qt::Alignment alignment, int index)
{
    if (!w)
        return;
    // Gives the widget the layout's parent widget and takes it out of a layout it was in before;
    // without it the widget could be managed by two layouts.
    addChildWidget(w);
    auto* item = new QWidgetItem(w);
    item->setAlignment(alignment);
    values.item = item;
    if (index >= 0 && index < _slots.size())
        _slots.insert(index, values);
    else
        _slots.append(values);
    invalidate();
}

// The slots that take up room now, in order. An item for a hidden widget counts as empty, so it
// costs neither its size nor a gap. The pointers lead into _slots and hold only until a slot is
// added or taken, so use them within one call and don't keep them.
QList<const ItemsLayout::Slot*> ItemsLayout::shown() const
{
    QList<const Slot*> out;
    for (const Slot& s : _slots) {
        if (!s.item->isEmpty())
            out.append(&s);
    }
    return out;
}

int ItemsLayout::heightOf(const QLayoutItem* item, int width)
{
    // A wrapping item's minimum height is its height at its narrowest width, which says
    // nothing about this width; its own heightForWidth already keeps a widget's set limits.
    if (item->hasHeightForWidth())
        return std::max(0, item->heightForWidth(width));
    // The upper bound is raised to the minimum because std::clamp needs its bounds in order. With
    // a hint of 20, a minimum of 30 and a maximum of 25 the bounds become 30 and 30, and the
    // minimum wins.
    const int h = item->sizeHint().height();
    return std::clamp(h, item->minimumSize().height(),
                      std::max(item->minimumSize().height(), item->maximumSize().height()));
}

// The minimum of items placed one under another: the widest minimum width and the sum of the
// minimum heights. Heights 10, 20 and 30 with a gap of 8 make 60 + 16 = 76, before the margins.
QSize ItemsLayout::stackedMinimum(int gap) const
{
    const auto items = shown();
    int w = 0;
    int h = 0;
    for (const Slot* s : items) {
        w = std::max(w, s->item->minimumSize().width());
        h += s->item->minimumSize().height();
    }
    h += items.isEmpty() ? 0 : gap * int(items.size() - 1);
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

// Remembers one width only, the last one asked for, since a layout pass tends to repeat it. The
// width includes the margins, while contentHeight gets what is left inside them.
int ItemsLayout::heightForWidth(int width) const
{
    if (width != _hfwWidth) {
        const QMargins m = contentsMargins();
        _hfwHeight = contentHeight(std::max(0, width - m.left() - m.right())) + m.top() + m.bottom();
        _hfwWidth = width;
    }
    return _hfwHeight;
}

QSize ItemsLayout::sizeHint() const
{
    if (!_hint) {
        const QMargins m = contentsMargins();
        const int w = contentWidth() + m.left() + m.right();
        // The height belongs to the preferred width, not to the width the layout will get; the
        // real height comes later from heightForWidth.
        _hint = QSize(w, heightForWidth(w));
    }
    return *_hint;
}

QSize ItemsLayout::minimumSize() const
{
    if (!_least)
        _least = leastSize();
    return *_least;
}

// ---- ColLayout

namespace {

// Width and left edge of an item within [x, x + width) by its horizontal alignment.
QPair<int, int> alignedAcross(const QLayoutItem* item, int x, int width)
{
    const Qt::Alignment a = item->alignment() & Qt::AlignHorizontal_Mask;
    if (!a)
        return {x, width};
    const int w = std::min(width, item->sizeHint().width());
    if (a & Qt::AlignRight)
        return {x + width - w, w};
    if (a & Qt::AlignHCenter)
        return {x + (width - w) / 2, w};
    return {x, w};
}

} // namespace

// The margins are set to zero because a layout otherwise takes them from the style.
ColLayout::ColLayout(int gap, QWidget* parent) : ItemsLayout(parent), _gap(gap) { setContentsMargins(0, 0, 0, 0); }

void ColLayout::addWidget(QWidget* w, int stretch, Qt::Alignment alignment)
{
    addSlot(w, Slot{.stretch = stretch}, alignment);
}

void ColLayout::insertWidget(int index, QWidget* w, int stretch, Qt::Alignment alignment)
{
    addSlot(w, Slot{.stretch = stretch}, alignment, index);
}

void ColLayout::setGap(int gap)
{
    _gap = gap;
    invalidate();
}

int ColLayout::contentHeight(int width) const
{
    const auto items = shown();
    int h = 0;
    for (const Slot* s : items)
        h += heightOf(s->item, alignedAcross(s->item, 0, width).second);
    return h + (items.isEmpty() ? 0 : _gap * int(items.size() - 1));
}

int ColLayout::contentWidth() const
{
    int w = 0;
    for (const Slot* s : shown())
        w = std::max(w, s->item->sizeHint().width());
    return w;
}

QSize ColLayout::leastSize() const { return stackedMinimum(_gap); }

Qt::Orientations ColLayout::expandingDirections() const
{
    Qt::Orientations o;
    for (const Slot* s : shown()) {
        o |= s->item->expandingDirections();
        // A stretching slot makes the whole column ask for height, even when its widget doesn't;
        // otherwise a parent layout might leave nothing for it to share.
        if (s->stretch > 0)
            o |= Qt::Vertical;
    }
    return o;
}

void ColLayout::setGeometry(const QRect& rect)
{
    // Has to come first: contentsRect() is worked out from the rectangle stored by this call. The
    // other layouts here keep the same order.
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const auto items = shown();
    QList<int> heights;
    int fixed = 0;
    int stretches = 0;
    for (const Slot* s : items) {
        const int h = s->stretch > 0 ? 0 : heightOf(s->item, alignedAcross(s->item, 0, area.width()).second);
        heights.append(h);
        fixed += h;
        stretches += std::max(0, s->stretch);
    }
    const int gaps = items.isEmpty() ? 0 : _gap * int(items.size() - 1);
    // What the fixed items and the gaps leave over. It stops at 0, so in an area that is too short
    // the stretching items get no height and not a negative one. With no stretching item it simply
    // stays empty at the bottom.
    int left = std::max(0, area.height() - fixed - gaps);
    int stretchLeft = stretches;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->stretch > 0 && stretchLeft > 0) {
            // Each share is taken from what is still left and divided by the stretch still left,
            // so rounding loses no pixel. For 100 pixels and three stretches of 1 the shares are
            // 33, then 67 / 2 = 33, then 34.
            const int share = left * items[i]->stretch / stretchLeft;
            heights[i] = share;
            left -= share;
            stretchLeft -= items[i]->stretch;
        }
    }
    int y = area.top();
    for (int i = 0; i < items.size(); ++i) {
        const auto [x, w] = alignedAcross(items[i]->item, area.left(), area.width());
        items[i]->item->setGeometry(QRect(x, y, w, heights[i]));
        y += heights[i] + _gap;
    }
}

// ---- EqualRowLayout

EqualRowLayout::EqualRowLayout(int gap, QWidget* parent) : ItemsLayout(parent), _gap(gap)
{
    setContentsMargins(0, 0, 0, 0);
}

// The cell ignores the alignment; QWidgetItem applies it inside the rectangle that setGeometry
// hands over.
void EqualRowLayout::addWidget(QWidget* w, Qt::Alignment alignment) { addSlot(w, Slot{}, alignment); }

void EqualRowLayout::setGap(int gap)
{
    _gap = gap;
    invalidate();
}

// Left edge and width of cell i of n in a row w wide. n must be above zero, which holds for the
// callers because they ask only while looping over the items. With w = 100, a gap of 10 and n = 3
// each cell is 26.67 wide: the cells run 0 to 27, 37 to 63 and 73 to 100, so they are 27, 26 and
// 27 wide.
QPair<int, int> EqualRowLayout::cell(int i, int n, int w) const
{
    // Edges rounded from exact fractions, so the cells differ by at most one pixel and the
    // row ends exactly at the right edge.
    const double each = double(w - _gap * (n - 1)) / n;
    const int left = int(std::lround(i * (each + _gap)));
    const int right = int(std::lround(i * (each + _gap) + each));
    // Gaps wider than the row make the exact width negative; the cell then gets 0.
    return {left, std::max(0, right - left)};
}

int EqualRowLayout::contentHeight(int width) const
{
    const auto items = shown();
    int h = 0;
    for (int i = 0; i < items.size(); ++i)
        h = std::max(h, heightOf(items[i]->item, cell(i, int(items.size()), width).second));
    return h;
}

int EqualRowLayout::contentWidth() const
{
    const auto items = shown();
    int widest = 0;
    for (const Slot* s : items)
        widest = std::max(widest, s->item->sizeHint().width());
    // Every cell has to be as wide as the widest hint, because the cells are equal: hints of 40,
    // 60 and 50 with a gap of 10 ask for 3 * 60 + 20 = 200, not 170.
    return items.isEmpty() ? 0 : widest * int(items.size()) + _gap * int(items.size() - 1);
}

QSize EqualRowLayout::leastSize() const
{
    const auto items = shown();
    int widest = 0;
    int h = 0;
    for (const Slot* s : items) {
        widest = std::max(widest, s->item->minimumSize().width());
        h = std::max(h, s->item->minimumSize().height());
    }
    const QMargins m = contentsMargins();
    const int w = items.isEmpty() ? 0 : widest * int(items.size()) + _gap * int(items.size() - 1);
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void EqualRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const auto items = shown();
    const int n = int(items.size());
    // All cells take the height of the tallest item at its cell width, not the height of the area;
    // extra height stays empty below the row.
    const int h = contentHeight(area.width());
    for (int i = 0; i < n; ++i) {
        const auto [x, w] = cell(i, n, area.width());
        items[i]->item->setGeometry(QRect(area.left() + x, area.top(), w, h));
    }
}

// ---- FlowLayout

FlowLayout::FlowLayout(int across, int between, QWidget* parent)
    : ItemsLayout(parent), _across(across), _between(between)
{
    setContentsMargins(0, 0, 0, 0);
}

void FlowLayout::addWidget(QWidget* w) { addSlot(w, Slot{}, {}); }

void FlowLayout::setSpacing(int across, int between)
{
    _across = across;
    _between = between;
    invalidate();
}

void FlowLayout::setCentred(bool centred)
{
    _centred = centred;
    invalidate();
}

// Breaks the items into lines, and moves them only when place is set. Measuring and placing share
// this one pass, so the height promised and the lines drawn can't differ. Returns the height used
// without margins, 0 when nothing is shown.
int FlowLayout::run(const QRect& area, bool place) const
{
    struct Placed {
        QLayoutItem* item;
        int x, w, h;
    };
    QList<Placed> line;
    int y = area.top();
    int lineWidth = 0;
    int lineHeight = 0;
    bool anyLine = false;
    auto flush = [&] {
        if (line.isEmpty())
            return;
        if (place) {
            // Each line is centred by its own width, which is why placing waits until the line is
            // complete.
            const int shift = _centred ? (area.width() - lineWidth) / 2 : 0;
            for (const Placed& p : line)
                p.item->setGeometry(QRect(area.left() + shift + p.x, y, p.w, p.h));
        }
        // Adds the space after every line, the last one too; the return value takes that one off
        // again.
        y += lineHeight + _between;
        anyLine = true;
        line.clear();
        lineWidth = 0;
        lineHeight = 0;
    };
    for (const Slot* s : shown()) {
        // An item wider than the area is cut to it, so it gets a line to itself and is measured at
        // the narrower width.
        const int w = std::min(s->item->sizeHint().width(), area.width());
        const int h = heightOf(s->item, w);
        const int x = line.isEmpty() ? 0 : lineWidth + _across;
        // An empty line is never broken, or a wide item would find no line at all. In a width of
        // 100 with 10 between, items of 40, 40 and 30 go to 0 and 50; the third would start at
        // 100, so it opens the next line at 0.
        if (!line.isEmpty() && x + w > area.width())
            flush();
        // Worked out again because flush() may have just emptied the line.
        const int at = line.isEmpty() ? 0 : lineWidth + _across;
        line.append(Placed{s->item, at, w, h});
        lineWidth = at + w;
        lineHeight = std::max(lineHeight, h);
    }
    flush();
    return anyLine ? y - _between - area.top() : 0;
}

// The height of the rectangle is 0 because run() reads only its width and its top.
int FlowLayout::contentHeight(int width) const { return run(QRect(0, 0, width, 0), false); }

// The width that holds everything on one line, so the hint is the unwrapped form.
int FlowLayout::contentWidth() const
{
    const auto items = shown();
    int w = 0;
    for (const Slot* s : items)
        w += s->item->sizeHint().width();
    return items.isEmpty() ? 0 : w + _across * int(items.size() - 1);
}

QSize FlowLayout::leastSize() const
{
    int w = 0;
    for (const Slot* s : shown())
        w = std::max(w, s->item->minimumSize().width());
    const QMargins m = contentsMargins();
    // The height at the narrowest allowed width, where the lines wrap the most.
    return {w + m.left() + m.right(), heightForWidth(w + m.left() + m.right())};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    run(contentsRect(), true);
}

// ---- RowColumnLayout

RowColumnLayout::RowColumnLayout(int threshold, QWidget* parent) : ItemsLayout(parent), _threshold(threshold)
{
    setContentsMargins(0, 0, 0, 0);
}

void RowColumnLayout::addWidget(QWidget* w, RowFit fit)
{
    addSlot(w, Slot{.stretch = fit.stretch, .minWidth = fit.minWidth, .maxWidth = fit.maxWidth}, {});
}

void RowColumnLayout::setThreshold(int threshold)
{
    _threshold = threshold;
    invalidate();
}

void RowColumnLayout::setRowSpacing(int spacing)
{
    _rowSpacing = spacing;
    invalidate();
}

void RowColumnLayout::setColumnSpacing(int spacing)
{
    _columnSpacing = spacing;
    invalidate();
}

void RowColumnLayout::setRowAlignment(Qt::Alignment alignment)
{
    _rowAlignment = alignment;
    invalidate();
}

// Widths of the shown items in the row form, in the order of shown(), so both lists share an
// index. An item without stretch keeps its hint within its limits; a stretching one takes a share
// of the rest, and its limits don't apply. In 300 with spacing 10, an item held to 100 and
// stretches of 1 and 2 leave 180, shared as 60 and 120.
QList<int> RowColumnLayout::rowWidths(int width) const
{
    const auto items = shown();
    QList<int> widths;
    int fixed = 0;
    int stretches = 0;
    for (const Slot* s : items) {
        const int w = s->stretch > 0
            ? 0
            : std::clamp(s->item->sizeHint().width(), s->minWidth, std::max(s->minWidth, s->maxWidth));
        widths.append(w);
        fixed += w;
        stretches += std::max(0, s->stretch);
    }
    const int spacing = items.isEmpty() ? 0 : _rowSpacing * int(items.size() - 1);
    int left = std::max(0, width - fixed - spacing);
    int stretchLeft = stretches;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->stretch > 0 && stretchLeft > 0) {
            const int share = left * items[i]->stretch / stretchLeft;
            widths[i] = share;
            left -= share;
            stretchLeft -= items[i]->stretch;
        }
    }
    return widths;
}

int RowColumnLayout::rowHeight(int width) const
{
    const auto items = shown();
    const QList<int> widths = rowWidths(width);
    int h = 0;
    for (int i = 0; i < items.size(); ++i)
        h = std::max(h, heightOf(items[i]->item, widths[i]));
    return h;
}

int RowColumnLayout::columnHeight(int width) const
{
    const auto items = shown();
    int h = 0;
    for (const Slot* s : items)
        h += heightOf(s->item, width);
    return h + (items.isEmpty() ? 0 : _columnSpacing * int(items.size() - 1));
}

int RowColumnLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int inner = std::max(0, width - m.left() - m.right());
    // The form is chosen by the outer width, margins included, here as in setGeometry. Choosing by
    // the inner width in one of them would measure a row and place a column at widths near the
    // switch.
    return (isRowAt(width) ? rowHeight(inner) : columnHeight(inner)) + m.top() + m.bottom();
}

int RowColumnLayout::contentHeight(int width) const
{
    // Only reached through ItemsLayout::sizeHint; the form follows the outer width there.
    const QMargins m = contentsMargins();
    return isRowAt(width + m.left() + m.right()) ? rowHeight(width) : columnHeight(width);
}

int RowColumnLayout::contentWidth() const
{
    const auto items = shown();
    int w = 0;
    for (const Slot* s : items)
        w += std::clamp(s->item->sizeHint().width(), s->minWidth, std::max(s->minWidth, s->maxWidth));
    return items.isEmpty() ? 0 : w + _rowSpacing * int(items.size() - 1);
}

// The minimum is that of the column even while the row is shown. The minimum of the row would keep
// the parent from becoming narrow enough to switch to the column.
QSize RowColumnLayout::leastSize() const { return stackedMinimum(_columnSpacing); }

void RowColumnLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const auto items = shown();
    if (!isRowAt(rect.width())) {
        int y = area.top();
        for (const Slot* s : items) {
            const int h = heightOf(s->item, area.width());
            s->item->setGeometry(QRect(area.left(), y, area.width(), h));
            y += h + _columnSpacing;
        }
        return;
    }
    const QList<int> widths = rowWidths(area.width());
    int used = 0;
    for (int w : widths)
        used += w;
    // Stretching items use up all the spare width, so the horizontal alignment below shows only in
    // a row without them. An area of 200 with 150 used starts 25 in when centred.
    used += items.isEmpty() ? 0 : _rowSpacing * int(items.size() - 1);
    int x = area.left();
    if (_rowAlignment & Qt::AlignRight)
        x += std::max(0, area.width() - used);
    else if (_rowAlignment & Qt::AlignHCenter)
        x += std::max(0, area.width() - used) / 2;
    for (int i = 0; i < items.size(); ++i) {
        // Unlike in the column form, an item is held to the height of the area, so the vertical
        // offsets below can't be negative.
        const int h = std::min(area.height(), heightOf(items[i]->item, widths[i]));
        int y = area.top();
        if (_rowAlignment & Qt::AlignBottom)
            y += area.height() - h;
        else if (_rowAlignment & Qt::AlignVCenter)
            y += (area.height() - h) / 2;
        items[i]->item->setGeometry(QRect(x, y, widths[i], h));
        x += widths[i] + _rowSpacing;
    }
}

// ---- MaxWidthLayout

MaxWidthLayout::MaxWidthLayout(int maxWidth, Qt::Alignment alignment, QWidget* parent)
    : ItemsLayout(parent), _maxWidth(maxWidth), _alignment(alignment)
{
    setContentsMargins(0, 0, 0, 0);
}

// Holds one widget at a time: the old item is deleted, but its widget stays a child of the parent,
// so it is hidden or it would remain on screen where it was. Setting the same widget again doesn't
// hide it. With null the layout is left empty.
void MaxWidthLayout::setWidget(QWidget* w)
{
    while (!_slots.isEmpty()) {
        QLayoutItem* old = takeAt(0);
        if (old->widget() && old->widget() != w)
            old->widget()->hide();
        delete old;
    }
    addSlot(w, Slot{}, {});
}

void MaxWidthLayout::setMaxWidth(int maxWidth)
{
    _maxWidth = maxWidth;
    invalidate();
}

int MaxWidthLayout::contentHeight(int width) const
{
    const auto items = shown();
    return items.isEmpty() ? 0 : heightOf(items.first()->item, std::min(width, _maxWidth));
}

int MaxWidthLayout::contentWidth() const
{
    const auto items = shown();
    return items.isEmpty() ? 0 : std::min(items.first()->item->sizeHint().width(), _maxWidth);
}

QSize MaxWidthLayout::leastSize() const
{
    const auto items = shown();
    const QMargins m = contentsMargins();
    QSize s = items.isEmpty() ? QSize() : items.first()->item->minimumSize();
    s.setWidth(std::min(s.width(), _maxWidth));
    return s.grownBy(m);
}

Qt::Orientations MaxWidthLayout::expandingDirections() const
{
    const auto items = shown();
    // Always asks for width, so that the parent offers more than the maximum and there is room to
    // centre the item in.
    return Qt::Horizontal | (items.isEmpty() ? Qt::Orientations() : items.first()->item->expandingDirections());
}

void MaxWidthLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const auto items = shown();
    if (items.isEmpty())
        return;
    QLayoutItem* item = items.first()->item;
    const QRect area = contentsRect();
    // An area 1000 wide with a maximum of 640 leaves 360, so a centred item starts 180 in.
    const int w = std::min(area.width(), _maxWidth);
    const int x = (_alignment & Qt::AlignHCenter) ? area.left() + (area.width() - w) / 2 : area.left();
    const int h =
        (item->expandingDirections() & Qt::Vertical) ? area.height() : std::min(area.height(), heightOf(item, w));
    item->setGeometry(QRect(x, area.top(), w, h));
}

// ---- ShrinkScrollArea

ShrinkScrollArea::ShrinkScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // No stop for Tab, which would show nothing: the focus goes to the controls in it, and the
    // page keys scroll it from them.
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells a parent layout to ask heightForWidth; without it the area would be sized by its plain
    // hint and not follow the wrapping of its content.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The content needs its layout before this call, because whether it wraps is looked at once, here.
// The scroll area takes ownership of the content.
void ShrinkScrollArea::setContent(QWidget* content)
{
    setWidget(content);
    if (content) {
        // After setWidget, which turns the fill on.
        content->setAutoFillBackground(false);
        content->installEventFilter(this);
        // A content that wraps is as tall as its width makes it. Its minimum height is its height
        // at its narrowest width, to which the area would hold it, ending it in an empty stretch.
        if (content->layout() && content->layout()->hasHeightForWidth()) {
            QSizePolicy policy = content->sizePolicy();
            policy.setVerticalPolicy(QSizePolicy::Ignored);
            content->setSizePolicy(policy);
        }
    }
    updateGeometry();
}

void ShrinkScrollArea::setCap(int cap)
{
    // Asked from inside a layout's height-for-width: a request for another layout when nothing
    // changed would run layouts for as long as the area is shown.
    cap = std::max(0, cap);
    if (cap == _cap)
        return;
    _cap = cap;
    updateGeometry();
}

// The content's height at this width, but no more than the cap, which includes the frame. Without
// a frame and with a cap of 300, content of 120 gives 120, and content of 500 gives 300 and
// scrolls.
int ShrinkScrollArea::heightForWidth(int width) const
{
    const int frame = 2 * frameWidth();
    const QWidget* content = widget();
    if (!content)
        return frame;
    const int inner = std::max(0, width - frame);
    const int h = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
    return std::min(_cap, h + frame);
}

QSize ShrinkScrollArea::sizeHint() const
{
    const int frame = 2 * frameWidth();
    const QWidget* content = widget();
    if (!content)
        return {frame, frame};
    const int w = content->sizeHint().width() + frame;
    return {w, heightForWidth(w)};
}

bool ShrinkScrollArea::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    // The base class still needs the event, since it refits the content and the scroll bars on the
    // same request.
    return QScrollArea::event(event);
}

bool ShrinkScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The content's layout changed: our size hint follows it.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    // Passed on and not swallowed: QScrollArea itself watches the content, to adjust the scroll
    // bars when it is resized.
    return QScrollArea::eventFilter(watched, event);
}

} // namespace kit::foundation
