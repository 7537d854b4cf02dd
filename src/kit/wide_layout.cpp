/*
 * Builds the wide window's screens: scrolling columns, a list beside a detail area, a wrapping
 * toolbar and a drop-down pill. On the detail side an optional item id decides what stands there:
 * without one a NothingOpen note, with one a Detail that builds a new screen only when the key
 * changes or its child is gone. That screen sits in a PaneScope of kind pane, so wide::leave
 * called from inside it runs the pane's onClose. Toolbar and DropFilter do their own geometry; in
 * both, the size hint and the placing or painting must use the same gaps.
 */
#include "kit/wide_layout.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "kit/theme.h"
#include "kit/cards.h"
#include "platform/router/router.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/wide.h"

namespace kit {

using namespace foundation;

namespace {

// The 1-px line between a list and its detail.
class SplitLine : public QWidget {
public:
    SplitLine()
    {
        setObjectName(QStringLiteral("splitView.line"));
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), VeContext::c(this).line);
    }
};

QFont pillFont(int weight) { return ts({.size = 14, .weight = weight}).font(); }

// Whole pixels that hold the text: a width rounded down would cut it with an ellipsis.
int advance(const QFont& font, const QString& text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

constexpr int kPillHeight = 36;
constexpr int kPillLeft = 14;
constexpr int kPillRight = 10;
constexpr int kPillGap = 6;
constexpr int kArrow = 18;

} // namespace

// Walks clockwise from the top left. Qt counts arc angles counter-clockwise from three o'clock,
// hence the negative sweeps. For a 100 x 40 rect at the origin and b = 10, the right side ends at
// (100, 30), the first arc reaches (90, 40), the bottom edge runs to (10, 40) and the second arc
// ends at (0, 30). b is not clamped: it must fit the height and half the width.
QPainterPath wide::bottomRounded(const QRectF& r, qreal b)
{
    QPainterPath path;
    if (b <= 0) {
        path.addRect(r);
        return path;
    }
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.right(), r.bottom() - b);
    path.arcTo(QRectF(r.right() - 2 * b, r.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
    path.lineTo(r.left() + b, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
    path.closeSubpath();
    return path;
}

// ---- ScrollColumn, WidePage, PaneList

ScrollColumn::ScrollColumn(QList<QWidget*> children, int gap, QMargins padding, std::optional<int> maxWidth,
                           QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, so content has to fit or wrap; with the horizontal
    // bar off there is no sideways scrolling to reach the rest.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("scrollColumn.body"));
    // Without a maxWidth the cap is Qt's largest widget size, which in effect is no limit.
    auto* frame = new MaxWidthLayout(maxWidth.value_or(QWIDGETSIZE_MAX), Qt::AlignLeft, body);
    frame->setContentsMargins(padding);
    // Null entries are dropped, so a caller can pass nullptr for a part it leaves out.
    children.removeAll(nullptr);
    _column = new Col({.gap = qreal(gap), .children = children});
    _column->setObjectName(QStringLiteral("scrollColumn.column"));
    frame->setWidget(_column);
    // QScrollArea::setWidget switches the body's auto-fill on, so switching it off works only
    // after this call.
    setWidget(body);
    // The scroll area fills what it is given; whatever stands behind must show through.
    body->setAutoFillBackground(false);
}

void ScrollColumn::add(QWidget* child) { _column->add(child); }

WidePage::WidePage(WidePageFields fields, QWidget* parent)
    : ScrollColumn(std::move(fields.children), fields.gap, kPadding, fields.maxWidth, parent)
{
    setObjectName(QStringLiteral("widePage"));
}

PaneList::PaneList(PaneListFields fields, QWidget* parent)
    : ScrollColumn(std::move(fields.children), fields.gap, fields.padding, std::nullopt, parent)
{
    setObjectName(QStringLiteral("paneList"));
}

// ---- SplitView

SplitView::SplitView(SplitViewFields fields, QWidget* parent)
    : QWidget(parent), _list(fields.list), _detailWidth(fields.detailWidth)
{
    setObjectName(QStringLiteral("splitView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The list, or an empty stretch in its place, takes all the width the fixed-width detail
    // leaves, which keeps line and detail at the right edge.
    if (_list)
        row->addWidget(_list, 1);
    else
        row->addStretch(1);
    row->addWidget(new SplitLine);
    // Must come after the line is added: setDetail appends to the row, and the detail belongs to
    // the right of the line.
    setDetail(fields.detail);
}

void SplitView::setDetail(QWidget* detail)
{
    if (detail == _detail)
        return;
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Deleted later, not at once, because the call may come from a handler still running inside
    // the old detail.
    if (_detail)
        _detail->deleteLater();
    _detail = detail;
    if (detail) {
        detail->setFixedWidth(_detailWidth);
        detail->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        row->addWidget(detail);
        detail->show();
    }
}

// ---- Detail

Detail::Detail(DetailFields fields, QWidget* parent) : QWidget(parent), _key(std::move(fields.key))
{
    setObjectName(QStringLiteral("detail"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _scope = new PaneScope(PaneKind::pane, fields.child, std::move(fields.onClose));
    column->addWidget(_scope);
}

QWidget* Detail::child() const { return _scope->child(); }

void Detail::open(const QString& key, const std::function<QWidget*()>& build)
{
    // The key alone is not enough: a Detail made without a child, or one whose child was
    // destroyed, must still build when asked for the key it already holds.
    if (key == _key && child())
        return;
    _key = key;
    // The new screen is built before setChild schedules the old one for deletion, so both exist
    // for a moment. Without a builder the pane is emptied.
    _scope->setChild(build ? build() : nullptr);
}

void Detail::setOnClose(std::function<void()> onClose) { _scope->setOnClose(std::move(onClose)); }

// ---- NothingOpen

DetailCard::DetailCard(QWidget* child, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    // The child paints over the card, so one pixel on each side is left free for the card's own
    // edge.
    column->setContentsMargins(1, 1, 1, 1);
    column->addWidget(child);
    kit::onThemeChange(this, [this] { update(); });
}

void DetailCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    kit::paintCardSurface(p, this, 14.5);
}

// ---- ListDetail

ListDetail::ListDetail(ListDetailFields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    setObjectName(_f.name + QStringLiteral(".detailArea"));
    auto* area = new QVBoxLayout(this);
    area->setContentsMargins(12, 16, 24, 24);
}

void ListDetail::showItem(const std::optional<QString>& id)
{
    // A _shown without an id equals a request for no id even when the note has not been built yet,
    // so hasShown() has to agree before the call can end here.
    if (id == _shown && hasShown())
        return;
    _shown = id;
    if (!id) {
        if (_detail) {
            // The Detail is a child of its DetailCard, so deleting the card destroys the Detail
            // and the open screen with it, at once.
            delete _detail->parentWidget(); // its card
            _detail = nullptr;
        }
        if (!_nothing) {
            _nothing = new NothingOpen(_f.nothing);
            _nothing->setObjectName(_f.name + QStringLiteral(".nothing"));
            layout()->addWidget(_nothing);
        }
        return;
    }
    delete _nothing;
    // Card and Detail are kept from one item to the next; only the screen inside is replaced.
    if (!_detail) {
        _detail = new Detail({.onClose = _f.onClose});
        auto* card = new DetailCard(_detail);
        card->setObjectName(_f.name + QStringLiteral(".detailCard"));
        layout()->addWidget(card);
    }
    const QString key = *id;
    const auto make = _f.make;
    _detail->open(key, [make, key] { return make(key); });
}

// Keeps no state of its own: the widget now in the split tells what is shown. Each call without an
// open id puts in a fresh note.
void showInSplit(SplitView* split, const std::optional<QString>& open, const SplitDetailFields& fields)
{
    if (!open) {
        auto* nothing = new NothingOpen(fields.nothing);
        nothing->setObjectName(fields.name + QStringLiteral(".nothingOpen"));
        split->setDetail(nothing);
        return;
    }
    // A NothingOpen note gives null here and is replaced by a new Detail. A Detail already there
    // stays and keeps the onClose it was made with; fields.onClose counts only when one is
    // created.
    auto* detail = qobject_cast<Detail*>(split->detail());
    if (!detail) {
        detail = new Detail({.onClose = fields.onClose});
        detail->setObjectName(fields.name + QStringLiteral(".detail"));
        split->setDetail(detail);
    }
    const QString id = *open;
    const auto make = fields.make;
    detail->open(id, [make, id] { return make(id); });
}

NothingOpen::NothingOpen(NothingOpenFields fields, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("nothingOpen"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* note = new EmptyNote({.text = fields.text, .icon = fields.icon});
    note->setFixedWidth(320);
    grid->addWidget(note, 0, 0, Qt::AlignCenter);
}

// ---- Toolbar

Toolbar::Toolbar(ToolbarFields fields, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("toolbar"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes the parent's layout ask heightForWidth; otherwise it would reserve the height of the
    // hint, and wrapped lines would not fit.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (QWidget* child : fields.children)
        add(child);
}

void Toolbar::add(QWidget* child)
{
    if (!child)
        return;
    child->setParent(this);
    // A child added to a visible parent stays hidden until shown. This also reveals a child hidden
    // beforehand, so hide it after adding.
    child->show();
    _children.append(child);
    updateGeometry();
    run(width(), true);
}

// Measures and places with the same pass, so the height reported matches the lines laid out. Width
// 200 with children 90 x 36, 80 x 20 and 60 x 36: the second starts at x = 98 and ends at 178; the
// third would end at 246, so it wraps. The second is centred at y = 8, the third stands at y = 44,
// and the result is 80.
int Toolbar::run(int width, bool place) const
{
    constexpr int across = 8, between = 8;
    struct Item {
        QWidget* w;
        int x, width, height;
    };
    QList<Item> line;
    int y = 0, lineWidth = 0, lineHeight = 0;
    bool any = false;
    auto flush = [&] {
        if (line.isEmpty())
            return;
        if (place) {
            for (const Item& i : line)
                i.w->setGeometry(i.x, y + (lineHeight - i.height) / 2, i.width, i.height);
        }
        y += lineHeight + between;
        any = true;
        line.clear();
        lineWidth = lineHeight = 0;
    };
    for (const QPointer<QWidget>& child : _children) {
        // isHidden, not !isVisible: children of a window not yet shown are invisible too, and
        // still have to be measured.
        if (!child || child->isHidden())
            continue;
        // A child wider than the toolbar is narrowed to it, and its height is then taken at that
        // narrower width.
        const int w = std::min(kit::hintOf(child).width(), std::max(0, width));
        const int h = kit::heightAt(child, w);
        // Has to precede the computation of x, since flush resets lineWidth to 0 for the new line.
        if (!line.isEmpty() && lineWidth + across + w > width)
            flush();
        const int x = line.isEmpty() ? 0 : lineWidth + across;
        line.append({child, x, w, h});
        lineWidth = x + w;
        lineHeight = std::max(lineHeight, h);
    }
    flush();
    // Each flushed line adds a gap below itself, so the last one is taken off; with no line at all
    // the height is 0, not -8.
    return any ? y - between : 0;
}

int Toolbar::heightForWidth(int width) const { return run(width, false); }

// The width that holds all shown children on one line: 90, 80 and 60 give 246. The 8 must equal
// `across` in run, or the toolbar would wrap at its own hint or be too wide.
QSize Toolbar::sizeHint() const
{
    int w = 0;
    for (const QPointer<QWidget>& child : _children) {
        if (child && !child->isHidden())
            w += (w ? 8 : 0) + kit::hintOf(child).width();
    }
    return {w, heightForWidth(w)};
}

// Lets a layout make the toolbar narrower than its children, so that it wraps instead of holding
// the window wide.
QSize Toolbar::minimumSizeHint() const { return {0, 0}; }

bool Toolbar::event(QEvent* event)
{
    // There is no QLayout here, so a child that changes its size hint or is shown or hidden
    // reaches the toolbar as this event, and the lines are laid out again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        run(width(), true);
    }
    return QWidget::event(event);
}

void Toolbar::resizeEvent(QResizeEvent*) { run(width(), true); }

// ---- DropFilter

DropFilter::DropFilter(DropFilterFields fields, QWidget* parent) : Pressable(parent), _f(std::move(fields))
{
    setObjectName(QStringLiteral("dropFilter"));
    setAccessibleName(_f.label.isEmpty() ? _f.value : _f.label + QLatin1Char(' ') + _f.value);
    setRadius(kPillHeight / 2.0);
    setFixedHeight(kPillHeight);
    onPressed = [this] {
        if (_f.onTap)
            _f.onTap();
    };
}

void DropFilter::setValue(const QString& value)
{
    _f.value = value;
    setAccessibleName(_f.label.isEmpty() ? _f.value : _f.label + QLatin1Char(' ') + _f.value);
    // The pill's width depends on the value's text, so the parent's layout must ask for the hint
    // again.
    updateGeometry();
    update();
}

// Mirrors the steps of paintContent. A label 30 wide and a value 40 wide give 14 + 40 + 6 + 18 +
// 10 = 88, plus 36 for label and gap: 124. Painted at 124, the arrow starts at 96 and the value at
// 50, leaving exactly 40. A gap changed in one place only would elide the value or leave spare
// room.
QSize DropFilter::sizeHint() const
{
    const int label = advance(pillFont(400), _f.label);
    const int value = advance(pillFont(600), _f.value);
    int w = kPillLeft + value + kPillGap + kArrow + kPillRight;
    if (!_f.label.isEmpty())
        w += label + kPillGap;
    return {w, kPillHeight};
}

QPainterPath DropFilter::shape() const
{
    QPainterPath path;
    // The half-pixel inset puts the 1-px pen on whole pixels and keeps it inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    return path;
}

void DropFilter::paintBackground(QPainter& p)
{
    const VeColors& c = VeContext::c(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.line, 1));
    p.setBrush(c.surface);
    p.drawPath(shape());
}

void DropFilter::paintContent(QPainter& p)
{
    const VeColors& c = VeContext::c(this);
    const int right = width() - kPillRight - kArrow;
    int x = kPillLeft;
    const QRect line(0, 0, width(), height());
    if (!_f.label.isEmpty()) {
        p.setFont(pillFont(400));
        p.setPen(c.muted);
        // In a pill narrower than its hint the label takes its room first, so the value is elided
        // before the label is; the arrow keeps its place at the right.
        const int w = std::min(advance(p.font(), _f.label), std::max(0, right - kPillGap - x));
        p.drawText(QRect(x, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(_f.label, Qt::ElideRight, w));
        x += w + kPillGap;
    }
    p.setFont(pillFont(600));
    p.setPen(c.ink);
    const int w = std::max(0, right - kPillGap - x);
    p.drawText(QRect(x, line.top(), w, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(_f.value, Qt::ElideRight, w));
    drawIcon(p, Icon::expand_more, QRectF(right, (height() - kArrow) / 2.0, kArrow, kArrow), c.ink, kArrow);
}

} // namespace kit
