#pragma once
// The data table of the wide list screens, and the two cell looks its rows use.
//
//   new VeTable({.columns = {{.label = "Project"}, {.label = "Due", .width = 110},
//                            {.label = "Cost", .width = 120, .align = true}},
//                .rows = {{.section = "Running"},
//                         {.cells = {wide::cellTwo(this, p.name, p.client), wide::cellText(this, due),
//                                    wide::cellText(this, cost)},
//                          .onTap = [=] { wide::openPath(this, path); }, .selected = open}},
//                .flexWidth = 200});
//
// A column with a width gets exactly that width; the flexible ones share the rest. Offered less
// than its least width (every fixed width, flexWidth for each flexible column, the gaps), the
// card keeps that width and scrolls sideways, the sideways wheel too. Cut texts show the whole
// text as their tooltip.
#include "kit/foundation/pressable.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace kit::foundation {
class VText;
}

namespace kit {

struct TCol {
    QString label = {};            // the header text; may be empty
    std::optional<int> width = {}; // absent: flexible, sharing what the fixed columns leave
    bool align = false;            // true: cells and header at the right of the column
};

struct TRow {
    std::optional<QString> section = {}; // set: a section heading; its cells are not shown
    QList<QWidget*> cells = {};          // one per column, by position
    std::function<void()> onTap = {};
    bool selected = false;
    int height = 52;  // least height of a data row, exact height of a section
    QString key = {}; // the row's own key (keep::setKey), kept across rebuilds
};

struct VeTableFields {
    QList<TCol> columns = {};
    QList<TRow> rows = {};
    int flexWidth = 200; // counted for each flexible column in the least width
};

class VeTableRow;

class VeTable : public QScrollArea {
    Q_OBJECT
public:
    explicit VeTable(VeTableFields fields, QWidget* parent = nullptr);

    // The columns' widths (flexWidth for a flexible one), then 16 for each gap between two,
    // then 32.
    static int leastWidthOf(const QList<TCol>& columns, int flexWidth);
    int leastWidth() const { return leastWidthOf(_columns, _flexWidth); }
    // Left edges and widths of the columns on a line `lineWidth` wide (16 in at each side).
    static QList<QPair<int, int>> spans(const QList<TCol>& columns, int lineWidth);

    // Replaces the rows; the horizontal scroll position stays.
    void setRows(QList<TRow> rows);
    QList<VeTableRow*> rows() const { return _rows; }
    const QList<TCol>& columns() const { return _columns; }
    // The card holding the header and rows.
    QWidget* card() const { return _card; }
    QWidget* header() const { return _header; }
    // True while the card stands at its least width in a sideways-scrolling view.
    bool scrolls() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TableCard;
    int cardWidthAt(int width) const;
    int cardHeightAt(int cardWidth) const;
    void placeCard();

    QList<TCol> _columns;
    int _flexWidth;
    QWidget* _card;
    QWidget* _header;
    QList<foundation::VText*> _labels;
    QList<VeTableRow*> _rows;
};

// One row of a VeTable: a data row or a section heading.
class VeTableRow : public foundation::Pressable {
    Q_OBJECT
public:
    VeTableRow(TRow row, QList<TCol> columns, QWidget* parent = nullptr, int flexWidth = 200);

    bool isSection() const { return _row.section.has_value(); }
    bool isSelected() const { return _row.selected; }
    bool isTappable() const { return bool(_row.onTap); }
    // The section text as shown (upper case); null for a data row.
    foundation::VText* sectionText() const { return _section; }
    const QList<QWidget*>& cells() const { return _row.cells; }
    // The last row rounds its bottom corners to the card's.
    void setBottomRadius(qreal radius);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    QPainterPath shape() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void place();
    // The width and left edge of a cell within its column.
    static QPair<int, int> cellSpan(const QWidget* cell, QPair<int, int> column, bool right);

    TRow _row;
    QList<TCol> _columns;
    int _flexWidth;
    foundation::VText* _section = nullptr;
    qreal _bottomRadius = 0;
};

namespace wide {

struct CellTextArgs {
    QColor color = {}; // invalid: the main text colour
    qreal size = 15;
    int weight = 400;
    bool tabular = false; // figures of equal width, for columns of numbers
};

// A cell's one line of text, cut with an ellipsis (the whole text then its tooltip); line
// height size + 7.
foundation::VText* cellText(const QWidget* context, const QString& text, CellTextArgs args = {});

struct CellTwoArgs {
    QWidget* left = nullptr; // stands before the two lines, 10 apart
    qreal size = 15;
    QColor subColor = {}; // invalid: muted
    int weight = 500;
};

// A main line (as cellText) over a second line (13/18, one line, ellipsis, tooltip when cut)
// when that is not empty; only as high as the lines need.
QWidget* cellTwo(const QWidget* context, const QString& main, const QString& second, CellTwoArgs args = {});

// Shows `text`'s whole text as its tooltip while it is cut.
void tipWhenCut(foundation::VText* text);

} // namespace wide

} // namespace kit
  // namespace wide
