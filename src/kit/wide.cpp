#include "kit/wide.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "kit/theme.h"
#include "platform/router/router.h"
#include "kit/foundation/lookup.h"

namespace kit {

using namespace foundation;

namespace {

QVBoxLayout* bareColumn(QWidget* owner)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Puts `child` in `owner`'s column in place of `old`.
void swapChild(QWidget* owner, QPointer<QWidget>& old, QWidget* child)
{
    if (child == old)
        return;
    if (old)
        old->deleteLater();
    old = child;
    if (child) {
        owner->layout()->addWidget(child);
        child->show();
    }
}

// The panel of a slide-over route: the page colour behind the screen.
class SlideOver : public QWidget {
public:
    explicit SlideOver(QWidget* child)
    {
        setObjectName(QStringLiteral("slideOverPanel"));
        bareColumn(this)->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), VeContext::c(this).page);
    }
};

// The card of a dialog route: a rounded surface; the screen is clipped to the rounded shape so
// that a bar it fills does not poke out at the corners.
class DialogBox : public QWidget {
public:
    static constexpr qreal radius = 16;

    DialogBox(qreal maxWidth, QWidget* child) : _maxWidth(maxWidth), _child(child)
    {
        setObjectName(QStringLiteral("dialogBox"));
        bareColumn(this)->addWidget(child);
    }
    qreal maxWidth() const { return _maxWidth; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedPath(), VeContext::c(this).surface);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (_child && !rect().isEmpty())
            _child->setMask(QRegion(roundedPath().toFillPolygon().toPolygon()));
    }

private:
    QPainterPath roundedPath() const
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        return path;
    }

    qreal _maxWidth;
    QPointer<QWidget> _child;
};

// The layer that shows `page`, when it is shown in one.
Overlay* layerOf(platform::router::Page* page)
{
    Overlay* layer = page ? Overlay::of(page) : nullptr;
    return layer && layer->content() == page ? layer : nullptr;
}

bool opensAsLayer(const platform::router::Page* page)
{
    const PageKind kind = pageKindOf(page);
    return kind == PageKind::slide || kind == PageKind::dialog;
}

// A page pushed above a panel or dialog: the whole window, opaque, no transition.
OverlayOptions coverOptions()
{
    OverlayOptions o;
    o.placement = OverlayPlacement::panel;
    o.name = QStringLiteral("pageLayer");
    o.barrier = Qt::transparent;
    o.dismissible = false;
    o.panelWidth = [](QSize window) { return window.width(); };
    o.radius = 0;
    o.elevation = 0;
    o.inMs = 0;
    o.outMs = 0;
    // Esc does on it what it does on any page in the stack: nothing.
    o.canDismiss = [] { return false; };
    return o;
}

// Esc (and the slide-over's barrier): the router's back action, which the page may refuse.
// The layer itself never closes here; the presenter closes it when the page leaves the stack.
std::function<bool()> backAction(platform::router::Page* page)
{
    return [page = QPointer<platform::router::Page>(page)] {
        if (page && page->router() && page->router()->topPage() == page)
            page->router()->maybePop();
        return false;
    };
}

void openLayer(platform::router::Navigator& navigator, platform::router::Page* page)
{
    OverlayHost* host = OverlayHost::of(&navigator);
    if (!host)
        return;
    OverlayOptions options;
    switch (pageKindOf(page)) {
    case PageKind::slide:
        options = SlideOverPage::overlayOptions();
        options.canDismiss = backAction(page);
        break;
    case PageKind::dialog:
        options = DialogPage::overlayOptions(static_cast<DialogPage*>(page)->maxWidth());
        options.canDismiss = backAction(page);
        break;
    default: options = coverOptions(); break;
    }
    Overlay* layer = host->open(page, std::move(options));
    // A stack that goes takes its layers along; they'd otherwise stay over the window.
    QObject::connect(&navigator, &QObject::destroyed, layer, &Overlay::dismiss);
}

} // namespace

// ---- PaneScope

PaneScope::PaneScope(PaneKind kind, QWidget* child, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), _kind(kind), _onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("paneScope"));
    bareColumn(this);
    setChild(child);
}

void PaneScope::setKind(PaneKind kind)
{
    if (kind == _kind)
        return;
    _kind = kind;
    emit kindChanged(kind);
}

void PaneScope::setChild(QWidget* child) { swapChild(this, _child, child); }

PaneScope* PaneScope::of(const QWidget* context) { return findAncestor<PaneScope>(context); }

PaneKind PaneScope::kindOf(const QWidget* context)
{
    const PaneScope* scope = of(context);
    return scope ? scope->kind() : PaneKind::page;
}

// ---- Opener

Opener::Opener(Open open, std::optional<QString> path, QWidget* child, QWidget* parent)
    : QWidget(parent), _open(std::move(open)), _path(std::move(path))
{
    setObjectName(QStringLiteral("opener"));
    bareColumn(this);
    setChild(child);
}

void Opener::setPath(std::optional<QString> path)
{
    if (path == _path)
        return;
    _path = std::move(path);
    emit pathChanged(_path);
}

void Opener::setChild(QWidget* child) { swapChild(this, _child, child); }

namespace {

// The shallowest opener in `root`'s subtree. A pane or panel below holds another screen, whose
// openers are its own.
Opener* openerBelow(const QWidget* root)
{
    QList<const QWidget*> level{root};
    while (!level.isEmpty()) {
        QList<const QWidget*> next;
        for (const QWidget* w : std::as_const(level)) {
            for (QObject* o : w->children()) {
                auto* child = qobject_cast<QWidget*>(o);
                if (!child || child->isWindow())
                    continue;
                if (auto* opener = qobject_cast<Opener*>(child))
                    return opener;
                if (!qobject_cast<PaneScope*>(child) && !qobject_cast<platform::router::Page*>(child))
                    next.append(child);
            }
        }
        level = std::move(next);
    }
    return nullptr;
}

} // namespace

Opener* Opener::of(const QWidget* context)
{
    if (!context)
        return nullptr;
    if (auto* self = qobject_cast<const Opener*>(context))
        return const_cast<Opener*>(self);
    if (auto* opener = findAncestor<Opener>(context))
        return opener;
    // A list screen asks with itself, and its opener stands among its own children.
    return openerBelow(context);
}

// ---- WideContext

namespace WideContext {

bool isWide(const QWidget* context) { return context && isWideSize(context->window()->size()); }

bool isFull(const QWidget* context) { return context && isFullSize(context->window()->size()); }

WindowMetrics* metrics(QWidget* context) { return WindowMetrics::of(context); }

} // namespace WideContext

// ---- opening and leaving

namespace wide {

platform::router::Router* routerOf(const QWidget* context)
{
    if (platform::router::Router* router = platform::router::Router::of(context))
        return router;
    if (!context)
        return nullptr;
    QWidget* window = context->window();
    if (auto* nav = qobject_cast<platform::router::Navigator*>(window); nav && nav->isRoot() && nav->router())
        return nav->router();
    for (auto* nav : window->findChildren<platform::router::Navigator*>())
        if (nav->isRoot() && nav->router())
            return nav->router();
    return nullptr;
}

void openPath(const QWidget* context, const QString& path)
{
    if (const Opener* opener = Opener::of(context); opener && opener->open(path))
        return;
    if (platform::router::Router* router = routerOf(context))
        router->push(path);
}

void leave(const QWidget* context)
{
    if (const PaneScope* scope = PaneScope::of(context); scope && scope->kind() == PaneKind::pane) {
        // A copy: closing the pane may destroy the scope.
        if (const std::function<void()> close = scope->onClose())
            close();
        return;
    }
    platform::router::Router* router = routerOf(context);
    if (!router)
        return;
    if (router->canPop())
        router->pop();
    else
        router->go(QStringLiteral("/home"));
}

void close(const QWidget* context)
{
    Overlay* layer = context ? Overlay::of(context) : nullptr;
    if (!layer) {
        // A page that holds unsent work may ask first; it leaves by itself once answered.
        if (const platform::router::Page* page = platform::router::Page::of(context); page && !page->mayPop())
            return;
        leave(context);
        return;
    }
    QPointer<QWidget> from(const_cast<QWidget*>(context));
    layer->whenDiscarded([from] {
        if (from)
            leave(from);
    });
}

std::optional<QString> idIn(const QString& location, const QString& prefix)
{
    if (!location.startsWith(prefix))
        return std::nullopt;
    const QString rest = location.mid(prefix.size());
    if (rest.isEmpty() || rest.contains(QLatin1Char('/')) || rest.contains(QLatin1Char('?'))
        || rest == QLatin1String("new"))
        return std::nullopt;
    return rest;
}

bool isOpenHere(const QWidget* context, const QString& path)
{
    const Opener* opener = Opener::of(context);
    return opener && opener->path() == path;
}

QString currentPath(const QWidget* context)
{
    const platform::router::Router* router = routerOf(context);
    if (!router)
        return {};
    QString location = router->location();
    if (const qsizetype q = location.indexOf(QLatin1Char('?')); q >= 0)
        location.truncate(q);
    return location;
}

int slideOverWidth(int windowWidth)
{
    if (windowWidth < 900)
        return windowWidth;
    return windowWidth < 1200 ? 560 : 480;
}

QMargins dialogMargins(QSize window)
{
    const int vertical = window.height() > 700 ? 40 : 16;
    return {16, vertical, 16, vertical};
}

} // namespace wide

// ---- router pages

PageKind pageKindOf(const platform::router::Page* page)
{
    if (!page)
        return PageKind::standard;
    switch (page->kind()) {
    case int(PageKind::plain): return PageKind::plain;
    case int(PageKind::slide): return PageKind::slide;
    case int(PageKind::dialog): return PageKind::dialog;
    default: return PageKind::standard;
    }
}

DialogPage::DialogPage(QWidget* screen, QString key, qreal maxWidth)
    : platform::router::Page(new DialogBox(maxWidth, new PaneScope(PaneKind::dialog, screen)), std::move(key),
                             int(PageKind::dialog)),
      _screen(screen), _maxWidth(maxWidth)
{}

OverlayOptions DialogPage::overlayOptions(qreal maxWidth)
{
    OverlayOptions o;
    o.placement = OverlayPlacement::dialog;
    o.name = QStringLiteral("dialogPage");
    o.barrier = QColor(0, 0, 0, 0x73);
    o.dismissible = false;
    o.maxWidth = maxWidth;
    o.margins = wide::dialogMargins;
    o.fill = Qt::transparent; // the box paints the rounded surface
    o.radius = DialogBox::radius;
    o.elevation = 24;
    o.inMs = 150;
    o.outMs = 120;
    return o;
}

SlideOverPage::SlideOverPage(QWidget* screen, QString key)
    : platform::router::Page(new SlideOver(new PaneScope(PaneKind::slide, screen)), std::move(key),
                             int(PageKind::slide)),
      _screen(screen)
{}

OverlayOptions SlideOverPage::overlayOptions()
{
    OverlayOptions o;
    o.placement = OverlayPlacement::panel;
    o.name = QStringLiteral("slideOverPage");
    o.barrier = QColor(0, 0, 0, 0x52);
    // The barrier is the panel's tap area: a tap is a back action (see the presenter).
    o.dismissible = true;
    o.barrierLabel = QStringLiteral("Close");
    o.panelWidth = [](QSize window) { return wide::slideOverWidth(window.width()); };
    o.fill = Qt::transparent; // the panel paints the page colour
    o.radius = 0;
    o.elevation = 16;
    o.inMs = 180;
    o.outMs = 140;
    return o;
}

// ---- the presenter

void WidePresenter::present(platform::router::Navigator& navigator, const platform::router::StackChange& change)
{
    // What left goes first, top down, so that focus falls to what stays.
    for (auto it = change.removed.crbegin(); it != change.removed.crend(); ++it) {
        platform::router::Page* page = *it;
        if (Overlay* layer = layerOf(page)) {
            layer->dismiss(); // the layer takes the page with it once it has faded
        } else {
            page->hide();
            page->deleteLater();
        }
    }

    // New pages stand at the top of the stack, so their layers open in stack order.
    platform::router::Page* base = nullptr;
    bool layered = false;
    for (platform::router::Page* page : navigator.pages()) {
        if (change.added.contains(page) && (layered || opensAsLayer(page)))
            openLayer(navigator, page);
        if (layerOf(page))
            layered = true;
        else if (!layered)
            base = page;
    }
    if (base) {
        navigator.stackLayout()->setCurrentWidget(base);
        base->show();
    }
}

} // namespace kit
