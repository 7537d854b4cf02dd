/*
 * Shows a message bar for a limited time at the foot of a window, one at a time. `toast` finds or
 * makes the window's ToastHost, whose `show` replaces a running Toast, places the new one and
 * starts the timer that leads to `close`. The Toast works out the bar's size and paints it, while
 * the host finds the area it belongs to and lifts it above footers, again after a resize or a
 * change of layers. `attempt` awaits an action and reports its outcome as a toast.
 */
#include "kit/toast.h"

#include "kit/theme.h"
#include "platform/time/timing.h"
#include "platform/state/told.h"
#include "kit/foundation/metrics.h"
#include "kit/foundation/overlay.h"
#include "kit/foundation/shadow.h"
#include "kit/foundation/text.h"
#include "kit/base.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QtMath>
#include <QtDebug>

#include <exception>
#include <optional>

namespace kit {

using namespace foundation;

namespace {
constexpr int kToastPadX = 16;
constexpr int kPadY = 14;
constexpr qreal kBarRadius = 4;
constexpr int kElevation = 6;
// Room around the bar for its painted shadow.
constexpr int kShadow = 9;
constexpr const char* kToastArea = "kit.toastArea";

// The theme's text style holds a plain QColor without a role, so the Toast has to set this style
// anew after a theme change.
TextStyle toastStyle()
{
    const VeTheme& t = theme::current();
    return ts({.size = qreal(t.snackBar.text.size), .color = t.snackBar.text.color});
}
} // namespace

// ---- Toast

Toast::Toast(const QString& text, QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("toast"));
    // Clicks go through to whatever lies beneath the bar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(text);
    _text = new VText(VTextFields{.text = text, .style = toastStyle()}, this);
    _text->setObjectName(QStringLiteral("toast.text"));
    kit::onThemeChange(this, [this] {
        _text->setStyle(toastStyle());
        update();
    });
}

QString Toast::text() const { return _text->text(); }

QRect Toast::barIn(QSize window) const
{
    const int w = qMax(0, window.width() - 2 * kSideMargin);
    // The text is measured at least 1 wide, even when the margins use up the whole window. A text
    // 20 high gives a bar of 20 + 2 * 14 = 48.
    const int textH = _text->heightForWidth(qMax(1, w - 2 * kToastPadX));
    const int h = textH + 2 * kPadY;
    return {kSideMargin, window.height() - kBottomMargin - h, w, h};
}

QRect Toast::barOver(QRect area) const
{
    const int room = qMax(0, area.width() - 2 * kSideMargin);
    // Rounded up so that a fraction of a pixel does not force a wrap: 120.3 becomes 121 + 32 =
    // 153.
    const int textW = qCeil(_text->naturalWidth()) + 2 * kToastPadX;
    const int w = qMin(qMin(textW, kMaxWideWidth), room);
    const int textH = _text->heightForWidth(qMax(1, w - 2 * kToastPadX));
    const int h = textH + 2 * kPadY;
    // `QRect::bottom` is top + height - 1, hence the + 1.
    return {area.left() + (area.width() - w) / 2, area.bottom() + 1 - kBottomMargin - h, w, h};
}

// Takes off the room for the shadow that `ToastHost::place` adds around the bar, so both must use
// `kShadow`.
QRect Toast::bar() const { return rect().adjusted(kShadow, kShadow, -kShadow, -kShadow); }

void Toast::resizeEvent(QResizeEvent*) { _text->setGeometry(bar().adjusted(kToastPadX, kPadY, -kToastPadX, -kPadY)); }

void Toast::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintShadow(p, QRectF(bar()), kBarRadius, kElevation);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::current().snackBar.background);
    p.drawRoundedRect(QRectF(bar()), kBarRadius, kBarRadius);
}

// ---- ToastHost

ToastHost* ToastHost::of(QWidget* w)
{
    if (!w)
        return nullptr;
    QWidget* window = w->window();
    // The host is a direct child of its window, so later calls find it again and it is deleted
    // with the window.
    if (auto* found = window->findChild<ToastHost*>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return new ToastHost(window);
}

ToastHost::ToastHost(QWidget* window) : QObject(window), _window(window), _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("toastHost"));
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &ToastHost::close);
    window->installEventFilter(this);
    // Layers opened after the toast must not cover it.
    connect(OverlayHost::of(window), &OverlayHost::layersChanged, this, &ToastHost::keepOnTop);
}

void ToastHost::show(const QString& text)
{
    if (!_window)
        return;
    // Closing first removes the old toast and stops its timer, which would otherwise cut the new
    // one short. The new one is placed before it is shown, so it does not appear elsewhere first.
    close();
    _toast = new Toast(text, _window);
    place();
    _toast->show();
    _toast->raise();
    _timer->start(platform::time::msInt(Toast::kShowMs));
}

void ToastHost::close()
{
    _timer->stop();
    if (_toast) {
        _toast->hide();
        // The pointer is cleared at once, so a `place` or `keepOnTop` still queued finds no toast
        // to work on.
        _toast->deleteLater();
        _toast = nullptr;
    }
}

void ToastHost::place()
{
    if (!_toast || !_window)
        return;
    // Stays null in a narrow window, and then the footers of the whole window count.
    QWidget* holder = nullptr;
    QRect bar;
    if (isWideSize(_window->size()))
        bar = _toast->barOver(screenArea(&holder));
    else
        bar = _toast->barIn(_window->size());
    // The foot bars of that screen, in the window's coordinates (found by class name: the kit's
    // scaffold stands above this file).
    QList<QRect> footers;
    for (QWidget* w : (holder ? holder : _window.data())->findChildren<QWidget*>()) {
        if (w->inherits("scaffold::FootBar") && w->isVisible() && w->height() > 0)
            footers.append(QRect(w->mapTo(_window, QPoint()), w->size()));
    }
    // Lifting the bar over one footer may bring it onto another, so each pass looks again. The
    // limit ends the loop even when the bar, stopped at the window's top edge, still meets a
    // footer.
    for (int i = 0; i <= footers.size(); ++i) {
        std::optional<int> top;
        for (const QRect& f : std::as_const(footers))
            if (f.intersects(bar) && (!top || f.top() < *top))
                top = f.top();
        if (!top)
            break;
        // As far above the footer as it stands above the window's edge.
        bar.moveBottom(qMax(bar.height() - 1, *top - Toast::kBottomMargin - 1));
    }
    _toast->setGeometry(bar.adjusted(-kShadow, -kShadow, kShadow, kShadow));
}

QRect ToastHost::screenArea(QWidget** holder) const
{
    // The top layer's card holds the current screen; a page shown as a layer of its own holds
    // a frame that marked its content.
    QWidget* root = _window;
    QRect area = _window->rect();
    *holder = nullptr;
    if (Overlay* layer = OverlayHost::of(_window)->top(); layer && layer->card()) {
        root = *holder = layer->card();
        area = QRect(layer->mapTo(_window, layer->cardRect().topLeft()), layer->cardRect().size());
    }
    // The last one marked among those shown: the page on top of the stack.
    QWidget* marked = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->property(kToastArea).toBool() && w->isVisible() && !w->size().isEmpty())
            marked = w;
    if (!marked)
        return area;
    *holder = marked;
    return {marked->mapTo(_window, QPoint()), marked->size()};
}

void ToastHost::keepOnTop()
{
    if (!_toast)
        return;
    _toast->raise();
    // A layer that opened or closed may bring or take a footer; placed once the change is over
    // (a layer may be closing because the window is going).
    QTimer::singleShot(0, this, &ToastHost::place);
}

bool ToastHost::eventFilter(QObject* watched, QEvent* event)
{
    // ChildAdded arrives while the child is still being built, so raising the toast above it waits
    // for the event loop.
    if (watched == _window) {
        if (event->type() == QEvent::Resize)
            place();
        else if (event->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, this, &ToastHost::keepOnTop);
    }
    return false;
}

void toast(QWidget* context, const QString& text)
{
    if (ToastHost* host = ToastHost::of(context))
        host->show(text);
}

void markToastArea(QWidget* area)
{
    if (area)
        area->setProperty(kToastArea, true);
}

QCoro::Task<bool> attempt(QWidget* context, Action action, QString done)
{
    // The widget may be deleted while the action is awaited, so `context` is not used after this
    // line. The result is still returned then, without a toast.
    const QPointer<QWidget> guard(context);
    std::optional<QString> say;
    bool ok = false;
    try {
        // An empty action ends like one that throws: logged, the general message shown and false
        // returned.
        if (!action)
            throw std::bad_function_call();
        QCoro::Task<> run = action();
        co_await std::move(run);
        ok = true;
        if (!done.isEmpty())
            say = done;
    } catch (const platform::state::told::Failure& e) {
        // Only a Failure's own message reaches the user; what other exceptions say goes to the
        // log.
        const QString message = e.toldMessage();
        say = message.isEmpty() ? QString::fromLatin1(kSomethingWentWrong) : message;
    } catch (const std::exception& e) {
        qWarning() << "action failed:" << e.what();
        say = QString::fromLatin1(kSomethingWentWrong);
    } catch (...) {
        qWarning() << "action failed";
        say = QString::fromLatin1(kSomethingWentWrong);
    }
    if (say && guard)
        toast(guard, *say);
    co_return ok;
}

} // namespace kit
