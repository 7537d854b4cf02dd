#include "kit/foundation/lazy_column.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace kit::foundation {

namespace {
constexpr int kFallbackHeight = 60;
} // namespace

LazyColumn::LazyColumn(Fields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    setObjectName(QStringLiteral("lazyColumn"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

LazyColumn::~LazyColumn() = default;

// ---- counting

int LazyColumn::innerWidth() const
{
    const int w = _width >= 0 ? _width : width() - _f.margins.left() - _f.margins.right();
    return std::max(0, w);
}

int LazyColumn::estimateFor(int index) const
{
    if (_f.estimate)
        return std::max(0, _f.estimate(index, innerWidth()));
    return _measuredCount > 0 ? int(_measuredSum / _measuredCount) : kFallbackHeight;
}

int LazyColumn::measure(QWidget* w) const
{
    const int h = w->hasHeightForWidth() ? w->heightForWidth(innerWidth()) : w->sizeHint().height();
    return std::max({0, h, w->minimumHeight()});
}

void LazyColumn::updateTops() const
{
    const int n = count();
    if (int(_tops.size()) != n + 1) {
        // Tops held so far stay right up to where the items changed: a message added at the
        // end costs one estimate, not one for every item above it.
        _dirtyFrom = std::clamp(_dirtyFrom, 0, std::max(0, int(_tops.size()) - 1));
        _tops.resize(n + 1);
    }
    if (_dirtyFrom > n)
        return;
    int y = _dirtyFrom == 0 ? _f.margins.top() : _tops[_dirtyFrom];
    for (int i = _dirtyFrom; i < n; ++i) {
        _tops[i] = y;
        y += (_items[i].measured ? _items[i].height : estimateFor(i)) + _f.gap;
    }
    _tops[n] = y;
    _dirtyFrom = n + 1;
}

int LazyColumn::topOf(int index) const
{
    updateTops();
    return _tops[std::clamp(index, 0, count())];
}

int LazyColumn::total() const
{
    updateTops();
    const int n = count();
    return (n > 0 ? _tops[n] - _f.gap : _f.margins.top()) + _f.margins.bottom();
}

int LazyColumn::indexAt(int y) const
{
    const int n = count();
    if (n == 0)
        return -1;
    updateTops();
    const auto it = std::upper_bound(_tops.begin(), _tops.begin() + n, y);
    return std::clamp(int(it - _tops.begin()) - 1, 0, n - 1);
}

void LazyColumn::setHeight(int index, int height)
{
    Item& item = _items[index];
    if (item.measured && item.height == height)
        return;
    if (item.measured) {
        _measuredSum -= item.height;
        --_measuredCount;
    }
    item.height = height;
    item.measured = true;
    _measuredSum += height;
    ++_measuredCount;
    // The mean moves every estimate when no estimate is given.
    _dirtyFrom = _f.estimate ? std::min(_dirtyFrom, index) : 0;
}

// ---- the list

void LazyColumn::reset(int n)
{
    for (int i = 0; i < count(); ++i)
        if (_items[i].widget)
            letGo(i);
    _items.assign(std::max(0, n), Item{});
    _measuredSum = 0;
    _measuredCount = 0;
    _dirtyFrom = 0;
    _pending.reset();
    _atEnd = true;
    sync();
}

void LazyColumn::insert(int at, int n)
{
    at = std::clamp(at, 0, count());
    if (n <= 0)
        return;
    Anchor a = _pending ? *_pending : anchorIn(view(), true);
    if (a.index >= at)
        a.index += n;
    _items.insert(_items.begin() + at, size_t(n), Item{});
    _dirtyFrom = std::min(_dirtyFrom, at);
    _pending = a;
    sync();
}

void LazyColumn::remove(int at, int n)
{
    at = std::clamp(at, 0, count());
    n = std::min(n, count() - at);
    if (n <= 0)
        return;
    Anchor a = _pending ? *_pending : anchorIn(view(), true);
    for (int i = at; i < at + n; ++i) {
        if (_items[i].widget)
            letGo(i);
        if (_items[i].measured) {
            _measuredSum -= _items[i].height;
            --_measuredCount;
        }
    }
    _items.erase(_items.begin() + at, _items.begin() + at + n);
    if (a.index >= at + n)
        a.index -= n;
    else if (a.index >= at)
        a.index = std::min(at, count() - 1);
    _dirtyFrom = 0;
    _pending = a.index >= 0 ? std::optional<Anchor>(a) : std::nullopt;
    sync();
}

void LazyColumn::remake(int index)
{
    if (index < 0 || index >= count() || !_items[index].widget)
        return;
    if (!_pending)
        _pending = anchorIn(view());
    const int height = _items[index].height;
    letGo(index);
    make(index);
    if (_items[index].height != height)
        _dirtyFrom = std::min(_dirtyFrom, index);
    sync();
}

QWidget* LazyColumn::widgetAt(int index) const
{
    return index >= 0 && index < count() ? _items[index].widget : nullptr;
}

int LazyColumn::madeCount() const
{
    return int(std::count_if(_items.begin(), _items.end(), [](const Item& i) { return i.widget != nullptr; }));
}

std::vector<std::pair<int, QWidget*>> LazyColumn::madeItems() const
{
    std::vector<std::pair<int, QWidget*>> out;
    for (int i = 0; i < count(); ++i)
        if (_items[i].widget)
            out.emplace_back(i, _items[i].widget);
    return out;
}

QRect LazyColumn::itemRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const Item& item = _items[index];
    return QRect(_f.margins.left(), topOf(index), innerWidth(), item.measured ? item.height : estimateFor(index));
}

void LazyColumn::itemMade(int, QWidget*) {}

// ---- size

QSize LazyColumn::sizeHint() const { return QSize(_f.margins.left() + _f.margins.right(), total()); }

QSize LazyColumn::minimumSizeHint() const { return QSize(0, total()); }

int LazyColumn::heightForWidth(int) const { return total(); }

// ---- the view

void LazyColumn::findArea()
{
    QScrollArea* area = nullptr;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if ((area = qobject_cast<QScrollArea*>(w)) && area->widget() && area->widget()->isAncestorOf(this))
            break;
        else
            area = nullptr;
    if (area == _area)
        return;
    if (_viewport)
        _viewport->removeEventFilter(this);
    if (_bar)
        disconnect(_bar, nullptr, this, nullptr);
    _area = area;
    _viewport = area ? area->viewport() : nullptr;
    _bar = area ? area->verticalScrollBar() : nullptr;
    if (!_area)
        return;
    _area->viewport()->installEventFilter(this);
    _atEnd = _bar->value() >= _bar->maximum() - 2;
    connect(_bar, &QScrollBar::valueChanged, this, [this](int value) {
        _atEnd = value >= _bar->maximum() - 2;
        sync();
    });
    connect(_bar, &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (_f.followEnd && _atEnd && !_syncing)
            _bar->setValue(max);
        syncLater();
    });
}

QRect LazyColumn::view() const
{
    if (!isVisible())
        return {};
    if (!_area)
        return QRect(0, 0, width(), total());
    QWidget* port = _area->viewport();
    return QRect(mapFrom(port, QPoint(0, 0)), port->size());
}

LazyColumn::Anchor LazyColumn::anchorIn(const QRect& v, bool evenWhenAbove) const
{
    if (!_area || v.isEmpty() || count() == 0 || v.bottom() < topOf(0) || v.top() >= total())
        return {};
    // With what is above the column in view, that is what the reader keeps: the column holds
    // its items in place only for changes it makes itself.
    if (!evenWhenAbove && v.top() < topOf(0))
        return {};
    const int i = indexAt(std::max(v.top(), topOf(0)));
    return {i, topOf(i) - v.top()};
}

// ---- making and placing

void LazyColumn::make(int index)
{
    if (!_f.make)
        return;
    QWidget* w = _f.make(index);
    if (!w)
        return;
    w->setParent(this);
    _items[index].widget = w;
    setHeight(index, measure(w));
    w->setGeometry(_f.margins.left(), topOf(index), innerWidth(), _items[index].height);
    itemMade(index, w);
    _unchained.emplace_back(w);
    if (_syncing)
        _toShow.emplace_back(w);
    else
        w->show();
}

namespace {

// The nearest widget before `w` in its window's focus chain that takes focus, if any.
QWidget* focusableBefore(QWidget* w)
{
    for (QWidget* x = w->previousInFocusChain(); x && x != w; x = x->previousInFocusChain())
        if (x->focusPolicy() != Qt::NoFocus)
            return x;
    return nullptr;
}

// The nearest widget after `w` and its own children in the focus chain that takes focus.
QWidget* focusableAfter(QWidget* w)
{
    for (QWidget* x = w->nextInFocusChain(); x && x != w; x = x->nextInFocusChain())
        if (x->focusPolicy() != Qt::NoFocus && !w->isAncestorOf(x))
            return x;
    return nullptr;
}

} // namespace

void LazyColumn::chainTabs()
{
    // Items are made out of order (scrolling up, a jump): Tab still goes through them in list
    // order. Only the items just made move; the ones made before are in order already. From the
    // last up, each goes in just before the next made item, which finds its place near it
    // (Qt looks for it past every widget that takes no focus after the one it follows, and
    // after the list's last item those may be a whole window's): only the last item made, if
    // it is the last of all, goes after the item before it.
    std::vector<int> fresh;
    for (int i = 0; i < count(); ++i)
        if (QWidget* w = _items[i].widget; w && std::find(_unchained.begin(), _unchained.end(), w) != _unchained.end())
            fresh.push_back(i);
    _unchained.clear();
    auto tabbable = [this](int i) -> QWidget* {
        QWidget* w = _items[i].widget;
        return w && (w->focusPolicy() & Qt::TabFocus) ? w : nullptr;
    };
    for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
        QWidget* w = tabbable(*it);
        if (!w)
            continue;
        QWidget* next = nullptr;
        for (int i = *it + 1; i < count() && !next; ++i)
            next = tabbable(i);
        if (next) {
            QWidget* p = focusableBefore(next);
            if (p && p != w && !w->isAncestorOf(p))
                QWidget::setTabOrder(p, w);
            else if (!p)
                QWidget::setTabOrder(w, next);
            continue;
        }
        QWidget* before = nullptr;
        for (int i = *it - 1; i >= 0 && !before; --i)
            before = tabbable(i);
        if (before && focusableAfter(before) != w)
            QWidget::setTabOrder(before, w);
    }
}

void LazyColumn::letGo(int index)
{
    QWidget* w = std::exchange(_items[index].widget, nullptr);
    if (!w)
        return;
    std::erase_if(_toShow, [w](const QPointer<QWidget>& made) { return made == w; });
    // Later: the item may be the one whose event led here.
    w->hide();
    w->deleteLater();
}

void LazyColumn::place()
{
    for (int i = 0; i < count(); ++i)
        if (QWidget* w = _items[i].widget) {
            const QRect r(_f.margins.left(), topOf(i), innerWidth(), _items[i].height);
            if (w->geometry() != r)
                w->setGeometry(r);
        }
}

void LazyColumn::remeasure()
{
    for (int i = 0; i < count(); ++i) {
        Item& item = _items[i];
        if (item.widget)
            setHeight(i, measure(item.widget));
        else if (item.measured) {
            // Measured at another width: an estimate again until it is made.
            item.measured = false;
            _measuredSum -= item.height;
            --_measuredCount;
            _dirtyFrom = 0;
        }
    }
}

void LazyColumn::syncLater()
{
    if (_syncQueued)
        return;
    _syncQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _syncQueued = false;
            sync();
        },
        Qt::QueuedConnection);
}

void LazyColumn::fill() { sync(); }

void LazyColumn::sync(bool mayScroll)
{
    if (_syncing || !isVisible())
        return;
    QScopedValueRollback<bool> guard(_syncing, true);
    struct ShowMade {
        LazyColumn* column;
        ~ShowMade()
        {
            for (const QPointer<QWidget>& w : std::exchange(column->_toShow, {})) {
                if (!w)
                    continue;
                w->show();
                // Showing asks for the item's paint on the next turn, after the paint this turn
                // already asked for: asked now, both are one paint.
                QCoreApplication::sendPostedEvents(w, QEvent::UpdateLater);
                for (QWidget* inner : w->findChildren<QWidget*>())
                    QCoreApplication::sendPostedEvents(inner, QEvent::UpdateLater);
            }
        }
    } showMade{this};
    findArea();
    const int inner = std::max(0, width() - _f.margins.left() - _f.margins.right());
    QRect v = view();
    const Anchor anchor = _pending ? *_pending : anchorIn(v);
    const int anchorTop = anchor.index >= 0 ? topOf(anchor.index) : 0;
    // Where the view will stand once the anchor is kept.
    if (anchor.index >= 0)
        v.moveTop(anchorTop - anchor.offset);
    if (inner != _width) {
        _width = inner;
        remeasure();
    } else if (_remeasure) {
        for (int i = 0; i < count(); ++i)
            if (QWidget* w = _items[i].widget)
                setHeight(i, measure(w));
    }
    _remeasure = false;
    // Items are made ahead of the view, so that a scroll finds them ready; a column with none
    // made yet makes only what the view shows, and its first frame comes sooner: the next
    // scroll makes the rest.
    const bool first = std::none_of(_items.begin(), _items.end(), [](const Item& i) { return i.widget; });
    const int reach = _area && !first ? std::max(v.height() / 2, 120) : 0;
    // A view that follows the end will stand at the end, wherever the bar is now: making the
    // items it passes on the way there would be wasted.
    const bool follow = _f.followEnd && _atEnd && _bar;
    // Making items above the anchor moves it; the view moves with it once it is kept.
    auto shifted = [&] {
        if (follow) {
            QRect end = v;
            end.moveBottom(total());
            return end;
        }
        return anchor.index >= 0 ? v.translated(0, topOf(anchor.index) - anchorTop) : v;
    };
    for (int pass = 0; pass < 8 && count() > 0; ++pass) {
        const QRect at = shifted();
        const int lo = indexAt(at.top() - reach);
        const int hi = _area ? indexAt(at.bottom() + reach) : count() - 1;
        bool made = false;
        for (int i = lo; i <= hi; ++i)
            if (!_items[i].widget) {
                make(i);
                made = true;
            }
        if (!made)
            break;
    }
    if (!_unchained.empty())
        chainTabs();
    if (_area && count() > 0) {
        const QRect at = shifted();
        const int lo = indexAt(at.top() - 3 * reach);
        const int hi = indexAt(at.bottom() + 3 * reach);
        QWidget* focus = QApplication::focusWidget();
        for (int i = 0; i < count(); ++i)
            if (QWidget* w = _items[i].widget; w && (i < lo || i > hi) && !(focus && w->isAncestorOf(focus)))
                letGo(i);
    }
    place();
    const int now = total();
    const bool grew = now != _lastTotal;
    if (grew) {
        _lastTotal = now;
        updateGeometry();
    }
    const bool moved = anchor.index >= 0 && topOf(anchor.index) - anchor.offset != view().top();
    if (!_bar || (!grew && !moved)) {
        _pending.reset();
        return;
    }
    if (!mayScroll) {
        _pending = anchor;
        syncLater();
        return;
    }
    _pending.reset();
    keep(anchor);
}

void LazyColumn::settleRange()
{
    // The new height reaches the scroll area now, so its range fits before the view is set: the
    // content's layout asks its scroll area in turn, a request that waits for the next round.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void LazyColumn::keep(const Anchor& anchor)
{
    const bool atEnd = _f.followEnd && _atEnd;
    if (!atEnd && anchor.index < 0)
        return;
    settleRange();
    if (!_bar)
        return;
    if (atEnd) {
        _bar->setValue(_bar->maximum());
        _atEnd = true;
        return;
    }
    if (anchor.index >= count())
        return;
    const int y = mapTo(_area->viewport(), QPoint(0, topOf(anchor.index))).y();
    if (y != anchor.offset)
        _bar->setValue(_bar->value() + y - anchor.offset);
}

// ---- events

bool LazyColumn::event(QEvent* event)
{
    // An item's own size changed (its content, the theme, a picture that came in).
    if (event->type() == QEvent::LayoutRequest) {
        _remeasure = true;
        if (_syncing)
            syncLater();
        else
            sync();
        return true;
    }
    return QWidget::event(event);
}

bool LazyColumn::eventFilter(QObject* watched, QEvent* event)
{
    // Never through _area: while the area is being destroyed its viewport still sends events,
    // and the pointer is not yet cleared.
    if (watched && watched == _viewport && event->type() == QEvent::Resize)
        syncLater();
    return QWidget::eventFilter(watched, event);
}

void LazyColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Inside a layout pass: items are placed now, the view is kept on the next turn.
    sync(false);
}

void LazyColumn::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    syncLater();
}

void LazyColumn::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sync(false);
}

void LazyColumn::scrollToEnd()
{
    findArea();
    _atEnd = true;
    sync();
    if (_bar) {
        settleRange();
        _bar->setValue(_bar->maximum());
    }
}

} // namespace kit::foundation
