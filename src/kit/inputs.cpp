/*
 * Builds, paints and drives the kit's form controls: text fields, a box that opens a picker,
 * pills, segments, ticks and switches. In the text fields the text lives in a TextController:
 * typing enters it through type(), the program's text through setText(), and its changed() signal
 * carries the latter back to the editor, while a _syncing flag keeps either direction from
 * echoing. Both text fields also register an unsent::Work on that controller. The choice controls
 * report a tap through a callback and show a new state when setChosen(), setTicked() or setValue()
 * hands it to them. Painted controls look their colours up at each paint; the texts inside the
 * fields get new styles when the theme changes.
 */
#include "kit/inputs.h"

#include "kit/theme.h"
#include "kit/foundation/keys.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/lookup.h"
#include "kit/foundation/metrics.h"
#include "kit/foundation/text.h"
#include "kit/foundation/unsent.h"
#include "kit/kit_base.h"
#include "kit/kit_marks.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QWheelEvent>
#include <QtDebug>

#include <exception>

namespace kit {

using namespace foundation;

namespace {

// The application's rules for stock inputs draw their own outline and padding; inside a
// FieldFrame the editor must be bare, or two outlines show.
const QString kBareLineEdit =
    QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0px; margin: 0px;"
                   " lineedit-password-character: 8226; }");
const QString kBareTextEdit =
    QStringLiteral("QTextEdit { border: none; background: transparent; padding: 0px; margin: 0px; }");

// Runs a screen's callback from an event handler: nothing may escape into Qt.
template<class F>
void guarded(const char* what, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        qWarning() << what << "failed:" << e.what();
    } catch (...) {
        qWarning() << what << "failed";
    }
}

bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Half the height as radius makes both ends half circles: the 52 by 32 Switch gets radius 16.
QPainterPath stadium(const QRectF& r)
{
    QPainterPath path;
    const qreal radius = r.height() / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace

// ---- TextController

TextController::TextController(QString text, QObject* parent) : QObject(parent), _text(std::move(text)), _given(_text)
{}

// Moves the baseline _given along with the text, which type() never does, so the two differ only
// through type(). The baseline moves even when the text stays: after "a" was given and "ab" typed,
// setText("ab") emits nothing but makes both "ab". It is set first, so a listener of changed()
// already finds the two equal.
void TextController::setText(const QString& text)
{
    _given = text;
    type(text);
}

void TextController::type(const QString& text)
{
    // Equal text emits nothing, so a listener that writes the same text back ends the round here.
    if (text == _text)
        return;
    _text = text;
    emit changed(_text);
}

// ---- FieldFrame

FieldFrame::FieldFrame(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
}

// Takes both widgets as children and places them by hand, without a layout. The frame watches the
// editor's events to learn how focus arrived, and hands its own focus on to it. The leading widget
// lets mouse events through, so a click on it reaches mousePressEvent() and focuses the editor
// like a click on the padding. Either pointer may be null.
void FieldFrame::setContent(QWidget* editor, QWidget* leading)
{
    _editor = editor;
    _leading = leading;
    if (editor) {
        editor->setParent(this);
        editor->installEventFilter(this);
        setFocusProxy(editor);
    }
    if (leading) {
        leading->setParent(this);
        leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    place();
    updateGeometry();
}

void FieldFrame::setPadding(QMargins padding)
{
    _padding = padding;
    place();
    updateGeometry();
}

void FieldFrame::setError(bool error)
{
    if (error == _error)
        return;
    _error = error;
    update();
}

bool FieldFrame::isFocused() const { return _editor && _editor->hasFocus(); }

QColor FieldFrame::outlineColour() const
{
    const VeColors& c = VeContext::c(this);
    // Reached with the keyboard: the focus ring, whatever else the outline would say (a message
    // under the field still tells of an error).
    if (isFocused() && _keyboardFocus)
        return c.focus;
    if (_error)
        return c.danger;
    return isFocused() ? c.ink : c.strongLine;
}

qreal FieldFrame::outlineWidth() const { return isFocused() ? 2 : 1.5; }

QSize FieldFrame::sizeHint() const
{
    QSize inner(0, 0);
    if (_editor) {
        const QSize e = _editor->sizeHint();
        // An editor with a fixed height reports it as its minimum height, and that wins over its
        // own hint. A VeField of three lines fixes its editor at 3 * kLineHeight, and this line is
        // how the frame comes to that height.
        inner = QSize(e.width(), _editor->minimumHeight() > 0 ? _editor->minimumHeight() : e.height());
    }
    if (_leading && !_leading->isHidden()) {
        const QSize l = _leading->sizeHint();
        inner = QSize(inner.width() + l.width(), std::max(inner.height(), l.height()));
    }
    return inner.grownBy(_padding);
}

QSize FieldFrame::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // A layout may squeeze the field until 24 pixels are left between the side paddings, but may
    // not make it lower than sizeHint().
    return {_padding.left() + _padding.right() + 24, hint.height()};
}

void FieldFrame::place()
{
    if (!_editor)
        return;
    const QRect inner = rect().marginsRemoved(_padding);
    int x = inner.left();
    if (_leading && !_leading->isHidden()) {
        const QSize l = _leading->sizeHint();
        // In front of the first line of text.
        _leading->setGeometry(x, inner.top(), l.width(), std::min(l.height(), inner.height()));
        x += l.width();
    }
    // QRect::right() is the last pixel inside, hence the + 1. With inner starting at 14 and 100
    // wide, right() is 113; after a leading widget of 20, x is 34 and the editor gets 114 - 34 =
    // 80. The max() keeps a very narrow frame from asking for a negative width.
    _editor->setGeometry(x, inner.top(), std::max(0, inner.right() + 1 - x), inner.height());
}

void FieldFrame::resizeEvent(QResizeEvent*) { place(); }

void FieldFrame::mousePressEvent(QMouseEvent* event)
{
    // The padding belongs to the field: a click there puts the cursor in the editor.
    if (_editor)
        _editor->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

bool FieldFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _editor && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        // Tab, Shift+Tab and a shortcut turn the ring on and the mouse turns it off. Other
        // reasons, such as the window becoming active again, keep the last answer: a field reached
        // with Tab still has its ring when the user comes back from another window.
        _keyboardFocus = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason
            || (r != Qt::MouseFocusReason && _keyboardFocus);
        update();
    } else if (watched == _editor && event->type() == QEvent::FocusOut) {
        update();
    } else if (watched == _editor && event->type() == QEvent::MouseButtonPress) {
        // A press in an editor that already has focus brings no FocusIn, so the ring has to be
        // dropped here as well.
        _keyboardFocus = false;
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void FieldFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = outlineWidth();
    // The pen is centred on the path, so the rectangle and the radius shrink by half its width. At
    // width 2 the inset is 1 and the radius kRadius - 1, which puts the outer edge of the stroke
    // on the widget's edge with radius kRadius, at either outline width.
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setPen(QPen(outlineColour(), w));
    p.setBrush(VeContext::c(this).surface);
    p.drawRoundedRect(r, kRadius - w / 2, kRadius - w / 2);
}

// ---- PlainEditor

PlainEditor::PlainEditor(qreal fontSize, qreal lineHeight, QWidget* parent) : QTextEdit(parent), _lineHeight(lineHeight)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setStyleSheet(kBareTextEdit);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    TextStyle st;
    st.size = fontSize;
    setFont(st.font());
    // The fields size this editor as whole lines times the line height. The document's default
    // margin would come on top of that and make a text that fits scroll.
    document()->setDocumentMargin(0);
    applyLineHeight();
}

void PlainEditor::applyLineHeight()
{
    QTextCursor c(document());
    // Covers the blocks that exist now. setText() has to call this again, because setting plain
    // text builds the blocks anew.
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setLineHeight(_lineHeight, QTextBlockFormat::FixedHeight);
    c.mergeBlockFormat(f);
    // New blocks take the format of the one they split, so typing and pasting keep it.
    QTextCursor here = textCursor();
    here.mergeBlockFormat(f);
    setTextCursor(here);
}

void PlainEditor::setText(const QString& text)
{
    // Leaves the cursor, the selection and the undo history alone when nothing would change.
    if (text == toPlainText())
        return;
    const bool undo = document()->isUndoRedoEnabled();
    // Turning undo off clears its history, and neither the new text nor its line height is
    // recorded. Undo therefore cannot take the user back past a text the program put in. The
    // former setting returns once both steps are done.
    document()->setUndoRedoEnabled(false);
    setPlainText(text);
    applyLineHeight();
    document()->setUndoRedoEnabled(undo);
    moveCursor(QTextCursor::End);
}

int PlainEditor::lineCount() const
{
    document()->size(); // finishes the layout
    // Counts lines as shown, not paragraphs: one paragraph wrapped over three lines and an empty
    // one give 4. A block without laid-out lines counts as one, and the result is never below 1,
    // so a height computed from it always has room for the cursor.
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
    return std::max(1, lines);
}

void PlainEditor::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Enter belongs to the form around the field: it presses the form's main action.
    if (isEnterKey(event->key()) && (event->modifiers() & Qt::ControlModifier)) {
        // An ignored key event goes on to the parent widgets, and that is how the form gets to see
        // it.
        event->ignore();
        return;
    }
    // Shift+Enter would insert a line separator inside the paragraph; a real paragraph
    // keeps what the text says and how its lines are counted.
    if (isEnterKey(event->key()) && (event->modifiers() & Qt::ShiftModifier)) {
        textCursor().insertBlock();
        ensureCursorVisible();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void PlainEditor::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    // As typed text: the current formats (and line height), never the source's markup.
    QTextCursor c = textCursor();
    // Line feeds in the text become separate blocks, so pasted lines count in lineCount() just as
    // typed ones do. A selection is replaced.
    c.insertText(source->text());
    setTextCursor(c);
    ensureCursorVisible();
}

// ---- VeField

VeField::VeField(VeFieldFields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    setObjectName(QStringLiteral("veField"));
    // A controller made here is the field's child and goes with it; one handed in keeps its own
    // parent.
    _controller = _f.controller ? _f.controller : new TextController({}, this);
    // The Work belongs to the field as its child, so it is not stored or deleted here. The check
    // holds a QPointer because a controller handed in may be destroyed before the field; from then
    // on it answers that nothing is pending.
    new unsent::Work(this, [c = QPointer<TextController>(_controller)] { return c && c->isUnsent(); });
    build();
    // Must follow build(), which creates the texts that restyle() writes to without testing them,
    // apart from the optional prefix.
    restyle();
    kit::onThemeChange(this, [this] { restyle(); });
}

KeyboardKind VeField::keyboard() const
{
    if (_f.keyboardType)
        return *_f.keyboardType;
    return _f.lines >= 2 ? KeyboardKind::multiline : KeyboardKind::text;
}

void VeField::build()
{
    auto* col = new ColLayout(8, this);
    _label = new VText(_f.label, TextStyle{}, this);
    _label->setVisible(!_f.label.isEmpty());
    col->addWidget(_label);

    auto* block = new QWidget(this);
    auto* blockCol = new ColLayout(8, block);
    _frame = new FieldFrame(block);
    blockCol->addWidget(_frame);

    // A hidden text gets the line edit whatever `lines` says, since the password echo mode exists
    // only there: obscure with lines = 4 still builds one line.
    const bool oneLine = _f.lines <= 1 || _f.obscure;
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (keyboard()) {
    case KeyboardKind::text: break;
    case KeyboardKind::multiline: hints |= Qt::ImhMultiLine; break;
    case KeyboardKind::number: hints |= Qt::ImhFormattedNumbersOnly; break;
    case KeyboardKind::email: hints |= Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase; break;
    case KeyboardKind::phone: hints |= Qt::ImhDialableCharactersOnly; break;
    case KeyboardKind::url: hints |= Qt::ImhUrlCharactersOnly; break;
    }
    if (_f.obscure)
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;

    TextStyle body;
    body.size = 16;
    if (oneLine) {
        _line = new QLineEdit;
        _line->setFrame(false);
        _line->setStyleSheet(kBareLineEdit);
        _line->setFont(body.font());
        _line->setTextMargins(0, 0, 0, 0);
        _line->setFixedHeight(kLineHeight);
        _line->setPlaceholderText(_f.hint.value_or(QString()));
        if (_f.obscure)
            _line->setEchoMode(QLineEdit::Password);
        _line->setText(_controller->text());
        // textEdited comes for the user's edits only and not for setText(), so this connection
        // needs no _syncing test. The text edit's textChanged below comes for both and has to ask.
        connect(_line, &QLineEdit::textEdited, this, &VeField::userEdited);
        // Caught before the editor, so a form's Enter (kit::foundation::pressOnEnter) never sees it too.
        if (_f.textInputAction == InputAction::next || _f.textInputAction == InputAction::done)
            _line->installEventFilter(this);
        _editor = _line;
    } else {
        _plain = new PlainEditor(16, kLineHeight);
        _plain->setFixedHeight(_f.lines * kLineHeight);
        _plain->setPlaceholderText(_f.hint.value_or(QString()));
        _plain->setText(_controller->text());
        connect(_plain, &QTextEdit::textChanged, this, [this] {
            if (!_syncing)
                userEdited(_plain->text());
        });
        _editor = _plain;
    }
    _editor->setObjectName(QStringLiteral("veField.editor"));
    _editor->setInputMethodHints(hints);
    if (!_f.label.isEmpty())
        _editor->setAccessibleName(_f.label);

    if (_f.prefixText) {
        _prefix = new VText(*_f.prefixText, TextStyle{});
    }
    // _prefix is null without a prefix text. The editor, and the prefix if there is one, get their
    // parent in this call.
    _frame->setContent(_editor, _prefix);
    setFocusProxy(_editor);

    _errorText = new VText(QString(), TextStyle{}, block);
    _errorText->setMaxLines(3);
    _errorText->setObjectName(QStringLiteral("veField.error"));
    blockCol->addWidget(_errorText);
    col->addWidget(block);

    _noteText = new VText(QString(), TextStyle{}, this);
    _noteText->setObjectName(QStringLiteral("veField.note"));
    col->addWidget(_noteText);

    // The starting values take the same path as later ones. Both setters write to the editor and
    // the texts below it, so they can only run once all of these exist.
    setError(_f.error);
    setNote(_f.note);
    connect(_controller, &TextController::changed, this, &VeField::controllerChanged);
}

void VeField::restyle()
{
    const VeColors& c = VeContext::c(this);
    _label->setStyle(ts(this, {.size = 16, .height = 23, .weight = 600}));
    if (_prefix)
        _prefix->setStyle(ts(this, {.size = 16, .height = 23, .color = c.ink2}));
    _errorText->setStyle(ts(this, {.size = 13, .height = 18, .color = c.danger}));
    _noteText->setStyle(ts(this, {.size = 13, .height = 18, .color = c.muted}));
}

QString VeField::text() const { return _line ? _line->text() : _plain->text(); }

// Goes through the controller so that the new text also becomes the baseline and does not count as
// unsent. The editor is then filled by the changed() signal, in controllerChanged().
void VeField::setText(const QString& text)
{
    if (_controller)
        _controller->setText(text);
    else
        controllerChanged(text);
}

void VeField::setError(std::optional<QString> error)
{
    _f.error = std::move(error);
    // An error that is present but empty still colours the outline, with no message under it; only
    // nullopt clears the outline.
    _frame->setError(_f.error.has_value());
    _errorText->setText(_f.error.value_or(QString()));
    _errorText->setVisible(_f.error && !_f.error->isEmpty());
    setProperty(kit::foundation::kShowsMessage, _f.error && !_f.error->isEmpty());
    // Editor has one description for screen readers: the error while there is one, else the note,
    // which comes back when the error is cleared.
    if (_f.error && !_f.error->isEmpty())
        _editor->setAccessibleDescription(*_f.error);
    else
        _editor->setAccessibleDescription(_f.note.value_or(QString()));
}

void VeField::setNote(std::optional<QString> note)
{
    _f.note = std::move(note);
    _noteText->setText(_f.note.value_or(QString()));
    // Unlike an empty error, an empty note is still made visible; only nullopt hides it.
    _noteText->setVisible(_f.note.has_value());
    if (!(_f.error && !_f.error->isEmpty()))
        _editor->setAccessibleDescription(_f.note.value_or(QString()));
}

void VeField::setHint(const QString& hint)
{
    _f.hint = hint;
    if (_line)
        _line->setPlaceholderText(hint);
    else
        _plain->setPlaceholderText(hint);
}

bool VeField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != _line || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries KeypadModifier, so that one is masked out before the test.
    // With Ctrl, Shift or another modifier the key goes on to the editor and the form.
    if (!isEnterKey(key->key()) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QWidget::eventFilter(watched, event);
    if (_f.textInputAction == InputAction::next) {
        // A Tab press makes Qt move the focus in its usual order and with the Tab reason, so a
        // FieldFrame that receives it shows the keyboard ring. The event passes through this
        // filter too and is let go, not being Enter. sendEvent() returns after delivery, so an
        // event on the stack will do.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(_line, &tab);
    } else {
        _line->clearFocus();
    }
    return true;
}

void VeField::userEdited(const QString& text)
{
    // While the flag is up, controllerChanged() ignores the signal that type() sends, so the
    // editor is not rewritten under the user's cursor.
    _syncing = true;
    if (_controller)
        _controller->type(text);
    _syncing = false;
    // Called after the flag is down, so a callback may itself call setText(), for instance to tidy
    // what was typed, and the editor follows.
    if (_f.onChanged)
        guarded("VeField onChanged", [&] { _f.onChanged(text); });
}

void VeField::controllerChanged(const QString& text)
{
    // The text comparison spares the cursor when the editor already shows this text. Below, the
    // flag keeps the text edit's textChanged from being taken for typing, which would run
    // onChanged for a text the program set.
    if (_syncing || text == this->text())
        return;
    _syncing = true;
    if (_line)
        _line->setText(text);
    else
        _plain->setText(text);
    _syncing = false;
}

void VeField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus is taken on the first show only; a field hidden and shown again leaves it where it is.
    if (_f.autofocus && !_focusedOnce) {
        _focusedOnce = true;
        _editor->setFocus(Qt::OtherFocusReason);
    }
}

// ---- PickerField

namespace {

// Looks like a FieldFrame at rest, with the same radius, surface and 1.5 wide strongLine outline,
// so a picker and a text field match in a form. The 0.75 inset is half the pen, which keeps the
// stroke inside the widget.
class PickerBox : public Pressable {
public:
    explicit PickerBox(QWidget* parent = nullptr) : Pressable(parent)
    {
        setRadius(FieldFrame::kRadius);
        setMinimumHeight(58);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

protected:
    void paintBackground(QPainter& p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        const VeColors& c = VeContext::c(this);
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(QPen(c.strongLine, 1.5));
        p.setBrush(c.surface);
        p.drawRoundedRect(r, FieldFrame::kRadius - 0.75, FieldFrame::kRadius - 0.75);
    }
};

} // namespace

PickerField::PickerField(PickerFieldFields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    setObjectName(QStringLiteral("pickerField"));
    auto* col = new ColLayout(8, this);
    _label = new VText(_f.label, TextStyle{}, this);
    _label->setVisible(!_f.label.isEmpty());
    col->addWidget(_label);

    _box = new PickerBox(this);
    _box->setObjectName(QStringLiteral("pickerField.box"));
    _box->setAccessibleName(_f.label);
    auto* row = new QHBoxLayout(_box);
    row->setContentsMargins(14, 8, 12, 8);
    row->setSpacing(0);
    if (_f.dot) {
        // The dot and the value let the mouse through, so a press on them lands on the box and
        // counts as its tap.
        _f.dot->setParent(_box);
        _f.dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(_f.dot, 0, Qt::AlignVCenter);
        row->addSpacing(10);
    }
    _value = new VText(_f.value, TextStyle{}, _box);
    _value->setAttribute(Qt::WA_TransparentForMouseEvents);
    _value->setObjectName(QStringLiteral("pickerField.value"));
    row->addWidget(_value, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(new IconView(
                       _f.icon, 22, [](const VeColors& c) { return c.ink; }, _box),
                   0, Qt::AlignVCenter);
    col->addWidget(_box);

    _noteText = new VText(QString(), TextStyle{}, this);
    _noteText->setObjectName(QStringLiteral("pickerField.note"));
    col->addWidget(_noteText);

    setOnTap(_f.onTap);
    // setValue() restyles at once, and restyle() writes to the label, the value and the note, so
    // it cannot move above the creation of _noteText.
    setValue(_f.value, _f.placeholder);
    setNote(_f.note);
    restyle();
    kit::onThemeChange(this, [this] { restyle(); });
}

QColor PickerField::valueColour(const VeColors& c, bool placeholder) { return placeholder ? c.muted : c.ink; }

void PickerField::restyle()
{
    const VeColors& c = VeContext::c(this);
    _label->setStyle(ts(this, {.size = 16, .height = 23, .weight = 600}));
    _value->setStyle(ts(this, {.size = 16, .height = 23, .color = valueColour(c, _f.placeholder)}));
    _noteText->setStyle(ts(this, {.size = 13, .height = 18, .color = c.muted}));
}

void PickerField::setValue(const QString& value, bool placeholder)
{
    _f.value = value;
    _f.placeholder = placeholder;
    _value->setText(value);
    _box->setAccessibleDescription(value);
    restyle();
}

void PickerField::setNote(std::optional<QString> note)
{
    _f.note = std::move(note);
    _noteText->setText(_f.note.value_or(QString()));
    _noteText->setVisible(_f.note.has_value());
}

void PickerField::setOnTap(std::function<void()> onTap)
{
    _f.onTap = std::move(onTap);
    _box->onPressed = _f.onTap;
    // Without a callback the box is disabled, so a picker that has nothing to open cannot be
    // pressed. Setting one later enables it again.
    _box->setEnabled(bool(_f.onTap));
}

// ---- Pill

namespace {
QFont labelFont(qreal size)
{
    TextStyle st;
    st.size = size;
    st.weight = 600;
    return st.font();
}
} // namespace

Pill::Pill(const QString& label, QWidget* parent) : Pill(label, Icon::none, parent) {}

Pill::Pill(const QString& label, Icon icon, QWidget* parent) : Pressable(parent), _label(label), _icon(icon)
{
    setObjectName(QStringLiteral("pill"));
    setAccessibleName(label);
    setCheckable(true);
    setFixedHeight(kHeight);
    // A pill is never stretched beyond its hint, but it may shrink down to minimumSizeHint();
    // paintContent() then cuts the label with an ellipsis.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void Pill::setLabel(const QString& label)
{
    if (label == _label)
        return;
    _label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QColor Pill::fillColour() const
{
    const VeColors& c = VeContext::c(this);
    return isChosen() ? c.primary : c.surface;
}

QColor Pill::outlineColour() const
{
    const VeColors& c = VeContext::c(this);
    return isChosen() ? c.primary : c.strongLine;
}

QColor Pill::textColour() const
{
    const VeColors& c = VeContext::c(this);
    return isChosen() ? c.onPrimary : c.ink;
}

namespace {
constexpr qreal kPillIcon = 18;
constexpr qreal kPillIconGap = 8;
} // namespace

QSize Pill::sizeHint() const
{
    const qreal icon = _icon == Icon::none ? 0 : kPillIcon + kPillIconGap;
    // The 36 is the 18 that paintContent() leaves free on each side, so the two must change
    // together. Rounding up keeps a label from being cut for a fraction of a pixel: with an icon
    // and a label 40.3 wide, 36 + 26 + 40.3 = 102.3 becomes 103.
    return {qCeil(36 + icon + QFontMetricsF(labelFont(15)).horizontalAdvance(_label)), kHeight};
}

QSize Pill::minimumSizeHint() const { return {kHeight, kHeight}; }

QPainterPath Pill::shape() const { return stadium(QRectF(rect())); }

void Pill::paintBackground(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(outlineColour(), 1.5));
    p.setBrush(fillColour());
    // Inset by half the pen's width, so the outline is not clipped at the widget's edge.
    p.drawPath(stadium(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75)));
}

void Pill::paintContent(QPainter& p)
{
    const QFont font = labelFont(15);
    p.setFont(font);
    p.setPen(textColour());
    const QRectF room = QRectF(rect()).adjusted(18, 0, -18, 0);
    if (_icon == Icon::none) {
        p.drawText(room, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(_label, Qt::ElideRight, room.width()));
        return;
    }
    // The icon and the label centred together.
    const QFontMetricsF m(font);
    const qreal lead = kPillIcon + kPillIconGap;
    const QString shown = m.elidedText(_label, Qt::ElideRight, std::max<qreal>(0, room.width() - lead));
    // Half of the free room goes in front. In a pill 140 wide the room is 104 from 18; with a lead
    // of 26 and a label of 40, 38 are free, so x is 18 + 19 = 37, the icon ends at 55 and the
    // label starts at 63. With no room free, x stays at the left edge.
    const qreal x = room.left() + std::max<qreal>(0, (room.width() - lead - m.horizontalAdvance(shown)) / 2);
    drawIcon(p, _icon, QRectF(x, (height() - kPillIcon) / 2, kPillIcon, kPillIcon), textColour(), kPillIcon);
    // Set again because drawIcon() has used the same painter in between.
    p.setFont(font);
    p.setPen(textColour());
    p.drawText(QRectF(x + lead, 0, room.right() - x - lead, height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

// ---- PillsBase

PillsBase::PillsBase(const QStringList& labels, std::optional<QString> title, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pills"));
    auto* col = new ColLayout(8, this);
    if (title) {
        _title = new VText(*title, ts(this, {.size = 16, .height = 23, .weight = 600}), this);
        col->addWidget(_title);
        // A style from ts() holds the values of the moment, so it is asked for again at each theme
        // change. Connected only when there is a title, since the callback uses _title untested.
        kit::onThemeChange(this, [this] { _title->setStyle(ts(this, {.size = 16, .height = 23, .weight = 600})); });
    }
    auto* wrap = new QWidget(this);
    auto* flow = new FlowLayout(8, 8, wrap);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* pill = new Pill(labels[i], wrap);
        // Captures the index, not the pill, and reads _tapped at the time of the tap, so the
        // handler may be set after construction. The tap only reports; which pills look chosen is
        // told through setChosen().
        pill->onPressed = [this, i] {
            if (_tapped)
                _tapped(i);
        };
        flow->addWidget(pill);
        _pills.append(pill);
    }
    col->addWidget(wrap);
}

void PillsBase::setChosen(const QList<bool>& chosen)
{
    // Goes by the pills and not by the list: with three pills, {true} chooses the first and clears
    // the other two, and surplus entries are ignored.
    for (int i = 0; i < _pills.size(); ++i)
        _pills[i]->setChosen(chosen.value(i, false));
}

// ---- Segment

Segment::Segment(const QString& label, QWidget* parent) : Pressable(parent), _label(label)
{
    setObjectName(QStringLiteral("segment"));
    setAccessibleName(label);
    setCheckable(true);
    setWide(false);
}

void Segment::setWide(bool wide)
{
    _wide = wide;
    // A fixed size means that the row cannot squeeze its segments when they do not fit; it becomes
    // wider than the view and scrolls instead. The constructor calls this too, so a segment has
    // its size from the start.
    setFixedSize(sizeHint());
    update();
}

QColor Segment::fillColour() const
{
    const VeColors& c = VeContext::c(this);
    return isChosen() ? c.button : c.surface;
}

QColor Segment::outlineColour() const
{
    const VeColors& c = VeContext::c(this);
    return isChosen() ? c.button : c.line;
}

QColor Segment::textColour() const
{
    const VeColors& c = VeContext::c(this);
    return isChosen() ? c.onButton : c.ink;
}

QSize Segment::sizeHint() const
{
    // The 28 is the 14 that paintContent() leaves on each side. The label is drawn without an
    // ellipsis, so this width has to hold all of it.
    return {qCeil(28 + QFontMetricsF(labelFont(14)).horizontalAdvance(_label)), segmentHeight()};
}

QPainterPath Segment::shape() const { return stadium(QRectF(rect())); }

void Segment::paintBackground(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(outlineColour(), 1));
    p.setBrush(fillColour());
    p.drawPath(stadium(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

void Segment::paintContent(QPainter& p)
{
    p.setFont(labelFont(14));
    p.setPen(textColour());
    p.drawText(QRectF(rect()).adjusted(14, 0, -14, 0), Qt::AlignCenter | Qt::TextSingleLine, _label);
}

void Segment::focusInEvent(QFocusEvent* event)
{
    Pressable::focusInEvent(event);
    // A segment reached with Tab scrolls into view.
    if (auto* area = findAncestor<QScrollArea>(this))
        area->ensureWidgetVisible(this, 8, 0);
}

// ---- SegBase

SegBase::SegBase(const QStringList& labels, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("seg"));
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row grows to the width of the view when its segments need less, and keeps its own width
    // and scrolls when they need more.
    _scroll->setWidgetResizable(true);
    _scroll->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->viewport()->installEventFilter(this);

    _row = new QWidget;
    _row->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(_row);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(8);
    for (int i = 0; i < labels.size(); ++i) {
        auto* s = new Segment(labels[i], _row);
        s->onPressed = [this, i] {
            if (_tapped)
                _tapped(i);
        };
        row->addWidget(s);
        _segments.append(s);
    }
    // Takes up the spare width at the end, so that few segments stay together on the left.
    row->addStretch(1);
    _scroll->setWidget(_row);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scroll);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Sets the height for the window as it is now; followWide() then takes care of later changes.
    setWide(wideWindow(this));
    kit::followWide(this, [this](bool wide) { setWide(wide); });
}

void SegBase::setWide(bool wide)
{
    for (Segment* s : _segments)
        s->setWide(wide);
    // The height is fixed here because a scroll area does not take its height from the row inside.
    // Both size hints below report it through height().
    setFixedHeight(wide ? 36 : 44);
    updateGeometry();
}

void SegBase::setChosen(const QList<bool>& chosen)
{
    for (int i = 0; i < _segments.size(); ++i)
        _segments[i]->setChosen(chosen.value(i, false));
}

QSize SegBase::sizeHint() const { return {_row->sizeHint().width(), height()}; }
// No minimum width: the control may be narrower than its segments, which scroll.
QSize SegBase::minimumSizeHint() const { return {0, height()}; }

bool SegBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _scroll->viewport() && event->type() == QEvent::Wheel) {
        // A plain mouse wheel moves the row sideways while it can move that way; at either
        // end the page behind scrolls as usual.
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = _scroll->horizontalScrollBar();
        const QPoint d = wheel->angleDelta();
        // A sideways movement, as from a touchpad, wins over the vertical one of a plain wheel.
        const int delta = d.x() != 0 ? d.x() : d.y();
        if (bar->maximum() > 0 && delta != 0) {
            const bool canMove = delta > 0 ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
            if (canMove) {
                // One wheel notch is 120, so it moves the row by 60 pixels. The scroll bar keeps
                // the value in its range: from 20, a notch towards the start ends at 0 and not at
                // -40.
                bar->setValue(bar->value() - delta / 2);
                return true;
            }
        }
        event->ignore();
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- TickBox

TickBox::TickBox(bool ticked, QWidget* parent) : QWidget(parent), _ticked(ticked)
{
    setFixedSize(24, 24);
    // The box is only a picture of the state; a press on it goes to the row around it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TickBox::setTicked(bool ticked)
{
    if (ticked == _ticked)
        return;
    _ticked = ticked;
    update();
}

void TickBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VeColors& c = VeContext::c(this);
    if (_ticked) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        p.drawRoundedRect(QRectF(0, 0, 24, 24), 6, 6);
        drawIcon(p, Icon::check, QRectF(0, 0, 24, 24), c.onPrimary, 17);
    } else {
        p.setPen(QPen(c.strongLine, 2));
        p.setBrush(c.surface);
        // The pen of 2 reaches 1 beyond this path on each side, so the box covers the same 24 by
        // 24 with the same outer radius of 6 as the ticked one, and does not change size when
        // ticked.
        p.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);
    }
}

// ---- TickRow

namespace {
VeRowFields tickRowFields(const TickRowFields& f, TickBox* box)
{
    VeRowFields r;
    r.title = f.title;
    r.subtitle = f.subtitle;
    r.leading = box;
    // Passed on as it is, with no ticking added: the box changes when the owner calls setTicked().
    r.onTap = f.onTap;
    r.chevron = false;
    r.titleWeight = 500;
    r.selected = false;
    return r;
}
} // namespace

// Passes the new box to a second constructor, because it is needed twice: by the VeRow base, which
// shows it, and by _box, which keeps it for setTicked().
TickRow::TickRow(TickRowFields fields, QWidget* parent) : TickRow(fields, new TickBox(fields.ticked), parent) {}

TickRow::TickRow(const TickRowFields& fields, TickBox* box, QWidget* parent)
    : VeRow(tickRowFields(fields, box), parent), _box(box)
{
    setObjectName(QStringLiteral("tickRow"));
    setAccessibleRole(QAccessible::CheckBox);
    setChosen(fields.ticked);
}

void TickRow::setTicked(bool ticked)
{
    // The tick is held twice, in the painted box and as the row's chosen state, so both are set
    // together.
    if (_box)
        _box->setTicked(ticked);
    setChosen(ticked);
}

// ---- Switch

Switch::Switch(bool on, QWidget* parent) : Pressable(parent)
{
    setObjectName(QStringLiteral("switch"));
    setFixedSize(52, 32);
    setChosen(on);
}

QColor Switch::trackColour() const
{
    const VeColors& c = VeContext::c(this);
    return isOn() ? c.primary : c.strongLine;
}

QColor Switch::thumbColour() const
{
    const VeColors& c = VeContext::c(this);
    return isOn() ? c.onPrimary : c.surface;
}

QPainterPath Switch::shape() const { return stadium(QRectF(rect())); }

void Switch::paintBackground(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColour());
    p.drawPath(stadium(QRectF(rect())));
}

void Switch::paintContent(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = isOn() ? 24 : 20;
    // The centres 16 and 52 - 16 = 36 are those of the track's round ends, so the thumb sits
    // evenly in them. Its rim is 16 - 12 = 4 wide when on and 16 - 10 = 6 when off.
    const qreal cx = isOn() ? width() - 16 : 16;
    p.setPen(Qt::NoPen);
    p.setBrush(thumbColour());
    p.drawEllipse(QPointF(cx, height() / 2.0), d / 2, d / 2);
}

// ---- SwitchRow

namespace {
VeRowFields switchRowFields(const SwitchRowFields& f, Switch* sw)
{
    VeRowFields r;
    r.title = f.label;
    r.subtitle = f.subtitle;
    r.trailing = sw;
    r.chevron = false;
    r.titleWeight = 500;
    r.selected = false;
    return r;
}
} // namespace

SwitchRow::SwitchRow(SwitchRowFields fields, QWidget* parent) : SwitchRow(fields, new Switch(fields.value), parent) {}

// `fields` is read for the base before it is moved into _f, which holds because C++ initialises
// bases before members.
SwitchRow::SwitchRow(SwitchRowFields fields, Switch* sw, QWidget* parent)
    : VeRow(switchRowFields(fields, sw), parent), _f(std::move(fields)), _switch(sw)
{
    setObjectName(QStringLiteral("switchRow"));
    _switch->setAccessibleName(_f.label);
    // The switch and the rest of the row lead to the same flip(), so a tap on either asks for the
    // same change.
    _switch->onPressed = [this] { flip(); };
    setOnTap([this] { flip(); });
}

void SwitchRow::setValue(bool value)
{
    _f.value = value;
    _switch->setOn(value);
}

// Reports the value wanted and changes nothing itself: the switch moves when the owner answers
// with setValue(). If the owner does nothing, as after a failed save, the switch stays and the
// next tap asks for the same value again.
void SwitchRow::flip()
{
    if (_f.onChanged)
        _f.onChanged(!_f.value);
}

// ---- MessageField

MessageField::MessageField(MessageFieldFields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    setObjectName(QStringLiteral("messageField"));
    _controller = _f.controller ? _f.controller : new TextController({}, this);
    new unsent::Work(this, [c = QPointer<TextController>(_controller)] { return c && c->isUnsent(); });
    // shownLines() clamps between 1 and this number, and std::clamp needs the upper bound not to
    // be below the lower.
    _f.maxLines = std::max(1, _f.maxLines);

    auto* col = new ColLayout(6, this);
    _frame = new FieldFrame(this);
    _frame->setPadding(_f.contentPadding.value_or(QMargins(14, 14, 14, 14)));
    _editor = new PlainEditor(16, kLineHeight);
    _editor->setObjectName(QStringLiteral("messageField.editor"));
    _editor->setPlaceholderText(_f.hint);
    _editor->setAccessibleName(_f.semanticLabel.value_or(_f.hint));
    _editor->setInputMethodHints(Qt::ImhMultiLine);
    _editor->setFixedHeight(kLineHeight);
    // Filled before textChanged is connected, so the starting text is not reported back to the
    // controller as typing.
    _editor->setText(_controller->text());
    _editor->installEventFilter(this);
    _frame->setContent(_editor);
    setFocusProxy(_editor);
    col->addWidget(_frame);

    if (kit::onDesktop()) {
        _keyHint = new VText(QStringLiteral("Enter to send · Shift+Enter for a new line"), TextStyle{}, this);
        _keyHint->setObjectName(QStringLiteral("messageField.keys"));
        col->addWidget(_keyHint);
    }

    connect(_editor, &QTextEdit::textChanged, this, [this] {
        if (!_syncing && _controller) {
            // Raised while the controller emits, so the handler of changed() below returns at once
            // and leaves the editor and its cursor alone. fit() runs whoever changed the text.
            _syncing = true;
            _controller->type(_editor->text());
            _syncing = false;
        }
        fit();
    });
    // Catches changes of the line count that come from wrapping and not from an edit.
    connect(_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fit(); });
    connect(_controller, &TextController::changed, this, [this](const QString& text) {
        if (_syncing)
            return;
        // The editor emits textChanged during setText(); with the flag up that is not passed to
        // type(), so a text from the program goes one way only.
        _syncing = true;
        _editor->setText(text);
        _syncing = false;
        fit();
    });
    restyle();
    kit::onThemeChange(this, [this] { restyle(); });
}

void MessageField::restyle()
{
    if (_keyHint)
        _keyHint->setStyle(ts(this, {.size = 12, .height = 16, .color = VeContext::c(this).muted}));
}

QString MessageField::text() const { return _editor->text(); }

void MessageField::setText(const QString& text)
{
    if (_controller)
        _controller->setText(text);
    else
        _editor->setText(text);
}

// Only holds back _send(); the user can go on typing the next message meanwhile.
void MessageField::setSending(bool sending) { _f.sending = sending; }

// The field grows with its text up to maxLines: with a limit of 5, three lines show as 3 and eight
// as 5, and the rest scrolls.
int MessageField::shownLines() const { return std::clamp(_editor->lineCount(), 1, _f.maxLines); }

void MessageField::fit()
{
    const int h = shownLines() * kLineHeight;
    // Setting the height resizes the editor, and that Resize event calls fit() again through
    // eventFilter(); this test ends the round once the height is right. The minimum is compared
    // too because FieldFrame::sizeHint() takes its height from there.
    if (_editor->height() != h || _editor->minimumHeight() != h) {
        _editor->setFixedHeight(h);
        _frame->updateGeometry();
        updateGeometry();
    }
    _editor->ensureCursorVisible();
}

void MessageField::_send()
{
    // A text of spaces and line breaks counts as empty. onSend gets no argument and the text is
    // not cleared here, so it is still in the field while the callback runs.
    if (_f.sending || _editor->text().trimmed().isEmpty() || !_f.onSend)
        return;
    guarded("MessageField onSend", [&] { _f.onSend(); });
}

bool MessageField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _editor) {
        // Off the desktop Enter is not caught, so it makes a new line as usual in a text edit.
        if (event->type() == QEvent::KeyPress && kit::onDesktop()) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Only Shift is excluded, so Ctrl+Enter sends too, before PlainEditor could pass it on
            // to the form. Shift+Enter goes through to PlainEditor, which starts a new paragraph.
            if (isEnterKey(key->key()) && !(key->modifiers() & Qt::ShiftModifier)) {
                // While an input method composes, Enter belongs to it.
                const QTextBlock block = _editor->textCursor().block();
                const bool composing = block.layout() && !block.layout()->preeditAreaText().isEmpty();
                if (composing)
                    return false;
                _send();
                // The key is used up even when _send() refused, so Enter in an empty field or
                // during a send adds no line.
                return true;
            }
        } else if (event->type() == QEvent::Resize) {
            // Another width can wrap the text into more or fewer lines, so the height is worked
            // out again.
            fit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kit
