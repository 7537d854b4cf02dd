#include "platform/router/page.h"

#include <algorithm>

#include <QApplication>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <exception>

#include "platform/router/router.h"

namespace platform::router {

namespace {

// A page taken out of the stack with the focus in it would hand the focus on down the window's
// chain, as a Tab would: to whatever comes next, often outside the stack (a bar's or a banner's
// button, drawn as if reached from the keyboard and pressed by the next Space). The stack holds
// the focus while the change runs; the page that shows then takes it back where it last was,
// unless something took it meanwhile (a form's first field, a layer that opened).
class FocusHandover {
public:
    FocusHandover(Navigator& navigator, const QList<Page*>& leaving) : _navigator(&navigator)
    {
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            return;
        for (const Page* page : leaving) {
            if (page == focused || page->isAncestorOf(focused)) {
                navigator.setFocus(Qt::OtherFocusReason);
                _held = QApplication::focusWidget() == &navigator;
                return;
            }
        }
    }

    void to(Page* shown)
    {
        if (!_held || !shown || !shown->isVisible() || QApplication::focusWidget() != _navigator)
            return;
        QWidget* last = shown->focusWidget();
        if (last && last != shown && shown->isAncestorOf(last) && last->isVisible() && last->isEnabled())
            last->setFocus(Qt::OtherFocusReason);
        else
            shown->setFocus(Qt::OtherFocusReason);
    }

private:
    QPointer<Navigator> _navigator;
    bool _held = false;
};

} // namespace

Page::Page(QWidget* child, QString key, int kind, QWidget* parent) : QWidget(parent), _key(std::move(key)), _kind(kind)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
}

void Page::setChild(QWidget* child)
{
    if (!child || child == _child)
        return;
    if (_child)
        _child->deleteLater();
    _child = child;
    layout()->addWidget(child);
}

Router* Page::router() const { return _router; }

bool Page::isFirst() const
{
    return _navigator && !_navigator->pages().isEmpty() && _navigator->pages().first() == this;
}

bool Page::mayPop() const
{
    if (!_mayPop)
        return true;
    try {
        return _mayPop();
    } catch (const std::exception& e) {
        qWarning("routing: a page's pop check failed: %s", e.what());
    } catch (...) {
        qWarning("routing: a page's pop check failed");
    }
    // Refuse: losing what the page holds is worse than staying.
    return false;
}

Page* Page::of(const QWidget* widget)
{
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
        if (auto* page = qobject_cast<Page*>(w))
            return page;
    return nullptr;
}

void StackPresenter::present(Navigator& navigator, const StackChange& change)
{
    if (Page* top = navigator.top()) {
        navigator.stackLayout()->setCurrentWidget(top);
        top->show();
    }
    for (Page* page : change.removed) {
        page->hide();
        page->deleteLater();
    }
}

Router* Navigator::router() const { return _router; }

Navigator::Navigator(Router* router, int branch, QWidget* parent)
    : QWidget(parent), _router(router), _branch(branch), _layout(new QStackedLayout(this))
{
    setObjectName(branch < 0 ? QStringLiteral("rootNavigator") : QStringLiteral("branchNavigator%1").arg(branch));
}

Navigator::~Navigator()
{
    // Children die after this body; their destroyed signals must not reach a half-gone stack.
    for (Page* page : std::as_const(_pages))
        disconnect(page, nullptr, this, nullptr);
    _pages.clear();
}

Navigator* Navigator::of(const QWidget* widget)
{
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
        if (auto* nav = qobject_cast<Navigator*>(w))
            return nav;
    return nullptr;
}

void Navigator::setPages(const QList<Page*>& pages, StackChange::Kind kind)
{
    StackChange change;
    change.kind = kind;
    for (Page* page : std::as_const(_pages))
        if (!pages.contains(page))
            change.removed.append(page);
    for (Page* page : pages)
        if (!_pages.contains(page))
            change.added.append(page);

    // A page shown as a layer lives outside the layout and hands the focus back itself.
    QList<Page*> leaving;
    for (Page* page : std::as_const(change.removed))
        if (_layout->indexOf(page) >= 0)
            leaving << page;
    FocusHandover focus(*this, leaving);
    for (Page* page : std::as_const(change.removed)) {
        disconnect(page, nullptr, this, nullptr);
        _layout->removeWidget(page);
    }
    _pages = pages;
    for (Page* page : std::as_const(change.added)) {
        page->_navigator = this;
        page->_router = _router;
        connect(page, &QObject::destroyed, this, &Navigator::pageDestroyed);
        _layout->addWidget(page);
    }

    if (_router)
        _router->presenter().present(*this, change);
    else
        StackPresenter().present(*this, change);
    focus.to(top());
}

void Navigator::pageDestroyed(QObject* page)
{
    // Deleted by someone else: drop it so that nothing points at it. By now it is only a
    // QObject in the middle of its destruction, so it is compared as one, never cast down.
    const auto it = std::find_if(_pages.begin(), _pages.end(),
                                 [page](const Page* p) { return static_cast<const QObject*>(p) == page; });
    if (it == _pages.end())
        return;
    _pages.erase(it);
    StackChange change;
    change.kind = StackChange::pop;
    if (_router)
        _router->presenter().present(*this, change);
    else
        StackPresenter().present(*this, change);
}

} // namespace platform::router
