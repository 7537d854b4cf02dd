/*
 * Paints the kit's buttons, links, icon tiles and spinners, and runs the asynchronous action
 * behind an action button. A `VeButton` keeps its fields in one struct; its setters change that
 * struct and pass through `applyFields`, which brings the base button, the spinner and the height
 * in line, while painting reads the fields and the theme afresh. `ActionButton` builds on this: a
 * press goes through `start` to the coroutine `run`, which holds the button busy until the action
 * ends. The button's busy mark and the standalone `Spinner` share one animation helper and one arc
 * painter.
 */
#include "kit/buttons.h"

#include "kit/foundation/keys.h"
#include "kit/foundation/unsent.h"

#include "kit/theme.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/metrics.h"
#include "kit/foundation/painted.h"
#include "kit/base.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QtDebug>

#include <cmath>

namespace kit {

using namespace foundation;

namespace {

constexpr int kPadX = 12;
constexpr qreal kSpinnerSize = 18;
constexpr qreal kSpinnerStroke = 2.2;
constexpr int kSpinnerGap = 10;
constexpr qreal kIconSize = 20;
constexpr int kIconGap = 8;
constexpr int kSpinMs = 1000;

// Returned stopped: the caller starts it, and it then loops from 0 to 1 until stopped. The owner
// is its parent, so it needs no deleting, and each step repaints the owner.
QVariantAnimation* spinAnimation(QWidget* owner)
{
    auto* a = new QVariantAnimation(owner);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(kSpinMs);
    a->setLoopCount(-1);
    QObject::connect(a, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return a;
}

// A missing or stopped animation gives 0, so the arc rests at its starting angle instead of
// freezing wherever the last turn ended.
qreal phaseOf(const QVariantAnimation* a)
{
    return a && a->state() == QAbstractAnimation::Running ? a->currentValue().toReal() : 0.0;
}

bool darkTheme() { return theme::current().brightness == Brightness::dark; }

} // namespace

void paintSpinner(QPainter& p, const QRectF& rect, const QColor& colour, qreal stroke, qreal phase)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, stroke);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so the path moves in by half a stroke to keep the ink inside
    // `rect`: 18 wide with a stroke of 2.2 leaves an arc box of 15.8.
    const qreal h = stroke / 2;
    const QRectF r = rect.adjusted(h, h, -h, -h);
    // Angles in 1/16 degree, counter-clockwise from three o'clock; turn clockwise.
    const int start = int(std::lround((90.0 - phase * 360.0) * 16));
    // A negative span runs clockwise. Phase 0 starts at 1440, twelve o'clock, and covers three
    // quarters to nine o'clock; phase 0.25 starts at 0, three o'clock.
    p.drawArc(r, start, -270 * 16);
    p.restore();
}

// ---- VeButton

VeButton::VeButton(VeButtonFields fields, QWidget* parent) : Pressable(parent), _f(std::move(fields))
{
    setRadius(kRadius);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Read before `applyFields`, because the height depends on it. `followWide` reports only later
    // changes, so the first value has to be taken here.
    _wide = wideWindow(this);
    kit::followWide(this, [this](bool wide) {
        _wide = wide;
        applyHeight();
        update();
    });
    applyFields();
}

void VeButton::setFields(VeButtonFields fields)
{
    _f = std::move(fields);
    applyFields();
}

void VeButton::setLabel(const QString& label)
{
    _f.label = label;
    applyFields();
}

// An empty function also disables the button, as `applyFields` derives the enabled state from it.
void VeButton::setOnPressed(std::function<void()> onPressed)
{
    _f.onPressed = std::move(onPressed);
    applyFields();
}

void VeButton::setKind(Btn kind)
{
    _f.kind = kind;
    applyFields();
}

void VeButton::setIcon(Icon icon)
{
    _f.icon = icon;
    applyFields();
}

void VeButton::setBusy(bool busy)
{
    _f.busy = busy;
    applyFields();
}

void VeButton::setHeight(std::optional<qreal> height)
{
    _f.height = height;
    applyFields();
}

// Every setter ends here, so the base button never lags behind `_f`. Calling it again with
// unchanged fields is harmless.
void VeButton::applyFields()
{
    onPressed = _f.onPressed;
    setText(_f.label); // the accessible name
    setEnabled(bool(_f.onPressed) && !_f.busy);
    // With animations off, a busy button still shows the spinner, as a still arc. The animation is
    // made on first need and kept for the next busy spell.
    if (_f.busy && kit::foundation::animationsEnabled()) {
        if (!_spin)
            _spin = spinAnimation(this);
        if (_spin->state() != QAbstractAnimation::Running)
            _spin->start();
    } else if (_spin) {
        _spin->stop();
    }
    applyHeight();
    // The label, the icon and the busy state change the width hint, which the fixed height does
    // not tell the layout about.
    updateGeometry();
    update();
}

void VeButton::applyHeight() { setFixedHeight(buttonHeight()); }

// Taken from the fields and not from `isEnabled()`, so a button disabled only through its parent
// keeps its normal colours.
bool VeButton::looksDisabled() const { return !_f.onPressed || _f.busy; }

// A given height wins over everything, rounded to a whole pixel. Next comes the wide window, where
// the kind no longer matters; only in a narrow one do filled buttons stand taller.
int VeButton::buttonHeight() const
{
    if (_f.height)
        return qRound(*_f.height);
    if (_wide)
        return 44;
    return _f.kind == Btn::primary || _f.kind == Btn::dangerFill ? 52 : 48;
}

qreal VeButton::labelSize() const { return _wide || _f.kind == Btn::text ? 15 : 16; }
int VeButton::labelWeight() const { return _f.kind == Btn::text ? 500 : 600; }

// Only the primary kind changes its fill when off. Grey and outline buttons show that state
// through their content and outline colours instead.
QColor VeButton::fillColour() const
{
    const VeColors& c = VeContext::c(this);
    const bool off = looksDisabled();
    switch (_f.kind) {
    case Btn::primary: return off ? c.disabled : c.primary;
    case Btn::grey:
    case Btn::outline:
    case Btn::danger: return c.surface;
    case Btn::text: return Qt::transparent;
    case Btn::dangerFill: return darkTheme() ? QColor(0xD9, 0x2D, 0x20) : QColor(0xB4, 0x23, 0x18);
    }
    return c.surface;
}

QColor VeButton::contentColour() const
{
    const VeColors& c = VeContext::c(this);
    const bool off = looksDisabled();
    switch (_f.kind) {
    case Btn::primary: return off ? c.onDisabled : c.onPrimary;
    case Btn::grey:
    case Btn::outline: return off ? c.muted : c.ink;
    case Btn::text: return c.muted;
    case Btn::danger: return c.danger;
    case Btn::dangerFill: return Qt::white;
    }
    return c.ink;
}

// An invalid colour means no outline. `paintEvent` also takes it as the sign of a filled button,
// so giving a kind an outline here moves its fill out to the full box.
QColor VeButton::outlineColour() const
{
    const VeColors& c = VeContext::c(this);
    switch (_f.kind) {
    case Btn::grey:
    case Btn::outline: return looksDisabled() ? c.line : c.strongLine;
    case Btn::danger: return c.strongLine;
    default: return {};
    }
}

QFont VeButton::labelFont() const { return ts(this, {.size = labelSize(), .weight = labelWeight()}).font(); }

// The spinner takes the icon's place. Both leads come to 28 (18 + 10 and 20 + 8), so a button with
// an icon keeps its width when it turns busy; one without grows by 28.
int VeButton::leadWidth() const
{
    if (_f.busy)
        return int(kSpinnerSize) + kSpinnerGap;
    if (_f.icon != Icon::none)
        return int(kIconSize) + kIconGap;
    return 0;
}

QString VeButton::shownLabel() const
{
    // A button 120 wide with an icon leaves 120 - 24 - 28 = 68 for the label. In a very narrow one
    // this turns negative, hence the floor of 0 below.
    const qreal room = width() - 2 * kPadX - leadWidth();
    return QFontMetricsF(labelFont()).elidedText(_f.label, Qt::ElideRight, qMax<qreal>(0, room));
}

QSize VeButton::sizeHint() const
{
    // Asked for at every level of the layouts: the label is shaped again only when it or its
    // font changed.
    const QFont font = labelFont();
    // A negative width forces a measurement. The lead is not part of the check because it is added
    // afresh below, so turning busy needs no new shaping.
    if (_labelWidth < 0 || _labelMeasured != _f.label || _fontMeasured != font) {
        _labelWidth = QFontMetricsF(font).horizontalAdvance(_f.label);
        _labelMeasured = _f.label;
        _fontMeasured = font;
    }
    // Rounded up so that the label is not elided at its own hint: a label of 40.2 without a lead
    // gives 65, which leaves it 41.
    return {int(std::ceil(2 * kPadX + leadWidth() + _labelWidth)), buttonHeight()};
}

// The label counts for nothing here, so a tight layout may squeeze the button and the label is
// elided.
QSize VeButton::minimumSizeHint() const { return {2 * kPadX + leadWidth(), buttonHeight()}; }

QPainterPath VeButton::shape() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    return path;
}

void VeButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const QColor fill = fillColour();
    const QColor outline = outlineColour();
    const QColor content = contentColour();

    // A filled button draws its fill inside the focus ring, so the ring shows on any fill.
    const bool filled = fill.alpha() > 0 && !outline.isValid();
    const QRectF fillBox = filled ? fillRect() : box;
    // The radius shrinks by the same amount as the box, which keeps the fill's corners concentric
    // with the outer ones.
    const qreal fillRadius = kRadius - (fillBox.left() - box.left());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(fillBox, fillRadius, fillRadius);
    // The state tint is the content colour at low or high alpha as `stateAlpha` says, laid over
    // the fill but under the outline and the label.
    if (const qreal a = stateAlpha(); a > 0) {
        QColor o = content;
        o.setAlphaF(a);
        QPainterPath states;
        states.addRoundedRect(fillBox, fillRadius, fillRadius);
        p.fillPath(states, o);
    }
    if (outline.isValid()) {
        const qreal h = kOutline / 2;
        p.setPen(QPen(outline, kOutline));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(h, h, -h, -h), kRadius - h, kRadius - h);
    }

    // The row is centred as a whole; the label takes what the padding and lead leave.
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const QString label = shownLabel();
    const qreal labelW = fm.horizontalAdvance(label);
    const qreal rowW = leadWidth() + labelW;
    // In a button 200 wide, a lead of 28 and a label of 60 start at 56. When the row does not fit,
    // it starts at the padding rather than left of it.
    qreal x = qMax<qreal>(kPadX, (width() - rowW) / 2);
    const qreal cy = height() / 2.0;
    if (_f.busy) {
        kit::paintSpinner(p, QRectF(x, cy - kSpinnerSize / 2, kSpinnerSize, kSpinnerSize), content, kSpinnerStroke,
                          phaseOf(_spin));
        x += kSpinnerSize + kSpinnerGap;
    } else if (_f.icon != Icon::none) {
        drawIcon(p, _f.icon, QRectF(x, cy - kIconSize / 2, kIconSize, kIconSize), content, kIconSize);
        x += kIconSize + kIconGap;
    }
    p.setFont(font);
    p.setPen(content);
    // Centres the span from ascent to descent: with 15 and 4 around a middle of 22, the baseline
    // is 27.5 and the text spans 12.5 to 31.5.
    const qreal baseline = cy + (fm.ascent() - fm.descent()) / 2;
    p.drawText(QPointF(x, baseline), label);
}

// ---- ActionButton

namespace {
// Leaves `onPressed` empty, so a button given just these fields is disabled until `setFields` adds
// the press handler.
VeButtonFields buttonFieldsOf(const ActionButtonFields& f, bool busy)
{
    return {.label = f.label, .kind = f.kind, .icon = f.icon, .busy = busy, .height = f.height};
}
} // namespace

ActionButton::ActionButton(ActionButtonFields fields, QWidget* parent) : VeButton(buttonFieldsOf(fields, false), parent)
{
    setFields(std::move(fields));
}

void ActionButton::setFields(ActionButtonFields fields)
{
    _af = std::move(fields);
    // The current busy state is carried over, so new fields arriving during a run neither stop the
    // spinner nor allow a second press.
    VeButtonFields b = buttonFieldsOf(_af, isBusy());
    // Presses go to `start` and its checks, not straight to the action. Without an action the
    // handler stays empty and the button is disabled.
    if (_af.onPressed)
        b.onPressed = [this] { start(); };
    VeButton::setFields(std::move(b));
}

void ActionButton::start()
{
    if (isBusy() || !_af.onPressed)
        return;
    // A form that was sent sends nothing again, whatever presses this (a second tap, Enter).
    if (const unsent::Draft* form = unsent::Draft::of(this); form && form->isSent())
        return;
    // Copies: the action must outlive this button if the screen closes meanwhile.
    run(_af.onPressed, _af.done);
}

// The parameters are taken by value so that they live in the coroutine's frame; references could
// dangle once it is suspended.
QCoro::Task<> ActionButton::run(kit::Action action, QString done)
{
    // The button may be deleted during the wait. After the `co_await`, members are reached only
    // through `self`, and only once it has been checked.
    const QPointer<ActionButton> self(this);
    setBusy(true);
    try {
        QCoro::Task<bool> attempted = kit::attempt(this, std::move(action), std::move(done));
        co_await std::move(attempted);
    } catch (...) {
        // attempt throws nothing; this only keeps the task from losing a surprise.
        qWarning() << "ActionButton: unexpected failure";
    }
    if (!self)
        co_return;
    // Looked up again after the wait, since the action itself may have sent the form.
    if (const unsent::Draft* form = unsent::Draft::of(self); form && form->isSent()) {
        // Off for good: the form is leaving.
        self->_af.onPressed = {};
        // The helper leaves out the handler, so this ends the busy state and disables the button
        // in one step. With the stored action cleared too, `start` would also refuse.
        self->VeButton::setFields(buttonFieldsOf(self->_af, false));
        co_return;
    }
    // Reached after success and failure alike, as the result of the attempt is not read: the
    // button can be used again.
    self->setBusy(false);
    // A refused form shows its messages now: the focus goes to the first of them (else it
    // stays, on this button if it was here: a busy button keeps the focus).
    // After the events already queued: parts the screen rebuilt to show its messages are shown
    // by then.
    QTimer::singleShot(0, self, [self] {
        if (self)
            kit::foundation::focusFirstMessage(self);
    });
}

// ---- LinkText

namespace {
constexpr int kLinkPad = 4;
// Shared by measuring and painting, so the size hint always matches the text drawn.
TextStyle linkStyle(const QWidget* w)
{
    return ts(w, {.size = 14, .height = 21, .weight = 600, .color = VeContext::c(w).link});
}
} // namespace

LinkText::LinkText(LinkTextFields fields, QWidget* parent) : Pressable(parent), _f(std::move(fields))
{
    setRadius(6);
    // The link never grows beyond its hint but may shrink below it, and the text is then elided.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setText(_f.text);
    onPressed = _f.onTap;
}

// `QAbstractButton::setText` is not virtual, so a call through a base pointer would bypass the
// reset of the cached hint. The base is still told, for the accessible name.
void LinkText::setText(const QString& text)
{
    _f.text = text;
    _hint = {};
    QAbstractButton::setText(text);
    updateGeometry();
    update();
}

// Unlike `VeButton`, an empty function does not change the enabled state here.
void LinkText::setOnTap(std::function<void()> onTap)
{
    _f.onTap = std::move(onTap);
    onPressed = _f.onTap;
}

QSize LinkText::sizeHint() const
{
    // Asked for at every level of a wrapping layout: measured once per text and theme fonts.
    const QStringList& families = theme::current().families;
    // The size and weight are fixed in `linkStyle`, so the families are the one part of the font
    // to compare; a new text makes the hint invalid.
    if (!_hint.isValid() || families != _hintFamilies) {
        const TextStyle s = linkStyle(this);
        const qreal w = QFontMetricsF(s.font()).horizontalAdvance(_f.text);
        // A text 52.3 wide gives 53 + 8 = 61, and the line height of 21 gives 29.
        _hint = {int(std::ceil(w)) + 2 * kLinkPad, int(s.lineHeightPx()) + 2 * kLinkPad};
        _hintFamilies = families;
    }
    return _hint;
}

QSize LinkText::minimumSizeHint() const { return {2 * kLinkPad, sizeHint().height()}; }

void LinkText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TextStyle s = linkStyle(this);
    if (const qreal a = stateAlpha(); a > 0) {
        QColor o = s.colour;
        o.setAlphaF(a);
        p.fillPath(shape(), o);
    }
    const QFont font = s.font();
    const QFontMetricsF fm(font);
    const QString shown = fm.elidedText(_f.text, Qt::ElideRight, qMax(0, width() - 2 * kLinkPad));
    p.setFont(font);
    p.setPen(s.colour);
    const qreal lh = s.lineHeightPx();
    const qreal top = kLinkPad + (height() - 2 * kLinkPad - lh) / 2;
    // Centres the font in its line: at a height of 29 the line starts at 4, and an ascent of 13
    // with a descent of 4 puts the baseline at 4 + 2 + 13 = 19.
    const qreal baseline = top + (lh - fm.ascent() - fm.descent()) / 2 + fm.ascent();
    p.drawText(QPointF(kLinkPad, baseline), shown);
}

// ---- IconTile

IconTile::IconTile(IconTileFields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    // A fractional size gets a whole-pixel widget around it: 36.5 gives a side of 37, while the
    // tile is still painted 36.5 wide.
    const int side = qCeil(_f.size);
    setFixedSize(side, side);
}

// At exactly 40 the radius is half the side, which makes a circle; larger tiles are rounded
// squares again.
qreal IconTile::radius() const { return _f.size >= 40 ? 20 : 10; }

QColor IconTile::background() const
{
    const VeColors& c = VeContext::c(this);
    // Grey is handled apart from the toned colours, here and in `foreground`; the two must agree
    // on the name.
    return _f.tone == QLatin1String("grey") ? c.track : c.tone(_f.tone).background;
}

QColor IconTile::foreground() const
{
    const VeColors& c = VeContext::c(this);
    return _f.tone == QLatin1String("grey") ? c.ink2 : c.tone(_f.tone).foreground;
}

QSize IconTile::sizeHint() const { return {qCeil(_f.size), qCeil(_f.size)}; }

void IconTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF box(0, 0, _f.size, _f.size);
    const QColor back = background(), fore = foreground();
    auto tile = [&](QPainter& tp) {
        tp.setRenderHint(QPainter::Antialiasing);
        tp.setPen(Qt::NoPen);
        tp.setBrush(back);
        tp.drawRoundedRect(box, radius(), radius());
        drawIcon(tp, _f.icon, box, fore, iconSize());
    };
    // A list shows the same few tiles row after row: each is painted once and copied.
    const QString key = QStringLiteral("velmo-tile:%1:%2:%3:%4:%5")
                            .arg(int(_f.icon))
                            .arg(qRound(_f.size * 64))
                            .arg(qRound(iconSize() * 64))
                            .arg(back.rgba(), 0, 16)
                            .arg(fore.rgba(), 0, 16);
    // Whatever changes the picture has to be in the key, or a stale tile is copied. The colours
    // are, so a theme change paints anew; the radius follows from the size. When `drawPainted`
    // returns false, the tile is painted directly.
    if (!drawPainted(p, key, box.topLeft(), box.size(), tile))
        tile(p);
}

// ---- Spinner

Spinner::Spinner(SpinnerFields fields, QWidget* parent)
    : QWidget(parent), _f(std::move(fields)), _spin(spinAnimation(this))
{
    const int side = qCeil(_f.size);
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Loading"));
}

QSize Spinner::sizeHint() const { return {qCeil(_f.size), qCeil(_f.size)}; }

// The animation runs only while the spinner is shown, so a hidden one causes no repaints.
void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (kit::foundation::animationsEnabled())
        _spin->start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    _spin->stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Chosen at each paint, so a spinner without a colour of its own follows the theme's primary
    // colour.
    const QColor colour = _f.color.isValid() ? ThemeColour(_f.color) : VeContext::c(this).primary;
    kit::paintSpinner(p, QRectF(0, 0, _f.size, _f.size), colour, _f.stroke, phaseOf(_spin));
}

} // namespace kit
