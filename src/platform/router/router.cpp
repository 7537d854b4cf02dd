/*
 * Runs navigation as a queue of requests, each resolved through the redirect callback to a target
 * and then applied to page stacks. There is one root stack, and at most one page in it is the
 * shell, which holds a further stack for each branch; a target's entry says which of them it
 * belongs to. The operations work out a new page list and hand it to Navigator::setPages, which
 * tells the presenter what changed. Changes to the root stack go through setRootPages, so that the
 * shell pointers are dropped together with the shell page.
 */
#include "platform/router/router.h"

#include <QLabel>
#include <exception>

namespace platform::router {
namespace {

// Keys must differ only among the pages that stay. With "/a" and "/a#2" staying, a third "/a" gets
// "/a#3"; a parsed path holds no raw "#", so a suffixed key can't equal another location's path.
QString uniqueKey(const QString& path, const QList<Page*>& staying)
{
    auto taken = [&](const QString& key) {
        for (const Page* p : staying)
            if (p && p->key() == key)
                return true;
        return false;
    };
    if (!taken(path))
        return path;
    for (int n = 2;; ++n) {
        const QString key = path + QLatin1Char('#') + QString::number(n);
        if (!taken(key))
            return key;
    }
}

QWidget* defaultErrorWidget(const RouteState& state)
{
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("routerError"));
    // The location may come from outside (a notification, a link): never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setText(state.error);
    return label;
}

QString describe(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {}
    return QStringLiteral("unknown error");
}

} // namespace

// Entries keep the order of the configuration, which is also the matching order. The closing go()
// runs before the constructor returns, so page builders are called during construction and no one
// can be connected yet to hear the first locationChanged; read location() instead.
Router::Router(RouterConfig config, QWidget* parent)
    : _redirect(std::move(config.redirect)), _redirectLimit(config.redirectLimit),
      _errorBuilder(std::move(config.errorBuilder)),
      _presenter(config.presenter ? std::move(config.presenter) : std::make_shared<StackPresenter>())
{
    bool haveShell = false;
    for (const RouteEntry& entry : std::as_const(config.routes)) {
        if (const auto* route = std::get_if<Route>(&entry)) {
            _entries.append({PathPattern(route->path), *route, -1});
            continue;
        }
        const auto& shell = std::get<ShellRoute>(entry);
        if (haveShell) {
            qWarning("routing: only one shell route is supported; the others are ignored");
            continue;
        }
        haveShell = true;
        _shellBuilder = shell.builder;
        for (int b = 0; b < shell.branches.size(); ++b) {
            const ShellBranch& branch = shell.branches[b];
            Branch info;
            const qsizetype firstEntry = _entries.size();
            for (const Route& route : branch.routes)
                _entries.append({PathPattern(route.path), route, b});
            QString initial = branch.initialLocation;
            if (initial.isEmpty() && !branch.routes.isEmpty())
                initial = branch.routes.first().path;
            info.initial = Location::parse(initial);
            QHash<QString, QString> ignored;
            // The branch's own routes are already in _entries here. An earlier entry that fits the
            // same path wins the search, and the branch then has no first entry (-1), which makes
            // resetBranch put no initial page below a target.
            const int found = findEntry(info.initial, &ignored);
            info.firstEntry = found >= firstEntry && _entries[found].branch == b ? found : -1;
            if (info.firstEntry < 0)
                qWarning("routing: branch %d's first location matches none of its routes", b);
            _branches.append(info);
        }
    }

    _root = new Navigator(this, -1, parent);
    go(config.initialLocation);
}

Router::~Router()
{
    _pending.clear();
    // The root may have been deleted already with its parent widget; the guarded pointer is null
    // then and the delete does nothing.
    delete _root.data();
}

// The shell page stands for the top page of its current branch, and is returned itself only while
// that branch has none. A root page lying over the shell wins.
Page* Router::topPage() const
{
    if (!_root)
        return nullptr;
    Page* top = _root->top();
    if (top && top == _shellPage && _shell)
        if (Navigator* nav = _shell->navigator(_shell->currentIndex()); nav && nav->top())
            return nav->top();
    return top;
}

QString Router::location() const
{
    const Page* top = topPage();
    return top ? top->location().uri : QString();
}

void Router::go(const QString& location) { request({Op::go, location}); }
void Router::push(const QString& location) { request({Op::push, location}); }
void Router::replace(const QString& location) { request({Op::replace, location}); }
void Router::pop() { request({Op::pop, {}}); }
void Router::refresh() { request({Op::refresh, {}}); }
void Router::goBranch(int index, bool initialLocation) { request({Op::goBranch, {}, index, initialLocation}); }

bool Router::maybePop()
{
    // While another request runs, this one can only be queued and its outcome isn't known yet, so
    // the answer is false even if the page goes later. Otherwise request() has finished by the
    // time it returns, and comparing the top page tells whether it went.
    if (_busy) {
        request({Op::maybePop, {}});
        return false;
    }
    const Page* top = topPage();
    request({Op::maybePop, {}});
    return topPage() != top;
}

// Either stack may supply the page to go back to: with the root at [login, shell] and one page in
// the current branch, this is true although that page is the first of its own stack.
bool Router::canPop() const
{
    if (!_root)
        return false;
    Page* top = _root->top();
    if (top && top == _shellPage && _shell)
        if (Navigator* nav = _shell->navigator(_shell->currentIndex()); nav && nav->pages().size() > 1)
            return true;
    return _root->pages().size() > 1;
}

// Only looks the location up: no redirect is asked and no page is built.
std::optional<RouteMatch> Router::match(const QString& location) const
{
    RouteMatch m;
    m.location = Location::parse(location);
    const int i = findEntry(m.location, &m.params);
    if (i < 0)
        return std::nullopt;
    m.pattern = _entries[i].pattern.text();
    m.branch = _entries[i].branch;
    return m;
}

Router* Router::of(const QWidget* widget)
{
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (auto* page = qobject_cast<Page*>(w); page && page->router())
            return page->router();
        if (auto* nav = qobject_cast<Navigator*>(w); nav && nav->router())
            return nav->router();
        if (auto* shell = qobject_cast<NavigationShell*>(w); shell && shell->router())
            return shell->router();
    }
    return nullptr;
}

// --- the queue -------------------------------------------------------------------------------

void Router::request(Request r)
{
    // Page builders, presenters and slots may navigate while a request runs. Their requests wait
    // here and are taken in order by the outermost call, so no stack changes in the middle of
    // another change.
    _pending.append(std::move(r));
    if (_busy)
        return;
    _busy = true;
    // The loop may outlive the router, so it is watched through a guarded pointer before the queue
    // or _busy is touched again.
    QPointer<Router> self(this);
    while (self && !_pending.isEmpty()) {
        const Request next = _pending.takeFirst();
        const QString before = location();
        // An exception that got past this loop would leave _busy set, and later requests would be
        // queued with nothing to run them.
        try {
            run(next);
        } catch (const std::exception& e) {
            qWarning("routing: navigation failed: %s", e.what());
        } catch (...) {
            qWarning("routing: navigation failed");
        }
        const QString after = location();
        // Only a different uri is announced; pushing the location already shown adds a page
        // without a signal.
        if (after != before)
            emit locationChanged(after); // a slot may navigate (queued) or even delete us
    }
    if (self)
        _busy = false;
}

void Router::run(const Request& r)
{
    switch (r.op) {
    case Op::go:
    case Op::push:
    case Op::replace: {
        const Target t = resolve(Location::parse(r.location));
        // A redirected push or replace becomes a go, so the stack is laid out for the place the
        // redirect chose and not added to what was there.
        if (t.redirected || r.op == Op::go)
            doGo(t);
        else if (r.op == Op::push)
            doPush(t);
        else
            doReplace(t);
        return;
    }
    case Op::pop: doPop(); return;
    case Op::maybePop:
        // canPop comes first, so a page isn't asked for leave when there is nothing below it. A
        // plain pop never asks.
        if (canPop())
            if (Page* top = topPage(); top && top->mayPop())
                doPop();
        return;
    case Op::goBranch: doGoBranch(r.index, r.flag); return;
    // Only the shown page's location goes through the redirect again. Unless that sends it
    // elsewhere, the pages stay as they are and nothing is rebuilt.
    case Op::refresh: {
        const Page* top = topPage();
        if (!top)
            return;
        const Target t = resolve(top->location());
        if (t.redirected)
            doGo(t);
        return;
    }
    }
}

// --- matching and redirects -----------------------------------------------------------------

int Router::findEntry(const Location& loc, QHash<QString, QString>* params) const
{
    // The first fitting entry wins, so a literal route such as "/task/new" has to be listed before
    // "/task/:id". `params` is written only on a match.
    for (int i = 0; i < _entries.size(); ++i)
        if (auto found = _entries[i].pattern.match(loc.path)) {
            *params = std::move(*found);
            return i;
        }
    return -1;
}

Router::Target Router::plainTarget(const Location& loc) const
{
    Target t;
    t.location = loc;
    t.entry = findEntry(loc, &t.params);
    if (t.entry < 0)
        t.error = QStringLiteral("No page for \"%1\"").arg(loc.path);
    return t;
}

Router::Target Router::resolve(const Location& start) const
{
    Location loc = start;
    int redirects = 0;
    bool redirected = false;
    while (_redirect) {
        std::optional<QString> next;
        try {
            next = _redirect(loc);
        } catch (...) {
            Target t;
            t.location = loc;
            t.redirected = true; // the stack can't be trusted to what was asked for
            t.error = QStringLiteral("Redirect failed at \"%1\": %2").arg(loc.path, describe(std::current_exception()));
            return t;
        }
        if (!next)
            break;
        Location to = Location::parse(*next);
        // Both sides are canonical, so a redirect from "/login" to "/login/" also counts as
        // staying.
        if (to == loc)
            break; // sending a location to itself means it stays
        redirected = true;
        // With a limit of 2, the chain A, B, C, D stops at the third redirect and reports C, the
        // last location accepted. This also ends cycles such as A to B to A, which the comparison
        // above doesn't catch.
        if (++redirects > _redirectLimit) {
            Target t;
            t.location = loc;
            t.redirected = true;
            t.error = QStringLiteral("Too many redirects at \"%1\"").arg(loc.path);
            return t;
        }
        loc = std::move(to);
    }
    Target t = plainTarget(loc);
    t.redirected = redirected;
    return t;
}

// --- pages ------------------------------------------------------------------------------------

Page* Router::buildPage(const Target& t, Navigator* nav, const QList<Page*>& staying)
{
    // The result is never null: a target without an entry, a builder that throws and a builder
    // that returns nothing all end in an error page that carries the requested location.
    if (!t.error.isEmpty() || t.entry < 0)
        return errorPage(t, nav, staying, t.error);

    const Entry& entry = _entries[t.entry];
    RouteState state;
    state.location = t.location;
    state.params = t.params;
    state.pattern = entry.pattern.text();
    state.pageKey = uniqueKey(t.location.path, staying);
    state.router = this;
    state.navigator = nav;

    Page* page = nullptr;
    QString failure;
    try {
        if (entry.route.pageBuilder) {
            page = entry.route.pageBuilder(state);
        } else if (entry.route.builder) {
            if (QWidget* screen = entry.route.builder(state))
                page = new Page(screen, state.pageKey);
        }
    } catch (...) {
        failure = describe(std::current_exception());
        // The exception's text goes to the log only; the error page names just the path.
        qWarning("routing: building \"%s\" failed: %s", qPrintable(t.location.path), qPrintable(failure));
    }
    if (!page)
        return errorPage(t, nav, staying,
                         QStringLiteral("The page for \"%1\" could not be built").arg(t.location.path));
    page->_location = t.location;
    page->_params = t.params;
    // A page builder may have given its page a key of its own, which is kept; only an empty one is
    // filled in.
    if (page->_key.isEmpty())
        page->_key = state.pageKey;
    page->_router = this;
    return page;
}

Page* Router::errorPage(const Target& t, Navigator* nav, const QList<Page*>& staying, const QString& error)
{
    RouteState state;
    state.location = t.location;
    state.pageKey = uniqueKey(t.location.path, staying);
    state.error = error;
    state.router = this;
    state.navigator = nav;

    QWidget* screen = nullptr;
    if (_errorBuilder) {
        try {
            screen = _errorBuilder(state);
        } catch (...) {
            qWarning("routing: the error page failed: %s", qPrintable(describe(std::current_exception())));
        }
    }
    // Reached without an error builder, and also when it threw or returned null, so there is a
    // screen in each case.
    if (!screen)
        screen = defaultErrorWidget(state);
    auto* page = new Page(screen, state.pageKey);
    page->_location = t.location;
    page->_router = this;
    return page;
}

Page* Router::createShellPage(const Target& t)
{
    auto* page = new Page(nullptr, QStringLiteral("shell"));
    page->_location = t.location;
    page->_router = this;
    // The shell is a child of the page before the builder runs, so it has an owner even if the
    // builder throws; it then becomes the page's whole content.
    auto* shell = new NavigationShell(this, int(_branches.size()), page);
    QWidget* frame = nullptr;
    if (_shellBuilder) {
        try {
            frame = _shellBuilder(*shell);
        } catch (...) {
            qWarning("routing: the shell builder failed: %s", qPrintable(describe(std::current_exception())));
        }
    }
    if (frame && frame != shell && !frame->isAncestorOf(shell))
        qWarning("routing: the shell widget doesn't hold its NavigationShell");
    page->setChild(frame ? frame : shell);
    // Set before the page enters the root stack. The callers put it there first, then fill the
    // target's branch and select it.
    _shellPage = page;
    _shell = shell;
    return page;
}

void Router::setRootPages(const QList<Page*>& pages, StackChange::Kind kind)
{
    if (!_root)
        return;
    // The old page is still alive here, as the presenter disposes of it later, so the guarded
    // pointers wouldn't clear by themselves in time. They are dropped before setPages, so that
    // whatever the presenter triggers sees no shell.
    if (_shellPage && !pages.contains(_shellPage.data())) {
        // The shell goes with its branches; a later branch location builds a new one.
        _shellPage = nullptr;
        _shell = nullptr;
    }
    _root->setPages(pages, kind);
}

// For a root stack of [home, shell, dialog] this gives [home, shell]; without a shell it gives all
// the pages.
QList<Page*> Router::rootUpToShell() const
{
    QList<Page*> pages;
    if (!_root)
        return pages;
    for (Page* p : _root->pages()) {
        pages.append(p);
        if (p == _shellPage)
            break;
    }
    return pages;
}

void Router::resetBranch(int index, const Target& t)
{
    Navigator* nav = _shell ? _shell->ensureNavigator(index) : nullptr;
    if (!nav)
        return;
    const Branch& branch = _branches[index];
    Page* oldFirst = nav->pages().value(0);
    auto keepOrBuild = [&](const Target& want, const QList<Page*>& staying) -> Page* {
        // Only the bottom page can be reused, and only for an equal uri, query included. A reused
        // page is in both the old and the new list, so setPages doesn't count it as removed.
        if (oldFirst && oldFirst->location() == want.location)
            return oldFirst; // same place: the page keeps its state
        return buildPage(want, nav, staying);
    };

    QList<Page*> stack;
    // A target deeper in the branch gets the branch's initial page below it: with "/tasks" as the
    // initial location, going to "/task/42" gives ["/tasks", "/task/42"], so there is a page to go
    // back to. The initial page is looked up directly, without asking the redirect.
    if (branch.firstEntry < 0 || t.entry == branch.firstEntry) {
        stack.append(keepOrBuild(t, {}));
    } else {
        stack.append(keepOrBuild(plainTarget(branch.initial), {}));
        stack.append(buildPage(t, nav, stack));
    }
    nav->setPages(stack, StackChange::reset);
}

void Router::enterBranch(int index, const Target& t)
{
    Navigator* nav = _shell ? _shell->ensureNavigator(index) : nullptr;
    if (!nav)
        return;
    // An empty branch is laid out as for a go. In a filled one the target is pushed, except when
    // it is the branch's first route: then the stack stays as it is and the branch is just
    // selected.
    if (nav->pages().isEmpty())
        resetBranch(index, t);
    else if (t.entry != _branches[index].firstEntry) {
        QList<Page*> stack = nav->pages();
        stack.append(buildPage(t, nav, stack));
        nav->setPages(stack, StackChange::push);
    }
    _shell->setCurrent(index);
}

// --- operations -------------------------------------------------------------------------------

void Router::doGo(const Target& t)
{
    if (!_root)
        return;
    // A target with an error counts as a root page, so an error page from go() replaces the whole
    // root stack, shell included.
    const int branch = t.error.isEmpty() && t.entry >= 0 ? _entries[t.entry].branch : -1;
    if (branch < 0) {
        setRootPages({buildPage(t, _root, {})}, StackChange::reset);
        return;
    }
    // An existing shell page is reused, so the other branches keep their stacks while the root
    // pages around it are dropped.
    Page* shellPage = _shellPage ? _shellPage.data() : createShellPage(t);
    setRootPages({shellPage}, StackChange::reset);
    resetBranch(branch, t);
    _shell->setCurrent(branch);
}

void Router::doPush(const Target& t)
{
    if (!_root)
        return;
    const int branch = t.error.isEmpty() && t.entry >= 0 ? _entries[t.entry].branch : -1;
    // A root page is laid over the shell, which stays below it with its branches.
    if (branch < 0) {
        QList<Page*> pages = _root->pages();
        pages.append(buildPage(t, _root, pages));
        setRootPages(pages, StackChange::push);
        return;
    }
    // Root pages above the shell would cover the branch, so they are closed before the target is
    // pushed inside it.
    if (_shellPage) {
        const QList<Page*> pages = rootUpToShell();
        if (pages.size() != _root->pages().size())
            setRootPages(pages, StackChange::pop);
        enterBranch(branch, t);
        return;
    }
    QList<Page*> pages = _root->pages();
    pages.append(createShellPage(t));
    setRootPages(pages, StackChange::push);
    resetBranch(branch, t);
    _shell->setCurrent(branch);
}

void Router::doReplace(const Target& t)
{
    if (!_root)
        return;
    const int branch = t.error.isEmpty() && t.entry >= 0 ? _entries[t.entry].branch : -1;
    QList<Page*> pages = _root->pages();
    if (branch < 0) {
        if (!pages.isEmpty())
            pages.removeLast();
        // The replaced page has left the list already, so its key is free: replacing "/a" with
        // "/a" gives the key "/a" again, not "/a#2".
        pages.append(buildPage(t, _root, pages));
        setRootPages(pages, StackChange::replace);
        return;
    }
    // The branch's top page is exchanged only when it is the one on show: nothing over the shell,
    // and the branch is the current one.
    if (_shellPage && _root->top() == _shellPage && _shell->currentIndex() == branch) {
        Navigator* nav = _shell->navigator(branch);
        QList<Page*> stack = nav->pages();
        if (!stack.isEmpty())
            stack.removeLast();
        stack.append(buildPage(t, nav, stack));
        nav->setPages(stack, StackChange::replace);
        return;
    }
    // For another branch, or a covered shell, the pages above the shell are what goes, and the
    // target enters its branch as with a push.
    if (_shellPage) {
        setRootPages(rootUpToShell(), StackChange::pop);
        enterBranch(branch, t);
        return;
    }
    if (!pages.isEmpty())
        pages.removeLast();
    pages.append(createShellPage(t));
    setRootPages(pages, StackChange::replace);
    resetBranch(branch, t);
    _shell->setCurrent(branch);
}

void Router::doPop()
{
    if (!_root)
        return;
    Page* top = _root->top();
    // The current branch gives up its pages first. Once it is down to one, the pop takes the root
    // page, which is then the whole shell if something lies below it.
    if (top && top == _shellPage && _shell) {
        if (Navigator* nav = _shell->navigator(_shell->currentIndex()); nav && nav->pages().size() > 1) {
            QList<Page*> stack = nav->pages();
            stack.removeLast();
            nav->setPages(stack, StackChange::pop);
            return;
        }
    }
    QList<Page*> pages = _root->pages();
    // The last root page is never removed, so a pop can't leave the root stack empty.
    if (pages.size() < 2)
        return;
    pages.removeLast();
    setRootPages(pages, StackChange::pop);
}

void Router::doGoBranch(int index, bool initialLocation)
{
    if (!_shell || index < 0 || index >= _branches.size())
        return;
    Navigator* nav = _shell->navigator(index);
    const bool fresh = initialLocation || !nav || nav->pages().isEmpty();
    // The location about to be shown is put through the redirect before anything changes, so a
    // branch visited earlier can't show a page the redirect now sends elsewhere. For a branch that
    // keeps its stack, the target serves only this check.
    const Target t = resolve(fresh ? _branches[index].initial : nav->top()->location());
    if (t.redirected || !t.error.isEmpty()) {
        doGo(t);
        return;
    }
    const QList<Page*> pages = rootUpToShell();
    if (pages.size() != _root->pages().size())
        setRootPages(pages, StackChange::pop);
    if (fresh)
        resetBranch(index, t);
    _shell->setCurrent(index);
}

} // namespace platform::router
