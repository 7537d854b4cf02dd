#pragma once
// Modal layers over a window: dialogs, slide-over panels, bottom sheets, pickers. One host per
// top-level window keeps them in a stack; each layer is a barrier over the whole window plus
// a card holding the caller's content. Esc is the back action, focus stays in the top layer,
// and the result arrives through a signal a coroutine can await. No nested event loops.
#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace kit::foundation {

class OverlayHost;

// Makes layers modal dialogs for assistive tools and the page behind an open one out of their
// reach. Run before a window is first asked for its tree (the first tappable control does).
void installLayerAccessibility();

enum class OverlayPlacement {
    dialog, // a card centred in the window, at most maxWidth wide; fades in
    panel,  // full height at the right edge, panelWidth wide; slides in from a quarter of
            // its width while fading in
    sheet,  // at the bottom, centred, at most maxWidth wide; slides up
};

struct OverlayOptions {
    OverlayPlacement placement = OverlayPlacement::dialog;
    // The layer's objectName; its barrier is "<name>.barrier" and its card "<name>.card".
    QString name = QStringLiteral("overlay");
    QColor barrier = QColor(0, 0, 0, 0x73);
    bool dismissible = false;                       // a tap on the barrier dismisses
    QString barrierLabel = QStringLiteral("Close"); // read out for a dismissible barrier
    qreal maxWidth = 0;                             // dialog and sheet; 0: no limit
    // Room kept free around a dialog (and above a sheet), by the window's size. Unset: 16 at
    // the sides, and 40 above and below when the window is more than 700 high, else 16.
    std::function<QMargins(QSize)> margins = {};
    std::function<int(QSize)> panelWidth = {}; // unset: the window's width
    QColor fill = {};                          // the card; invalid: the palette's Window
    qreal radius = 16;                         // a sheet rounds its top corners only
    int elevation = 24;
    int inMs = 150;
    int outMs = 120;
    // Asked before Esc or a barrier tap closes the layer; false keeps it open (the caller may
    // then close it itself, say after asking the navigator).
    std::function<bool()> canDismiss = {};
    // While the layer holds unsent work (kit/foundation/unsent.h), Esc, a barrier tap and a
    // close button ask the kit's discard question first.
    bool asksToDiscard = true;

    // A dialog card: black at 0x73, not dismissible, in 150 ms, out 120 ms, radius 16,
    // elevation 24.
    static OverlayOptions dialogPage(qreal maxWidth);
    // A right-hand panel: black at 0x52, dismissible, in 180 ms, out 140 ms, elevation 16; as
    // wide as the window below 900, 560 below 1200, else 480.
    static OverlayOptions slideOver();
    // A bottom sheet: black at 0x8A, dismissible, top corners 20, at most maxWidth wide.
    static OverlayOptions bottomSheet(qreal maxWidth = 640);
};

class Overlay : public QWidget {
    Q_OBJECT
public:
    ~Overlay() override;

    // The layer that holds `w`, or nullptr.
    static Overlay* of(const QWidget* w);

    QWidget* content() const { return _content; }
    QWidget* card() const;
    QWidget* barrier() const;
    const OverlayOptions& options() const { return _options; }
    // The card's place in the layer once any transition is over.
    QRect cardRect() const { return _cardRect; }
    // Transition value: 0 closed, 1 open.
    qreal progress() const { return _t; }
    bool isAnimating() const;
    // True from the moment a result or dismissal is given (the layer may still fade out).
    bool isFinished() const { return _finished; }
    std::optional<QVariant> result() const { return _result; }

    // Closing now would throw away text typed or a choice made in it that was not sent.
    bool holdsUnsentWork() const;
    // True while the discard question is open over this layer.
    bool isAsking() const { return _asking; }

    // The kit's discard question, asked over `over`; true to discard. Without one, a layer
    // closes at once.
    using DiscardQuestion = std::function<QCoro::Task<bool>(QWidget* over)>;
    static void setDiscardQuestion(DiscardQuestion question);
    // Runs `then` now when the layer holds no unsent work, else after the person chose
    // "Discard" (never when they keep editing or the layer goes meanwhile).
    void whenDiscarded(std::function<void()> then);

public slots:
    // Closes with a result.
    void done(const QVariant& result);
    // Closes without a result, asking nobody.
    void dismiss();
    // The back action (Esc, a barrier tap): asks canDismiss, then closes without a result.
    // False when the layer stays.
    bool requestDismiss();

signals:
    // Once per layer: the result, or nullopt when dismissed or destroyed unanswered.
    void finished(std::optional<QVariant> result);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class OverlayHost;
    friend class OverlayBarrier;
    Overlay(OverlayHost* host, QWidget* window, QWidget* content, OverlayOptions options);

    void start();
    void finish(std::optional<QVariant> result);
    void place();
    int cardHeightFor(int width) const;
    void animateTo(qreal target, int ms);
    void settle();
    bool takesTabFocus(const QWidget* w) const;
    void focusInside();
    bool dismissNow();
    // Leaving now asks the discard question first.
    bool asksFirst() const;
    QCoro::Task<> askThen(std::function<void()> then);
    // Where the card is drawn and how opaque, at the current progress.
    QRectF visualCardRect() const;
    qreal cardOpacity() const;

    QPointer<OverlayHost> _host;
    OverlayOptions _options;
    QPointer<QWidget> _content;
    QWidget* _card = nullptr;
    QWidget* _barrier = nullptr;
    QVariantAnimation* _anim = nullptr;
    QPixmap _snapshot;
    QRect _cardRect;
    qreal _t = 0;
    bool _closing = false;
    bool _finished = false;
    bool _asking = false;
    std::optional<QVariant> _result;
    QPointer<QWidget> _previousFocus;
    QPointer<QWidget> _lastFocus;
};

class OverlayHost : public QObject {
    Q_OBJECT
public:
    // The host of w->window(), created on first use and owned by the window; nullptr for
    // nullptr.
    static OverlayHost* of(QWidget* w);

    // Opens `content` (the layer takes ownership) on top of the stack.
    Overlay* open(QWidget* content, OverlayOptions options);
    // The top open layer (one that is closing no longer counts), or nullptr.
    Overlay* top() const;
    // Open layers, bottom to top.
    QList<Overlay*> layers() const;
    QWidget* window() const { return _window; }

signals:
    void layersChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Overlay;
    explicit OverlayHost(QWidget* window);
    void remove(Overlay* layer);
    void focusChanged(QWidget* old, QWidget* now);

    QPointer<QWidget> _window;
    QList<QPointer<Overlay>> _layers;
};

// The barrier of a layer: paints the tint, the card's shadow and, during a transition, the
// card's snapshot; swallows pointer input; a tap dismisses when the layer allows it.
class OverlayBarrier : public QWidget {
    Q_OBJECT
public:
    explicit OverlayBarrier(Overlay* layer);
    Overlay* layer() const { return _layer; }
    // A tap, as from the pointer or an assistive tool.
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    Overlay* _layer;
    bool _pressed = false;
};

// Awaits the layer's result: nullopt when it is dismissed, destroyed or already gone. Unlike a
// bare co_await on `finished`, it also returns when the window takes the layer down with it.
QCoro::Task<std::optional<QVariant>> awaitResult(Overlay* overlay);

// Opens `content` on the host of from->window() and awaits its result.
QCoro::Task<std::optional<QVariant>> showOverlay(QWidget* from, QWidget* content, OverlayOptions options);

} // namespace kit::foundation
