/*
 * Paints bordered cards and lays out what goes in them: plain columns, lists with divider lines,
 * rows that draw their own texts, tiles, bars and label/value pairs. A card paints its surface and
 * dividers itself, and its layout leaves 1 px margins and gaps so that children don't cover them.
 * VeRow, Kv and the body of ActionCard have no QLayout: the measuring done for heightForWidth() is
 * repeated on a resize to set the geometry, so both must use the same sums. Surface colours are
 * read from VeContext while painting, but text styles are stored and are therefore set again on a
 * theme change. ListCard also watches its rows, since showing, hiding or removing one can change
 * which row carries the rounded corners.
 */
#include "kit/cards.h"

#include "kit/theme.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/text_fit.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kit {

using namespace foundation;

// The size a widget gets when its parent places it by hand; a null widget gives the invalid
// QSize(), which isEmpty() reports as empty.
QSize hintOf(const QWidget* w)
{
    if (!w)
        return {};
    // The maximum is applied last, so it wins over a larger hint. Expanding to 0 x 0 turns the -1
    // of a widget without a hint into 0, which keeps later sums right.
    return w->sizeHint().expandedTo(w->minimumSize()).expandedTo(QSize(0, 0)).boundedTo(w->maximumSize());
}

// The height a widget needs at a given width, within its own limits; a null widget takes 0, so
// callers can add it up without a check.
int heightAt(const QWidget* w, int width)
{
    if (!w)
        return 0;
    // -1 means no answer, whether the widget has no height-for-width or returns a negative number
    // itself; the size hint then decides.
    int h = w->hasHeightForWidth() ? w->heightForWidth(width) : -1;
    if (h < 0)
        h = hintOf(w).height();
    return qBound(w->minimumHeight(), h, w->maximumHeight());
}

// Leaves its pen, brush and antialiasing set on the painter, so callers that draw crisp lines
// afterwards switch antialiasing off again.
void paintCardSurface(QPainter& p, const QWidget* w, qreal radius)
{
    const VeColors& c = VeContext::c(w);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect all = w->rect();
    // A 1 px pen is centred on its path, so the path runs half a pixel inside the widget to put
    // the border on whole pixels. The corner radius shrinks by the same half to keep the outer
    // edge at the radius asked for.
    const QRectF r = QRectF(all).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c.line, 1));
    p.setBrush(c.surface);
    // The rows the corners reach into go through the rounded outline; between them the border
    // and the fill are straight and opaque, so plain rectangles give the same pixels, and a
    // card a list long costs a fill, not the rasterizing of its whole outline.
    const int band = qCeil(radius) + 1;
    // The plain rectangles match the outline only when their edges fall on whole device pixels. A
    // scale of 1.5 or a shift of 0.5 would put them between pixels, so anything beyond a
    // whole-pixel translation takes the single outline.
    const QTransform& t = p.deviceTransform();
    const bool whole = t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx())
        && t.dy() == std::floor(t.dy()) && p.compositionMode() == QPainter::CompositionMode_SourceOver;
    // Translucent colours are excluded because the fill reaches under the inner half of the pen
    // and would show through it. The size checks keep the middle rectangles from being empty: with
    // a radius of 14 the band is 15, so a card up to 30 px high is drawn whole.
    if (!whole || all.height() <= 2 * band || all.width() < 3 || c.line.alpha() < 255 || c.surface.alpha() < 255) {
        p.drawRoundedRect(r, radius - 0.5, radius - 0.5);
        return;
    }
    // Each end through a short card of the same corners: the outline is rasterized whole
    // however little of it the clip lets through.
    const qreal shortH = 2 * band + 2;
    // QRectF::bottom() is top plus height, without the -1 of QRect, so the lower short card ends
    // on the same half-pixel line as the full outline.
    const QRectF ends[] = {QRectF(r.left(), r.top(), r.width(), shortH),
                           QRectF(r.left(), r.bottom() - shortH, r.width(), shortH)};
    // Each strip lets through one rounded end of its short card. With a band of 15 the short card
    // is 32 high, so its other end lies well outside the strip.
    const QRect strips[] = {QRect(0, 0, all.width(), band), QRect(0, all.height() - band, all.width(), band)};
    for (int i = 0; i < 2; ++i) {
        p.save();
        // Intersecting keeps the clip already on the painter; the restore drops this strip before
        // the next one, which would otherwise intersect with it to nothing.
        p.setClipRect(strips[i], Qt::IntersectClip);
        p.drawRoundedRect(ends[i], radius - 0.5, radius - 0.5);
        p.restore();
    }
    // For a card 100 px high and a band of 15 the strips cover rows 0 to 14 and 85 to 99, and the
    // middle starts at 15 and is 70 high, with no overlap and no gap.
    const int middle = all.height() - 2 * band;
    p.fillRect(QRect(0, band, 1, middle), c.line);
    p.fillRect(QRect(all.width() - 1, band, 1, middle), c.line);
    p.fillRect(QRect(1, band, all.width() - 2, middle), c.surface);
}

// The rounded clip replaces the painter's clip and stays set on return, so a caller that draws
// more afterwards has to save and restore around the call.
void paintShareBar(QPainter& p, const QWidget* w, qreal share, qreal radius)
{
    const VeColors& c = VeContext::c(w);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(w->rect()), radius, radius);
    p.setClipPath(clip);
    p.fillRect(w->rect(), c.track);
    // The share is clamped, so 1.4 fills the whole bar and a negative share none of it. At 0.25 a
    // bar 200 px wide is filled for 50 px; the clip rounds its left end and the right end is
    // straight.
    p.fillRect(QRectF(0, 0, w->width() * std::clamp<qreal>(share, 0, 1), w->height()),
               c.lamp(QStringLiteral("working")).dot);
}

namespace {

using kit::paintCardSurface;

// The card's tappable inside.
class CardTap : public Pressable {
public:
    // One less than the card's radius, because the tap area lies 1 px inside the border and its
    // corners have to run parallel to it.
    explicit CardTap(QWidget* parent) : Pressable(parent) { setRadius(VeCard::kRadius - 1); }
};

} // namespace

// ---- Col

Col::Col(ColFields fields, QWidget* parent)
    : QWidget(parent), _layout(new ColLayout(qRound(fields.gap), this)), _cross(fields.crossAxis)
{
    _layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* child : fields.children)
        add(child);
}

// Null children are skipped, so optional widgets can be passed in the list as they are.
void Col::add(QWidget* child)
{
    if (child)
        _layout->addWidget(child, 0, _cross);
}

// ---- VeCard

VeCard::VeCard(VeCardFields fields, QWidget* parent) : QWidget(parent), _child(fields.child)
{
    auto* outer = new ColLayout(0, this);
    // Keeps the 1 px border painted by the card free of children.
    outer->setContentsMargins(1, 1, 1, 1);
    QWidget* holder = this;
    ColLayout* inner = outer;
    // With a tap handler the padding goes inside the tap area, so that presses on the padding
    // count too. Either way a padding of 16 puts the child 17 px from the card's edge.
    if (fields.onTap) {
        _tap = new CardTap(this);
        _tap->setObjectName(QStringLiteral("card.tap"));
        _tap->onPressed = std::move(fields.onTap);
        outer->addWidget(_tap);
        holder = _tap;
        inner = new ColLayout(0, _tap);
        inner->setContentsMargins(fields.padding);
    } else {
        const QMargins m = fields.padding;
        outer->setContentsMargins(m.left() + 1, m.top() + 1, m.right() + 1, m.bottom() + 1);
    }
    if (_child) {
        _child->setParent(holder);
        inner->addWidget(_child);
    }
}

void VeCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintCardSurface(p, this, kRadius);
}

// ---- ListCard

ListCard::ListCard(ListCardFields fields, QWidget* parent) : QWidget(parent), _layout(new ColLayout(1, this))
{
    // The margins leave room for the border and the layout's gap of 1 for the divider lines;
    // paintEvent() draws in both.
    _layout->setContentsMargins(1, 1, 1, 1);
    for (QWidget* child : fields.children)
        add(child);
}

void ListCard::add(QWidget* child)
{
    if (!child)
        return;
    _children.append(child);
    _layout->addWidget(child);
    child->installEventFilter(this);
    // Must come before the ends are rounded: roundFirstAndLast() touches just the old and new end
    // rows, so a middle row with leftover corners would keep them.
    squareCorners(child);
    roundFirstAndLast();
}

void ListCard::insert(int index, QWidget* child)
{
    if (!child)
        return;
    // An index outside the list, or equal to its size, appends.
    if (index < 0 || index >= _children.size()) {
        add(child);
        return;
    }
    _children.insert(index, child);
    // The list and the layout keep the same order, so one index serves both.
    _layout->insertWidget(index, child);
    child->installEventFilter(this);
    squareCorners(child);
    roundEnds();
}

// Tests isHidden() and not isVisible(), because the latter is false for every row while the card
// itself is not on screen.
QList<QWidget*> ListCard::shown() const
{
    QList<QWidget*> out;
    for (QWidget* w : _children) {
        if (!w->isHidden())
            out.append(w);
    }
    return out;
}

// One line between each pair of neighbouring shown rows, so hidden rows leave no double lines.
// QRect::bottom() is the last pixel inside: a row at y 1 with height 56 ends at 56, its line is at
// 57 and the next row starts at 58.
QList<QRect> ListCard::dividers() const
{
    QList<QRect> out;
    const QList<QWidget*> rows = shown();
    for (int i = 1; i < rows.size(); ++i)
        out.append(QRect(1, rows[i - 1]->geometry().bottom() + 1, width() - 2, 1));
    return out;
}

void ListCard::squareCorners(QWidget* child)
{
    // A row taken from another card may still carry that card's corners.
    if (auto* row = qobject_cast<VeRow*>(child))
        row->setCornerRadii(0, 0);
}

void ListCard::roundFirstAndLast()
{
    // Only the first and last shown rows have corners, so only they can change: a pass over
    // every row for each row shown would make showing a long card quadratic.
    QWidget* first = nullptr;
    QWidget* last = nullptr;
    for (QWidget* w : _children) {
        if (!w->isHidden()) {
            first = w;
            break;
        }
    }
    for (auto it = _children.crbegin(); it != _children.crend(); ++it) {
        if (!(*it)->isHidden()) {
            last = *it;
            break;
        }
    }
    // Nothing to do while the same rows are at the ends; both are null when no row is shown.
    if (first == _first && last == _last)
        return;
    const qreal inner = VeCard::kRadius - 1;
    // Read before the fields are overwritten, since the former end rows have to lose their
    // corners.
    QWidget* const was[] = {_first.data(), _last.data()};
    _first = first;
    _last = last;
    for (QWidget* w : {was[0], was[1], first, last}) {
        // A former end row that has left the card is skipped, as its corners now belong to whoever
        // holds it. A row can come up twice in this loop, which costs nothing because
        // setCornerRadii() ignores equal values; a sole row gets both radii.
        if (!w || !_children.contains(w))
            continue;
        if (auto* row = qobject_cast<VeRow*>(w))
            row->setCornerRadii(w == first ? inner : 0, w == last ? inner : 0);
    }
}

void ListCard::roundEnds()
{
    roundFirstAndLast();
    // The dividers move with the rows even when the end rows stay the same, so the card is
    // repainted regardless.
    update();
}

bool ListCard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // These arrive for an explicit show or hide of the row, not when the whole card appears or
    // disappears.
    case QEvent::ShowToParent:
    case QEvent::HideToParent: roundEnds(); break;
    case QEvent::ParentChange:
        // A row that moved elsewhere must lose the filter, or its later shows and hides would
        // still be handled here.
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->parentWidget() != this) {
            w->removeEventFilter(this);
            _children.removeAll(w);
            roundEnds();
        }
        break;
    default: break;
    }
    // The card just observes; the row still gets its event.
    return false;
}

void ListCard::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    if (!event->removed())
        return;
    const QObject* gone = event->child();
    // A child being destroyed is no longer a QWidget by the time this arrives, so it is matched by
    // address and never cast or used. This is the path for deleted rows, which send no
    // ParentChange.
    if (_children.removeIf([gone](QWidget* w) { return static_cast<QObject*>(w) == gone; }) > 0)
        roundEnds();
}

void ListCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintCardSurface(p, this, VeCard::kRadius);
    const QColor line = VeContext::c(this).line;
    // paintCardSurface() left antialiasing on, which at a fractional scale would smear a 1 px line
    // over two device rows.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect& d : dividers())
        p.fillRect(d, line);
}

// ---- LazyListCard

LazyListCard::LazyListCard(int count, std::function<QWidget*(int)> make, QWidget* parent)
    : LazyColumn({.make = std::move(make), .gap = 1, .margins = QMargins(1, 1, 1, 1)}, parent)
{
    setObjectName(QStringLiteral("lazyListCard"));
    reset(count);
}

// The corners follow from the index and count at the time the item is made, and a single item gets
// all four. Items that aren't a VeRow are left as they are.
void LazyListCard::itemMade(int index, QWidget* item)
{
    if (auto* row = qobject_cast<VeRow*>(item)) {
        const qreal inner = VeCard::kRadius - 1;
        row->setCornerRadii(index == 0 ? inner : 0, index == count() - 1 ? inner : 0);
    }
}

// Each line is drawn in the gap above its row: a row whose top is 58 has it at 57. The row at
// index 0 has the border there instead.
void LazyListCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintCardSurface(p, this, VeCard::kRadius);
    const QColor line = VeContext::c(this).line;
    p.setRenderHint(QPainter::Antialiasing, false);
    // Only made rows are in view, so the dividers between them are all that show.
    for (const auto& [index, item] : madeItems())
        if (index > 0)
            p.fillRect(QRect(1, item->geometry().top() - 1, width() - 2, 1), line);
}

// ---- VeRow

namespace {

// Pixel distances for VeRow::plan(). A row with just a 22 px title needs 22 + 2 * 10 = 42 px
// before the minimum row height is applied.
constexpr int kRowLeft = 14;
constexpr int kRowRight = 12;
constexpr int kRowV = 10;
constexpr int kRowGap = 12;
constexpr int kChevron = 22;
constexpr int kChevronGap = 4;
constexpr int kSubGap = 2;
constexpr int kChipsGap = 6;

class RowAccessible : public PressableAccessible {
public:
    explicit RowAccessible(VeRow* row) : PressableAccessible(row, row->accessibleRole()) {}
    VeRow* row() const { return static_cast<VeRow*>(widget()); }
    // Asked from the row each time, because setOnTap() and setAccessibleRole() can change the role
    // after this object has been built with the first one.
    QAccessible::Role role() const override { return row()->accessibleRole(); }
    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget wins over the title; the same holds below for the description
        // and the subtitle.
        if (t == QAccessible::Name && row()->accessibleName().isEmpty())
            return row()->title();
        if (t == QAccessible::Description && row()->accessibleDescription().isEmpty())
            return row()->showsSubtitle() ? row()->subtitle() : QString();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = row()->isSelected();
        // A row given the check box role reports a check state even if it isn't checkable as a
        // button.
        if (row()->isCheckable() || role() == QAccessible::CheckBox) {
            s.checkable = true;
            s.checked = row()->isChecked();
        }
        return s;
    }
    QStringList actionNames() const override
    {
        if (!row()->isTappable() || !row()->isEnabled())
            return {};
        if (role() == QAccessible::CheckBox)
            return {pressAction(), toggleAction()};
        return {pressAction()};
    }
};

// Qt asks the factories with the class name and then with those of the base classes, so classes
// derived from VeRow are served here too. Null passes the object on to the other factories.
QAccessibleInterface* rowFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String(VeRow::staticMetaObject.className()) && object && object->isWidgetType())
        return new RowAccessible(static_cast<VeRow*>(object));
    return nullptr;
}

} // namespace

// The result of one measuring pass. Rectangles of absent parts stay null; the chips have no
// rectangle because place() derives theirs from the texts and chipsH.
struct VeRow::Plan {
    QRect leading, texts, trailing, chevron;
    int titleH = 0, subH = 0, chipsH = 0;
    int height = 0;
};

VeRow::VeRow(VeRowFields fields, QWidget* parent) : Pressable(parent), _f(std::move(fields))
{
    // A function-local static runs once per process, so the factory is installed with the first
    // row and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(rowFactory);
        return true;
    }();
    Q_UNUSED(installed);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth(), and wrapped titles would
    // be given too little height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _title.setText(_f.title);
    _subtitle.setText(_f.subtitle.value_or(QString()));
    // Placed by place(); marked as sized so that showing them doesn't measure them first.
    for (QWidget* w : {_f.leading, _f.trailing, _f.chips}) {
        if (w) {
            w->setParent(this);
            w->setAttribute(Qt::WA_Resized);
        }
    }
    restyle();
    kit::onThemeChange(this, [this] { restyle(); });
    applyTap();
}

void VeRow::restyle()
{
    const VeColors& c = VeContext::c(this);
    const bool titleChanged =
        _title.setStyle(ts(this,
                           {.size = 16,
                            .height = 22,
                            .weight = _f.titleWeight,
                            .color = _f.titleColor.isValid() ? ThemeColour(_f.titleColor) : c.ink}));
    // Kept in its own variable: joined to the first call with ||, it would be skipped whenever the
    // title style had changed.
    const bool subtitleChanged = _subtitle.setStyle(
        ts(this,
           {.size = 13, .height = 18, .color = _f.subtitleColor.isValid() ? ThemeColour(_f.subtitleColor) : c.muted}));
    // Not yet sized: its first resize places the texts.
    if ((titleChanged || subtitleChanged) && testAttribute(Qt::WA_Resized))
        textsChanged();
    else
        update();
}

void VeRow::applyTap()
{
    // The base class runs onPressed, while the copy in the fields goes on deciding the chevron,
    // the role and the hover painting, so the two are set together.
    onPressed = _f.onTap;
    if (_f.onTap) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    } else {
        setFocusPolicy(Qt::NoFocus);
        unsetCursor();
    }
    update();
}

void VeRow::setTitle(const QString& title)
{
    if (title == _f.title)
        return;
    _f.title = title;
    // A file name is cut to its room by place().
    _title.setText(title);
    textsChanged();
    // Builds the event just when an assistive client is listening.
    if (QAccessible::isActive()) {
        QAccessibleEvent e(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&e);
    }
}

void VeRow::setSubtitle(std::optional<QString> subtitle)
{
    _f.subtitle = std::move(subtitle);
    _subtitle.setText(_f.subtitle.value_or(QString()));
    textsChanged();
}

void VeRow::setSubtitleMaxLines(int lines)
{
    if (_subtitle.setMaxLines(lines))
        textsChanged();
}

void VeRow::holdToOneLine()
{
    _oneLine = true;
    _title.setMaxLines(1);
    _subtitle.setMaxLines(1);
    textsChanged();
}

void VeRow::showTitleAsFileName()
{
    if (_fileName)
        return;
    _fileName = true;
    // The same two lines that place() passes to middleCut(). Called after holdToOneLine(), this
    // raises the title's limit from one line to two.
    _title.setMaxLines(2);
    textsChanged();
}

// updateGeometry() tells the parent layout that the height may differ. The row also places its
// parts at once, because no resize event follows if its size stays the same.
void VeRow::textsChanged()
{
    updateGeometry();
    place();
    update();
}

void VeRow::updateTip()
{
    if (!_oneLine && !_fileName)
        return;
    QStringList cut;
    // A file name is cut in the text itself, so a difference from the full title shows that it was
    // cut; other titles are checked against the width they were given.
    if (_fileName ? _title.text() != _f.title : _title.isTruncated(_titleRect.width()))
        cut << _f.title;
    if (_oneLine && showsSubtitle() && _subtitle.isTruncated(_subtitleRect.width()))
        cut << _subtitle.text();
    const QString tip = cut.isEmpty() ? QString() : plainTip(cut.join(QLatin1Char('\n')));
    // place() comes here on every resize, and setToolTip() sends a change event even for an equal
    // text.
    if (toolTip() != tip)
        setToolTip(tip);
}

void VeRow::setSelected(bool selected)
{
    if (_f.selected == selected)
        return;
    _f.selected = selected;
    update();
    QAccessible::State changed;
    // Marks which state changed, not its new value, so it is true for deselecting as well; the
    // reader then asks state().
    changed.selected = true;
    QAccessibleStateChangeEvent ev(this, changed);
    QAccessible::updateAccessibility(&ev);
}

void VeRow::setOnTap(std::function<void()> onTap)
{
    _f.onTap = std::move(onTap);
    applyTap();
    // Gaining or losing the handler can add or remove the chevron, which changes the width left
    // for the texts and so the height.
    updateGeometry();
    place();
}

// An explicit setting wins. Otherwise a tappable row has a chevron unless it was given a trailing
// widget, and a hidden trailing widget counts as given.
bool VeRow::showsChevron() const { return _f.chevron.value_or(bool(_f.onTap) && !_f.trailing); }

void VeRow::setCornerRadii(qreal top, qreal bottom)
{
    if (top == _topRadius && bottom == _bottomRadius)
        return;
    _topRadius = top;
    _bottomRadius = bottom;
    update();
}

void VeRow::setAccessibleRole(std::optional<QAccessible::Role> role) { _role = role; }

QAccessible::Role VeRow::accessibleRole() const
{
    if (_role)
        return *_role;
    return _f.onTap ? QAccessible::Button : QAccessible::ListItem;
}

// Works inwards from both sides and gives the texts what is left, changing no widget, so it can be
// asked about any width. At width 360 with a leading widget 40 wide and a chevron, the texts start
// at 14 + 40 + 12 = 66 and end at 360 - 12 - 22 - 4 = 322, so they are 256 wide.
VeRow::Plan VeRow::plan(int width) const
{
    Plan p;
    int x = kRowLeft;
    int right = width - kRowRight;
    int content = 0;
    QSize lead, trail;
    if (_f.leading && !_f.leading->isHidden()) {
        lead = kit::hintOf(_f.leading);
        lead.setHeight(kit::heightAt(_f.leading, lead.width()));
        x += lead.width() + kRowGap;
        content = qMax(content, lead.height());
    }
    if (showsChevron()) {
        // The top stays 0 until the row's height is known, and is then moved to the middle below;
        // the trailing widget is treated alike.
        p.chevron = QRect(right - kChevron, 0, kChevron, kChevron);
        right -= kChevron + kChevronGap;
        content = qMax(content, kChevron);
    }
    if (_f.trailing && !_f.trailing->isHidden()) {
        trail = kit::hintOf(_f.trailing);
        trail.setHeight(kit::heightAt(_f.trailing, trail.width()));
        p.trailing = QRect(right - trail.width(), 0, trail.width(), trail.height());
        right -= trail.width() + kRowGap;
        content = qMax(content, trail.height());
    }
    // A row too narrow for its side parts leaves the texts 0 and not a negative width.
    const int textW = qMax(0, right - x);
    p.titleH = _title.heightForWidth(textW);
    int textH = p.titleH;
    if (showsSubtitle()) {
        p.subH = _subtitle.heightForWidth(textW);
        textH += kSubGap + p.subH;
    }
    if (_f.chips && !_f.chips->isHidden()) {
        p.chipsH = kit::heightAt(_f.chips, textW);
        textH += kChipsGap + p.chipsH;
    }
    content = qMax(content, textH);
    // The tallest of the side parts and the text block sets the height. A 40 px icon beside a
    // title of 22 and a subtitle of 18 gives 42 for the texts with their gap, hence 62, unless the
    // minimum is larger.
    p.height = qMax(minimumRowHeight(), content + 2 * kRowV);
    auto centred = [&](int h) { return (p.height - h) / 2; };
    // An absent or hidden leading widget left this size invalid, which counts as empty.
    if (!lead.isEmpty())
        p.leading = QRect(kRowLeft, centred(lead.height()), lead.width(), lead.height());
    p.texts = QRect(x, centred(textH), textW, textH);
    if (!p.trailing.isNull())
        p.trailing.moveTop(centred(p.trailing.height()));
    if (!p.chevron.isNull())
        p.chevron.moveTop(centred(kChevron));
    return p;
}

int VeRow::heightForWidth(int width) const
{
    // Remembered for sizeHint(), which has no width of its own to go by before the first resize.
    _askedWidth = width;
    return plan(width).height;
}

QSize VeRow::sizeHint() const
{
    // At the width the row has or was last asked about: another width would lay the texts out
    // again for nothing.
    const int w = testAttribute(Qt::WA_Resized) && width() > 0 ? width() : _askedWidth > 0 ? _askedWidth : 320;
    return {w, plan(w).height};
}

// The width covers just the side paddings, so a narrow parent can squeeze the row below its
// content.
QSize VeRow::minimumSizeHint() const { return {kRowLeft + kRowRight, minimumRowHeight()}; }

QRect VeRow::chevronRect() const { return showsChevron() ? plan(width()).chevron : QRect(); }

void VeRow::place()
{
    const Plan p = plan(width());
    if (_f.leading)
        _f.leading->setGeometry(p.leading);
    if (_f.trailing)
        _f.trailing->setGeometry(p.trailing);
    int y = p.texts.top();
    if (_fileName) {
        const int w = p.texts.width();
        // Cut from the full title and not from the text shown, so a row that grows wider gets its
        // characters back. Without a width yet the title stays whole.
        _title.setText(w > 0 ? middleCut(_f.title, _title.font(), w, 2) : _f.title);
    }
    _titleRect = QRect(p.texts.left(), y, p.texts.width(), p.titleH);
    y += p.titleH;
    // Left empty when there is no subtitle, which is what paintEvent() tests.
    _subtitleRect = QRect();
    if (showsSubtitle()) {
        y += kSubGap;
        _subtitleRect = QRect(p.texts.left(), y, p.texts.width(), p.subH);
        y += p.subH;
    }
    if (_f.chips) {
        // The order and gaps here must match the sum of text heights in plan(), or the chips would
        // run past the row's centred text block.
        y += kChipsGap;
        _f.chips->setGeometry(p.texts.left(), y, p.texts.width(), p.chipsH);
    }
    // Comes last because it measures against the text rectangles just set.
    updateTip();
}

void VeRow::resizeEvent(QResizeEvent*) { place(); }

bool VeRow::event(QEvent* event)
{
    // The row has no QLayout, so when a child's size hint changes the request arrives here and the
    // row has to measure and place again itself.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return Pressable::event(event);
}

// Runs clockwise from the left edge. Qt counts angles anticlockwise, hence the negative sweeps; a
// radius of 0 skips its arc and leaves a square corner.
QPainterPath VeRow::shape() const
{
    const QRectF r(rect());
    QPainterPath path;
    // Half the height is the limit, so that the arcs at the top and bottom don't overlap: a radius
    // of 13 on a row 20 px high becomes 10.
    const qreal t = qMin(_topRadius, r.height() / 2);
    const qreal b = qMin(_bottomRadius, r.height() / 2);
    path.moveTo(r.left(), r.top() + t);
    if (t > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * t, 2 * t), 180, -90);
    path.lineTo(r.right() - t, r.top());
    if (t > 0)
        path.arcTo(QRectF(r.right() - 2 * t, r.top(), 2 * t, 2 * t), 90, -90);
    path.lineTo(r.right(), r.bottom() - b);
    if (b > 0)
        path.arcTo(QRectF(r.right() - 2 * b, r.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
    path.lineTo(r.left() + b, r.bottom());
    if (b > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
    path.closeSubpath();
    return path;
}

void VeRow::paintEvent(QPaintEvent*)
{
    const VeColors& c = VeContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shape only when something fills it: most rows are neither selected nor hovered.
    const QPainterPath s = _f.selected ? shape() : QPainterPath();
    if (_f.selected)
        p.fillPath(s, c.soft);
    // Drawn over the selection fill and under its border, so a hovered selected row keeps a clear
    // edge.
    if (_f.onTap)
        paintStates(p);
    if (_f.selected) {
        // A 2-px border inside the shape.
        p.save();
        p.setClipPath(s);
        // The pen is centred on the outline, so 2 of its 4 px fall outside the shape and are cut
        // off by the clip.
        p.setPen(QPen(c.ink, 4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(s);
        p.restore();
    }
    if (showsChevron())
        drawIcon(p, Icon::chevron_right, QRectF(chevronRect()), c.muted, kChevron);
    const QColor ink = palette().color(QPalette::WindowText);
    _title.paint(p, QRectF(_titleRect), ink);
    if (!_subtitleRect.isEmpty())
        _subtitle.paint(p, QRectF(_subtitleRect), ink);
}

// ---- SectionTitle

SectionTitle::SectionTitle(SectionTitleFields fields, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _title = new VText(VTextFields{.text = fields.title, .style = ts(this, {.size = 18, .height = 24, .weight = 600})},
                       this);
    _title->setObjectName(QStringLiteral("sectionTitle.title"));
    // The stretch gives the title all the spare width, which pushes the link to the right edge.
    row->addWidget(_title, 1);
    if (fields.link)
        row->addWidget(fields.link, 0, Qt::AlignVCenter);
    kit::onThemeChange(this, [this] { _title->setStyle(ts(this, {.size = 18, .height = 24, .weight = 600})); });
}

// ---- Two

Two::Two(TwoFields fields, QWidget* parent) : QWidget(parent)
{
    auto* row = new EqualRowLayout(10, this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(fields.first);
    row->addWidget(fields.second);
}

// ---- Tiles

namespace {

class TileBox : public QWidget {
public:
    TileBox(const Tile& tile, QWidget* parent) : QWidget(parent), _tone(tile.tone)
    {
        auto* col = new ColLayout(0, this);
        col->setContentsMargins(12, 10, 12, 10);
        value = new VText(VTextFields{.text = tile.value, .scaleDown = true}, this);
        value->setObjectName(QStringLiteral("tile.value"));
        label = new VText(VTextFields{.text = tile.label}, this);
        label->setObjectName(QStringLiteral("tile.label"));
        col->addWidget(value);
        col->addWidget(label);
        restyle();
        kit::onThemeChange(this, [this] { restyle(); });
    }
    // Public for Tiles, which keeps a pointer to each value text; the texts themselves belong to
    // their box.
    VText* value;
    VText* label;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const VeColors& c = VeContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.line, 1));
        p.setBrush(c.surface);
        // A radius of 14 less the half pixel of the inset, as in paintCardSurface().
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
    }

private:
    void restyle()
    {
        const VeColors& c = VeContext::c(this);
        TextStyle v =
            ts(this,
               {.size = 26, .height = 32, .weight = 600, .color = _tone.isEmpty() ? c.ink : c.tone(_tone).foreground});
        // Digits of equal width keep a changing figure from shifting sideways.
        v.tabular = true;
        value->setStyle(v);
        label->setStyle(ts(this, {.size = 13, .height = 18, .color = c.muted}));
    }
    QString _tone;
};

} // namespace

Tiles::Tiles(TilesFields fields, QWidget* parent) : QWidget(parent)
{
    auto* row = new EqualRowLayout(8, this);
    row->setContentsMargins(0, 0, 0, 0);
    for (const Tile& t : fields.tiles) {
        auto* box = new TileBox(t, this);
        _values.append(box->value);
        row->addWidget(box);
    }
}

// ---- Bar

Bar::Bar(BarFields fields, QWidget* parent) : QWidget(parent), _value(fields.value)
{
    // Twice the clip radius of 3 in paintEvent(), so the ends are half circles.
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The value is stored as given and limited when read, so the painted width stays between nothing
// and the full bar.
qreal Bar::shown() const { return qBound<qreal>(0, _value, 1); }

void Bar::setValue(qreal value)
{
    _value = value;
    update();
}

void Bar::paintEvent(QPaintEvent*)
{
    const VeColors& c = VeContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 3, 3);
    p.setClipPath(clip);
    p.fillRect(rect(), c.line);
    p.fillRect(QRectF(0, 0, width() * shown(), height()), c.ok);
}

// ---- Kv

namespace {
constexpr int kKvGap = 12;
}

Kv::Kv(KvFields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _label = new VText(VTextFields{.text = _f.label}, this);
    _label->setObjectName(QStringLiteral("kv.label"));
    _value = new VText(VTextFields{.text = _f.value, .alignment = Qt::AlignRight | Qt::AlignTop}, this);
    _value->setObjectName(QStringLiteral("kv.value"));
    // Marked as sized because resizeEvent() places both texts; otherwise Qt would size them on
    // their first show.
    _label->setAttribute(Qt::WA_Resized);
    _value->setAttribute(Qt::WA_Resized);
    restyle();
    kit::onThemeChange(this, [this] { restyle(); });
}

void Kv::restyle()
{
    const VeColors& c = VeContext::c(this);
    _label->setStyle(ts(this, {.color = c.muted}));
    TextStyle v = ts(
        this, {.weight = _f.strong ? 600 : 500, .color = _f.valueColor.isValid() ? ThemeColour(_f.valueColor) : c.ink});
    v.tabular = true;
    _value->setStyle(v);
}

// Both texts get half of what the gap leaves, and the taller one sets the height. An odd pixel
// goes to the value: 321 - 12 = 309 splits into 154 and 155. resizeEvent() has to split in the
// same way.
int Kv::heightForWidth(int width) const
{
    const int half = qMax(0, (width - kKvGap) / 2);
    return qMax(_label->heightForWidth(half), _value->heightForWidth(qMax(0, width - kKvGap - half)));
}

QSize Kv::sizeHint() const { return {320, heightForWidth(320)}; }

void Kv::resizeEvent(QResizeEvent*)
{
    const int half = qMax(0, (width() - kKvGap) / 2);
    const int rest = qMax(0, width() - kKvGap - half);
    _label->setGeometry(0, 0, half, _label->heightForWidth(half));
    _value->setGeometry(half + kKvGap, 0, rest, _value->heightForWidth(rest));
}

bool Kv::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

// ---- ActionCard

namespace {

// Puts the actions beside the content on a wide card and below it on a narrow one. The height
// depends on which form applies, so it is worked out from the width asked about and not from the
// current one.
class ActionCardBody : public QWidget {
public:
    ActionCardBody(ActionCardFields f, QWidget* parent = nullptr)
        : QWidget(parent), _content(f.content), _actions(f.actions), _actionsWidth(qRound(f.actionsWidth))
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        for (QWidget* w : {_content, _actions}) {
            if (w) {
                w->setParent(this);
                w->setAttribute(Qt::WA_Resized);
            }
        }
    }
    // The card is 2 px wider than its body (the border).
    bool rowAt(int width) const { return width + 2 >= ActionCard::kRowFrom; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return plan(width, nullptr, nullptr); }
    QSize sizeHint() const override { return {ActionCard::kRowFrom, heightForWidth(ActionCard::kRowFrom)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool event(QEvent* e) override
    {
        // Sent when the content or the actions change their hints, as there is no QLayout here to
        // deal with it.
        if (e->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(e);
    }

private:
    void place()
    {
        QRect c, a;
        plan(width(), &c, &a);
        if (_content)
            _content->setGeometry(c);
        if (_actions)
            _actions->setGeometry(a);
    }
    // Returns the height and fills in the rectangles if asked to. Measuring passes null for both
    // and place() passes both, so the two can't drift apart.
    int plan(int width, QRect* content, QRect* actions) const
    {
        if (rowAt(width)) {
            // Takes off both edges, the gap and the actions. With a width of 800 and actions 200
            // wide the content gets 552 and ends at 568, and the actions start at 584.
            const int cw = qMax(0, width - 16 - 16 - _actionsWidth - 16);
            const int ch = kit::heightAt(_content, cw);
            const int ah = kit::heightAt(_actions, _actionsWidth);
            // The content carries its own padding of 14 above and 16 below, while the actions are
            // centred in the full height: content of 50 gives 80, and actions 44 high then start
            // at 18. Actions taller than that set the height alone.
            const int h = qMax(14 + ch + 16, ah);
            if (content)
                *content = QRect(16, 14, cw, ch);
            if (actions)
                *actions = QRect(width - 16 - _actionsWidth, (h - ah) / 2, _actionsWidth, ah);
            return h;
        }
        // Stacked, both take the full width inside the edges. Content of 50 and actions of 44 give
        // 14 + 50 + 12 + 44 + 16 = 136; a missing part counts as 0 but its gap remains.
        const int w = qMax(0, width - 32);
        const int ch = kit::heightAt(_content, w);
        const int ah = kit::heightAt(_actions, w);
        if (content)
            *content = QRect(16, 14, w, ch);
        if (actions)
            *actions = QRect(16, 14 + ch + 12, w, ah);
        return 14 + ch + 12 + ah + 16;
    }

    QWidget* _content;
    QWidget* _actions;
    int _actionsWidth;
};

} // namespace

// The padding is empty because the body includes its own in plan(). The body is made without a
// parent and is adopted by the VeCard constructor.
ActionCard::ActionCard(ActionCardFields fields, QWidget* parent)
    : VeCard({.child = new ActionCardBody(fields), .padding = {}}, parent)
{}

// Compares the card's own width, where the body adds the 2 px of the border back first, so both
// switch at the same size.
bool ActionCard::isRow() const { return width() >= kRowFrom; }

} // namespace kit
