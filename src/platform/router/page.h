#pragma once
// Pages and the page stacks that hold them.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/router/location.h"

class QStackedLayout;

namespace platform::router {

class Navigator;
class Router;

// One entry of a page stack: a wrapper around a screen. A page builder may return a subclass;
// `kind` is a tag chosen when the page is built and read by the presenter (0 is the router's
// default page; the meaning of other values belongs to the application).
class Page : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultKind = 0;

    explicit Page(QWidget* child, QString key = {}, int kind = defaultKind, QWidget* parent = nullptr);

    QWidget* child() const { return _child; }
    const QString& key() const { return _key; }
    int kind() const { return _kind; }

    // Filled in by the router when the page enters a stack.
    const Location& location() const { return _location; }
    const QHash<QString, QString>& params() const { return _params; }
    Router* router() const;
    Navigator* navigator() const { return _navigator; }

    // True when this page is the bottom page of its own stack (nothing below it to go back to
    // in that stack; a page below the shell may still be poppable, see Router::canPop).
    bool isFirst() const;

    // A back action (Router::maybePop) asks this first; returning false keeps the page. A page
    // that asks the user can refuse here and pop itself later.
    void setMayPop(std::function<bool()> mayPop) { _mayPop = std::move(mayPop); }
    bool mayPop() const;

    // The nearest page at or above `widget`.
    static Page* of(const QWidget* widget);

private:
    friend class Router;
    friend class Navigator;
    void setChild(QWidget* child);

    QPointer<QWidget> _child;
    QString _key;
    int _kind;
    Location _location;
    QHash<QString, QString> _params;
    QPointer<Router> _router;
    QPointer<Navigator> _navigator;
    std::function<bool()> _mayPop;
};

// What changed in a stack, for the presenter.
struct StackChange {
    enum Kind { push, pop, replace, reset };
    Kind kind = reset;
    QList<Page*> added;
    QList<Page*> removed; // already out of the stack; handed over to the presenter
};

// Shows a navigator's pages after each change. The seam for the overlay host: a presenter may
// show pages below a translucent top page, run transitions, and dispose of removed pages when
// they are done (deleteLater, never delete: the change may come from a slot inside the page).
class PagePresenter {
public:
    virtual ~PagePresenter() = default;
    virtual void present(Navigator& navigator, const StackChange& change) = 0;
};

// The default: only the top page is visible, removed pages go at once.
class StackPresenter : public PagePresenter {
public:
    void present(Navigator& navigator, const StackChange& change) override;
};

// A page stack widget: the root navigator, or one per shell branch.
class Navigator : public QWidget {
    Q_OBJECT
public:
    ~Navigator() override;

    Router* router() const;
    // The shell branch this stack belongs to; -1 for the root navigator.
    int branch() const { return _branch; }
    bool isRoot() const { return _branch < 0; }

    const QList<Page*>& pages() const { return _pages; }
    Page* top() const { return _pages.isEmpty() ? nullptr : _pages.last(); }
    // Pages are widgets of this layout; the default presenter shows one at a time.
    QStackedLayout* stackLayout() const { return _layout; }

    static Navigator* of(const QWidget* widget);

private:
    friend class Router;
    friend class NavigationShell;
    Navigator(Router* router, int branch, QWidget* parent);

    // The one mutation: the stack becomes `pages`; what left it goes to the presenter.
    void setPages(const QList<Page*>& pages, StackChange::Kind kind);
    void pageDestroyed(QObject* page);

    QPointer<Router> _router;
    int _branch;
    QList<Page*> _pages;
    QStackedLayout* _layout;
};

} // namespace platform::router
