#pragma once
// The base of everything tappable: click, Space and Enter, focus, hover and pressed overlays in
// the ink colour, a focus ring while the keyboard put the focus here, the pointing hand, and the
// Button role for assistive tools. Subclasses paint their background and content; the overlays
// go between the two and the ring over everything.
//
// A control that is disabled while it has the focus keeps it (Qt would hand it to the next
// control, where Enter or Space would then do something nobody aimed at); it takes keys again
// once enabled.
#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>

#include <functional>

namespace kit::foundation {

class Pressable : public QAbstractButton {
    Q_OBJECT
public:
    explicit Pressable(QWidget* parent = nullptr);

    // Run on every click (mouse, Space, Enter). Whatever it throws is caught and logged.
    std::function<void()> onPressed;

    // The overlays' colour; invalid (the default) uses the palette's WindowText.
    QColor ink() const { return _ink; }
    void setInk(const QColor& ink);
    // Corner radius of the default shape.
    qreal radius() const { return _radius; }
    void setRadius(qreal radius);

    // A chosen state that only the screen changes: setChecked() shows it, a click never
    // toggles it (nextCheckState does nothing).
    void setChosen(bool chosen);
    bool isChosen() const { return isChecked(); }

    // True while focus came from the keyboard (Tab, a shortcut, the arrows of a list), which
    // shows the focus ring.
    bool hasKeyboardFocus() const { return _keyboardFocus; }
    // The ring shows now: the keyboard focus is here.
    bool showsFocusRing() const { return _keyboardFocus && hasFocus(); }
    // Focuses the control as the keyboard does, with the ring.
    void focusByKeyboard();

    static constexpr qreal kHoverAlpha = 0.04;
    static constexpr qreal kPressedAlpha = 0.10;
    static constexpr qreal kRingWidth = 2;
    // How far a filled control draws its fill inside its edge while the ring shows: the ring
    // then stands on the background around it, apart from a fill of any colour.
    static constexpr qreal kRingRoom = kRingWidth + 1;

    // Draws the focus ring along `path` (2 px in the theme's focus colour, a hairline of the
    // surface inside it so it stands apart from a filled control).
    static void paintFocusRing(QPainter& p, const QPainterPath& path, const QColor& ring, const QColor& gap);

protected:
    // The area the overlays fill; a rounded rectangle of radius() by default.
    virtual QPainterPath shape() const;
    // Where a filled control draws its fill: its rectangle, less kRingRoom while the ring shows.
    QRectF fillRect() const;
    virtual void paintBackground(QPainter& p) { Q_UNUSED(p); }
    virtual void paintContent(QPainter& p) { Q_UNUSED(p); }
    // Draws the hover, pressed and focus overlays into shape().
    void paintStates(QPainter& p) const;
    // 0 when no overlay shows, else its alpha.
    qreal stateAlpha() const;

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void nextCheckState() override {}
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void runPressed();

    QColor _ink;
    qreal _radius = 0;
    bool _keyboardFocus = false;
    bool _ringOnReturn = false;
    bool _hovered = false;
};

} // namespace kit::foundation
