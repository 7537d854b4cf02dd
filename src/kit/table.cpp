/*
 * Lays out and paints a table of fixed and flexible columns on a card that scrolls sideways when
 * the view is narrower than the columns need. VeTable sets the card's size in placeCard,
 * TableCard::place stacks the header and rows at that width, and each VeTableRow places its own
 * cells. Header labels, row heights and cells all take their columns from spansIn with the card's
 * full width, which keeps them in line. New rows, a resize or a layout request lead back to
 * placeCard, which measures again before placing. The functions in wide build cells that restyle
 * themselves when the theme changes.
 */
#include "kit/keep.h"
#include "kit/table.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "kit/theme.h"
#include "kit/foundation/text.h"
#include "kit/kit_base.h"
#include "kit/kit_cards.h"
#include "kit/wide_layout.h"
#include "kit/text_fit.h"

namespace kit {

using namespace foundation;

namespace {

constexpr int kGap = 16;   // between two columns
constexpr int kInset = 16; // from the card's edge to the first and last column
constexpr int kHeader = 36;
constexpr int kCellV = 6; // above and below the cells of a data row
constexpr qreal kRadius = 14;
constexpr int kBorder = 1;

// The columns' spans on a line `width` wide whose content starts `inset` in from each side: a
// fixed column at exactly its width, the flexible ones sharing what is left.
QList<QPair<int, int>> spansIn(const QList<TCol>& columns, int width, int inset)
{
    int fixed = 0, flexible = 0;
    for (const TCol& c : columns) {
        if (c.width)
            fixed += *c.width;
        else
            ++flexible;
    }
    // An empty column list has no gaps; without the test the product would be -16.
    const int gaps = columns.isEmpty() ? 0 : kGap * int(columns.size() - 1);
    // Clamped at 0: on a line too narrow for the fixed columns the flexible ones get no width and
    // the fixed ones run past the right inset.
    const int room = std::max(0, width - 2 * inset - gaps - fixed);
    const int each = flexible ? room / flexible : 0;
    // The pixels lost by the division go one each to the first flexible columns. For two flexible
    // columns and one of 100 on a line of 401, room is 401 - 32 - 32 - 100 = 237, so they get 119
    // and 118, and the last column ends at 385, exactly 16 before the edge.
    int extra = flexible ? room - each * flexible : 0;
    QList<QPair<int, int>> out;
    int x = inset;
    for (const TCol& c : columns) {
        // A fixed column does not evaluate the decrement, so it uses up none of the extra pixels.
        const int w = c.width ? *c.width : each + (extra-- > 0 ? 1 : 0);
        out.append({x, w});
        x += w + kGap;
    }
    return out;
}

TextStyle labelStyle() { return ts({.size = 12, .height = 16, .weight = 600, .color = VeContext::c().muted}); }

TextStyle sectionStyle()
{
    TextStyle s = ts({.size = 13, .height = 18, .weight = 600, .color = VeContext::c().muted});
    s.letterSpacing = 0.8;
    return s;
}

// Presents a row to assistive technology. The role is chosen once, at construction, from whether
// the row has a tap handler; state, name and actions are read from the row at each query.
class TableRowAccessible : public QAccessibleWidget {
public:
    explicit TableRowAccessible(VeTableRow* row)
        : QAccessibleWidget(row, row->isTappable() ? QAccessible::Button : QAccessible::Row)
    {}
    VeTableRow* row() const { return static_cast<VeTableRow*>(widget()); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = !row()->isSection();
        s.selected = row()->isSelected();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        // A section without an accessible name of its own is read out by its heading text, in the
        // upper case shown.
        if (t == QAccessible::Name && row()->accessibleName().isEmpty() && row()->sectionText())
            return row()->sectionText()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return row()->isTappable() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && row()->isTappable())
            row()->click();
    }
};

QAccessibleInterface* tableRowFactory(const QString& key, QObject* object)
{
    // The class name is compared before the static_cast, because Qt offers each installed factory
    // objects of other classes too; returning null lets it go on to the next factory.
    if (key == QLatin1String(VeTableRow::staticMetaObject.className()) && object && object->isWidgetType())
        return new TableRowAccessible(static_cast<VeTableRow*>(object));
    return nullptr;
}

} // namespace

// The rounded card: the surface, the header's band, the dividers and the border; the rows
// paint their own fills inside it.
class TableCard : public QWidget {
public:
    explicit TableCard(VeTable* table) : QWidget(table), _table(table) { setObjectName(QStringLiteral("table.card")); }

    // Adds up the same parts as place(): border, header, then a 1-px divider and the row's height
    // for each row, and the lower border. Two rows of 52 give 1 + 36 + 2 * 53 + 1 = 144. A change
    // to one method must be made in the other, or the last row no longer meets the card's edge.
    int heightAt(int width) const
    {
        int y = kBorder + kHeader;
        for (const VeTableRow* row : _table->_rows)
            y += 1 + kit::heightAt(row, width - 2 * kBorder);
        return y + kBorder;
    }

    void place()
    {
        const int w = width();
        // A change of the header's size reaches VeTable::eventFilter, which then sets the labels
        // into their columns.
        _table->_header->setGeometry(kBorder, kBorder, w - 2 * kBorder, kHeader);
        _dividers.clear();
        int y = kBorder + kHeader;
        for (VeTableRow* row : _table->_rows) {
            _dividers.append(QRect(kBorder, y, w - 2 * kBorder, 1));
            y += 1;
            const int h = kit::heightAt(row, w - 2 * kBorder);
            row->setGeometry(kBorder, y, w - 2 * kBorder, h);
            y += h;
        }
        // Only the last row is rounded, by 13: it stands 1 inside the border, so its corner runs
        // parallel to the card's radius of 14. Earlier rows are reset to 0 because the last one
        // may have changed.
        for (int i = 0; i < _table->_rows.size(); ++i)
            _table->_rows[i]->setBottomRadius(i + 1 == _table->_rows.size() ? kRadius - kBorder : 0);
        update();
    }

protected:
    bool event(QEvent* event) override
    {
        // The rows stand in no layout, so when one of them reports a new size hint the request
        // arrives here, and the table measures the whole card again.
        if (event->type() == QEvent::LayoutRequest)
            _table->placeCard();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override
    {
        const VeColors& c = VeContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath outer;
        // Moved in by half a pixel so that the 1-px pen, centred on the path, covers whole pixels
        // along the straight edges.
        outer.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
        p.fillPath(outer, c.surface);
        p.save();
        // The header's band is a plain rectangle; the clip keeps it out of the rounded top
        // corners. The border is drawn after the clip is lifted, over the edges of the fills.
        p.setClipPath(outer);
        p.fillRect(QRect(0, 0, width(), kBorder + kHeader), c.page);
        p.setRenderHint(QPainter::Antialiasing, false);
        for (const QRect& d : _dividers)
            p.fillRect(d, c.line);
        p.restore();
        p.setPen(QPen(c.line, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(outer);
    }

private:
    VeTable* _table;
    QList<QRect> _dividers;
};

// ---- VeTable

VeTable::VeTable(VeTableFields fields, QWidget* parent)
    : QScrollArea(parent), _columns(std::move(fields.columns)), _flexWidth(fields.flexWidth)
{
    setObjectName(QStringLiteral("veTable"));
    setFrameShape(QFrame::NoFrame);
    // The card's size is set by placeCard alone; a resizable widget would be fitted to the
    // viewport and could not keep its least width.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The table asks for its full height through heightForWidth, so only sideways scrolling is
    // left to it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* card = new TableCard(this);
    _card = card;
    _header = new QWidget(card);
    _header->setObjectName(QStringLiteral("table.header"));
    for (const TCol& col : _columns) {
        auto* label =
            new VText(VTextFields{.text = col.label,
                                  .style = labelStyle(),
                                  .maxLines = 1,
                                  .alignment = (col.align ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter},
                      _header);
        _labels.append(label);
    }
    // Labels are appended in column order, which the filter relies on when it pairs label i with
    // column i.
    _header->installEventFilter(this);
    kit::onThemeChange(this, [this] {
        for (VText* l : std::as_const(_labels))
            l->setStyle(labelStyle());
    });
    setWidget(card);
    setRows(std::move(fields.rows));
}

// With flexWidth 200, one flexible column and fixed ones of 110 and 120 need 32 + 200 + 110 + 120
// + 32 = 494; a narrower view scrolls.
int VeTable::leastWidthOf(const QList<TCol>& columns, int flexWidth)
{
    int w = 2 * kInset;
    for (const TCol& c : columns)
        w += c.width.value_or(flexWidth);
    if (!columns.isEmpty())
        w += kGap * int(columns.size() - 1);
    return w;
}

QList<QPair<int, int>> VeTable::spans(const QList<TCol>& columns, int lineWidth)
{
    return spansIn(columns, lineWidth, kInset);
}

void VeTable::setRows(QList<TRow> rows)
{
    // deleteLater keeps the old rows alive until control returns to the event loop, so a row's own
    // tap handler can replace the rows. They leave the list at once and are no longer measured or
    // placed.
    for (VeTableRow* row : std::as_const(_rows))
        row->deleteLater();
    _rows.clear();
    for (TRow& r : rows) {
        auto* row = new VeTableRow(std::move(r), _columns, _card, _flexWidth);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        row->show();
        _rows.append(row);
    }
    placeCard();
    updateGeometry();
}

bool VeTable::scrolls() const { return width() < leastWidth(); }

int VeTable::cardWidthAt(int width) const { return std::max(width, leastWidth()); }

int VeTable::cardHeightAt(int cardWidth) const { return static_cast<TableCard*>(_card)->heightAt(cardWidth); }

int VeTable::heightForWidth(int width) const
{
    // Below the least width the sideways scroll bar takes its height from the view, so that height
    // is added and the last row stays uncovered.
    const int bar = width < leastWidth() ? horizontalScrollBar()->sizeHint().height() : 0;
    return cardHeightAt(cardWidthAt(width)) + bar;
}

QSize VeTable::sizeHint() const
{
    const int w = leastWidth();
    return {w, heightForWidth(w)};
}

// The width of 0 lets a surrounding layout squeeze the table below its least width, which is when
// it starts to scroll.
QSize VeTable::minimumSizeHint() const { return {0, heightForWidth(leastWidth())}; }

void VeTable::placeCard()
{
    const int w = cardWidthAt(viewport()->width());
    const QSize size(w, cardHeightAt(w));
    // A new size brings place() about through the card's resize event. At an unchanged size no
    // such event comes, yet rows may have been replaced or changed height among themselves, so
    // place() is called directly.
    if (_card->size() != size)
        _card->resize(size);
    else
        static_cast<TableCard*>(_card)->place();
    // Asks the surrounding layout for another height only when the wanted one differs from the
    // present one.
    const int h = heightForWidth(width());
    if (h != height())
        updateGeometry();
}

void VeTable::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeCard();
}

void VeTable::wheelEvent(QWheelEvent* event)
{
    // Up and down belong to the page around the table.
    if (std::abs(event->angleDelta().y()) > std::abs(event->angleDelta().x()) || !scrolls()) {
        // An ignored wheel event passes on to the parent widget, so the page scrolls while the
        // pointer is over the table.
        event->ignore();
        return;
    }
    QScrollArea::wheelEvent(event);
}

bool VeTable::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        placeCard();
    return QScrollArea::event(event);
}

bool VeTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _header && event->type() == QEvent::Resize) {
        // The header's labels stand in the columns of a line as wide as the card.
        const auto cols = spansIn(_columns, _header->width() + 2 * kBorder, kInset);
        // The header starts 1 inside the card, so its width gets 2 added back before the columns
        // are worked out, and each left edge is moved by 1: the first column, at 16 on the card,
        // is at 15 here.
        for (int i = 0; i < _labels.size(); ++i)
            _labels[i]->setGeometry(cols[i].first - kBorder, 0, cols[i].second, kHeader);
    }
    return QScrollArea::eventFilter(watched, event);
}

// ---- VeTableRow

VeTableRow::VeTableRow(TRow row, QList<TCol> columns, QWidget* parent, int flexWidth)
    : Pressable(parent), _row(std::move(row)), _columns(std::move(columns)), _flexWidth(flexWidth)
{
    // The static initialiser runs once per process, so the factory is installed with the first row
    // and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(tableRowFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(isSection() ? QStringLiteral("table.section") : QStringLiteral("table.row"));
    if (!_row.key.isEmpty())
        keep::setKey(this, _row.key);
    if (isSection()) {
        _section = new VText(VTextFields{.text = _row.section->toUpper(),
                                         .style = sectionStyle(),
                                         .maxLines = 1,
                                         .alignment = Qt::AlignLeft | Qt::AlignVCenter},
                             this);
        // A heading shows its text only.
        for (QWidget* cell : _row.cells)
            delete cell;
        _row.cells.clear();
        kit::onThemeChange(this, [this] { _section->setStyle(sectionStyle()); });
    } else {
        _row.cells.removeAll(nullptr);
        // As children the cells are deleted with the row.
        for (QWidget* cell : _row.cells)
            cell->setParent(this);
    }
    if (isTappable()) {
        onPressed = _row.onTap;
    } else {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover, false);
        unsetCursor();
    }
}

void VeTableRow::setBottomRadius(qreal radius)
{
    // place() calls this for every row each time; the early return avoids needless repaints.
    if (radius == _bottomRadius)
        return;
    _bottomRadius = radius;
    update();
}

// A cell whose horizontal policy can expand fills the column, and `right` has no effect on it. Any
// other gets its hinted width, at most the column's: a hint of 60 in a column at 300 of width 110
// gives {350, 60} when right and {300, 60} otherwise.
QPair<int, int> VeTableRow::cellSpan(const QWidget* cell, QPair<int, int> column, bool right)
{
    const auto [x, w] = column;
    if (cell->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)
        return {x, w};
    const int cw = std::min(w, kit::hintOf(cell).width());
    return {right ? x + w - cw : x, cw};
}

int VeTableRow::heightForWidth(int width) const
{
    if (isSection())
        return _row.height;
    // The spans of a line as wide as the card (this row stands 1 in from its edges).
    const auto cols = spansIn(_columns, width + 2 * kBorder, kInset);
    // Measures each cell at the width place() will give it, since wrapped content may grow as it
    // narrows. Hidden cells and cells beyond the columns do not count. With the least height of
    // 52, a tallest cell of 45 makes the row 57, one of 30 leaves it at 52.
    int tallest = 0;
    for (int i = 0; i < _row.cells.size() && i < cols.size(); ++i) {
        const QWidget* cell = _row.cells[i];
        if (cell->isHidden())
            continue;
        tallest = std::max(tallest, kit::heightAt(cell, cellSpan(cell, cols[i], _columns[i].align).second));
    }
    return std::max(_row.height, tallest + 2 * kCellV);
}

QSize VeTableRow::sizeHint() const
{
    const int w = VeTable::leastWidthOf(_columns, _flexWidth) - 2 * kBorder;
    return {w, heightForWidth(w)};
}

void VeTableRow::place()
{
    if (_section) {
        // 15 from the row's edge is 16 from the card's, level with the first column.
        _section->setGeometry(kInset - kBorder, 0, std::max(0, width() - 2 * (kInset - kBorder)), height());
        return;
    }
    const auto cols = spansIn(_columns, width() + 2 * kBorder, kInset);
    for (int i = 0; i < _row.cells.size(); ++i) {
        QWidget* cell = _row.cells[i];
        if (i >= cols.size()) {
            cell->hide(); // a cell without a column has nowhere to stand
            continue;
        }
        const auto [x, w] = cellSpan(cell, cols[i], _columns[i].align);
        // Keeps 6 free above and below even when the row is lower than the cell would like, then
        // centres it: a cell of 30 in a row of 52 stands at 11.
        const int h = std::min(kit::heightAt(cell, w), std::max(0, height() - 2 * kCellV));
        cell->setGeometry(x - kBorder, (height() - h) / 2, w, h);
    }
}

void VeTableRow::resizeEvent(QResizeEvent*) { place(); }

void VeTableRow::enterEvent(QEnterEvent* event)
{
    if (isTappable())
        Pressable::enterEvent(event);
}

QPainterPath VeTableRow::shape() const { return wide::bottomRounded(QRectF(rect()), _bottomRadius); }

// An unselected data row paints no fill, so the card's surface shows through. Fills follow shape()
// so the last row does not paint over the card's rounded corners.
void VeTableRow::paintEvent(QPaintEvent*)
{
    const VeColors& c = VeContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isSection())
        p.fillPath(shape(), c.page);
    else if (_row.selected)
        p.fillPath(shape(), c.soft);
    if (isTappable())
        paintStates(p);
}

// ---- cells

namespace wide {

namespace {

// Keeps a text's colour in step with the theme when it follows a theme role.
void follow(VText* text, std::function<TextStyle()> style)
{
    // The style is applied before the function is moved into the handler. The handler calls it
    // again at each theme change, so whatever it captures must be held by value.
    text->setStyle(style());
    kit::onThemeChange(text, [text, style = std::move(style)] { text->setStyle(style()); });
}

} // namespace

VText* cellText(const QWidget* context, const QString& text, CellTextArgs args)
{
    Q_UNUSED(context);
    auto* v = new VText(VTextFields{.text = text, .maxLines = 1, .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    kit::tipWhenCut(v);
    follow(v, [args] {
        // An invalid colour is looked up as the theme's ink on every call and so follows the
        // theme; a valid one stays as given. Size 15 gives a line height of 22.
        TextStyle style = ts({.size = args.size,
                              .height = args.size + 7,
                              .weight = args.weight,
                              .color = args.color.isValid() ? args.color : VeContext::c().ink});
        style.tabular = args.tabular;
        return style;
    });
    return v;
}

QWidget* cellTwo(const QWidget* context, const QString& main, const QString& second, CellTwoArgs args)
{
    // The box keeps QWidget's default Preferred policy, which does not expand, so cellSpan gives
    // it its hinted width, capped at the column's. It has no parent until a row takes it over.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("cellTwo"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (args.left)
        row->addWidget(args.left, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(cellText(context, main, {.size = args.size, .weight = args.weight}));
    if (!second.isEmpty()) {
        auto* sub = new VText(VTextFields{.text = second, .maxLines = 1});
        sub->setObjectName(QStringLiteral("cellTwo.second"));
        kit::tipWhenCut(sub);
        follow(sub, [color = args.subColor] {
            return ts({.size = 13, .height = 18, .color = color.isValid() ? color : VeContext::c().muted});
        });
        lines->addWidget(sub);
    }
    // The stretch of 1 gives the lines all the width that `left` does not take.
    row->addLayout(lines, 1);
    return box;
}

} // namespace wide

} // namespace kit
  // namespace wide
