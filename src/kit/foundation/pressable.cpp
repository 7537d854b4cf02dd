#include "kit/foundation/pressable.h"

#include "kit/theme.h"
#include "kit/foundation/keys.h"
#include "kit/foundation/unsent.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QPainter>
#include <QtDebug>

#include <exception>

namespace kit::foundation {

namespace {

// Whether the person's last input was a key: a control that gets the focus from the program
// then (a layer opening, a form moving on) shows the ring, as one reached by Tab does.
bool& lastInputWasKey()
{
    static bool key = false;
    return key;
}

class InputWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: lastInputWasKey() = true; break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin: lastInputWasKey() = false; break;
        default: break;
        }
        return false;
    }
};

void watchInput()
{
    static QPointer<InputWatch> watch;
    if (watch || !qApp)
        return;
    watch = new InputWatch(qApp);
    qApp->installEventFilter(watch);
}

} // namespace

Pressable::Pressable(QWidget* parent) : QAbstractButton(parent)
{
    watchInput();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &Pressable::runPressed);
    kit::foundation::installPageKeys();
}

void Pressable::focusByKeyboard() { setFocus(Qt::TabFocusReason); }

void Pressable::runPressed()
{
    if (!onPressed)
        return;
    // A choice (a pill, a segment, a switch) made in a form is unsent until the form is sent;
    // elsewhere (a filter, a tick) it is no work.
    if (isCheckable())
        unsent::Draft::choseAt(this);
    try {
        onPressed();
    } catch (const std::exception& e) {
        qWarning() << "Pressable" << objectName() << "action failed:" << e.what();
    } catch (...) {
        qWarning() << "Pressable" << objectName() << "action failed";
    }
}

void Pressable::setInk(const QColor& ink)
{
    _ink = ink;
    update();
}

void Pressable::setRadius(qreal radius)
{
    _radius = radius;
    update();
}

void Pressable::setChosen(bool chosen)
{
    setCheckable(true);
    setChecked(chosen);
}

QPainterPath Pressable::shape() const
{
    QPainterPath path;
    if (_radius > 0)
        path.addRoundedRect(QRectF(rect()), _radius, _radius);
    else
        path.addRect(QRectF(rect()));
    return path;
}

QRectF Pressable::fillRect() const
{
    const QRectF r(rect());
    return showsFocusRing() ? r.adjusted(kRingRoom, kRingRoom, -kRingRoom, -kRingRoom) : r;
}

qreal Pressable::stateAlpha() const
{
    if (!isEnabled())
        return 0;
    if (isDown())
        return kPressedAlpha;
    if (_hovered)
        return kHoverAlpha;
    return 0;
}

void Pressable::paintStates(QPainter& p) const
{
    const qreal alpha = stateAlpha();
    if (alpha <= 0)
        return;
    QColor c = _ink.isValid() ? _ink : palette().color(QPalette::WindowText);
    c.setAlphaF(alpha * c.alphaF());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shape(), c);
    p.restore();
}

void Pressable::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBackground(p);
    paintStates(p);
    paintContent(p);
}

void Pressable::paintFocusRing(QPainter& p, const QPainterPath& path, const QColor& ring, const QColor& gap)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // The path's own bounds: a pen of width w centred on it would lose half outside the widget.
    const QRectF bounds = path.boundingRect();
    const qreal w = kRingWidth;
    auto inset = [&](qreal by) {
        QTransform t;
        const qreal sx = bounds.width() > 2 * by ? (bounds.width() - 2 * by) / bounds.width() : 1;
        const qreal sy = bounds.height() > 2 * by ? (bounds.height() - 2 * by) / bounds.height() : 1;
        t.translate(bounds.center().x(), bounds.center().y());
        t.scale(sx, sy);
        t.translate(-bounds.center().x(), -bounds.center().y());
        return t.map(path);
    };
    p.setPen(QPen(gap, 1));
    p.drawPath(inset(w + 0.5));
    p.setPen(QPen(ring, w));
    p.drawPath(inset(w / 2));
    p.restore();
}

bool Pressable::event(QEvent* event)
{
    const bool handled = QAbstractButton::event(event);
    // Over whatever the subclass painted, so every kind of control gets the same ring.
    if (event->type() == QEvent::Paint && showsFocusRing()) {
        QPainter p(this);
        const VeColors& c = VeContext::c(this);
        paintFocusRing(p, shape(), c.focus, c.surface);
    }
    return handled;
}

bool Pressable::focusNextPrevChild(bool next)
{
    // Qt asks this when the focused control is disabled (and when it is hidden): a disabled
    // control keeps the focus, a hidden one hands it on.
    if (!isEnabled() && hasFocus() && isVisible())
        return true;
    return QAbstractButton::focusNextPrevChild(next);
}

void Pressable::keyPressEvent(QKeyEvent* event)
{
    // A key on a control the pointer focused: from now on the keyboard is at work here.
    if (!_keyboardFocus && hasFocus()) {
        _keyboardFocus = true;
        update();
    }
    // Arrows and page keys belong to the list or page around the control.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: event->ignore(); return;
    default: break;
    }
    // Space is the base class's (press on key down, click on key up); Enter clicks at once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat() && isEnabled())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Pressable::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason r = event->reason();
    _keyboardFocus = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason
        || r == Qt::ShortcutFocusReason
        // Handed back by a layer that closed, or by the window coming back: as it was; put
        // here by the program after a key: as the keyboard put it.
        || ((r == Qt::OtherFocusReason || r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason)
            && (_ringOnReturn || lastInputWasKey()));
    QAbstractButton::focusInEvent(event);
    update();
}

void Pressable::focusOutEvent(QFocusEvent* event)
{
    // Kept for a return without the pointer (a layer closing hands the focus back).
    _ringOnReturn = _keyboardFocus;
    _keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

void Pressable::mousePressEvent(QMouseEvent* event)
{
    _keyboardFocus = false;
    _ringOnReturn = false;
    QAbstractButton::mousePressEvent(event);
}

void Pressable::enterEvent(QEnterEvent* event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Pressable::leaveEvent(QEvent* event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Pressable::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled())
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
        update();
    }
}

} // namespace kit::foundation
