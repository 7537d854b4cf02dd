/*
 * Builds and paints the small widgets from which the task screens are put together. The tappable
 * ones derive from Pressable: they hand their callback to onPressed and override the painting, so
 * a tap is reported to the owner, and setters such as setValue, setError and setOpen then change
 * the widget in place. Widgets that lay out other widgets mark the decorative ones as transparent
 * to the mouse, so that a click lands on the control around them. DragList works the same way: it
 * reports a finished drag as two indexes and leaves its rows alone until arrange is called with
 * the new order.
 */
#include "screens/task/parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "kit/theme.h"
#include "scaffold/avatar.h"
#include "kit/foundation/keys.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"

namespace screens::task {

using namespace kit;
using namespace kit::foundation;
using scaffold::Avatar;

namespace {

// With this attribute Qt delivers mouse events to whatever lies beneath, here the pressable
// parent, and the widget's own children are skipped as well. Without it a click on a title or tile
// could miss the control around it.
void shownOnly(QWidget* w) { w->setAttribute(Qt::WA_TransparentForMouseEvents); }

QPainterPath rounded(const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// The outline of boxes and cards: 1.5 in strongLine, 2 in ink when chosen, 2 in danger for an error.
void paintOutlined(QPainter& p, const QWidget* w, qreal radius, bool chosen, bool error)
{
    const VeColors& c = VeContext::c(w);
    const qreal width = chosen || error ? 2 : 1.5;
    // A stroke is centred on its path, so the rectangle is pulled in by half the pen. For a 100 by
    // 56 widget and a pen of 2 the path is 98 by 54 starting at (1, 1), and the outer edge of the
    // line falls exactly on the widget's edge.
    const QRectF r = QRectF(w->rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.setRenderHint(QPainter::Antialiasing);
    // An error outranks chosen for the line colour, while the fill depends on chosen alone.
    p.setPen(QPen(error ? c.danger : chosen ? c.ink : c.strongLine, width));
    p.setBrush(chosen ? c.soft : c.surface);
    p.drawRoundedRect(r, radius, radius);
}

} // namespace

QWidget* label(const QString& title, const std::optional<QString>& sub)
{
    auto* col = new Col({.gap = 2});
    col->add(new VText(title, ts({.size = 16, .height = 22, .weight = 600})));
    if (sub)
        col->add(new VText(*sub, ts({.size = 14, .height = 20, .color = VeContext::c().muted})));
    return col;
}

// Only a missing message gives nullptr; an empty string still makes a box. The box has no parent
// yet, so the caller has to put it into a layout or own it.
QWidget* errorLine(const std::optional<QString>& message, bool withIcon, QWidget* field)
{
    if (!message)
        return nullptr;
    const QColor danger = VeContext::c().danger;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("taskForm.error"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Top alignment keeps the icon beside the first line when the message wraps.
    if (withIcon)
        row->addWidget(new IconView(Icon::warning, 18, danger), 0, Qt::AlignTop);
    auto* text = new VText(*message, ts({.size = 14, .height = 20, .color = danger}));
    text->setObjectName(QStringLiteral("taskForm.errorText"));
    row->addWidget(text, 1);
    box->setProperty(kit::foundation::kShowsMessage, true);
    // Giving the box the focus passes it on to the field. With a null field there is no proxy.
    box->setFocusProxy(field);
    return box;
}

IconButton::IconButton(Icon icon, qreal iconSize, qreal side, const QString& tooltip, bool tonal, QWidget* parent)
    : Pressable(parent), _icon(icon), _iconSize(iconSize), _side(side), _tonal(tonal)
{
    // Qt guesses whether a tooltip is rich text. Escaping makes a text with angle brackets, such
    // as a person's label passed on by PersonChip, show as typed and not as markup. The accessible
    // name is not interpreted that way and takes the raw text.
    setToolTip(tooltip.toHtmlEscaped());
    setAccessibleName(tooltip);
    // Inside the constructor this call resolves to IconButton's own sizeHint, which reads _side;
    // the initialiser list has already set it.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

QSize IconButton::sizeHint() const { return {int(_side), int(_side)}; }

QPainterPath IconButton::shape() const
{
    QPainterPath path;
    path.addEllipse(QRectF(rect()));
    return path;
}

void IconButton::paintBackground(QPainter& p)
{
    if (!_tonal)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(VeContext::c(this).track);
    p.drawEllipse(QRectF(rect()));
}

void IconButton::paintContent(QPainter& p)
{
    const VeColors& c = VeContext::c(this);
    drawIcon(p, _icon, rect(), _tonal ? c.ink : c.muted, _iconSize);
}

// Makes one of two layouts, chosen by the icon. With an icon the card is centred, one title line
// long and fixed at 64, and an explanation reaches only the accessible name. Without one the title
// and explanation may wrap and resizeEvent adjusts the height. The chosen flag in the fields is
// just the starting value; painting asks isChosen().
ChoiceCard::ChoiceCard(Fields fields, QWidget* parent) : Pressable(parent), _f(std::move(fields))
{
    setRadius(10);
    setChosenReads(ChosenReads::selected);
    setChosen(_f.chosen);
    setAccessibleName(_f.explanation ? _f.title + ", " + *_f.explanation : _f.title);
    setMinimumHeight(64);
    setCursor(Qt::PointingHandCursor);
    onPressed = _f.onTap;
    auto* col = new ColLayout(_f.icon == Icon::none ? 2 : 4, this);
    col->setContentsMargins(14, 10, 14, 10);
    if (_f.icon != Icon::none) {
        auto* mark = new IconView(_f.icon, 22, VeContext::c(this).ink);
        col->addWidget(mark, 0, Qt::AlignHCenter);
        auto* title = new VText({.text = _f.title,
                                 .style = ts(this, {.size = 16, .height = 22, .weight = 600}),
                                 .maxLines = 1,
                                 .alignment = Qt::AlignHCenter | Qt::AlignTop});
        shownOnly(title);
        col->addWidget(title);
        setFixedHeight(64);
    } else {
        auto* title = new VText(_f.title, ts(this, {.size = 15, .height = 20, .weight = 600}));
        shownOnly(title);
        col->addWidget(title);
        if (_f.explanation) {
            auto* about =
                new VText(*_f.explanation, ts(this, {.size = 13, .height = 18, .color = VeContext::c(this).ink2}));
            shownOnly(about);
            col->addWidget(about);
        }
    }
}

void ChoiceCard::paintBackground(QPainter& p) { paintOutlined(p, this, 10, isChosen(), false); }

void ChoiceCard::resizeEvent(QResizeEvent* event)
{
    Pressable::resizeEvent(event);
    // Icon cards have a fixed height, so only text cards are measured.
    if (_f.icon != Icon::none || !layout())
        return;
    // The layout is asked how tall its wrapped text is at the current width. A result of 82 makes
    // the card at least 82 high, a result of 58 leaves it at 64, and a card that becomes wider can
    // shrink back.
    const int h = std::max(64, layout()->totalHeightForWidth(width()));
    // Changing the minimum can cause another resize and bring control back here. Setting it only
    // when it differs lets that cycle end.
    if (h != minimumHeight())
        setMinimumHeight(h);
}

QWidget* pairRow(QWidget* first, QWidget* second)
{
    auto* row = new QWidget;
    auto* layout = new EqualRowLayout(10, row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(first);
    layout->addWidget(second);
    return row;
}

BoxButton::BoxButton(bool error, QWidget* parent) : Pressable(parent), _error(error)
{
    setRadius(10);
    setCursor(Qt::PointingHandCursor);
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(12, 10, 12, 10);
    _row->setSpacing(12);
    // The 36 tile of a PickerBox plus the margins of 10 above and below comes to exactly 56.
    setMinimumHeight(56);
}

// Widgets are appended in call order, so addEnd has to follow the last addShown for its icon to
// stand at the right. A null widget is skipped.
void BoxButton::addShown(QWidget* w, int stretch)
{
    if (!w)
        return;
    shownOnly(w);
    _row->addWidget(w, stretch, Qt::AlignVCenter);
}

void BoxButton::addEnd()
{
    _row->addWidget(new IconView(Icon::expand_more, 24, [](const VeColors& colours) { return colours.muted; }), 0,
                    Qt::AlignVCenter);
}

// Empties the row so that it can be filled again, ending with addEnd. A PickerBox keeps pointers
// to two texts inside its row, so setValue must not be called on it after this.
void BoxButton::clearShown()
{
    while (QLayoutItem* item = _row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Taking an item from a layout leaves its widget a visible child of the box. It is
            // hidden at once, and the deletion waits for the event loop so that a handler still
            // running in it can finish.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over ownership of the item, and deleting the item does not delete its
        // widget.
        delete item;
    }
}

void BoxButton::setError(bool error)
{
    if (error == _error)
        return;
    _error = error;
    update();
}

void BoxButton::paintBackground(QPainter& p) { paintOutlined(p, this, 10, false, _error); }

// The two texts start out empty and are filled by setValue. Their column gets the stretch, which
// pushes the drop-down icon to the right edge.
PickerBox::PickerBox(Icon icon, std::function<void()> onTap, QWidget* parent) : BoxButton(false, parent)
{
    addShown(new IconTile({.icon = icon, .size = 36}));
    auto* texts = new Col({.gap = 0});
    _value = new VText({.maxLines = 2});
    _value->setObjectName(QStringLiteral("picker.value"));
    texts->add(_value);
    _sub = new VText({.style = ts({.size = 14, .height = 20, .color = VeContext::c().muted}), .maxLines = 1});
    _sub->setObjectName(QStringLiteral("picker.sub"));
    texts->add(_sub);
    addShown(texts, 1);
    addEnd();
    onPressed = std::move(onTap);
}

// A placeholder is drawn muted and in normal weight, a real value in ink and semi-bold. A missing
// second line and an empty one are treated alike: both hide it. The accessible name carries the
// value alone.
void PickerBox::setValue(const QString& value, const std::optional<QString>& sub, bool placeholder)
{
    const VeColors& c = VeContext::c();
    _value->setText(value);
    _value->setStyle(
        ts({.size = 16, .height = 22, .weight = placeholder ? 400 : 600, .color = placeholder ? c.muted : c.ink}));
    _sub->setText(sub.value_or(QString()));
    _sub->setVisible(sub && !sub->isEmpty());
    setAccessibleName(value);
}

WhenPill::WhenPill(const QString& text, Icon icon, bool chosen, std::function<void()> onTap, QWidget* parent)
    : Pressable(parent), _text(text), _icon(icon)
{
    setCheckable(true);
    setChosen(chosen);
    setAccessibleName(text);
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
    onPressed = std::move(onTap);
}

void WhenPill::setText(const QString& text)
{
    if (text == _text)
        return;
    _text = text;
    setAccessibleName(text);
    update();
}

QSize WhenPill::sizeHint() const { return {120, 48}; }
QSize WhenPill::minimumSizeHint() const { return {48, 48}; }

// Half the height as radius makes the ends full half circles: 24 for the fixed height of 48.
QPainterPath WhenPill::shape() const { return rounded(QRectF(rect()), height() / 2.0); }

void WhenPill::paintBackground(QPainter& p)
{
    const VeColors& c = VeContext::c(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isChosen()) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
    } else {
        p.setPen(QPen(c.strongLine, 1.5));
        p.setBrush(c.surface);
    }
    // The inset of 0.75 is half of the 1.5 line. The radius shrinks by the same amount, from 24 to
    // 23.25, so the ends stay round.
    p.drawPath(rounded(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), height() / 2.0 - 0.75));
}

void WhenPill::paintContent(QPainter& p)
{
    const VeColors& c = VeContext::c(this);
    const QColor ink = isChosen() ? c.onPrimary : c.ink;
    const QFont font = ts(this, {.size = 15, .weight = 600}).font();
    const QFontMetricsF m(font);
    // Icon and text are centred as one group. In a pill 160 wide the icon takes 18 + 8 = 26, which
    // leaves 160 - 32 - 26 = 102 for the text. A text 60 wide makes the group 86, so the icon
    // starts at 37 and the text at 63. A text wider than 102 is cut before it is measured.
    const qreal iconW = _icon == Icon::none ? 0 : 18 + 8;
    const qreal room = width() - 32 - iconW;
    const QString shown = m.elidedText(_text, Qt::ElideRight, room);
    const qreal total = iconW + m.horizontalAdvance(shown);
    qreal x = (width() - total) / 2;
    if (_icon != Icon::none) {
        drawIcon(p, _icon, QRectF(x, (height() - 18) / 2.0, 18, 18), ink, 18);
        x += iconW;
    }
    p.setFont(font);
    p.setPen(ink);
    // One extra pixel of width keeps rounding from clipping the last letter.
    p.drawText(QRectF(x, 0, total - iconW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// A tap on the header only calls onTap; the card does not open or close itself, so the owner has
// to answer with setOpen. The body's side margin of 13 equals the header's, which lines the
// children up with the icon tile.
FoldCard::FoldCard(Icon icon, const QString& title, bool open, std::function<void()> onTap, QList<QWidget*> children,
                   QWidget* parent)
    : QWidget(parent)
{
    auto* col = new ColLayout(10, this);
    _header = new Pressable;
    _header->setObjectName(QStringLiteral("foldCard.header"));
    _header->setRadius(12);
    _header->setAccessibleName(title);
    _header->setCursor(Qt::PointingHandCursor);
    _header->onPressed = std::move(onTap);
    auto* row = new QHBoxLayout(_header);
    row->setContentsMargins(13, 11, 13, 11);
    row->setSpacing(12);
    auto* tile = new IconTile({.icon = icon, .size = 40});
    shownOnly(tile);
    row->addWidget(tile);
    _title = new VText({.text = title, .style = ts(this, {.size = 16, .height = 22, .weight = 500}), .maxLines = 1});
    _title->setObjectName(QStringLiteral("foldCard.title"));
    shownOnly(_title);
    row->addWidget(_title, 1, Qt::AlignVCenter);
    _mark = new IconView(Icon::add, 24, [](const VeColors& colours) { return colours.muted; });
    row->addWidget(_mark);
    col->addWidget(_header);
    _body = new QWidget;
    auto* padRow = new QHBoxLayout(_body);
    padRow->setContentsMargins(13, 0, 13, 0);
    _children = new Holder({.gap = 10, .stacks = true});
    padRow->addWidget(_children);
    col->addWidget(_body);
    setChildren(std::move(children));
    // setOpen returns early when nothing changes. Starting from the opposite state forces one full
    // run, which sets the margins, the icon and the body's visibility. It has to come after the
    // body has joined the layout, because showing a widget without a parent would open it as a
    // window.
    _open = !open;
    setOpen(open);
}

void FoldCard::setOpen(bool open)
{
    if (open == _open)
        return;
    _open = open;
    // The bottom margin grows to 14 only while open, to leave room under the children.
    layout()->setContentsMargins(1, 1, 1, open ? 14 : 1);
    _mark->setIcon(open ? Icon::expand_less : Icon::add);
    _body->setVisible(open);
}

void FoldCard::setTitle(const QString& title)
{
    _title->setText(title);
    _header->setAccessibleName(title);
}

void FoldCard::setChildren(QList<QWidget*> children) { _children->set(std::move(children)); }

void FoldCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    kit::paintCardSurface(p, this, 12.5);
}

// The id goes into the object names of the chip and its remove button, so they can be told apart
// when two people share a label. The remove button is the one part left open to the mouse.
PersonChip::PersonChip(const QString& id, const QString& fullName, const QString& label, std::function<void()> onRemove,
                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName("personChip:" + id);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    // The avatar falls back on the label when the full name is empty.
    auto* avatar = new Avatar({.name = fullName.isEmpty() ? label : fullName, .ownerId = id, .size = 24});
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar);
    auto* text =
        new VText({.text = label, .style = ts(this, {.size = 14, .height = 20, .weight = 600}), .maxLines = 1});
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text);
    _remove = new IconButton(Icon::close, 16, 24, "Take " + label + " off");
    _remove->setObjectName("personChip.remove:" + id);
    _remove->onPressed = std::move(onRemove);
    row->addWidget(_remove);
    // The avatar and the button are both 24 high, and with margins of 4 above and below that makes
    // 32. The radius of 16 in paintEvent is half of it, so a change here needs one there.
    setFixedHeight(32);
}

void PersonChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(VeContext::c(this).chip);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}

DragList::DragList(Move onMove, QWidget* parent) : QWidget(parent), _onMove(std::move(onMove))
{
    setObjectName(QStringLiteral("checklist.rows"));
    _col = new ColLayout(0, this);
    _col->setContentsMargins(0, 0, 0, 0);
}

// Row and handle share one index in the two lists, and the drag code relies on that. The handle
// has to sit somewhere inside the list, because its mouse positions are mapped to the list.
void DragList::add(QWidget* row, QWidget* handle)
{
    _col->addWidget(row);
    _rows.append(row);
    _handles.append(handle);
    handle->installEventFilter(this);
}

// Takes all rows out of the layout and appends the new ones in order, so a row that stays keeps
// its widget and state. Both lists must have the same length and order.
void DragList::arrange(const QList<QWidget*>& rows, const QList<QWidget*>& handles)
{
    for (QWidget* old : std::as_const(_rows)) {
        _col->removeWidget(old);
        if (!rows.contains(old)) {
            old->hide();
            // Deletion is deferred because this can be called from the move callback, while a
            // mouse event from a handle is still being delivered.
            old->deleteLater();
        }
    }
    for (QWidget* handle : handles)
        if (!_handles.contains(handle))
            handle->installEventFilter(this);
    // The old lists are replaced only now, since both loops above compare against them.
    _rows = rows;
    _handles = handles;
    for (QWidget* row : rows)
        _col->addWidget(row);
}

// Counts the rows whose middle lies above y, the dragged one included. With three rows 40 high the
// middles are at 19, 59 and 99, so y = 70 gives 2, the gap before the third row. The result runs
// from 0 to the number of rows, where the latter means after the last.
int DragList::dropIndexAt(int y) const
{
    int drop = 0;
    for (QWidget* row : _rows)
        if (row->geometry().center().y() < y)
            ++drop;
    return drop;
}

// Runs the drag from the handles' mouse events: a left press starts it, moves update the drop
// index and the release ends it. Handled events return true, so the handle itself does not see
// them. Anything else goes to the base class.
bool DragList::eventFilter(QObject* watched, QEvent* event)
{
    const int index = _handles.indexOf(static_cast<QWidget*>(watched));
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    auto* handle = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            _from = index;
            _drop = index;
            update();
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (_from >= 0) {
            // Qt keeps sending moves to the widget that was pressed, even when the pointer has
            // left it. The position is therefore relative to the handle and is mapped to the list
            // before it is compared with the rows.
            const QPoint at = handle->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint());
            _drop = dropIndexAt(at.y());
            update();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (_from >= 0) {
            const QPoint at = handle->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint());
            const int from = _from;
            const int drop = dropIndexAt(at.y());
            // The drag is over before the callback runs, so dragging() is already false there and
            // the callback is free to call arrange.
            _from = _drop = -1;
            update();
            // Both gaps next to the dragged row leave it where it is: for row 1 these are drops 1
            // and 2. Drop 3 moves it below row 2, and as the index is counted with the row still
            // in place, it ends up at index 2.
            if (drop != from && drop != from + 1 && _onMove)
                _onMove(from, drop);
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void DragList::paintEvent(QPaintEvent*)
{
    // arrange can shorten the list during a drag, so the index is checked against the current
    // size.
    if (_from < 0 || _from >= _rows.size())
        return;
    const VeColors& c = VeContext::c(this);
    QPainter p(this);
    QColor fill = c.primary;
    fill.setAlpha(24);
    // Child widgets are painted over their parent, so the tint shows only where the row leaves its
    // background unpainted.
    p.fillRect(_rows[_from]->geometry(), fill);
    if (_drop >= 0 && _drop != _from && _drop != _from + 1) {
        // The bar marks the top edge of the row it would land before. A drop index equal to the
        // number of rows has no such row, so the bottom of the last one is used.
        const int y = _drop < _rows.size() ? _rows[_drop]->geometry().top() : _rows.last()->geometry().bottom();
        p.fillRect(QRect(0, y - 1, width(), 3), c.primary);
    }
}

} // namespace screens::task
