/*
 * Lays out a gate page, a scrolled card under an optional title row, and handles errors for the
 * forms inside it. arrange() rebuilds the title row for the current width class and hands it to
 * the card; place() then sizes the page and the card from the viewport. A change of width class,
 * theme or back state goes through arrange(), while a viewport resize or a layout request needs
 * place() alone. The card measures and positions its own contents, so both classes must agree on
 * its height. AuthForm::_guard runs a form's action and decides which failures stay in the form.
 */
#include "screens/auth/frame.h"

#include <QKeyEvent>

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/theme.h"
#include "platform/router/router.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/metrics.h"
#include "kit/foundation/pressable.h"
#include "kit/base.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/wide.h"
#include "kit/foundation/text.h"
#include "kit/theme_colour.h"

namespace screens::auth {

using core::ApiError;
using namespace kit;
using namespace kit::foundation;

namespace {

constexpr int kCardPadding = 32;
constexpr int kCardRadius = 16;
constexpr int kSide = 20;     // narrow: room at the sides
constexpr int kTop = 24;      // narrow: room above the column
constexpr int kWideRoom = 32; // wide: room around the card

// A round 40-px button with the back arrow.
class BackButton : public Pressable {
public:
    explicit BackButton(QWidget* parent) : Pressable(parent)
    {
        setObjectName(QStringLiteral("authFrame.back"));
        setToolTip(QStringLiteral("Back"));
        setAccessibleName(QStringLiteral("Back"));
        setFixedSize(40, 40);
        setRadius(20);
    }

protected:
    void paintContent(QPainter& p) override
    {
        drawIcon(p, Icon::arrow_back, QRectF(rect()), VeContext::c(this).ink, 24);
    }
};

// The card on a wide window (surface, radius 16, 1-px line); nothing painted on a narrow one.
// It lays out an optional title row above the body, 24 apart.
class Card : public QWidget {
public:
    Card(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("authFrame.card")); }

    // The card keeps plain pointers, so this must follow any deletion of the title row before the
    // card is measured or placed again. `title` may be null.
    void set(QWidget* title, QWidget* body, bool wide)
    {
        _title = title;
        _body = body;
        _wide = wide;
        updateGeometry();
        place();
        update();
    }
    int padding() const { return _wide ? kCardPadding : 0; }

    bool hasHeightForWidth() const override { return true; }
    // Wide, at a width of 400: the inner width is 400 - 64 = 336, and a body 200 high under a
    // title row of 40 gives 64 + 200 + 40 + kGap. place() must use the same sums, or the body
    // would not fit the card.
    int heightForWidth(int width) const override
    {
        const int inner = std::max(0, width - 2 * padding());
        int h = 2 * padding() + kit::heightAt(_body, inner);
        // isHidden() rather than !isVisible(): a title counts even before the window is on screen.
        if (_title && !_title->isHidden())
            h += kit::heightAt(_title, inner) + AuthFrame::kGap;
        return h;
    }
    QSize sizeHint() const override { return {AuthFrame::kMaxWidth, heightForWidth(AuthFrame::kMaxWidth)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override
    {
        if (!_wide)
            return;
        const VeColors& c = VeContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel in, so that the 1-px pen, centred on the path, falls on the outermost
        // pixels instead of being cut in half.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
        p.fillPath(path, c.surface);
        p.setPen(QPen(c.line, 1));
        p.drawPath(path);
    }

private:
    void place()
    {
        if (!_body)
            return;
        const int pad = padding();
        const int inner = std::max(0, width() - 2 * pad);
        int y = pad;
        if (_title && !_title->isHidden()) {
            const int h = kit::heightAt(_title, inner);
            _title->setGeometry(pad, y, inner, h);
            y += h + AuthFrame::kGap;
        }
        _body->setGeometry(pad, y, inner, kit::heightAt(_body, inner));
    }

    QWidget* _title = nullptr;
    QWidget* _body = nullptr;
    bool _wide = false;
};

} // namespace

AuthFrame::AuthFrame(std::optional<QString> title, QList<QWidget*> children, QWidget* parent)
    : QWidget(parent), _title(std::move(title))
{
    setObjectName(QStringLiteral("authFrame"));
    // Its paint fills it whole: what lies under it is not painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("authFrame.scroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // place() sizes the page itself; a resizable widget would be resized by the scroll area as
    // well.
    _scroll->setWidgetResizable(false);
    _scroll->viewport()->setAutoFillBackground(false);
    _page = new QWidget;
    _page->setObjectName(QStringLiteral("authFrame.page"));
    _scroll->setWidget(_page);
    // After setWidget, which turns it on: this frame paints the page's ground.
    _page->setAutoFillBackground(false);
    // The viewport rather than the frame: its size also changes when the scroll bar or the title
    // bar comes or goes.
    _scroll->viewport()->installEventFilter(this);
    column->addWidget(_scroll, 1);

    _card = new Card(_page);
    _body = new Col({.gap = qreal(kGap), .children = children});
    _body->setParent(_card);
    // Neither the body nor the card sits in a QLayout, so their LayoutRequest events are what
    // tells the frame that the content's height may have changed.
    _body->installEventFilter(this);
    _card->installEventFilter(this);

    _wide = wideWindow(this);
    arrange();
    kit::followWide(this, [this](bool wide) {
        if (wide == _wide)
            return;
        _wide = wide;
        arrange();
    });
    kit::onThemeChange(this, [this] { arrange(); });
}

// Returns a row without a parent, which the caller must place: inside the card when wide, above
// the scroll area when narrow.
QWidget* AuthFrame::titleRow(bool wide)
{
    auto* row = new QWidget;
    row->setObjectName(wide ? QStringLiteral("authFrame.titleRow") : QStringLiteral("authFrame.bar"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(wide ? 0 : 8, wide ? 0 : 8, wide ? 0 : 16, wide ? 0 : 8);
    line->setSpacing(wide ? 8 : 4);
    if (_canPop) {
        auto* back = new BackButton(row);
        back->onPressed = [this] { goBack(); };
        line->addWidget(back);
    } else if (!wide) {
        // With the left margin of 8 this starts the title at 20, which is kSide, in line with the
        // card's edge on a narrow window.
        line->addSpacing(12);
    }
    auto* text = themedText(_title.value_or(QString()), {.size = 20, .height = 28, .weight = 600});
    text->setMaxLines(2);
    text->setObjectName(QStringLiteral("authFrame.title"));
    line->addWidget(text, 1, Qt::AlignVCenter);
    if (wide)
        row->setFixedHeight(40);
    else
        row->setFixedHeight(56);
    return row;
}

// Deletes both forms of the title row first, as a switch of width class leaves the old one in the
// other place. Without a title there is no row, and so no back button either.
void AuthFrame::arrange()
{
    delete _bar;
    _bar = nullptr;
    delete _cardTitle;
    _cardTitle = nullptr;
    if (_title) {
        if (_wide) {
            _cardTitle = titleRow(true);
            _cardTitle->setParent(_card);
            _cardTitle->show();
        } else {
            _bar = titleRow(false);
            static_cast<QVBoxLayout*>(layout())->insertWidget(0, _bar);
        }
    }
    static_cast<Card*>(_card)->set(_cardTitle, _body, _wide);
    place();
    update();
}

// A narrow view of 360 leaves 360 - 40 = 320, and a wide one of 1000 leaves 936, each capped at
// kMaxWidth. Never below 0.
int AuthFrame::cardWidth(int viewWidth) const
{
    const int room = _wide ? kWideRoom : kSide;
    return std::max(0, std::min(kMaxWidth, viewWidth - 2 * room));
}

// Has the card measure its title and body at the width it would get in a window of `size`; the
// height is dropped and no geometry is set here.
void AuthFrame::layOutAhead(QSize size)
{
    // The bar of a narrow window takes nothing off the width.
    _card->heightForWidth(cardWidth(size.width()));
}

// The page is at least as high as the viewport, which lets a wide card be centred. With a viewport
// 800 high, a card of 400 sits at y = 200; one of 900 makes the page 964 high, sits at 32 and
// scrolls. A narrow card stays at kTop.
void AuthFrame::place()
{
    const QSize view = _scroll->viewport()->size();
    const int cardWidth = this->cardWidth(view.width());
    const int cardHeight = _card->heightForWidth(cardWidth);
    const int top = _wide ? kWideRoom : kTop;
    const int pageHeight = std::max(view.height(), cardHeight + top + (_wide ? kWideRoom : kTop));
    _page->resize(view.width(), pageHeight);
    const int y = _wide ? std::max(top, (pageHeight - cardHeight) / 2) : top;
    _card->setGeometry((view.width() - cardWidth) / 2, y, cardWidth, cardHeight);
}

// The constructor does not ask the router, so the back button is decided here, and again on every
// show. The title row is rebuilt only when the answer or the width class differs.
void AuthFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    auto* router = wide::routerOf(this);
    const bool canPop = router && router->canPop();
    const bool wide = wideWindow(this);
    if (canPop != _canPop || wide != _wide) {
        _canPop = canPop;
        _wide = wide;
        arrange();
    } else {
        place();
    }
}

// Asks the router again, since _canPop dates from the last show.
void AuthFrame::goBack()
{
    if (auto* router = wide::routerOf(this); router && router->canPop())
        router->pop();
}

void AuthFrame::keyPressEvent(QKeyEvent* event)
{
    // Esc is the back button's, where there is one.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && _canPop) {
        event->accept();
        goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Only watches: the event still goes on to its target. Resizes of the card and the body are left
// out because place() causes them itself.
bool AuthFrame::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == _scroll->viewport() && event->type() == QEvent::Resize)
        || ((watched == _body || watched == _card) && event->type() == QEvent::LayoutRequest))
        place();
    return QWidget::eventFilter(watched, event);
}

void AuthFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), VeContext::c(this).page);
}

// ---- AuthForm

std::optional<QString> AuthForm::fieldError(const QString& key) const
{
    // Empty until an action has failed, and again once the next one starts, as _guard clears the
    // error first.
    return _error ? _error->field(key) : std::nullopt;
}

// Runs `action` with the old error cleared from the form. An ApiError is kept and shown; it is
// swallowed when it concerns only fields and rethrown otherwise, so the caller still has to handle
// the rest. Other exceptions pass through without touching _error.
QCoro::Task<> AuthForm::_guard(kit::Action action)
{
    // The form may be destroyed while the action is awaited; after that no member may be touched,
    // and the error goes straight to the caller.
    const QPointer<AuthForm> self(this);
    _error.reset();
    showError();
    try {
        co_await action();
    } catch (const ApiError& e) {
        if (!self)
            throw;
        _error = e;
        showError();
        if (!e.onlyFields())
            throw;
    }
}

// The colour comes from `muted` and the current theme at each restyle, so a colour set in `args`
// is overwritten. The view is returned without a parent.
VText* themedText(const QString& text, TsArgs args, bool muted, Qt::Alignment alignment)
{
    auto* view = new VText({.text = text, .alignment = alignment});
    auto restyle = [view, args, muted] {
        TsArgs a = args;
        a.color = muted ? VeContext::c(view).muted : ThemeColour();
        view->setStyle(ts(view, a));
    };
    restyle();
    kit::onThemeChange(view, restyle);
    return view;
}

// Drops white space anywhere in the text, not only at the ends, tabs and line breaks included: "12
// 34 5" becomes "12345".
QString withoutSpaces(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text)
        if (!ch.isSpace())
            out.append(ch);
    return out;
}

} // namespace screens::auth
