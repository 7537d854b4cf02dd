/*
 * Stacks modal layers over a window and carries each from opening to one result. The host appends
 * a new layer to its stack and starts it; the layer places its card, and while a transition runs
 * the barrier paints a snapshot of the card in its stead. A back action passes the discard
 * question and the caller's veto before finish() takes the layer off the stack, hands focus on and
 * emits the result; done() and dismiss() go there directly. The host filters the window's events
 * to resize layers and route Esc, and brings back focus that leaves the top layer.
 */
#include "kit/foundation/overlay.h"

#include "platform/time/timing.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/keys.h"
#include "kit/foundation/lookup.h"
#include "kit/foundation/shadow.h"
#include "kit/foundation/unsent.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtDebug>

#include <QCoro/QCoroSignal>

#include <exception>
#include <memory>

namespace kit::foundation {

namespace {

// The card: the caller's content on a rounded fill. The content's own children stay
// transparent, so the fill gives the rounded clip.
class OverlayCard : public QWidget {
public:
    OverlayCard(QWidget* parent, const OverlayOptions& options) : QWidget(parent), _options(options)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fill = _options.fill.isValid() ? _options.fill : palette().color(QPalette::Window);
        const qreal r = _options.radius;
        QPainterPath path;
        if (r <= 0) {
            path.addRect(QRectF(rect()));
        } else if (_options.placement == OverlayPlacement::sheet) {
            // Round the top corners only: a taller rounded rectangle, clipped at the bottom.
            p.setClipRect(rect());
            // With radius 20, a sheet 300 high gets a shape 320 high, so the lower curves fall
            // wholly below the clip.
            path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, r), r, r);
        } else {
            path.addRoundedRect(QRectF(rect()), r, r);
        }
        p.fillPath(path, fill);
    }

private:
    // Refers to the layer's own member. The card is a child of the layer and is deleted after the
    // layer's members are gone, so its destructor must not read this.
    const OverlayOptions& _options;
};

class BarrierAccessible : public QAccessibleWidget {
public:
    // The role is fixed here, while the name and the actions are read from the options at each
    // query.
    explicit BarrierAccessible(OverlayBarrier* w)
        : QAccessibleWidget(w, w->layer()->options().dismissible ? QAccessible::Button : QAccessible::Pane)
    {}
    QString text(QAccessible::Text t) const override
    {
        auto* b = static_cast<OverlayBarrier*>(widget());
        if (t == QAccessible::Name && b->layer()->options().dismissible)
            return b->layer()->options().barrierLabel;
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        auto* b = static_cast<OverlayBarrier*>(widget());
        return b->layer()->options().dismissible ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<OverlayBarrier*>(widget())->tap();
    }
};

QAccessibleInterface* accessibleFactory(const QString& key, QObject* object)
{
    // Null for any other class lets Qt go on to its other factories.
    if (key == QLatin1String(OverlayBarrier::staticMetaObject.className()) && object && object->isWidgetType())
        return new BarrierAccessible(static_cast<OverlayBarrier*>(object));
    return nullptr;
}

QMargins defaultDialogMargins(QSize window)
{
    const int v = window.height() > 700 ? 40 : 16;
    return {16, v, 16, v};
}

// Relays a layer's result to an awaiting coroutine. It outlives the layer, so the result
// also arrives when the layer is destroyed (a signal of a dead object never resumes a
// coroutine).
class ResultRelay : public QObject {
    Q_OBJECT
signals:
    void ready(std::optional<QVariant> result);
};

} // namespace

// ---- OverlayOptions

OverlayOptions OverlayOptions::dialogPage(qreal maxWidth)
{
    OverlayOptions o;
    o.placement = OverlayPlacement::dialog;
    o.name = QStringLiteral("dialog");
    o.barrier = QColor(0, 0, 0, 0x73);
    o.dismissible = false;
    o.maxWidth = maxWidth;
    o.radius = 16;
    o.elevation = 24;
    o.inMs = 150;
    o.outMs = 120;
    return o;
}

OverlayOptions OverlayOptions::slideOver()
{
    OverlayOptions o;
    o.placement = OverlayPlacement::panel;
    o.name = QStringLiteral("slideOver");
    o.barrier = QColor(0, 0, 0, 0x52);
    o.dismissible = true;
    o.panelWidth = [](QSize window) {
        const int w = window.width();
        return w < 900 ? w : w < 1200 ? 560 : 480;
    };
    o.radius = 0;
    o.elevation = 16;
    o.inMs = 180;
    o.outMs = 140;
    return o;
}

OverlayOptions OverlayOptions::bottomSheet(qreal maxWidth)
{
    OverlayOptions o;
    o.placement = OverlayPlacement::sheet;
    o.name = QStringLiteral("sheet");
    o.barrier = QColor(0, 0, 0, 0x8A);
    o.dismissible = true;
    o.maxWidth = maxWidth;
    o.radius = 20;
    o.elevation = 8;
    o.inMs = 250;
    o.outMs = 200;
    return o;
}

// ---- OverlayBarrier

OverlayBarrier::OverlayBarrier(Overlay* layer) : QWidget(layer), _layer(layer)
{
    // The static initialiser runs once in the process, so later barriers don't install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(layer->options().name + QStringLiteral(".barrier"));
}

void OverlayBarrier::tap()
{
    if (_layer->options().dismissible)
        _layer->requestDismiss();
}

void OverlayBarrier::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor tint = _layer->options().barrier;
    // The tint follows the layer's progress: black at 0x73 is about 0.45 opaque, so half-way
    // through a transition it is painted at about 0.23.
    tint.setAlphaF(tint.alphaF() * _layer->progress());
    p.fillRect(rect(), tint);
    if (_layer->_cardRect.isEmpty())
        return;
    const QRectF card = _layer->visualCardRect();
    const qreal opacity = _layer->cardOpacity();
    // The shadow is painted here because it reaches beyond the card, and a widget can't paint
    // outside its own rectangle.
    paintShadow(p, card, _layer->options().radius, _layer->options().elevation, opacity);
    if (_layer->isAnimating() && !_layer->_snapshot.isNull()) {
        p.setOpacity(opacity);
        p.drawPixmap(card.topLeft(), _layer->_snapshot);
    }
}

void OverlayBarrier::mousePressEvent(QMouseEvent* event)
{
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void OverlayBarrier::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A tap needs the left button pressed and released over the barrier; dragging off it before
    // letting go cancels the tap.
    const bool tapped = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    if (tapped)
        tap();
}

// QWidget's own handler would pass the second press to mousePressEvent(). Accepting it here leaves
// _pressed false, so the release that follows is no second tap.
void OverlayBarrier::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void OverlayBarrier::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void OverlayBarrier::wheelEvent(QWheelEvent* event) { event->accept(); }

// ---- Overlay

Overlay::Overlay(OverlayHost* host, QWidget* window, QWidget* content, OverlayOptions options)
    : QWidget(window), _host(host), _options(std::move(options)), _content(content)
{
    setObjectName(_options.name);
    // Neither Tab nor a click focuses the layer, but setFocus() in focusInside() still can.
    setFocusPolicy(Qt::NoFocus);
    // The barrier is made before the card, so the card stacks above it.
    _barrier = new OverlayBarrier(this);
    _card = new OverlayCard(this, _options);
    _card->setObjectName(_options.name + QStringLiteral(".card"));
    if (content) {
        // The layout makes the content a child of the card, so it is deleted with the layer.
        _card->layout()->addWidget(content);
        content->show();
    }
    // Must exist before the layer is first shown or placed, since place() asks isAnimating(),
    // which reads it.
    _anim = new QVariantAnimation(this);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _t = v.toReal();
        _barrier->update();
    });
    connect(_anim, &QVariantAnimation::finished, this, &Overlay::settle);
    // Read before start() moves focus into the card, so finish() can give it back when no other
    // layer is open.
    _previousFocus = window->focusWidget();
    setGeometry(window->rect());
    // A hidden widget gets its resize event only when it is shown, so the barrier is sized by hand
    // until then.
    _barrier->setGeometry(rect());
}

Overlay::~Overlay()
{
    // Reached with _finished unset only when the layer is destroyed before anything closed it, for
    // instance along with its window. The signal still goes out, so a waiting caller gets an
    // answer.
    if (!_finished) {
        _finished = true;
        if (_host)
            _host->remove(this);
        emit finished(std::nullopt);
    }
}

Overlay* Overlay::of(const QWidget* w)
{
    if (auto* self = dynamic_cast<Overlay*>(const_cast<QWidget*>(w)))
        return self;
    return findAncestor<Overlay>(w);
}

QWidget* Overlay::card() const { return _card; }
QWidget* Overlay::barrier() const { return _barrier; }

bool Overlay::isAnimating() const { return _anim->state() == QAbstractAnimation::Running; }

void Overlay::start()
{
    show();
    raise();
    // Runs before the animation starts, so the card takes its final size and the snapshot below is
    // taken at that size.
    place();
    if (kit::foundation::animationsEnabled() && _options.inMs > 0) {
        _t = 0;
        // The card stays visible (it can take focus at once) but stands outside the layer
        // while its snapshot is drawn in motion.
        _snapshot = _card->grab();
        _card->move(-100000, -100000);
        animateTo(1, platform::time::msInt(_options.inMs));
    } else {
        _t = 1;
    }
    _barrier->update();
    // Comes after show(), because takesTabFocus() turns down widgets that are not visible.
    focusInside();
}

int Overlay::cardHeightFor(int width) const
{
    // A card whose height depends on its width is asked for exactly that width; others give their
    // size hint. The minimum size hint is the floor in both cases, though place() may still cut
    // the height to the room there is.
    const int h = _card->hasHeightForWidth() ? _card->heightForWidth(width) : _card->sizeHint().height();
    return std::max(h, _card->minimumSizeHint().height());
}

// Works out the card's final rectangle from the layer's size and options, then applies it as the
// state allows. It runs at the start, on each resize and when the content asks for another size,
// so it must work in the middle of a transition too.
void Overlay::place()
{
    const QSize s = size();
    QRect r;
    switch (_options.placement) {
    case OverlayPlacement::dialog: {
        const QMargins m = _options.margins ? _options.margins(s) : defaultDialogMargins(s);
        const int roomW = std::max(0, s.width() - m.left() - m.right());
        const int roomH = std::max(0, s.height() - m.top() - m.bottom());
        const int w = _options.maxWidth > 0 ? std::min(roomW, int(_options.maxWidth)) : roomW;
        const int h = std::min(roomH, cardHeightFor(w));
        // In a 1000 by 800 layer with default margins the room is 968 by 720. A card 560 wide and
        // 300 high then stands at x = 16 + 204 = 220 and y = 40 + 210 = 250.
        r = QRect(m.left() + (roomW - w) / 2, m.top() + (roomH - h) / 2, w, h);
        break;
    }
    case OverlayPlacement::panel: {
        // The clamp keeps a width from the caller's function between nothing and the whole layer.
        // At 560 in a layer 1000 wide, the panel's left edge is at 440.
        const int w = std::clamp(_options.panelWidth ? _options.panelWidth(s) : s.width(), 0, s.width());
        r = QRect(s.width() - w, 0, w, s.height());
        break;
    }
    case OverlayPlacement::sheet: {
        const int top = _options.margins ? _options.margins(s).top() : 0;
        const int w = _options.maxWidth > 0 ? std::min(s.width(), int(_options.maxWidth)) : s.width();
        // The top margin limits only the height: with 60 in a layer 800 high, the sheet grows to
        // 740 at most and still stands on the bottom edge.
        const int h = std::min(std::max(0, s.height() - top), cardHeightFor(w));
        r = QRect((s.width() - w) / 2, s.height() - h, w, h);
        break;
    }
    }
    _cardRect = r;
    if (_closing) {
        // The hidden card keeps its snapshot while it fades out.
    } else if (isAnimating()) {
        // Only the size changes, as the card must stay outside the layer until settle() brings it
        // back. The new snapshot shows the content at its new size for the rest of the motion.
        _card->resize(r.size());
        _snapshot = _card->grab();
    } else {
        _card->setGeometry(r);
    }
    _barrier->update();
}

QRectF Overlay::visualCardRect() const
{
    QRectF r(_cardRect);
    // Position follows the eased value, while tint and opacity follow _t itself. With eased at
    // 0.5, a panel 480 wide is drawn 60 to the right of its place and a sheet 300 high is drawn
    // 150 below it.
    const qreal eased = kit::foundation::easeOutCubic(_t);
    switch (_options.placement) {
    case OverlayPlacement::dialog: break;
    case OverlayPlacement::panel: r.translate((1 - eased) * 0.25 * r.width(), 0); break;
    case OverlayPlacement::sheet: r.translate(0, (1 - eased) * r.height()); break;
    }
    return r;
}

qreal Overlay::cardOpacity() const
{
    return _options.placement == OverlayPlacement::sheet ? 1.0 : qBound<qreal>(0, _t, 1);
}

void Overlay::animateTo(qreal target, int ms)
{
    // Stopping part-way does not emit the animation's finished signal, so settle() doesn't run for
    // the motion being replaced. The new one starts from the current _t, and a layer closed while
    // opening turns back without a jump.
    _anim->stop();
    _anim->setStartValue(_t);
    _anim->setEndValue(target);
    _anim->setDuration(std::max(1, ms));
    _anim->start();
}

// Ends a transition in either direction. Deletion is deferred because this runs inside a signal of
// the animation, which is a child of the layer.
void Overlay::settle()
{
    if (_closing) {
        hide();
        deleteLater();
        return;
    }
    _t = 1;
    _snapshot = QPixmap();
    // Brings the real card back from outside the layer, now that the barrier no longer draws the
    // snapshot.
    _card->setGeometry(_cardRect);
    _barrier->update();
}

void Overlay::done(const QVariant& result) { finish(result); }

void Overlay::dismiss() { finish(std::nullopt); }

namespace {
// One question shared by the layers of the whole process, created on first use.
Overlay::DiscardQuestion& discardQuestion()
{
    static Overlay::DiscardQuestion question;
    return question;
}
} // namespace

void Overlay::setDiscardQuestion(DiscardQuestion question) { discardQuestion() = std::move(question); }

bool Overlay::holdsUnsentWork() const { return _content && unsent::under(_content); }

bool Overlay::asksFirst() const { return _options.asksToDiscard && discardQuestion() && holdsUnsentWork(); }

void Overlay::whenDiscarded(std::function<void()> then)
{
    // While the layer is closing or a question is already open, `then` is dropped, not queued.
    if (_closing || _asking)
        return;
    if (!asksFirst()) {
        if (then)
            then();
        return;
    }
    askThen(std::move(then));
}

// Callers don't await this task, so failures are logged here and not passed on. The layer may be
// destroyed while the question is open, so `self` is checked before any member is touched again.
QCoro::Task<> Overlay::askThen(std::function<void()> then)
{
    const QPointer<Overlay> self(this);
    // Set before the question opens, so another Esc or tap meanwhile doesn't ask twice.
    _asking = true;
    // Stays false if the question throws, which keeps the layer and its unsent work.
    bool discard = false;
    try {
        // A copy: the question may be replaced while it is open.
        const DiscardQuestion ask = discardQuestion();
        discard = co_await ask(_content ? _content.data() : static_cast<QWidget*>(this));
    } catch (const std::exception& e) {
        qWarning() << "Overlay: the discard question failed:" << e.what();
    } catch (...) {
        qWarning() << "Overlay: the discard question failed";
    }
    if (!self)
        co_return;
    _asking = false;
    // done() or dismiss() may have closed the layer during the question; its result then stands
    // and `then` is not run.
    if (!discard || _closing)
        co_return;
    if (then) {
        try {
            then();
        } catch (const std::exception& e) {
            qWarning() << "Overlay" << objectName() << "close failed:" << e.what();
        } catch (...) {
            qWarning() << "Overlay" << objectName() << "close failed";
        }
    }
}

bool Overlay::requestDismiss()
{
    if (_closing || _asking)
        return false;
    if (asksFirst()) {
        const QPointer<Overlay> self(this);
        askThen([self] {
            if (self)
                self->dismissNow();
        });
        // False means only that the layer is still open now; it may close later, once the question
        // is answered.
        return false;
    }
    return dismissNow();
}

bool Overlay::dismissNow()
{
    if (_closing)
        return false;
    if (_options.canDismiss) {
        // A canDismiss that throws counts as a refusal, so the layer stays open.
        bool allowed = false;
        try {
            allowed = _options.canDismiss();
        } catch (const std::exception& e) {
            qWarning() << "Overlay" << objectName() << "canDismiss failed:" << e.what();
        } catch (...) {
            qWarning() << "Overlay" << objectName() << "canDismiss failed";
        }
        // canDismiss may have closed the layer itself, in which case there is nothing left to
        // finish here.
        if (!allowed || _closing)
            return false;
    }
    finish(std::nullopt);
    return true;
}

void Overlay::finish(std::optional<QVariant> result)
{
    if (_closing)
        return;
    // Set before anything below can call back into the layer through a signal or a focus change.
    // The first result wins, and later calls return at the check above.
    _closing = true;
    _finished = true;
    _result = result;
    // Clicks reach what lies below at once, even while the layer fades out.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Must come before top() is asked and focus moves: top() then gives the layer beneath, and
    // focusChanged() no longer pulls focus back into this one.
    if (_host)
        _host->remove(this);

    // Focus leaves before the card is hidden, so it never wanders to a widget below.
    Overlay* below = _host ? _host->top() : nullptr;
    if (below)
        below->focusInside();
    else if (_previousFocus && _previousFocus->isVisible())
        _previousFocus->setFocus(Qt::OtherFocusReason);

    const bool animate = kit::foundation::animationsEnabled() && _options.outMs > 0 && isVisible();
    if (animate) {
        // A layer closed while still opening goes on with the snapshot it has.
        if (!isAnimating())
            _snapshot = _card->grab();
        _card->hide();
        // The time shrinks with the distance left: with outMs at 120 and _t at 0.5, the way out
        // takes 60 ms.
        animateTo(0, platform::time::msInt(qRound(_options.outMs * qBound<qreal>(0, _t, 1))));
    } else {
        _anim->stop();
        hide();
    }
    const QPointer<Overlay> self(this);
    // Sent as the fade begins, not when it ends. A slot may delete the layer, hence the guard;
    // when animating, settle() does the deleting.
    emit finished(result);
    if (self && !animate)
        deleteLater();
}

void Overlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _barrier->setGeometry(rect());
    place();
}

bool Overlay::event(QEvent* event)
{
    // The content asked for another size.
    if (event->type() == QEvent::LayoutRequest && !_closing)
        place();
    return QWidget::event(event);
}

void Overlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepted so that the key doesn't travel on to the window, where the host's filter would
        // act on it a second time.
        event->accept();
        Overlay* top = _host ? _host->top() : this;
        if (top)
            top->requestDismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Overlay::takesTabFocus(const QWidget* w) const
{
    // A widget with a focus proxy is passed over, since setFocus() on it would focus the proxy
    // instead.
    return w && !_closing && _card->isAncestorOf(w) && w->isVisible() && w->isEnabled()
        && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

bool Overlay::focusNextPrevChild(bool next)
{
    // In the order the card lays its controls out, whatever order they were made in.
    QList<QWidget*> stops;
    if (!_closing)
        for (QWidget* w : tabStops(_card))
            if (takesTabFocus(w))
                stops.append(w);
    if (tabThrough(stops, QApplication::focusWidget(), next))
        return true;
    // Reached when tabThrough() did not move focus: enter at the first control going forward, at
    // the last going back.
    if (!stops.isEmpty()) {
        (next ? stops.first() : stops.last())->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    QWidget* start = QApplication::focusWidget();
    // With focus outside the layer, the walk begins at the card.
    if (!start || !isAncestorOf(start))
        start = _card;
    QWidget* w = start;
    // The focus chain is a ring over the whole window; walk it once.
    for (;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start)
            break;
        if (takesTabFocus(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // True even when no control could take focus, so the Tab key counts as handled and focus stays
    // where it is.
    return true;
}

void Overlay::focusInside()
{
    if (_closing)
        return;
    // The host records _lastFocus as focus moves within the card, so a layer uncovered again
    // returns to the control last used, if that can still be seen and used.
    if (_lastFocus && _card->isAncestorOf(_lastFocus) && _lastFocus->isVisible() && _lastFocus->isEnabled()) {
        _lastFocus->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The card's descendants need not follow it in the focus chain: walk the whole ring.
    for (QWidget* w = _card->nextInFocusChain(); w && w != _card; w = w->nextInFocusChain()) {
        if (takesTabFocus(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Nothing to focus in the card: hold focus on the layer, so Esc still reaches it.
    setFocus(Qt::OtherFocusReason);
}

// Accepted so that pointer input doesn't pass on to the window underneath.
void Overlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void Overlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void Overlay::wheelEvent(QWheelEvent* event) { event->accept(); }

// ---- OverlayHost

OverlayHost* OverlayHost::of(QWidget* w)
{
    if (!w)
        return nullptr;
    QWidget* window = w->window();
    if (auto* found = window->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return new OverlayHost(window);
}

OverlayHost::OverlayHost(QWidget* window) : QObject(window), _window(window)
{
    setObjectName(QStringLiteral("overlayHost"));
    window->installEventFilter(this);
    // This signal covers the whole application, so the slot has to sort out changes in other
    // windows itself.
    connect(qApp, &QApplication::focusChanged, this, &OverlayHost::focusChanged);
}

Overlay* OverlayHost::open(QWidget* content, OverlayOptions options)
{
    auto* layer = new Overlay(this, _window, content, std::move(options));
    // On the stack before start(), because start() moves focus: focusChanged() must find this
    // layer on top, or the one beneath would pull focus back.
    _layers.append(layer);
    layer->start();
    emit layersChanged();
    return layer;
}

Overlay* OverlayHost::top() const
{
    for (auto it = _layers.crbegin(); it != _layers.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

QList<Overlay*> OverlayHost::layers() const
{
    QList<Overlay*> out;
    for (const QPointer<Overlay>& l : _layers) {
        if (l)
            out.append(l);
    }
    return out;
}

void OverlayHost::remove(Overlay* layer)
{
    const qsizetype before = _layers.size();
    // Entries whose layer is already gone are dropped in the same pass.
    _layers.removeIf([layer](const QPointer<Overlay>& l) { return !l || l == layer; });
    if (_layers.size() != before)
        emit layersChanged();
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != _window)
        return false;
    if (event->type() == QEvent::Resize) {
        // Closing layers too: they still fade out over the whole window.
        for (Overlay* l : _window->findChildren<Overlay*>(QString(), Qt::FindDirectChildrenOnly))
            l->setGeometry(_window->rect());
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (Overlay* t = top()) {
                t->requestDismiss();
                // The key is swallowed even if the layer refuses to close, so the window never
                // acts on an Esc meant for a layer.
                return true;
            }
        }
    }
    return false;
}

void OverlayHost::focusChanged(QWidget*, QWidget* now)
{
    // Focus going to another window, or to nothing at all, is left alone.
    if (!now || !_window || now->window() != _window)
        return;
    Overlay* t = top();
    if (!t)
        return;
    if (t == now || t->isAncestorOf(now)) {
        // Focus held by the layer itself is not recorded, so it doesn't replace the control
        // remembered in the card.
        if (t->_card->isAncestorOf(now))
            t->_lastFocus = now;
        return;
    }
    // Focus escaped below the top layer (a click can't reach there, but a shortcut or a
    // programmatic setFocus can): pull it back.
    t->focusInside();
}

// ---- awaiting

QCoro::Task<std::optional<QVariant>> awaitResult(Overlay* overlay)
{
    QPointer<Overlay> layer(overlay);
    if (!layer)
        co_return std::nullopt;
    // The signal has already gone out by now, so waiting for it would never end.
    if (layer->isFinished())
        co_return layer->result();
    auto relay = std::make_unique<ResultRelay>();
    // A direct connection runs during the emit itself, which matters when that emit comes from the
    // layer's destructor.
    QObject::connect(layer, &Overlay::finished, relay.get(), &ResultRelay::ready, Qt::DirectConnection);
    const std::optional<QVariant> result = co_await qCoro(relay.get(), &ResultRelay::ready);
    co_return result;
}

QCoro::Task<std::optional<QVariant>> showOverlay(QWidget* from, QWidget* content, OverlayOptions options)
{
    OverlayHost* host = OverlayHost::of(from);
    if (!host) {
        // The content was handed over by the caller, so it is deleted when there is no window to
        // show it in.
        delete content;
        co_return std::nullopt;
    }
    Overlay* layer = host->open(content, std::move(options));
    co_return co_await awaitResult(layer);
}

} // namespace kit::foundation

#include "overlay.moc"
