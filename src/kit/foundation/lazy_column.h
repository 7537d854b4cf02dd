#pragma once
// A column of many items that makes only those near the view of the scroll area around it and
// places them itself; the others count at an estimated height until they are made, and those
// that go far out of view are let go again. A list of thousands costs what a screenful costs,
// whatever its length. Without a scroll area around it, every item is made once it is shown.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QScrollArea;
class QScrollBar;

namespace kit::foundation {

class LazyColumn : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        std::function<QWidget*(int index)> make = {};
        // The height an item counts at before it is made, at the column's inner width; none:
        // the mean of the items measured so far.
        std::function<int(int index, int width)> estimate = {};
        int gap = 0;
        QMargins margins = {};
        // While the view shows the end of the list, it stays at the end as items come and grow.
        bool followEnd = false;
    };
    explicit LazyColumn(Fields fields, QWidget* parent = nullptr);
    ~LazyColumn() override;

    int count() const { return int(_items.size()); }
    // Drops every item and counts `count` new ones.
    void reset(int count);
    // `n` new items before index `at`; what the view shows stays where it is.
    void insert(int at, int n);
    void remove(int at, int n);
    // Makes item `index` again if it is made now (its content changed).
    void remake(int index);
    // The item's widget while it is made, else nullptr.
    QWidget* widgetAt(int index) const;
    int madeCount() const;
    // The items made now with their indexes, in order.
    std::vector<std::pair<int, QWidget*>> madeItems() const;
    // Where the item stands in this widget (at its estimated height until it is made).
    QRect itemRect(int index) const;
    // Makes what the view shows now, without waiting for the next turn of the event loop.
    void fill();
    // Scrolls the view around the column to the end of the list.
    void scrollToEnd();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    // Called each time an item is made, once it has its place.
    virtual void itemMade(int index, QWidget* item);
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Item {
        QWidget* widget = nullptr;
        int height = 0;
        bool measured = false;
    };
    struct Anchor {
        int index = -1;
        int offset = 0; // the item's top in the view's coordinates
    };
    int innerWidth() const;
    int estimateFor(int index) const;
    int measure(QWidget* w) const;
    void updateTops() const;
    int topOf(int index) const;
    int total() const;
    // The first item at or after `y`, by binary search over the tops.
    int indexAt(int y) const;
    void findArea();
    QRect view() const;
    // The first item at the view's top and where it stands; none while the view's top is above
    // the items, unless `evenWhenAbove` (items put in or taken out keep what is in view).
    Anchor anchorIn(const QRect& view, bool evenWhenAbove = false) const;
    void keep(const Anchor& anchor);
    void settleRange();
    void sync(bool mayScroll = true);
    void syncLater();
    void make(int index);
    void letGo(int index);
    void chainTabs();
    void place();
    void remeasure();
    void setHeight(int index, int height);

    Fields _f;
    std::vector<Item> _items;
    mutable std::vector<int> _tops; // _tops[i]: the top of item i; one more for the end
    mutable int _dirtyFrom = 0;
    int _width = -1;
    long long _measuredSum = 0;
    int _measuredCount = 0;
    int _lastTotal = -1;
    std::optional<Anchor> _pending; // a place to keep once the new heights are in
    QPointer<QScrollArea> _area;
    QPointer<QWidget> _viewport; // compared by address alone: it outlives its area's destructor
    QPointer<QScrollBar> _bar;
    bool _syncing = false;
    bool _syncQueued = false;
    // Items made during a sync, shown once the view stands where it will: an item shown before
    // the view scrolls to it marks the view dirty, and the scroll then repaints all of it.
    std::vector<QPointer<QWidget>> _toShow;
    // Items made since their Tab order was last set.
    std::vector<QPointer<QWidget>> _unchained;
    bool _remeasure = false; // an item asked to be measured again
    bool _atEnd = true;
};

} // namespace kit::foundation
