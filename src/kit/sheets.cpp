/*
 * Asks questions over a window as coroutines: a function builds widgets, opens them as a layer on
 * the window's overlay host and resumes when the layer finishes. Buttons and rows end the layer
 * with a QVariant, which the waiting function turns back into its own type, or into nullopt when
 * there is no fitting answer. Texts, confirmations and lists go through showSheet, which chooses
 * between a dialog and a bottom sheet; the day and time pickers open a small box through runLayer
 * directly. Handlers hold guarded pointers because the widgets can be gone before they run. A
 * completed pick is also reported to unsent::Draft for the widget it was asked from.
 */
#include "kit/sheets.h"

#include "kit/theme.h"
#include "platform/time/timing.h"
#include "kit/foundation/keys.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/lookup.h"
#include "kit/foundation/overlay.h"
#include "kit/foundation/unsent.h"
#include "kit/inputs.h"
#include "kit/keep.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/foundation/metrics.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCalendarWidget>
#include <QDateTime>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCharFormat>
#include <QToolButton>
#include <QIcon>
#include <QPixmap>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QToolButton>
#include <QWheelEvent>
#include <QtDebug>

#include <memory>

namespace kit {

using namespace foundation;

namespace sheets {

namespace {

constexpr int kDialogWidth = 480;
constexpr int kDialogGap = 32;
constexpr int kSheetMaxWidth = 640;
// Serves both as the bottom sheet's top margin and as the handle's height, so the content starts
// right below the handle.
constexpr int kHandleArea = 20;

// The little bar at the top of a bottom sheet.
class Handle : public QWidget {
public:
    explicit Handle(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("sheet.handle"));
        // Presses go through to the sheet, which does the dragging itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A bar of 32 by 4 px, centred, 8 px from the top; in an area 20 px high that leaves 8 px
        // below it too.
        const QRectF bar(width() / 2.0 - 16, 8, 32, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(VeContext::c(this).strongLine);
        p.drawRoundedRect(bar, 2, 2);
    }
};

// Opens `content` on the window's overlay host and awaits it. The layer is dismissed when
// `context` is destroyed meanwhile.
QCoro::Task<std::optional<QVariant>> runLayer(QWidget* context, QWidget* content, OverlayOptions options)
{
    // Without a context or a host nothing would take over the content, so it is deleted here and
    // the caller gets nullopt. Callers therefore must not touch the content after handing it in.
    OverlayHost* host = context ? OverlayHost::of(context) : nullptr;
    if (!host) {
        delete content;
        co_return std::nullopt;
    }
    Overlay* layer = host->open(content, std::move(options));
    QPointer<Overlay> guard(layer);
    // The layer is the receiver, so the connection ends with it. The isFinished check covers a
    // context destroyed after the layer has its answer but before the layer itself is gone.
    QObject::connect(context, &QObject::destroyed, layer, [guard] {
        if (guard && !guard->isFinished())
            guard->dismiss();
    });
    // The context may be destroyed during this wait, so nothing after it uses the pointer.
    std::optional<QVariant> answer = co_await awaitResult(layer);
    co_return answer;
}

// The discard question of every layer of the kit: "Discard" throws the typing away for good,
// so the fields do not bring it back when the screen opens again.
QCoro::Task<bool> discardTyped(QWidget* over)
{
    // The widget can go away while the question is open, so it is checked again before its typing
    // is forgotten.
    const QPointer<QWidget> at(over);
    const bool discard = co_await askDiscard(over);
    if (discard && at)
        keep::forgetTyped(at);
    co_return discard;
}

// Initialised for its side effect, which makes discardTyped the question that Overlay asks. The
// constant itself is not read, hence maybe_unused.
[[maybe_unused]] const bool kDiscardAsked = [] {
    Overlay::setDiscardQuestion(discardTyped);
    return true;
}();

} // namespace

SheetForm formFor(const QWidget* context) { return wideWindow(context) ? SheetForm::dialog : SheetForm::bottom; }

// ---- Sheet

Sheet::Sheet(SheetForm form, QWidget* window, QWidget* parent) : QWidget(parent), _form(form), _window(window)
{
    setObjectName(QStringLiteral("sheet"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(frame());
    layout->setSpacing(0);
    if (_form == SheetForm::bottom)
        _handle = new Handle(this);
}

Sheet* Sheet::of(const QWidget* w)
{
    // The widget itself counts: a sheet passed in is its own answer, and the ancestors are
    // searched only after that.
    if (auto* self = dynamic_cast<Sheet*>(const_cast<QWidget*>(w)))
        return self;
    return findAncestor<Sheet>(w);
}

QMargins Sheet::frame() const
{
    // The dialog form has no handle and gets plain space at the top instead. The other sides are 0
    // in both forms, so content brings its own side margins.
    return _form == SheetForm::dialog ? QMargins(0, 22, 0, 0) : QMargins(0, kHandleArea, 0, 0);
}

void Sheet::setContent(QWidget* content)
{
    // Null is accepted and leaves a sheet of bare frame, which is what showSheet makes when it has
    // no builder.
    _content = content;
    if (_content)
        layout()->addWidget(_content);
    place();
}

int Sheet::heightForWidth(int width) const
{
    // The frame has no side margins, so the content is asked at the full width. In the dialog
    // form, content 200 px high gives 22 + 200 + 0 = 222.
    const QMargins m = frame();
    const int inner = _content ? kit::heightAt(_content, width) : 0;
    return m.top() + inner + m.bottom();
}

QSize Sheet::sizeHint() const
{
    const int w = _form == SheetForm::dialog ? kDialogWidth : kSheetMaxWidth;
    return {w, heightForWidth(w)};
}

// Claims almost nothing, so a host may give the sheet less height than its content would like. The
// scroll areas in Question and PickColumn are there to take up such a shortage.
QSize Sheet::minimumSizeHint() const { return {0, frame().top()}; }

void Sheet::place()
{
    // The handle is not in the layout, so its place is set by hand on each resize and when content
    // is set. Raising it keeps it above content that was added later.
    if (_handle) {
        _handle->setGeometry(0, 0, width(), kHandleArea);
        _handle->raise();
    }
}

void Sheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

// Nothing is painted here, as the background colour is given to the layer through its fill option
// in showSheet.
void Sheet::paintEvent(QPaintEvent*) {}

void Sheet::close(const QVariant& value)
{
    // A sheet that is not inside a layer has nobody to answer, so the call is dropped.
    if (Overlay* layer = Overlay::of(this))
        layer->done(value);
}

void Sheet::dismiss()
{
    if (Overlay* layer = Overlay::of(this))
        layer->dismiss();
}

void Sheet::dragTo(qreal dy)
{
    if (_form != SheetForm::bottom)
        return;
    Overlay* layer = Overlay::of(this);
    if (!layer || layer->isFinished())
        return;
    // dy counts from the press, not from the previous move, and is added to cardRect, so repeated
    // calls do not pile up. An upward pull is held at 0: the card never rises above its place.
    _drag = std::max<qreal>(0, dy);
    const QRect r = layer->cardRect();
    layer->card()->move(r.x(), r.y() + qRound(_drag));
}

void Sheet::endDrag(qreal velocity)
{
    if (_form != SheetForm::bottom)
        return;
    Overlay* layer = Overlay::of(this);
    if (!layer || layer->isFinished())
        return;
    const qreal h = std::max(1, layer->cardRect().height());
    // Two ways to leave: past 40% of the height, or a downward flick. For a card 500 px high a
    // slow drag must pass 200 px, while a release faster than 700 px a second needs just over 8
    // px. Those 8 px keep the jitter of a plain click from counting as a flick.
    const bool away = _drag > 0.4 * h || (velocity > 700 && _drag > 8);
    _drag = 0;
    if (away) {
        layer->dismiss();
        return;
    }
    // Not far enough, so the card goes back to its resting place and size.
    layer->card()->setGeometry(layer->cardRect());
}

void Sheet::mousePressEvent(QMouseEvent* event)
{
    // Accepted in both forms and for all buttons, so a press on an empty part of the sheet does
    // not travel on to the parent widgets.
    event->accept();
    if (_form != SheetForm::bottom || event->button() != Qt::LeftButton)
        return;
    _dragging = true;
    // Global coordinates are needed because the card moves under the pointer while it is dragged;
    // local ones would shift along with it.
    _pressY = event->globalPosition().y();
    _lastY = _pressY;
    _lastMs = qint64(event->timestamp());
    _velocity = 0;
}

void Sheet::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!_dragging)
        return;
    const qreal y = event->globalPosition().y();
    // By the events' own times, over at least a frame, so two events in one burst make no flick.
    const qint64 now = qint64(event->timestamp());
    // Pixels per second over the last step alone, positive downwards. A move of 12 px in 5 ms
    // counts as 12 * 1000 / 16 = 750, where the bare times would give 2400.
    _velocity = (y - _lastY) * 1000.0 / qreal(std::max<qint64>(16, now - _lastMs));
    _lastY = y;
    _lastMs = now;
    dragTo(y - _pressY);
}

void Sheet::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!_dragging)
        return;
    _dragging = false;
    // The release may lie further on than the last move, so the distance is brought up to date
    // before endDrag judges it. The velocity stays that of the last move.
    dragTo(event->globalPosition().y() - _pressY);
    endDrag(_velocity);
}

// ---- showSheet

QCoro::Task<std::optional<QVariant>> showSheet(QWidget* context, SheetBuilder builder)
{
    if (!context)
        co_return std::nullopt;
    QWidget* window = context->window();
    // Decided once, at opening: a window resized afterwards does not turn a dialog into a bottom
    // sheet or back.
    const SheetForm form = formFor(context);
    auto* sheet = new Sheet(form, window);
    // The sheet exists before its content, so the builder can hand it to the handlers that will
    // close it.
    sheet->setContent(builder ? builder(sheet) : nullptr);

    const VeColors& c = VeContext::c(window);
    OverlayOptions o;
    if (form == SheetForm::dialog) {
        o.placement = OverlayPlacement::dialog;
        o.barrier = QColor(0, 0, 0, 0x8A);
        o.maxWidth = kDialogWidth;
        o.margins = [](QSize) { return QMargins(kDialogGap, kDialogGap, kDialogGap, kDialogGap); };
        o.radius = 16;
        o.elevation = 24;
    } else {
        // The preset replaces the whole options object, so the fields common to both forms have to
        // be set after this branch.
        o = OverlayOptions::bottomSheet(kSheetMaxWidth);
    }
    o.name = QStringLiteral("sheetLayer");
    o.dismissible = true;
    o.fill = c.surface;

    co_return co_await runLayer(context, sheet, std::move(o));
}

// ---- Question

Question::Question(QuestionFields f, QWidget* parent) : QWidget(parent), _main(f.main), _cancelFirst(f.cancelFirst)
{
    setObjectName(QStringLiteral("question"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    _body = new QWidget;
    _body->setObjectName(QStringLiteral("question.body"));
    // This column keeps a fixed order: the head first, then the blocks, then the buttons as the
    // last item. insertBlock works out its positions from that.
    _col = new ColLayout(16, _body);
    _col->setContentsMargins(16, 0, 16, 20);

    const VeColors& c = VeContext::c(this);
    auto* head = new Col({.gap = 4});
    auto* title = new VText({.text = f.title, .style = ts(this, {.size = 22, .height = 28, .weight = 600})});
    title->setObjectName(QStringLiteral("question.title"));
    head->add(title);
    if (f.about) {
        auto* about = new VText({.text = *f.about, .style = ts(this, {.size = 15, .color = c.muted})});
        about->setObjectName(QStringLiteral("question.about"));
        head->add(about);
    }
    _col->addWidget(head);
    // Null blocks are skipped and not counted, because _blocks must equal the number of items
    // between the head and the buttons.
    for (QWidget* b : f.blocks) {
        if (b) {
            _col->addWidget(b);
            ++_blocks;
        }
    }

    _cancel = new VeButton({.label = f.cancelLabel, .onPressed = f.onCancel, .kind = Btn::text, .height = 44});
    _cancel->setObjectName(QStringLiteral("question.cancel"));
    if (_main)
        _main->setObjectName(QStringLiteral("question.main"));
    auto* buttons = new Col({.gap = 4, .children = {_main, _cancel}});
    _col->addWidget(buttons);

    if (_main)
        kit::foundation::pressOnEnter(this, _main);

    // With scrolling, the body can be given less height than it needs; otherwise it sits in the
    // outer layout directly. heightForWidth makes the same choice by looking at _scroll.
    if (f.scrolls) {
        _scroll = new ShrinkScrollArea;
        _scroll->setObjectName(QStringLiteral("question.scroll"));
        // The scroll area is no stop for Tab: the focus goes to the fields and buttons in it.
        _scroll->setFocusPolicy(Qt::NoFocus);
        _scroll->setContent(_body);
        outer->addWidget(_scroll);
    } else {
        outer->addWidget(_body);
    }
}

void Question::insertBlock(int index, QWidget* block)
{
    if (!block)
        return;
    // After the head (item 0), before the buttons (the last item).
    const int at = 1 + std::clamp(index < 0 ? _blocks : index, 0, _blocks);
    // The layout position is the block's index plus 1 for the head. With two blocks the items are
    // head, block, block, buttons: index 0 gives 1, and -1 gives 3, right before the buttons. An
    // index past the end is clamped to that same 3.
    QList<QWidget*> after;
    while (_col->count() > at) {
        QLayoutItem* item = _col->takeAt(at);
        if (item->widget())
            after.append(item->widget());
        // takeAt hands over the layout item, which must be deleted, but not the widget in it: that
        // remains a child of the body and is added again below, in its old order.
        delete item;
    }
    _col->addWidget(block);
    for (QWidget* w : after)
        _col->addWidget(w);
    ++_blocks;
}

int Question::heightForWidth(int width) const
{
    // The outer layout has no margins, so the height of whatever holds the body is the height of
    // the whole question.
    return _scroll ? _scroll->heightForWidth(width) : _col->heightForWidth(width);
}

QSize Question::sizeHint() const { return {kDialogWidth, heightForWidth(kDialogWidth)}; }

void Question::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The focus is chosen on the first show only. When the question is hidden and shown again, it
    // is left where it was.
    if (_focusedOnce)
        return;
    _focusedOnce = true;
    // The first field takes the typing at once; a question without one leaves the focus to
    // its layer (the main button).
    QWidget* focus = QApplication::focusWidget();
    // Something inside has already taken the focus, and it is not pulled away.
    if (focus && isAncestorOf(focus))
        return;
    // Comes before the search for fields, so a question marked this way starts on its cancel
    // button even when it has a field to type in.
    if (_cancelFirst) {
        _cancel->setFocus(Qt::OtherFocusReason);
        return;
    }
    QList<QWidget*> editors;
    for (QWidget* w : findChildren<QWidget*>())
        if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w)) && w->isVisible() && w->isEnabled())
            editors.append(w);
    // findChildren follows the object tree, which need not match the places on the screen, so the
    // fields are sorted by their top edge measured in this question. The sort is stable: fields at
    // the same height keep their tree order, and the first of them gets the focus.
    std::stable_sort(editors.begin(), editors.end(), [this](QWidget* a, QWidget* b) {
        return a->mapTo(this, QPoint(0, 0)).y() < b->mapTo(this, QPoint(0, 0)).y();
    });
    if (!editors.isEmpty())
        editors.first()->setFocus(Qt::OtherFocusReason);
}

// ---- confirm

QCoro::Task<bool> confirm(QWidget* context, QString actionLabel, QString title, ConfirmOptions options)
{
    // The builder can capture by reference because the parameters are taken by value: they live in
    // this coroutine's frame, which outlasts the call awaited here. The button handlers run later
    // and capture a guarded pointer by value instead.
    const auto result = co_await showSheet(context, [&](Sheet* sheet) -> QWidget* {
        QPointer<Sheet> s(sheet);
        auto* main = new VeButton({.label = actionLabel,
                                   .onPressed =
                                       [s] {
                                           if (s)
                                               s->close(true);
                                       },
                                   .kind = options.danger ? Btn::danger : Btn::primary});
        return new Question({.title = title,
                             .about = options.about,
                             .main = main,
                             .onCancel =
                                 [s] {
                                     if (s)
                                         s->close(false);
                                 },
                             .cancelLabel = options.cancel.value_or(QStringLiteral("Cancel")),
                             .cancelFirst = options.cancelFirst});
    });
    // No answer at all, as when there is no context to ask in, counts as false, just like Cancel.
    co_return result && result->toBool();
}

QCoro::Task<bool> askDiscard(QWidget* context)
{
    ConfirmOptions options;
    options.danger = true;
    options.cancel = QStringLiteral("Keep editing");
    // The focus starts on "Keep editing", so a stray key press lands on the choice that loses
    // nothing.
    options.cancelFirst = true;
    const bool discard =
        co_await confirm(context, QStringLiteral("Discard"), QStringLiteral("Discard what you typed?"), options);
    co_return discard;
}

// ---- askText

namespace {

// The content of askText: the field, the quick answers and the button that follows the text.
class AskTextContent : public Question {
public:
    // The main button is handed to the base without a handler, because what it sends depends on
    // text that does not exist yet. sync() gives it one at the end of this constructor and again
    // after each change of the text.
    AskTextContent(Sheet* sheet, const QString& submitLabel, const QString& fieldLabel, const QString& title,
                   const AskTextOptions& o)
        : Question({.title = title,
                    .about = o.about,
                    .main = new VeButton({.label = submitLabel, .kind = Btn::primary}),
                    .onCancel =
                        [s = QPointer<Sheet>(sheet)] {
                            // Dismissed rather than closed with a value: an empty text is a real
                            // answer when _mustFill is off, and Cancel must not look like one.
                            if (s)
                                s->dismiss();
                        }}),
          _sheet(sheet), _mustFill(o.mustFill), _quick(o.quick)
    {
        // One controller serves the field, the pills and the button, so they agree on the text. As
        // a child of this content it is destroyed along with it.
        _text = new TextController(o.initial, this);
        _field = new VeField({.label = fieldLabel, .controller = _text, .hint = o.hint, .lines = 3, .autofocus = true});
        _field->setObjectName(QStringLiteral("askText.field"));
        insertBlock(-1, _field);
        if (!_quick.isEmpty()) {
            QList<std::pair<QString, QString>> items;
            // Value and label are the same string, which lets sync() find the pill to mark by
            // comparing it with the text itself.
            for (const QString& q : _quick)
                items.append({q, q});
            // A tap sends nothing yet: it passes the answer to the text controller, and the main
            // button still has to be pressed.
            _pills = new Pills<QString>({.items = items,
                                         .onTap = [this](const QString& v) { _text->type(v); },
                                         .title = QStringLiteral("Or pick a common reason")});
            _pills->setObjectName(QStringLiteral("askText.quick"));
            insertBlock(-1, _pills);
        }
        connect(_text, &TextController::changed, this, [this] { sync(); });
        // Called once by hand, so the button and the pills fit the initial text before anything is
        // typed.
        sync();
    }

private:
    void sync()
    {
        const QString text = _text->text();
        // The pills compare the text as typed, while the fill check and the answer use the trimmed
        // one. Three spaces thus count as empty, and a quick answer with a space added after it is
        // sent without the space but marks no pill.
        const QString trimmed = text.trimmed();
        if (_pills)
            _pills->setSelected(_quick.contains(text) ? QList<QString>{text} : QList<QString>{});
        const bool can = !_mustFill || !trimmed.isEmpty();
        QPointer<Sheet> s(_sheet);
        // The handler carries the trimmed text of this moment, so it has to be replaced at every
        // change. When an answer is required and there is none, an empty function leaves the
        // button with nothing to call.
        mainButton()->setOnPressed(can ? std::function<void()>([s, trimmed] {
            if (s)
                s->close(trimmed);
        })
                                       : std::function<void()>());
    }

    QPointer<Sheet> _sheet;
    bool _mustFill;
    QStringList _quick;
    TextController* _text = nullptr;
    VeField* _field = nullptr;
    Pills<QString>* _pills = nullptr;
};

} // namespace

QCoro::Task<std::optional<QString>> askText(QWidget* context, QString submitLabel, QString fieldLabel, QString title,
                                            AskTextOptions options)
{
    const auto result = co_await showSheet(context, [&](Sheet* sheet) -> QWidget* {
        return new AskTextContent(sheet, submitLabel, fieldLabel, title, options);
    });
    if (!result || !result->canConvert<QString>())
        co_return std::nullopt;
    co_return result->toString();
}

// ---- pickOne and pickMany

namespace {

// The 75%-high column of the pick sheets: a title, then the list that scrolls.
class PickColumn : public QWidget {
public:
    PickColumn(Sheet* sheet, const QString& title, QWidget* list, QWidget* foot) : QWidget(nullptr)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        _col = new ColLayout(0, this);
        _col->setContentsMargins(0, 0, 0, 0);
        auto* head = new QWidget;
        auto* hl = new QVBoxLayout(head);
        hl->setContentsMargins(16, 0, 16, 8);
        auto* t = new VText({.text = title, .style = ts(this, {.size = 20, .height = 26, .weight = 600})});
        t->setObjectName(QStringLiteral("pick.title"));
        hl->addWidget(t);
        _col->addWidget(head);
        _scroll = new ShrinkScrollArea;
        _scroll->setObjectName(QStringLiteral("pick.scroll"));
        auto* inner = new QWidget;
        auto* il = new ColLayout(0, inner);
        // Without a foot the closing space of 16 px belongs to the scrolling part; with one, the
        // foot's own margins provide it.
        il->setContentsMargins(0, 0, 0, foot ? 0 : 16);
        il->addWidget(list);
        _scroll->setContent(inner);
        _col->addWidget(_scroll);
        if (foot) {
            auto* f = new QWidget;
            auto* fl = new QVBoxLayout(f);
            fl->setContentsMargins(16, 8, 16, 16);
            fl->addWidget(foot);
            _col->addWidget(f);
        }
        // At most 75% of the window's height, as tall as the content below that.
        const int windowHeight = sheet && sheet->hostWindow() ? sheet->hostWindow()->height() : 800;
        // A window 1000 px high gives 750. Without a sheet or host window the assumed 800 gives
        // 600. The height is read once, so resizing the window later does not move the cap.
        _cap = int(windowHeight * 0.75);
        _head = head;
        // Item 0 is the head, 1 the list and 2 the foot. What is kept is the wrapper around the
        // foot, not the foot itself, so that rest() counts its margins as well.
        _foot = _col->count() > 2 ? _col->itemAt(2)->widget() : nullptr;
    }

    // Asked at any width, so it changes nothing: the list's share is capped once the width is known.
    int heightForWidth(int width) const override
    {
        // The column is as tall as its parts until the cap is reached. With a cap of 600, a head
        // of 34 and a foot of 60, a list of 300 gives 394, while a list of 900 gives 600.
        const QWidget* inner = _scroll->widget();
        const int list = inner ? kit::heightAt(inner, width) : 0;
        return std::min(_cap, rest(width) + list);
    }
    // QWidget puts this question to the layout when there is one, not to the size policy, so it is
    // answered here outright.
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override { return {kDialogWidth, heightForWidth(kDialogWidth)}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The list gets what the head and foot leave of the cap: 600 - 94 = 506 in a column with
        // 94 px of head and foot. A narrow width can wrap the title and make the head taller, so
        // this is worked out again on each resize, and never falls below 0.
        _scroll->setCap(std::max(0, _cap - rest(width())));
    }

private:
    int rest(int width) const { return kit::heightAt(_head, width) + (_foot ? kit::heightAt(_foot, width) : 0); }

    ColLayout* _col;
    ShrinkScrollArea* _scroll;
    QWidget* _head = nullptr;
    QWidget* _foot = nullptr;
    int _cap = 600;
};

} // namespace

// Answers with a position in the rows, not with a label, so the caller must keep its own list in
// the same order. nullopt means that no row was picked.
QCoro::Task<std::optional<int>> pickOneAt(QWidget* context, QList<ChoiceRow> rows, QString title,
                                          std::optional<int> selected)
{
    // The choice counts in the form it was made for, if that is still there.
    const QPointer<QWidget> chooser(context);
    const auto result = co_await showSheet(context, [&](Sheet* sheet) -> QWidget* {
        QPointer<Sheet> s(sheet);
        auto* list = new Col(ColFields{});
        list->setObjectName(QStringLiteral("pickOne.list"));
        for (int i = 0; i < rows.size(); ++i) {
            QWidget* trailing = nullptr;
            // The given selection only puts a tick on its row. An index outside the rows matches
            // none, and no row is ticked.
            if (selected && *selected == i)
                trailing = new IconView(Icon::check, 22, [](const VeColors& c) { return c.link; });
            // A tap answers at once, with no button to confirm it. The handler copies i, since the
            // loop has moved on by the time it runs.
            auto* row = new VeRow({.title = rows[i].label,
                                   .subtitle = rows[i].sub,
                                   .leading = rows[i].leading,
                                   .trailing = trailing,
                                   .onTap =
                                       [s, i] {
                                           if (s)
                                               s->close(i);
                                       },
                                   .chevron = false,
                                   .titleWeight = 500});
            row->setObjectName(QStringLiteral("pickOne.row"));
            list->add(row);
        }
        return new PickColumn(sheet, title, list, nullptr);
    });
    if (!result || !result->canConvert<int>())
        co_return std::nullopt;
    // Reached only with a picked row: leaving without one returns above and reports no choice to
    // the draft.
    unsent::Draft::choseAt(chooser);
    co_return result->toInt();
}

QCoro::Task<std::optional<QList<int>>> pickManyAt(QWidget* context, QList<ChoiceRow> rows)
{
    // The choice counts in the form it was made for, if that is still there.
    const QPointer<QWidget> chooser(context);
    const auto result = co_await showSheet(context, [&](Sheet* sheet) -> QWidget* {
        QPointer<Sheet> s(sheet);
        // Shared, because the row handlers and the Add button go on using it after this builder
        // has returned. It holds positions in the order of ticking, not of the list: ticking row 2
        // and then row 0 gives 2, 0.
        auto ticked = std::make_shared<QList<int>>();
        auto* list = new Col(ColFields{});
        list->setObjectName(QStringLiteral("pickMany.list"));
        for (int i = 0; i < rows.size(); ++i) {
            delete rows[i].leading; // tick rows carry no leading part
            auto* row = new TickRow({.title = rows[i].label, .subtitle = rows[i].sub});
            row->setObjectName(QStringLiteral("pickMany.row"));
            QPointer<TickRow> r(row);
            row->setOnTap([ticked, r, i] {
                if (ticked->contains(i))
                    ticked->removeAll(i);
                else
                    ticked->append(i);
                // The row is told what the list now holds instead of flipping its own state, so
                // the tick and the answer cannot drift apart.
                if (r)
                    r->setTicked(ticked->contains(i));
            });
            list->add(row);
        }
        // With nothing ticked, Add still closes with an empty list, which is a different result
        // from the nullopt of leaving without an answer.
        auto* add = new VeButton({.label = QStringLiteral("Add"),
                                  .onPressed =
                                      [s, ticked] {
                                          if (s)
                                              s->close(QVariant::fromValue(*ticked));
                                      },
                                  .kind = Btn::primary});
        add->setObjectName(QStringLiteral("pickMany.add"));
        return new PickColumn(sheet, QStringLiteral("From the project\u2019s list"), list, add);
    });
    if (!result || !result->canConvert<QList<int>>())
        co_return std::nullopt;
    unsent::Draft::choseAt(chooser);
    co_return result->value<QList<int>>();
}

// ---- pickDay and pickTime

std::pair<QDate, QDate> defaultDayRange(QDate today)
{
    // Runs from 1 January two years back to 1 January five years on. In 2030 that is the start of
    // 2028 to the start of 2035, and pickDay offers both end days.
    return {QDate(today.year() - 2, 1, 1), QDate(today.year() + 5, 1, 1)};
}

namespace {

// A small dialog: the picker, then "Cancel" and "OK" at the right.
QWidget* pickerBox(const QString& name, QWidget* picker, std::function<QVariant()> value)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(16, 16, 16, 12);
    col->setSpacing(12);
    col->addWidget(picker);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    // The box is not in a layer yet while it is built, so the buttons look the layer up when they
    // are pressed. The value function is called at that time too, and reads the picker as it then
    // stands.
    QPointer<QWidget> self(box);
    auto* cancel = new VeButton({.label = QStringLiteral("Cancel"),
                                 .onPressed =
                                     [self] {
                                         if (auto* l = self ? Overlay::of(self) : nullptr)
                                             l->dismiss();
                                     },
                                 .kind = Btn::text,
                                 .height = 40});
    cancel->setObjectName(name + QStringLiteral(".cancel"));
    auto* ok = new VeButton({.label = QStringLiteral("OK"),
                             .onPressed =
                                 [self, value] {
                                     if (auto* l = self ? Overlay::of(self) : nullptr)
                                         l->done(value());
                                 },
                             .kind = Btn::primary,
                             .height = 40});
    ok->setObjectName(name + QStringLiteral(".ok"));
    cancel->setFixedWidth(96);
    ok->setFixedWidth(96);
    row->addWidget(cancel);
    row->addWidget(ok);
    col->addLayout(row);
    // Enter on the picker (not on its buttons, which take it themselves) takes the value.
    struct EnterTakes : QObject {
        QPointer<VeButton> ok;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != QEvent::KeyPress)
                return false;
            auto* k = static_cast<QKeyEvent*>(e);
            // Repeats are ignored, so an Enter still held down from opening the picker does not
            // answer it at once.
            if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || k->isAutoRepeat())
                return false;
            kit::foundation::pressNow(ok);
            return true;
        }
    };
    auto* enter = new EnterTakes;
    enter->setParent(box);
    enter->ok = ok;
    // A key press reaches the box only after the focused child has let it pass, which is why a
    // button that handles Enter itself keeps it. The filter is a child of the box and lives
    // exactly as long as it may be needed.
    box->installEventFilter(enter);
    return box;
}

constexpr int kArrow = 24;

QIcon iconOf(Icon icon, const QColor& colour)
{
    // The pixmap is sized in device pixels and then marked with the ratio, so the drawing below
    // stays in units of 24 by 24. At a ratio of 2 it holds 48 by 48 pixels and the icon remains
    // sharp.
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pixmap(QSize(kArrow, kArrow) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    drawIcon(p, icon, QRectF(0, 0, kArrow, kArrow), colour, kArrow);
    return QIcon(pixmap);
}

// The calendar of the day picker: a day outside the range takes no click, and is drawn so,
// faint and without the hover or the selection of the days it offers.
class DayCalendar : public QCalendarWidget {
public:
    explicit DayCalendar(const QColor& ink)
    {
        // The month arrows in the kit's icons, not the style's.
        const std::pair<const char*, Icon> arrows[] = {{"qt_calendar_prevmonth", Icon::chevron_left},
                                                       {"qt_calendar_nextmonth", Icon::chevron_right}};
        // The buttons are found by the object names Qt gives them. If a name is not found, that
        // arrow simply keeps the style's icon.
        for (const auto& [name, icon] : arrows)
            if (auto* button = findChild<QToolButton*>(QLatin1String(name))) {
                button->setIcon(iconOf(icon, ink));
                button->setIconSize(QSize(kArrow, kArrow));
            }
    }

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override
    {
        if (date >= minimumDate() && date <= maximumDate()) {
            QCalendarWidget::paintCell(painter, rect, date);
            return;
        }
        const VeColors& c = VeContext::c(this);
        // The same painter goes on to other cells, so the pen and font set here must not stay
        // behind.
        painter->save();
        painter->fillRect(rect, c.surface);
        painter->setPen(c.strongLine);
        painter->setFont(font());
        painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
        painter->restore();
    }
};

OverlayOptions pickerOptions(QWidget* context, qreal width)
{
    OverlayOptions o = OverlayOptions::dialogPage(width);
    o.name = QStringLiteral("pickerLayer");
    o.dismissible = true;
    o.fill = VeContext::c(context).surface;
    return o;
}

} // namespace

QCoro::Task<std::optional<QDate>> pickDay(QWidget* context, std::optional<QDate> initial, DayBounds bounds)
{
    // The choice counts in the form it was made for, if that is still there.
    const QPointer<QWidget> chooser(context);
    const QDate today = platform::time::today();
    const auto [defFirst, defLast] = defaultDayRange(today);
    const QDate first = bounds.first.value_or(defFirst);
    // A first bound later than the last, given or default, shrinks the range to the single day
    // `first`. std::clamp below requires that the lower limit is not above the upper one.
    const QDate last = std::max(first, bounds.last.value_or(defLast));
    QDate start = initial.value_or(today);
    // A day outside the range would leave the calendar on a page with nothing to pick.
    start = std::clamp(start, first, last);

    auto* calendar = new DayCalendar(VeContext::c(context).ink);
    calendar->setObjectName(QStringLiteral("dayPicker.calendar"));
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(start);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setPalette(theme::current().palette);
    // The month arrows show only an icon: named for assistive tools and the pointer alike.
    for (const auto& [arrow, name] :
         {std::pair{"qt_calendar_prevmonth", "Previous month"}, std::pair{"qt_calendar_nextmonth", "Next month"}})
        if (auto* b = calendar->findChild<QToolButton*>(QLatin1String(arrow))) {
            b->setAccessibleName(QLatin1String(name));
            b->setToolTip(QLatin1String(name));
        }
    {
        // The calendar in the theme's colours; weekends are days like any other here.
        const VeColors& c = VeContext::c(context);
        QTextCharFormat weekday;
        weekday.setForeground(c.ink);
        // By default QCalendarWidget colours Saturday and Sunday differently, so both are given
        // the plain ink here.
        calendar->setWeekdayTextFormat(Qt::Saturday, weekday);
        calendar->setWeekdayTextFormat(Qt::Sunday, weekday);
        calendar->setStyleSheet(
            QStringLiteral(
                "#qt_calendar_navigationbar { background: %1; }"
                "#qt_calendar_navigationbar QToolButton { color: %2; background: transparent; font-weight: 600; }"
                "QCalendarWidget QAbstractItemView { background: %1; color: %2; selection-background-color: %3;"
                " selection-color: %4; outline: 0; }"
                "QCalendarWidget QAbstractItemView:disabled { color: %5; }")
                .arg(c.surface.name(), c.ink.name(), c.primary.name(), c.onPrimary.name(), c.muted.name()));
    }
    // If the calendar is gone, the value is an empty QVariant, which the check after the wait
    // turns into nullopt.
    QPointer<QCalendarWidget> cal(calendar);
    QWidget* box = pickerBox(QStringLiteral("dayPicker"), calendar,
                             [cal] { return cal ? QVariant(cal->selectedDate()) : QVariant(); });
    // Enter or a double click on a day answers straight away, without OK. The box is the receiver,
    // so the connection ends with it and the plain pointer in the handler cannot outlive it.
    QObject::connect(calendar, &QCalendarWidget::activated, box, [box](QDate d) {
        if (auto* l = Overlay::of(box))
            l->done(d);
    });
    const auto result = co_await runLayer(context, box, pickerOptions(context, 360));
    // canConvert only looks at the types, and an invalid date still passes it, so the date's own
    // validity is checked as well.
    if (!result || !result->canConvert<QDate>() || !result->toDate().isValid())
        co_return std::nullopt;
    unsent::Draft::choseAt(chooser);
    co_return result->toDate();
}

// One column of the time question: the value in large digits between its neighbours, on a
// soft rounded band while the column has the focus. Up and Down (and the wheel) step through
// the values, round and round; typed digits pick a value that starts with them.
class TimePicker::Column : public QWidget {
public:
    Column(const QString& name, QStringList labels, int index, QWidget* parent = nullptr)
        : QWidget(parent), _labels(std::move(labels)), _index(std::clamp(index, 0, int(_labels.size()) - 1))
    {
        // The labels must not be empty: the starting index is clamped to the range 0 to count - 1,
        // and setIndex takes a remainder by the count.
        setObjectName(name);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(name);
        // Three rows of 44 px, 132 in all: the value in the middle with a neighbour above and
        // below. The mouse and paint code divide the height the same way.
        setFixedSize(kWidth, 3 * kRow);
        setCursor(Qt::PointingHandCursor);
        QAccessible::registerAccessibleInterface(new ColumnAccessible(this));
    }

    int index() const { return _index; }
    QString value() const { return _labels.value(_index); }
    const QStringList& labels() const { return _labels; }
    void setIndex(int index)
    {
        const int n = int(_labels.size());
        const int was = _index;
        // In C++ the remainder keeps the sign of the left side, so stepping back from 0 among 12
        // labels gives -1 % 12 = -1; adding 12 and taking the remainder again gives 11. A step
        // past the end, 12, comes out as 0.
        _index = ((index % n) + n) % n;
        update();
        // Assistive tools are told only of a real change, so setting the same value again stays
        // silent.
        if (_index != was && QAccessible::isActive()) {
            QAccessibleValueChangeEvent e(this, value());
            QAccessible::updateAccessibility(&e);
        }
    }
    void step(int by) { setIndex(_index + by); }

    static constexpr int kWidth = 72;
    static constexpr int kRow = 44;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int k = event->key();
        // The keypad flag is let through, so digits from the number pad work like the others. With
        // Shift, Ctrl or another modifier the key is left to QWidget and does not change the
        // value.
        if (event->modifiers() & ~Qt::KeypadModifier) {
            QWidget::keyPressEvent(event);
            return;
        }
        if (k == Qt::Key_Up || k == Qt::Key_Down) {
            step(k == Qt::Key_Down ? 1 : -1);
        } else if (k == Qt::Key_PageUp || k == Qt::Key_PageDown) {
            step(k == Qt::Key_PageDown ? 5 : -5);
        } else if (k == Qt::Key_Left || k == Qt::Key_Right) {
            // Left and Right move the focus as Shift+Tab and Tab would, which takes them from one
            // column to the next.
            focusNextPrevChild(k == Qt::Key_Right);
        } else if (!event->text().isEmpty() && event->text().at(0).isLetterOrNumber()) {
            typed(event->text());
        } else {
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
    }
    void wheelEvent(QWheelEvent* event) override
    {
        // One notch of a wheel is 120, and touchpads send smaller parts that add up here: 50, 50
        // and 50 make one step on the third and leave 30 for later. Turning up is positive and
        // goes to the previous value.
        _wheel += event->angleDelta().y();
        while (std::abs(_wheel) >= 120) {
            step(_wheel > 0 ? -1 : 1);
            _wheel += _wheel > 0 ? -120 : 120;
        }
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        setFocus(Qt::MouseFocusReason);
        // With rows of 44 px, a press at y = 10 is row 0, 60 is row 1 and 100 is row 2. The outer
        // rows step towards the value shown there; the middle one only takes the focus.
        const int row = int(event->position().y()) / kRow;
        if (row == 0)
            step(-1);
        else if (row == 2)
            step(1);
        event->accept();
    }
    void focusInEvent(QFocusEvent* event) override
    {
        // A digit typed before the focus left must not join one typed after it came back.
        _typed.clear();
        // Remembered for painting: the ring appears when the focus came by keyboard, while a click
        // shows just the focused band.
        _keyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        const VeColors& c = VeContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF middle(0, kRow, width(), kRow);
        p.setPen(Qt::NoPen);
        p.setBrush(hasFocus() ? c.track : c.soft);
        p.drawRoundedRect(middle.adjusted(2, 2, -2, -2), 10, 10);
        if (hasFocus() && _keyboard) {
            QPainterPath ring;
            ring.addRoundedRect(middle, 10, 10);
            Pressable::paintFocusRing(p, ring, c.focus, c.surface);
        }
        const int n = int(_labels.size());
        // With AM chosen, PM is drawn below it and nothing above; with PM chosen, AM is drawn
        // above it and nothing below.
        for (int row = 0; row < 3; ++row) {
            // Two values (AM and PM) show the other one once, where a step would take it.
            if (n == 2 && row != 1 && (row == 0) != (_index == 1))
                continue;
            // Wraps as setIndex does. With the hour 1 chosen, at index 0, the upper row works out
            // to index 11, which is 12, and the lower row to index 1, which is 2.
            const QString label = _labels.value(((_index + row - 1) % n + n) % n);
            const bool here = row == 1;
            const TextStyle st = ts(this,
                                    {.size = here ? 28.0 : 18.0,
                                     .height = qreal(kRow),
                                     .weight = here ? 600 : 400,
                                     .color = here ? c.ink : c.muted});
            p.setFont(st.font());
            p.setPen(st.colour);
            p.drawText(QRectF(0, row * kRow, width(), kRow), Qt::AlignCenter, label);
        }
    }

private:
    // "0" then "7" on the minutes lands on 07, "4" then "5" on 45; "p" on AM/PM on PM.
    void typed(const QString& text)
    {
        const QChar ch = text.at(0);
        if (ch.isDigit()) {
            // The digit is first tried together with the one before it: on the hours, 1 then 2
            // gives 12. If no label has that number, as with 1 then 5, the digit is tried alone
            // and picks 5.
            QString tried = _typed + ch;
            int at = indexOfNumber(tried.toInt());
            if (at < 0) {
                tried = QString(ch);
                at = indexOfNumber(tried.toInt());
            }
            if (at >= 0)
                setIndex(at);
            // After two digits the next one starts afresh. A 0 on the hours matches nothing and
            // leaves the value as it is, but it is remembered, so 0 then 7 still lands on 7.
            _typed = tried.size() >= 2 ? QString() : tried;
            return;
        }
        _typed.clear();
        for (int i = 0; i < _labels.size(); ++i) {
            if (_labels[i].startsWith(ch, Qt::CaseInsensitive)) {
                setIndex(i);
                return;
            }
        }
    }
    int indexOfNumber(int v) const
    {
        for (int i = 0; i < _labels.size(); ++i) {
            bool ok = false;
            // Compared as numbers, so 7 finds "07". The check of ok is needed because text that is
            // no number converts to 0 and would match a typed 0.
            if (_labels[i].toInt(&ok) == v && ok)
                return i;
        }
        return -1;
    }

    // A spin box for assistive tools: its value is read, set, stepped up and down.
    class ColumnAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
    public:
        explicit ColumnAccessible(Column* c) : QAccessibleWidget(c, QAccessible::SpinBox) {}
        Column* column() const { return static_cast<Column*>(widget()); }
        void* interface_cast(QAccessible::InterfaceType t) override
        {
            // The value interface is the second base class, so the pointer must be adjusted to
            // that part of the object before it becomes a void pointer.
            if (t == QAccessible::ValueInterface)
                return static_cast<QAccessibleValueInterface*>(this);
            return QAccessibleWidget::interface_cast(t);
        }
        QString text(QAccessible::Text t) const override
        {
            if (t == QAccessible::Value)
                return column()->value();
            return QAccessibleWidget::text(t);
        }
        QVariant currentValue() const override { return number(column()->value()); }
        void setCurrentValue(const QVariant& v) override
        {
            // Accepts a number or a label's text in either case: 7 and "07" both find the minute
            // "07", and "pm" finds PM. A value that matches no label leaves the column unchanged.
            const QStringList& labels = column()->labels();
            for (int i = 0; i < labels.size(); ++i)
                if (number(labels[i]) == v || labels[i].compare(v.toString(), Qt::CaseInsensitive) == 0) {
                    column()->setIndex(i);
                    return;
                }
        }
        QVariant maximumValue() const override { return number(column()->labels().constLast()); }
        QVariant minimumValue() const override { return number(column()->labels().constFirst()); }
        QVariant minimumStepSize() const override { return 1; }
        QStringList actionNames() const override
        {
            return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
        }
        void doAction(const QString& action) override
        {
            // Increasing moves on to the next label, as the Down key does, and wraps at the end in
            // the same way.
            if (action == increaseAction())
                column()->step(1);
            else if (action == decreaseAction())
                column()->step(-1);
            else
                QAccessibleWidget::doAction(action);
        }

    private:
        // A number where the label is one ("07" is 7), else the label.
        static QVariant number(const QString& label)
        {
            bool ok = false;
            const int n = label.toInt(&ok);
            return ok ? QVariant(n) : QVariant(label);
        }
    };

    QStringList _labels;
    int _index;
    int _wheel = 0;
    bool _keyboard = false;
    QString _typed;
};

namespace {

QStringList numbers(int from, int to, bool pad)
{
    QStringList out;
    // The upper end is included. Minutes from 0 to 59 have an index equal to the minute, and hours
    // from 1 to 12 an index one below the hour; time() and setTime() rely on both.
    for (int i = from; i <= to; ++i)
        out.append(pad ? QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) : QString::number(i));
    return out;
}

} // namespace

TimePicker::TimePicker(QTime initial, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("timePicker.edit"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    // 12-hour, as the application writes its times.
    _hour = new Column(QStringLiteral("timePicker.hour"), numbers(1, 12, false), 0);
    _minute = new Column(QStringLiteral("timePicker.minute"), numbers(0, 59, true), 0);
    _half = new Column(QStringLiteral("timePicker.ampm"), {QStringLiteral("AM"), QStringLiteral("PM")}, 0);
    // These replace the object names that the Column constructor used, so that assistive tools
    // read out words.
    _hour->setAccessibleName(QStringLiteral("Hour"));
    _minute->setAccessibleName(QStringLiteral("Minute"));
    _half->setAccessibleName(QStringLiteral("AM or PM"));
    auto* colon = new VText(
        {.text = QStringLiteral(":"), .style = ts(this, {.size = 28, .height = qreal(Column::kRow), .weight = 600})});
    colon->setFixedHeight(3 * Column::kRow);
    colon->setAlignment(Qt::AlignCenter);
    row->addWidget(_hour);
    row->addWidget(colon);
    row->addWidget(_minute);
    row->addSpacing(8);
    row->addWidget(_half);
    row->addStretch(1);
    // An invalid time starts at 17:30. setTime ignores invalid times, so without this choice the
    // columns would stay at their first labels, 1:00 AM.
    setTime(initial.isValid() ? initial : QTime(17, 30));
}

QTime TimePicker::time() const
{
    // The hour 12 sits at index 11 and must count as 0: (11 + 1) % 12 = 0, so 12 AM is hour 0 and
    // 12 PM is hour 12. For 5 PM it is (4 + 1) % 12 + 12 = 17.
    return QTime((_hour->index() + 1) % 12 + (_half->index() == 1 ? 12 : 0), _minute->index());
}

void TimePicker::setTime(QTime time)
{
    if (!time.isValid())
        return;
    // The reverse of time(): hours 0 and 12 both show as 12, and 17 shows as 5 with PM. Seconds
    // have no column and are dropped.
    const int h12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    _hour->setIndex(h12 - 1);
    _minute->setIndex(time.minute());
    _half->setIndex(time.hour() >= 12 ? 1 : 0);
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial)
{
    // The choice counts in the form it was made for, if that is still there.
    const QPointer<QWidget> chooser(context);
    auto* picker = new QWidget;
    picker->setObjectName(QStringLiteral("timePicker.question"));
    auto* col = new QVBoxLayout(picker);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto* title = new VText(
        {.text = QStringLiteral("Pick a time"), .style = ts(context, {.size = 20, .height = 26, .weight = 600})});
    title->setObjectName(QStringLiteral("timePicker.title"));
    col->addWidget(title);
    // Cuts the time down to hours and minutes. An invalid initial time has an hour of -1, which
    // makes another invalid time, and TimePicker then falls back to its own start.
    auto* clock = new TimePicker(QTime(initial.hour(), initial.minute()));
    col->addWidget(clock);
    QPointer<TimePicker> c(clock);
    QWidget* box =
        pickerBox(QStringLiteral("timePicker"), picker, [c] { return c ? QVariant(c->time()) : QVariant(); });
    const auto result = co_await runLayer(context, box, pickerOptions(context, 320));
    if (!result || !result->canConvert<QTime>() || !result->toTime().isValid())
        co_return std::nullopt;
    unsent::Draft::choseAt(chooser);
    co_return result->toTime();
}

} // namespace sheets

} // namespace kit
  // namespace sheets
