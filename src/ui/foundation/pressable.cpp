/*
 * Turns a plain Qt button into a pressable surface that draws itself in three layers: background,
 * state tint, content. Mouse, Space and Enter all end in the clicked signal, which runs onPressed.
 * The event handlers keep the hover and keyboard-focus flags and ask for a repaint; stateAlpha
 * then picks one tint strength from them, and paintStates fills the shape with it.
 */
#include "ui/foundation/pressable.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QtDebug>

#include <exception>

Pressable::Pressable(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &Pressable::runPressed);
}

void Pressable::runPressed()
{
    if (!onPressed)
        return;
    // An exception must not leave a slot and unwind through Qt's event delivery, so it ends here
    // as a warning.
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
    // Must come first: setChecked does nothing on a button that is not checkable.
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

qreal Pressable::stateAlpha() const
{
    // The first match wins and tints never add up: disabled shows none, then pressed beats
    // keyboard focus, which beats hover.
    if (!isEnabled())
        return 0;
    if (isDown())
        return kPressedAlpha;
    if (_keyboardFocus && hasFocus())
        return kFocusAlpha;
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
    // Scales the ink's own alpha instead of replacing it: a state alpha of 0.1 on an ink of alpha
    // 0.5 gives 0.05.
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

void Pressable::keyPressEvent(QKeyEvent* event)
{
    // Space is the base class's (press on key down, click on key up); Enter clicks at once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A held Enter clicks once; its repeats are still accepted below, so they do not travel on
        // to the parent.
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
        || r == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void Pressable::focusOutEvent(QFocusEvent* event)
{
    _keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

void Pressable::mousePressEvent(QMouseEvent* event)
{
    // A button already focused by Tab gets no new focus event when pressed, so the flag is cleared
    // here too.
    _keyboardFocus = false;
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
