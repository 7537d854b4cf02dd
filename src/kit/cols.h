#pragma once
// The responsive columns of a wide page's content: all columns in one row when they fit, else
// the flexible columns beside one column that stacks the fixed ones, else a single column.
//
//   new Cols({.specs = {{.children = {main, list}, .gap = 16},
//                       {.children = {facts, people}, .width = 360, .gap = 16}},
//             .gap = 24, .minFlexWidth = 400});
#include <QList>
#include <QWidget>

#include <optional>

namespace kit {

struct ColSpec {
    QList<QWidget*> children = {}; // nullptr children are left out
    std::optional<int> width = {}; // absent: flexible
    int gap = 0;                   // between the children of this column
};

struct ColsFields {
    QList<ColSpec> specs = {}; // at least one
    int gap = 0;               // between columns
    int minFlexWidth = 0;      // the least width of a flexible column
};

namespace cols {

enum class Mode {
    row,    // every spec its own column, in the given order
    split,  // the flexible specs, then one column stacking every fixed spec
    single, // one column stacking every spec
};

// One column as laid out: its left edge and width, the specs whose children it stacks, in
// order, and the gap between those children.
struct Column {
    int x = 0;
    int width = 0;
    QList<int> specs;
    int gap = 0;
    bool operator==(const Column&) const = default;
};

struct Plan {
    Mode mode = Mode::single;
    QList<Column> columns;
};

// The arrangement of specs of these widths (absent: flexible) in `offered` width.
Plan plan(const QList<std::optional<int>>& widths, int gap, int minFlexWidth, int offered);

} // namespace cols

class Cols : public QWidget {
    Q_OBJECT
public:
    explicit Cols(ColsFields fields, QWidget* parent = nullptr);

    // The arrangement at the current width.
    cols::Plan currentPlan() const;
    cols::Plan planAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Lays the children out at `width`; places them when `place`; gives the height.
    int run(int width, bool place) const;

    QList<ColSpec> _specs;
    int _gap;
    int _minFlex;
};

} // namespace kit
