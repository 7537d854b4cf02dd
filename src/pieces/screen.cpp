/*
 * Lays out one set of content widgets as a phone page, a wide frame, a pane, a slide or a dialog,
 * and moves those same widgets across when the form changes. updateForm works out the form from
 * the pane scope, the width and the leading control, and calls build when one of them differs from
 * what stands. build parks the given widgets as hidden children of the screen, drops the old form,
 * and lets a build method take back those it uses; whatever is not taken stays parked and hidden.
 * The order matters, since a widget left inside the old form would be deleted with it. The
 * scrolling list, the foot bar and the buttons defined first are the parts these forms are put
 * together from.
 */
#include "pieces/screen.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QtMath>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <utility>

#include "kit/theme.h"
#include "platform/router/router.h"
#include "kit/foundation/keys.h"
#include "kit/foundation/shadow.h"
#include "kit/foundation/unsent.h"
#include "kit/keep.h"
#include "kit/sheets.h"
#include "kit/kit.h"
#include "pieces/search.h"
#include "pieces/shell.h"
#include "pieces/wide_frame.h"

namespace pieces {

using namespace kit;
using namespace kit::foundation;

namespace scaffold {

// The owner takes the layout. Margins and spacing are zeroed because the style's defaults would
// open gaps between bar, body and footer.
QVBoxLayout* bareColumn(QWidget* owner)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QHBoxLayout* bareRow(QWidget* owner, int spacing)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Paints through an event filter, so a widget needs no subclass for it. The hook is a child of the
// widget and goes with it; as filters run before the widget's own paintEvent, what is painted here
// lies underneath.
void onPaint(QWidget* w, std::function<void(QPainter&, QWidget*)> paint)
{
    struct Hook : QObject {
        Hook(QWidget* w, std::function<void(QPainter&, QWidget*)> f) : QObject(w), paint(std::move(f)) {}
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) {
                auto* target = static_cast<QWidget*>(o);
                // The painter must end before the filter returns: the widget's own paintEvent
                // comes next and may open another painter on the same widget.
                QPainter p(target);
                paint(p, target);
            }
            // False lets the event go on, so the widget still paints itself.
            return false;
        }
        std::function<void(QPainter&, QWidget*)> paint;
    };
    w->installEventFilter(new Hook(w, std::move(paint)));
}

} // namespace scaffold

namespace {

// A plain box of a form: a fill, an optional 1-px line at its bottom, and a hook for its
// resizes (the phone's floating button is placed by hand).
class Box : public QWidget {
public:
    enum class Fill { none, page, surface };
    Box(const QString& name, Fill fill, bool bottomLine = false) : _fill(fill), _line(bottomLine)
    {
        setObjectName(name);
    }
    std::function<void()> onResize;
    std::function<void()> onEscape; // Esc that no control inside took
    bool ownTab = false;            // Tab goes round the page's own controls, as they are laid out

protected:
    // With ownTab, tabThrough gets the first try at moving the focus; when it reports false, or
    // without ownTab, Qt's own order applies.
    bool focusNextPrevChild(bool next) override
    {
        if (ownTab && tabThrough(tabStops(this), QApplication::focusWidget(), next))
            return true;
        return QWidget::focusNextPrevChild(next);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Bare Escape is taken here, not with a modifier held. The event is accepted before the
        // handler runs and nothing of the box is touched after it, since the handler can press the
        // button that closes the page.
        if (onEscape && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            onEscape();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (_fill == Fill::none && !_line)
            return;
        QPainter p(this);
        const VeColors& c = VeContext::c(this);
        if (_fill != Fill::none)
            p.fillRect(rect(), _fill == Fill::page ? c.page : c.surface);
        // The line lies inside the box, on its last pixel row, so a fixed height given to a bar
        // includes it.
        if (_line)
            p.fillRect(QRect(0, height() - 1, width(), 1), c.line);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (onResize)
            onResize();
    }

private:
    Fill _fill;
    bool _line;
};

// A header's title: the given component, or the text in `style` on one line.
QWidget* titleOf(QWidget* titleWidget, const std::optional<QString>& title, const TextStyle& style)
{
    // A given component wins over the text and keeps its own object name.
    if (titleWidget)
        return titleWidget;
    // Made without a parent: the row it is added to adopts it. Without a title the text is empty,
    // but the widget still fills the stretch that pushes the actions to the right.
    auto* text = new VText(VTextFields{.text = title.value_or(QString()),
                                       .style = style,
                                       .maxLines = 1,
                                       .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    text->setObjectName(QStringLiteral("screen.title"));
    return text;
}

} // namespace

// ---- BarButton

BarButton::BarButton(Fields fields, QWidget* parent) : Pressable(parent), _f(std::move(fields))
{
    setObjectName(QStringLiteral("barButton"));
    // Escaped because Qt renders a tooltip that looks like rich text as HTML; the accessible name
    // is plain text and stays as given.
    setToolTip(_f.tooltip.toHtmlEscaped());
    setAccessibleName(_f.tooltip);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    onPressed = [this] {
        if (_f.onTap)
            _f.onTap();
    };
}

// An ellipse inscribed in the button's rectangle, so it is a circle just when the button is
// square.
QPainterPath BarButton::shape() const
{
    QPainterPath path;
    path.addEllipse(QRectF(rect()));
    return path;
}

void BarButton::paintContent(QPainter& p)
{
    // An invalid colour stands for the theme's ink. It is looked up at each paint, so no colour is
    // stored that a theme change would make stale.
    const QColor colour = _f.colour.isValid() ? ThemeColour(_f.colour) : VeContext::c(this).ink;
    drawIcon(p, _f.icon, QRectF(rect()), colour, _f.iconSize);
}

// ---- PlusButton and NewButton

namespace {
// One style for measuring and for drawing: if sizeHint and paintContent used different ones, the
// label would be cut or leave a gap.
TextStyle plusLabelStyle(const QWidget* w) { return ts(w, {.size = 16, .height = 22, .weight = 600}); }
} // namespace

PlusButton::PlusButton(QString label, std::function<void()> onTap, Look look, QWidget* parent)
    : Pressable(parent), _label(std::move(label)), _onTap(std::move(onTap)), _look(look)
{
    setAccessibleName(_label);
    setRadius(_look.radius);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    onPressed = [this] {
        if (_onTap)
            _onTap();
    };
}

// The width adds up the padding, the icon, a gap of 8 and the label, rounded up so the last glyph
// is not cut. With left 16, icon 24, right 20 and a label of 60.3 it is 128.3, hence 129.
QSize PlusButton::sizeHint() const
{
    const qreal text = QFontMetricsF(plusLabelStyle(this).font()).horizontalAdvance(_label);
    return {qCeil(_look.left + _look.icon + 8 + text + _look.right), qRound(_look.height)};
}

void PlusButton::paintBackground(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Inside the focus ring while it shows, so the ring stands apart from the fill.
    const QRectF box = fillRect();
    // The radius shrinks by as much as the box is inset, which keeps the corners concentric:
    // radius 16 with an inset of 3 gives 13.
    const qreal radius = _look.radius - (box.left() - rect().left());
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    p.fillPath(path, VeContext::c(this).button);
}

void PlusButton::paintContent(QPainter& p)
{
    const QColor on = VeContext::c(this).onButton;
    drawIcon(p, Icon::add, QRectF(_look.left, (height() - _look.icon) / 2.0, _look.icon, _look.icon), on, _look.icon);
    p.setFont(plusLabelStyle(this).font());
    p.setPen(on);
    // The same gap of 8 as in sizeHint; change both together.
    const qreal x = _look.left + _look.icon + 8;
    p.drawText(QRectF(x, 0, width() - x - _look.right, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
}

// The base is built before _f, so it copies the label and the handler while the fields are still
// whole, and the move comes after. The fields are kept because the wide form passes them on
// instead of this widget.
NewButton::NewButton(NewButtonFields fields, QWidget* parent)
    : PlusButton(fields.label, fields.onPressed, {.height = 56, .radius = 16, .icon = 24, .left = 16, .right = 20},
                 parent),
      _f(std::move(fields))
{
    setObjectName(QStringLiteral("newButton"));
}

// ---- FootBar

namespace {
constexpr int kFootRowPadX = 24;
constexpr int kFootRowPadY = 12;
constexpr int kFootStackSide = 16;
constexpr int kFootStackTop = 12;
constexpr int kFootStackBottom = 16;
constexpr int kFootStackMax = 640;
} // namespace

// The bar has no layout: it adopts the buttons, skipping nulls, and run places them by hand. Its
// height depends on its width, a row or a stack, hence the height-for-width policy.
FootBar::FootBar(FootBarFields fields, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("footBar"));
    for (QWidget* b : fields.buttons) {
        if (!b)
            continue;
        b->setParent(this);
        _buttons.append(b);
    }
    if (fields.note) {
        _note = new VText(VTextFields{.text = *fields.note,
                                      .style = ts(this, {.size = 14, .height = 20, .color = VeContext::c(this).muted})},
                          this);
        _note->setObjectName(QStringLiteral("footBar.note"));
        // The note's style holds a colour already resolved from the theme, so it has to be set
        // again when the theme changes.
        kit::onThemeChange(
            this, [this] { _note->setStyle(ts(this, {.size = 14, .height = 20, .color = VeContext::c(this).muted})); });
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Measures the bar for a width and, with `place`, also sets the geometries. Both go through the
// same arithmetic so that the height asked of the layout is the height the children then use.
int FootBar::run(int width, bool place) const
{
    // A button its screen hid takes no place.
    QList<QWidget*> shown;
    // isHidden alone would not do: a child is also hidden before its parent is first shown. Only
    // together with the explicit show/hide mark does it mean that somebody hid the button.
    for (QWidget* b : _buttons)
        if (!(b->testAttribute(Qt::WA_WState_ExplicitShowHide) && b->isHidden()))
            shown.append(b);
    // A note whose text is empty counts as none, so it takes no line and no gap.
    const bool note = _note && !_note->text().isEmpty();
    if (width >= kRowFrom) {
        QList<int> widths;
        int buttonsWidth = 0;
        int rowH = 0;
        for (QWidget* b : shown) {
            // A button's width follows its hint within 150 to 420: a hint of 90 gets 150, one of
            // 500 gets 420. Its height is then asked for at that width.
            const int w = std::clamp(kit::hintOf(b).width(), 150, 420);
            widths.append(w);
            buttonsWidth += 10 + w;
            rowH = std::max(rowH, kit::heightAt(b, w));
        }
        // The note gets what the buttons leave. In a row 800 wide with buttons of 150 and 200, the
        // buttons take 10 + 150 + 10 + 200 = 370 and the note 800 - 48 - 370 = 382.
        const int noteW = std::max(0, width - 2 * kFootRowPadX - buttonsWidth);
        if (note)
            rowH = std::max(rowH, _note->heightForWidth(noteW));
        if (place) {
            if (note)
                _note->setGeometry(kFootRowPadX, kFootRowPadY + (rowH - _note->heightForWidth(noteW)) / 2, noteW,
                                   _note->heightForWidth(noteW));
            // Starting after the note's width, even when there is no note, holds the buttons to
            // the right. In the row of 800 they stand at 416 and 576, and the last ends at 776, 24
            // short of the edge.
            int x = kFootRowPadX + noteW;
            for (int i = 0; i < shown.size(); ++i) {
                x += 10;
                const int h = kit::heightAt(shown[i], widths[i]);
                shown[i]->setGeometry(x, kFootRowPadY + (rowH - h) / 2, widths[i], h);
                x += widths[i];
            }
            if (_note)
                _note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
        return kFootRowPadY + rowH + kFootRowPadY;
    }
    // In the stack, note and buttons share one centred column. A width of 700 leaves 668 between
    // the sides, capped at 640, so the column starts at 30.
    const int inner = std::min(std::max(0, width - 2 * kFootStackSide), kFootStackMax);
    const int left = (width - inner) / 2;
    int y = kFootStackTop;
    if (note) {
        const int h = _note->heightForWidth(inner);
        if (place) {
            _note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            _note->setGeometry(left, y, inner, h);
        }
        y += h + 8;
    }
    for (int i = 0; i < shown.size(); ++i) {
        if (i > 0)
            y += 8;
        const int h = kit::heightAt(shown[i], inner);
        if (place)
            shown[i]->setGeometry(left, y, inner, h);
        y += h;
    }
    // The bottom safe-area inset and the keyboard are nothing on the desktop.
    return y + kFootStackBottom;
}

int FootBar::heightForWidth(int width) const { return run(width, false); }

QSize FootBar::sizeHint() const
{
    // Hints at least the width from which the row form is used, so a narrow bar does not ask for
    // the height of a stack as its preferred size.
    const int w = std::max(kRowFrom, width());
    return {w, heightForWidth(w)};
}

// No minimum width, so the bar never holds its window open; the height is that of the present
// width, taken as at least 1.
QSize FootBar::minimumSizeHint() const { return {0, heightForWidth(std::max(1, width()))}; }

void FootBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const VeColors& c = VeContext::c(this);
    p.fillRect(rect(), c.surface);
    p.fillRect(QRect(0, 0, width(), 1), c.line);
}

void FootBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    run(width(), true);
}

bool FootBar::event(QEvent* event)
{
    // Without a layout, Qt posts this event to the bar when a button's or the note's hint changes,
    // or one is shown or hidden. The new height is passed up, and the children are placed anew at
    // once, as the bar's own size may stay the same and bring no resize.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        run(width(), true);
    }
    return QWidget::event(event);
}

// ---- ScreenList

ScreenList::ScreenList(QList<QWidget*> children, qreal gap, QWidget* parent) : ShrinkScrollArea(parent)
{
    setObjectName(QStringLiteral("screen.list"));
    QList<QWidget*> present;
    for (QWidget* w : children)
        if (w)
            present.append(w);
    // The column sits in a holder whose layout caps and centres it. The holder fills the viewport,
    // so the column can be narrower than the scroll area.
    _col = new Col({.gap = gap, .children = present});
    _col->setObjectName(QStringLiteral("screen.list.column"));
    _holder = new QWidget;
    _holder->setObjectName(QStringLiteral("screen.list.holder"));
    _width = new MaxWidthLayout(QWIDGETSIZE_MAX, Qt::AlignHCenter, _holder);
    _width->setWidget(_col);
    setContent(_holder);
    setShrink(false);
}

// The margins belong to the column and count within maxWidth: 640 with 16 on each side leaves 608
// for the content.
void ScreenList::setFrame(QMargins margins, int maxWidth)
{
    _col->layout()->setContentsMargins(margins);
    _width->setMaxWidth(maxWidth);
    _col->updateGeometry();
    _holder->updateGeometry();
}

QMargins ScreenList::margins() const { return _col->layout()->contentsMargins(); }

int ScreenList::maxWidth() const { return _width->maxWidth(); }

// Shrinking, the list asks for the height of its content at the given width, as a dialog needs;
// otherwise it expands into the room it gets and scrolls.
void ScreenList::setShrink(bool shrink)
{
    _shrink = shrink;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(shrink);
    policy.setVerticalPolicy(shrink ? QSizePolicy::Preferred : QSizePolicy::Expanding);
    setSizePolicy(policy);
    updateGeometry();
}

QSize ScreenList::sizeHint() const
{
    if (_shrink)
        return ShrinkScrollArea::sizeHint();
    // A nominal height of 100: an expanding list takes its height from the layout, and hinting the
    // full content would make a long list push its window taller.
    return {widget() ? widget()->sizeHint().width() : 0, 100};
}

// -1 is Qt's answer for a widget whose height does not depend on its width.
int ScreenList::heightForWidth(int width) const { return _shrink ? ShrinkScrollArea::heightForWidth(width) : -1; }

// An empty function turns pulling off. A half-made pull or drag is dropped so that it does not
// count towards the new function; a refresh under way runs on with its own copy.
void ScreenList::setRefresh(Refresh refresh)
{
    _refresh = std::move(refresh);
    _pull = 0;
    _dragFrom.reset();
}

void ScreenList::refresh()
{
    if (!_refresh || _refreshing)
        return;
    runRefresh(_refresh);
}

// Takes the function by value: the coroutine's frame keeps it alive across the await, while
// setRefresh may replace the member when the form changes.
QCoro::Task<> ScreenList::runRefresh(Refresh refresh)
{
    // The list can be deleted while the refresh is awaited, so the members are touched again only
    // if it is still there.
    const QPointer<ScreenList> self(this);
    // Set before the await, so that another pull or a call to refresh is refused until this one
    // ends.
    _refreshing = true;
    // Made at the first refresh, then hidden and shown again. It is raised because it lies over
    // the viewport, outside the content.
    if (!_spinner) {
        _spinner = new Spinner({.size = 28, .stroke = 2.5}, this);
        _spinner->setObjectName(QStringLiteral("screen.refresh"));
    }
    placeSpinner();
    _spinner->show();
    _spinner->raise();
    co_await kit::attempt(this, refresh);
    if (!self)
        co_return;
    _refreshing = false;
    _pull = 0;
    if (_spinner)
        _spinner->hide();
}

// Adds up the steps of a pull at the top until they pass kPullDistance. The sum is cleared before
// refreshing, so the next refresh needs a full pull again.
void ScreenList::pulled(qreal by)
{
    if (!_refresh || _refreshing)
        return;
    _pull = std::max<qreal>(0, _pull + by);
    if (_pull > kPullDistance) {
        _pull = 0;
        refresh();
    }
}

// The spinner is in no layout, so its place is set when it is shown and at each resize: centred,
// 12 from the top.
void ScreenList::placeSpinner()
{
    if (_spinner)
        _spinner->setGeometry((width() - 28) / 2, 12, 28, 28);
}

void ScreenList::wheelEvent(QWheelEvent* event)
{
    const QScrollBar* bar = verticalScrollBar();
    // Touchpads report pixels and are taken as they are. A common wheel notch reports an angle of
    // 120 and counts as 60.
    const qreal dy = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 2.0;
    // Scrolling up while already at the top is a pull, and it is accepted so that no scroll area
    // around this one moves. Any other wheel movement clears the sum and scrolls as usual.
    if (_refresh && bar->value() == bar->minimum() && dy > 0) {
        pulled(dy);
        event->accept();
        return;
    }
    _pull = 0;
    ShrinkScrollArea::wheelEvent(event);
}

bool ScreenList::viewportEvent(QEvent* event)
{
    // A drag down on the list's background while it stands at the top.
    if (_refresh) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* e = static_cast<QMouseEvent*>(event);
            // Only a left press with the list at its top starts a drag; without a start point the
            // moves are ignored.
            if (e->button() == Qt::LeftButton && verticalScrollBar()->value() == verticalScrollBar()->minimum())
                _dragFrom = int(e->position().y());
            break;
        }
        case QEvent::MouseMove:
            if (_dragFrom) {
                const int by = int(static_cast<QMouseEvent*>(event)->position().y()) - *_dragFrom;
                if (by > kPullDistance) {
                    // Cleared before refreshing, so one long drag asks for one refresh.
                    _dragFrom.reset();
                    refresh();
                }
            }
            break;
        case QEvent::MouseButtonRelease: _dragFrom.reset(); break;
        default: break;
        }
    }
    // The drag is only watched: the event still goes to the scroll area whatever was done with it.
    return ShrinkScrollArea::viewportEvent(event);
}

void ScreenList::resizeEvent(QResizeEvent* event)
{
    ShrinkScrollArea::resizeEvent(event);
    placeSpinner();
}

// ---- Screen

Screen::Screen(ScreenFields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    setObjectName(QStringLiteral("screen"));
    // The screen's own layout holds a single widget, the form being shown; build swaps it.
    scaffold::bareColumn(this);
    if (!_f.body)
        _list = new ScreenList(_f.children, int(_f.gap), this);
    else
        for (QWidget* w : _f.children) // unused beside a body, yet the screen's to take down
            if (w)
                w->setParent(this);
    // Everything given belongs to the screen until a form takes it.
    for (QWidget* w :
         {_f.titleWidget, _f.body, _f.wideBody, _f.footer, _f.leading, static_cast<QWidget*>(_f.newButton)})
        if (w)
            w->setParent(this);
    if (_f.actions)
        for (QWidget* w : *_f.actions)
            if (w)
                w->setParent(this);
    forgetWhenGone();
    // A hidden screen (a page under another, a screen its owner is replacing) moves into its new
    // form when it is shown again, once, whatever it crossed meanwhile.
    kit::followWide(this, [this](bool) {
        if (isVisible())
            updateForm();
    });
    updateForm();
}

void Screen::forgetWhenGone()
{
    // What the screen was given may be deleted by its owner: the screen never touches it then.
    auto forget = [this](auto*& slot) {
        // The lambda keeps a reference to the slot inside _f, which is valid as long as the screen
        // is. The connections are collected so that the destructor can cut them.
        if (slot)
            _forgets << connect(slot, &QObject::destroyed, this, [&slot] { slot = nullptr; });
    };
    forget(_f.titleWidget);
    forget(_f.body);
    forget(_f.wideBody);
    forget(_f.footer);
    forget(_f.leading);
    forget(_f.newButton);
    // The actions are a list, so a deleted one is taken out of it instead of being set to null.
    // Its pointer is only compared here, not followed.
    if (_f.actions)
        for (QWidget* w : *_f.actions)
            if (w)
                _forgets << connect(w, &QObject::destroyed, this, [this, w] { _f.actions->removeAll(w); });
}

// ~QWidget deletes the children after the members are gone, while connections to the screen end
// later still, in ~QObject. Left connected, the handlers would write into fields that no longer
// exist.
Screen::~Screen()
{
    // The fields go before the children that the screen deletes as a widget.
    for (const QMetaObject::Connection& c : std::as_const(_forgets))
        disconnect(c);
}

// The width decides for a page only; a pane, a slide and a dialog keep their form at every width.
Screen::Form Screen::formFor(PaneKind kind, bool wide)
{
    switch (kind) {
    case PaneKind::page: return wide ? Form::wide : Form::phone;
    case PaneKind::pane: return Form::pane;
    case PaneKind::slide: return Form::slide;
    case PaneKind::dialog: return Form::dialog;
    }
    return Form::phone;
}

// Null in the other forms, and before a form is built.
WideFrame* Screen::frame() const { return _form == Form::wide ? qobject_cast<WideFrame*>(_shown.data()) : nullptr; }

// A given control wins. Outside a router page there is none; on the first page it is the menu,
// unless the shell is around the screen; on a later page it is the way back.
Screen::Leading Screen::leadingNow() const
{
    if (_f.leading)
        return Leading::given;
    const platform::router::Page* page = platform::router::Page::of(this);
    if (!page)
        return Leading::none;
    if (page->isFirst())
        return InShell::of(this) ? Leading::none : Leading::menu;
    return Leading::back;
}

// The leading control counts for the phone form alone, so a change in the page stack does not
// rebuild another form. When nothing differs the widgets stay where they are, without a needless
// move.
void Screen::updateForm()
{
    const Form form = formFor(PaneScope::kindOf(this), WideContext::isWide(this));
    const Leading leading = form == Form::phone ? leadingNow() : Leading::none;
    if (_built && form == _form && leading == _leading)
        return;
    build(form, leading);
}

// Scope and form are settled before the base handles the event, since the screen may have changed
// parents or crossed the width while hidden.
void Screen::showEvent(QShowEvent* event)
{
    followScope();
    updateForm();
    QWidget::showEvent(event);
}

void Screen::followScope()
{
    PaneScope* scope = PaneScope::of(this);
    if (scope == _scope)
        return;
    // The old scope's link goes first, or a change in a scope the screen has left would still
    // rebuild it.
    disconnect(_scopeLink);
    _scope = scope;
    if (scope)
        _scopeLink = connect(scope, &PaneScope::kindChanged, this, [this] { updateForm(); });
}

// Brings a widget back under the screen, hidden, so it outlives the form it was in. The list of
// parked widgets records that the hiding was done here, which is how take knows what to show
// again.
void Screen::park(QWidget* w)
{
    // Nothing, or moved out by its owner into another place: no longer the screen's to hide.
    if (!w || (w->parentWidget() && w->parentWidget() != this && !isAncestorOf(w)))
        return;
    // A widget the screen hid itself stays hidden; the others are hidden only while parked.
    const bool hiddenByScreen =
        w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden() && !_parked.contains(w);
    // Reparenting hides a widget by itself, so whether it was hidden on purpose has to be read
    // before this move.
    if (w->parentWidget() != this)
        w->setParent(this);
    if (!hiddenByScreen && !_parked.contains(w)) {
        w->hide();
        _parked.append(w);
    }
}

void Screen::parkAll()
{
    for (QWidget* w : {_f.titleWidget, _f.body, _f.wideBody, _f.footer, _f.leading, static_cast<QWidget*>(_f.newButton),
                       static_cast<QWidget*>(_list)})
        park(w);
    if (_f.actions)
        for (QWidget* w : *_f.actions)
            park(w);
}

// Acts only on parked widgets: null, a title label just made, or a widget hidden by its screen
// passes through unchanged, so the build methods can call it without checking.
void Screen::take(QWidget* w)
{
    if (!w)
        return;
    // Shown with the new form, once it holds them all: unhidden here they would show and be
    // laid out where they were parked first.
    if (_parked.removeAll(w) > 0)
        _taken.append(w);
}

void Screen::build(Form form, Leading leading)
{
    // The same content widgets move into the new form; the place keeps focus and scroll.
    keep::Place place(this, keep::Place::Scrolls::offsets);

    // Must come before the old form is dropped, which would otherwise take the content widgets
    // with it when it is deleted.
    parkAll();
    if (_shown) {
        // Out of the tree now, deleted later: the event that led here may come from inside it.
        layout()->removeWidget(_shown);
        _shown->hide();
        _shown->setParent(nullptr);
        _shown->deleteLater();
    }

    _form = form;
    _leading = leading;
    _built = true;
    QWidget* next = nullptr;
    switch (form) {
    case Form::phone: next = buildPhone(leading); break;
    case Form::wide: next = buildWide(); break;
    case Form::pane: next = buildPane(false); break;
    case Form::slide: next = buildPane(true); break;
    case Form::dialog: next = buildDialog(); break;
    }
    // The new form is not shown yet, so unhiding its children paints nothing until it is. The list
    // is emptied for the next build, and the guarded pointers skip a widget deleted meanwhile.
    for (const QPointer<QWidget>& w : std::exchange(_taken, {}))
        if (w)
            w->setHidden(false);
    // Set before the form gets its geometry, because the resize that follows places the floating
    // button by the size of _shown.
    _shown = next;
    // The screen takes its place first (a screen just added waits for its owner's layout), and
    // the new form the screen's size, so that the form is laid out once, at the size it keeps.
    if (QWidget* up = parentWidget(); up && up->layout())
        up->layout()->activate();
    layout()->addWidget(next);
    next->setGeometry(contentsRect());
    next->show();
    layout()->activate();

    // Last, because scroll offsets can be put back only once the content has its final size.
    place.restore();
}

QList<QWidget*> Screen::takeActions()
{
    QList<QWidget*> out;
    if (_f.actions)
        for (QWidget* a : *_f.actions)
            if (a) {
                take(a);
                out.append(a);
            }
    return out;
}

// The wide body serves the wide form only. The list exists just when no body was given, so it is
// the last choice.
QWidget* Screen::content(Form form)
{
    if (form == Form::wide && _f.wideBody)
        return _f.wideBody;
    if (_f.body)
        return _f.body;
    return _list;
}

QWidget* Screen::buildPhone(Leading leading)
{
    auto* page = new Box(QStringLiteral("screen.phone"), Box::Fill::page);
    QVBoxLayout* column = scaffold::bareColumn(page);

    // Without a title there is no bar at all, and a leading control or actions stay parked.
    if (_f.title || _f.titleWidget) {
        auto* bar = new Box(QStringLiteral("appBar"), Box::Fill::surface, true);
        bar->setFixedHeight(60);
        QHBoxLayout* row = scaffold::bareRow(bar);
        QWidget* lead = nullptr;
        switch (leading) {
        case Leading::given:
            lead = _f.leading;
            take(lead);
            break;
        case Leading::menu:
            lead = new BarButton({.icon = Icon::menu, .tooltip = QStringLiteral("Menu"), .onTap = [this] {
                                      if (platform::router::Router* router = wide::routerOf(this))
                                          router->go(QStringLiteral("/more"));
                                  }});
            break;
        case Leading::back:
            lead = new BarButton({.icon = Icon::arrow_back, .tooltip = QStringLiteral("Back"), .onTap = [this] {
                                      if (platform::router::Router* router = wide::routerOf(this))
                                          router->maybePop();
                                  }});
            break;
        case Leading::none: break;
        }
        // Esc is the page's close or back button, as on a dialog.
        if (auto* button = qobject_cast<QAbstractButton*>(lead); button && leading != Leading::menu) {
            // The button is held by a guarded pointer, as an owner may delete its leading control
            // while the page stands. The menu is left out: Esc should not open something.
            page->onEscape = [this, b = QPointer<QAbstractButton>(button)] { escape(b); };
            page->ownTab = true;
        }
        if (lead) {
            // A given control gets this name too, so the leading place is found the same way in
            // each case.
            lead->setObjectName(QStringLiteral("appBar.leading"));
            row->addSpacing(8);
            row->addWidget(lead, 0, Qt::AlignVCenter);
            row->addSpacing(8);
        } else {
            row->addSpacing(16);
        }
        QWidget* title = titleOf(_f.titleWidget, _f.title, ts(this, {.size = 18, .height = 24, .weight = 600}));
        take(title);
        row->addWidget(title, 1, Qt::AlignVCenter);
        if (_f.actions || _f.search) {
            if (_f.search) {
                auto* search = new SearchIcon;
                row->addWidget(search, 0, Qt::AlignVCenter);
            }
            for (QWidget* a : takeActions())
                row->addWidget(a, 0, Qt::AlignVCenter);
            row->addSpacing(4);
        } else {
            row->addSpacing(16);
        }
        column->addWidget(bar);
    }

    QWidget* body = content(Form::phone);
    take(body);
    if (_list && body == _list) {
        _list->setShrink(false);
        // The larger bottom margin lets the last item scroll clear of the floating button: 56 high
        // and 16 from the edge it covers 72, and 96 leaves 24 above it.
        _list->setFrame({16, 20, 16, _f.newButton ? 96 : 28}, 640);
        _list->setRefresh(_f.onRefresh);
        column->addWidget(_list, 1);
    } else {
        // A body that is not the list has no width cap of its own, so the holder gives it one of
        // 640; the expanding policy makes it fill the height.
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("screen.phone.body"));
        auto* width = new MaxWidthLayout(640, Qt::AlignHCenter, holder);
        width->setWidget(body);
        body->setSizePolicy(body->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        column->addWidget(holder, 1);
    }
    if (_f.footer) {
        take(_f.footer);
        column->addWidget(_f.footer);
    }
    if (_f.newButton) {
        take(_f.newButton);
        // A child of the page but in no layout, so it floats over the body and is placed again at
        // each resize of the page.
        _f.newButton->setParent(page);
        page->onResize = [this] { placeNewButton(); };
    }
    return page;
}

// Presses the page's leading button, asking first when something unsaved would be lost. With
// nothing unsaved it presses at once; if the question is declined, or the button has gone by then,
// the page stays as it is.
QCoro::Task<> Screen::escape(QPointer<QAbstractButton> button)
{
    const QPointer<Screen> self(this);
    if (_asking || !button)
        co_return;
    // What the page holds: the form's own choices stand beside the fields, above this screen.
    QWidget* page = platform::router::Page::of(this);
    QWidget* root = page ? page : this;
    const unsent::Draft* draft = unsent::Draft::of(this);
    if (unsent::under(root) || (draft && draft->choicesPending())) {
        // Holds off a second Esc while the question is open, which would otherwise ask twice.
        _asking = true;
        const bool discard = co_await sheets::askDiscard(this);
        if (!self)
            co_return;
        _asking = false;
        if (!discard || !button)
            co_return;
        // After a yes, the typed text and the draft are cleared before the press. The draft is
        // looked up again because it may have gone during the await.
        keep::forgetTyped(root);
        if (unsent::Draft* d = unsent::Draft::of(this))
            d->sent();
    }
    kit::foundation::pressNow(button);
}

// Keeps the button 16 from the right edge and 16 above the footer, if one shows. On a page of 400
// by 800 with a footer of 68, a button of 150 by 56 goes to x 234, y 660.
void Screen::placeNewButton()
{
    if (!_f.newButton || !_shown || _form != Form::phone)
        return;
    const int footer = _f.footer && !_f.footer->isHidden() ? _f.footer->height() : 0;
    const QSize s = _f.newButton->sizeHint();
    _f.newButton->setGeometry(_shown->width() - 16 - s.width(), _shown->height() - footer - 16 - s.height(), s.width(),
                              s.height());
    _f.newButton->raise();
}

QWidget* Screen::buildWide()
{
    QWidget* body = content(Form::wide);
    take(body);
    if (_list && body == _list) {
        _list->setShrink(false);
        _list->setFrame({32, 28, 32, 40}, 720);
        // Pulling to refresh belongs to the phone form, so the function is taken off the list
        // here.
        _list->setRefresh({});
    }
    const QList<QWidget*> actions = takeActions();
    // A wide title replaces the title component, which then stays parked.
    QWidget* titleView = _f.wideTitle ? nullptr : _f.titleWidget;
    take(titleView);
    if (_f.footer)
        take(_f.footer);
    // The frame gets the button's fields, not the button: the phone's widget stays parked until
    // that form returns.
    std::optional<NewButtonFields> newButton;
    if (_f.newButton)
        newButton = _f.newButton->fields();
    auto* frame = new WideFrame({
        .title = _f.wideTitle ? _f.wideTitle : _f.title,
        .subtitle = _f.subtitle,
        .titleView = titleView,
        .actions = actions,
        .newButton = newButton,
        .body = body,
        .footer = _f.footer,
    });
    frame->setObjectName(QStringLiteral("screen.wide"));
    return frame;
}

// The header shared by pane, slide and dialog. An empty closeName means no close button, as in a
// pane that is not closable.
QWidget* Screen::buildHeader(const QString& name, int height, bool filled, const TextStyle& titleStyle,
                             const QString& closeName, const QString& closeTip)
{
    auto* header = new Box(name, filled ? Box::Fill::surface : Box::Fill::none, true);
    header->setFixedHeight(height);
    QHBoxLayout* row = scaffold::bareRow(header);
    // The bottom margin of 1 keeps title and actions centred above the line, which takes the last
    // pixel row.
    row->setContentsMargins(24, 0, 12, 1);
    QWidget* title = titleOf(_f.titleWidget, _f.title, titleStyle);
    take(title);
    row->addWidget(title, 1, Qt::AlignVCenter);
    for (QWidget* a : takeActions())
        row->addWidget(a, 0, Qt::AlignVCenter);
    if (!closeName.isEmpty()) {
        auto* close = new BarButton({.icon = Icon::close, .tooltip = closeTip, .onTap = [this] { wide::close(this); }});
        close->setObjectName(closeName);
        row->addWidget(close, 0, Qt::AlignVCenter);
    }
    return header;
}

// One layout for two forms: a slide is a pane with a close button. The new button and the leading
// control are not taken, so they stay hidden here, as they do in a dialog.
QWidget* Screen::buildPane(bool closable)
{
    auto* pane = new Box(closable ? QStringLiteral("screen.slide") : QStringLiteral("screen.pane"), Box::Fill::none);
    QVBoxLayout* column = scaffold::bareColumn(pane);
    column->addWidget(buildHeader(QStringLiteral("pane.header"), 56, true,
                                  ts(this, {.color = VeContext::c(this).muted}),
                                  closable ? QStringLiteral("pane.close") : QString(), QStringLiteral("Close")));

    QWidget* body = content(Form::pane);
    take(body);
    if (_list && body == _list) {
        _list->setShrink(false);
        // No width cap: the pane itself is what limits the content.
        _list->setFrame({24, 20, 24, 28}, QWIDGETSIZE_MAX);
        _list->setRefresh({});
    }
    column->addWidget(body, 1);
    if (_f.footer) {
        take(_f.footer);
        column->addWidget(_f.footer);
    }
    return pane;
}

QWidget* Screen::buildDialog()
{
    auto* card = new Box(QStringLiteral("screen.dialog"), Box::Fill::none);
    QVBoxLayout* column = scaffold::bareColumn(card);

    column->addWidget(buildHeader(QStringLiteral("dialog.header"), 60, false,
                                  ts(this, {.size = 18, .height = 24, .weight = 600}), QStringLiteral("dialog.close"),
                                  QStringLiteral("Close without saving")));

    QWidget* body = content(Form::dialog);
    take(body);
    if (_list && body == _list) {
        // Shrinking makes the dialog as tall as its list, which is why the list is added without
        // stretch. Another kind of body gets the stretch and fills what height there is.
        _list->setShrink(true);
        _list->setFrame({24, 24, 24, 24}, QWIDGETSIZE_MAX);
        _list->setRefresh({});
        column->addWidget(body);
    } else {
        column->addWidget(body, 1);
    }
    if (_f.footer) {
        take(_f.footer);
        column->addWidget(_f.footer);
    }
    return card;
}

} // namespace pieces
