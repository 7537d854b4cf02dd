/*
 * Arranges child widgets in columns that regroup as the width shrinks. cols::plan is plain
 * arithmetic that picks the arrangement and touches no widget. Cols::planAt feeds it the specs'
 * widths and adds the child gaps, and run walks the resulting plan either to measure or to place.
 * heightForWidth and resizeEvent share run, so the height promised to an outer layout is the
 * height the children then take up.
 */
#include "kit/cols.h"

#include <QEvent>

#include <algorithm>

#include "kit/cards.h"

namespace kit {

using namespace foundation;

namespace cols {

namespace {

// Equal shares of `room` for n columns; the first ones take what division leaves over.
QList<int> shares(int room, int n)
{
    // For 100 and three columns each is 33 and extra is 1, giving 34, 33, 33: the shares add up to
    // the room exactly, with no pixel lost.
    QList<int> out;
    if (n <= 0)
        return out;
    room = std::max(0, room);
    const int each = room / n;
    int extra = room - each * n;
    for (int i = 0; i < n; ++i)
        out.append(each + (extra-- > 0 ? 1 : 0));
    return out;
}

} // namespace

// Tries the widest arrangement first. With one flexible spec, fixed ones of 360 and 300, gap 24
// and a flexible minimum of 400, a row needs 660 + 48 + 400 = 1108 and a split 360 + 24 + 400 =
// 784. So 1000 gives a split, its flexible column 616 wide and the stack at x 640, while 700 gives
// a single column.
Plan plan(const QList<std::optional<int>>& widths, int gap, int minFlexWidth, int offered)
{
    QList<int> fixed, flexible;
    for (int i = 0; i < widths.size(); ++i)
        (widths[i] ? fixed : flexible).append(i);
    Plan out;
    if (widths.isEmpty())
        return out;

    int fixedSum = 0, widest = 0;
    for (int i : fixed) {
        fixedSum += *widths[i];
        widest = std::max(widest, *widths[i]);
    }
    const int nFlex = int(flexible.size());

    const int rowNeeds = fixedSum + gap * int(widths.size() - 1) + minFlexWidth * nFlex;
    if (offered >= rowNeeds) {
        out.mode = Mode::row;
        const QList<int> flexWidths = shares(offered - fixedSum - gap * int(widths.size() - 1), nFlex);
        int x = 0, f = 0;
        for (int i = 0; i < widths.size(); ++i) {
            const int w = widths[i] ? *widths[i] : flexWidths[f++];
            out.columns.append({.x = x, .width = w, .specs = {i}, .gap = 0});
            x += w + gap;
        }
        return out;
    }

    const int splitNeeds = widest + gap * nFlex + minFlexWidth * nFlex;
    // Two fixed specs are required because with one the split needs exactly the width the row has
    // just been refused.
    if (nFlex >= 1 && fixed.size() >= 2 && offered >= splitNeeds) {
        out.mode = Mode::split;
        const QList<int> flexWidths = shares(offered - widest - gap * nFlex, nFlex);
        int x = 0;
        for (int f = 0; f < nFlex; ++f) {
            out.columns.append({.x = x, .width = flexWidths[f], .specs = {flexible[f]}, .gap = 0});
            x += flexWidths[f] + gap;
        }
        out.columns.append({.x = x, .width = widest, .specs = fixed, .gap = 0});
        return out;
    }

    out.mode = Mode::single;
    QList<int> all;
    for (int i = 0; i < widths.size(); ++i)
        all.append(i);
    out.columns.append({.x = 0, .width = std::max(0, offered), .specs = all, .gap = 0});
    return out;
}

} // namespace cols

Cols::Cols(ColsFields fields, QWidget* parent)
    : QWidget(parent), _specs(std::move(fields.specs)), _gap(fields.gap), _minFlex(fields.minFlexWidth)
{
    Q_ASSERT(!_specs.isEmpty());
    setObjectName(QStringLiteral("cols"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (ColSpec& spec : _specs) {
        spec.children.removeAll(nullptr);
        for (QWidget* child : spec.children)
            child->setParent(this);
    }
}

cols::Plan Cols::planAt(int width) const
{
    QList<std::optional<int>> widths;
    for (const ColSpec& spec : _specs)
        widths.append(spec.width);
    cols::Plan p = cols::plan(widths, _gap, _minFlex, width);
    // A column that stacks specs uses the gap of the first of them.
    for (cols::Column& c : p.columns)
        c.gap = c.specs.isEmpty() ? 0 : _specs[c.specs.first()].gap;
    return p;
}

cols::Plan Cols::currentPlan() const { return planAt(width()); }

int Cols::run(int width, bool place) const
{
    int tallest = 0;
    for (const cols::Column& column : planAt(width).columns) {
        int y = 0;
        bool any = false;
        for (int s : column.specs) {
            for (QWidget* child : _specs[s].children) {
                // isHidden, not isVisible: before the window is shown no child is visible, yet the
                // height must already count them.
                if (child->isHidden())
                    continue;
                // The gap goes before each shown child but the first, so a hidden one leaves no
                // double gap.
                if (any)
                    y += column.gap;
                const int h = kit::heightAt(child, column.width);
                if (place)
                    child->setGeometry(column.x, y, column.width, h);
                y += h;
                any = true;
            }
        }
        tallest = std::max(tallest, y);
    }
    return tallest;
}

int Cols::heightForWidth(int width) const { return run(width, false); }

QSize Cols::sizeHint() const
{
    // The least width that still gives a row, so the height beside it is that of the row
    // arrangement.
    int w = _gap * int(_specs.size() - 1);
    for (const ColSpec& spec : _specs)
        w += spec.width.value_or(_minFlex);
    return {w, heightForWidth(w)};
}

QSize Cols::minimumSizeHint() const { return {0, 0}; }

void Cols::resizeEvent(QResizeEvent*) { run(width(), true); }

bool Cols::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // No QLayout manages the children, so a change in one is answered here: the outer layout
        // is told first, then the children are placed again, since an unchanged size brings no
        // resize event.
        updateGeometry();
        run(width(), true);
    }
    return QWidget::event(event);
}

} // namespace kit
