#pragma once
// The kit's inputs: the labelled text field, the picker field, pills, segments, the tick box
// and its row, the switch row and the message field of chats, comments and notes.
//
// None of them owns the screen's state. The screen keeps a TextController per text field (or
// reads the field's own), the chosen values and the flags, and calls the setters; the widgets
// are never rebuilt, so typed text, cursor, undo and focus survive.
//
//   auto* name = new VeField({.label = "Name", .controller = _name, .hint = "Full name"});
//   name->setError(err.field("name"));
//   auto* kind = new Pills<QString>({.items = {{"general", "General"}, {"company", "Company"}},
//                                   .selected = {_kind},
//                                   .onTap = [this](const QString& v) { _kind = v; rebuild(); }});
//   auto* period = new Seg<QString>({.items = periods, .value = _period, .onTap = ...});
//   auto* box = new MessageField({.controller = _text, .hint = "Write a note", .maxLines = 4,
//                                 .onSend = [this] { send(); }});
#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"
#include "kit/cards.h"
#include "kit/options.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLineEdit;
class QScrollArea;
namespace kit {
class VeColors;
}
namespace kit::foundation {
class ColLayout;
class FlowLayout;
class VText;
} // namespace kit::foundation

namespace kit {

// ---- Text

// The text of one field, owned by the screen, so that it outlives any rebuild of the field.
// A field bound to it shows every change and writes the user's edits back.
class TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(QString text = {}, QObject* parent = nullptr);
    QString text() const { return _text; }
    // The program's text (loaded, suggested, cleared after a send): nothing typed is pending
    // after it. Emits changed when the text differs.
    void setText(const QString& text);
    void clear() { setText({}); }
    // What the person typed.
    void type(const QString& text);
    // Typed text that differs from what the program last put here (white space aside).
    bool isUnsent() const { return _text.trimmed() != _given.trimmed(); }

signals:
    void changed(const QString& text);

private:
    QString _text;
    QString _given;
};

// The keyboard a field asks for. On a desktop these are only hints to an input method;
// nothing filters what is typed (the server checks).
enum class KeyboardKind { text, multiline, number, email, phone, url };

// The action key of a one-line field: `next` moves the focus on with Enter, `done` lets go of
// it; the rest are hints.
enum class InputAction { none, next, done, go, search, send, newline };

// The outline of a text field: surface fill, corners of 10; 1.5 px strongLine, 2 px ink while
// the editor inside has focus, danger with an error (2 px when focused too); 2 px in the focus
// colour while the keyboard put the focus there. The content sits
// inside the padding (14 all round by default).
class FieldFrame : public QWidget {
    Q_OBJECT
public:
    explicit FieldFrame(QWidget* parent = nullptr);
    // The row inside the frame: an optional leading text, then the editor.
    void setContent(QWidget* editor, QWidget* leading = nullptr);
    QWidget* editor() const { return _editor; }
    void setPadding(QMargins padding);
    QMargins padding() const { return _padding; }
    void setError(bool error);
    bool hasError() const { return _error; }
    bool isFocused() const;

    // The outline now: its colour and width.
    QColor outlineColour() const;
    qreal outlineWidth() const;

    static constexpr qreal kRadius = 10;

    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QPointer<QWidget> _editor;
    QPointer<QWidget> _leading;
    QMargins _padding{14, 14, 14, 14};
    bool _error = false;
    bool _keyboardFocus = false;
};

// A frameless, transparent plain-text editor with a fixed line height: pasted text arrives
// without its formatting, and Tab moves the focus on. The base of multi-line fields.
class PlainEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit PlainEditor(qreal fontSize, qreal lineHeight, QWidget* parent = nullptr);
    QString text() const { return toPlainText(); }
    // Replaces the text (cursor to the end) when it differs.
    void setText(const QString& text);
    qreal lineHeight() const { return _lineHeight; }
    // The number of laid-out lines (wrapped lines count), at least 1.
    int lineCount() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void applyLineHeight();
    qreal _lineHeight;
};

struct VeFieldFields {
    QString label = {};
    TextController* controller = nullptr; // absent: the field keeps a text of its own
    std::optional<QString> hint = {};
    std::optional<QString> note = {};
    std::optional<QString> error = {}; // under the field, at most 3 lines
    int lines = 1;                     // 2 or more: a multi-line editor that high
    std::optional<KeyboardKind> keyboardType = {};
    bool obscure = false;                               // bullets, one line, no capitals or predictions
    std::function<void(const QString&)> onChanged = {}; // every edit by the user
    bool autofocus = false;
    std::optional<QString> prefixText = {}; // in front of the text, e.g. "₹ "
    std::optional<InputAction> textInputAction = {};
};

// A labelled text field (objectName "veField"; the editor is "veField.editor").
class VeField : public QWidget {
    Q_OBJECT
public:
    explicit VeField(VeFieldFields fields = {}, QWidget* parent = nullptr);

    TextController* controller() const { return _controller; }
    QString text() const;
    void setText(const QString& text);
    void setError(std::optional<QString> error);
    void setNote(std::optional<QString> note);
    void setHint(const QString& hint);

    // The editor: a QLineEdit for one line or obscured text, else a PlainEditor.
    QWidget* editor() const { return _editor; }
    QLineEdit* lineEdit() const { return _line; }
    PlainEditor* plainEdit() const { return _plain; }
    FieldFrame* frame() const { return _frame; }
    foundation::VText* errorText() const { return _errorText; }
    foundation::VText* noteText() const { return _noteText; }
    // The keyboard in effect: keyboardType, else multi-line from 2 lines on, else text.
    KeyboardKind keyboard() const;

    static constexpr int kLineHeight = 23;
    std::optional<InputAction> textInputAction() const { return _f.textInputAction; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void restyle();
    void userEdited(const QString& text);
    void controllerChanged(const QString& text);

    VeFieldFields _f;
    QPointer<TextController> _controller;
    foundation::VText* _label = nullptr;
    FieldFrame* _frame = nullptr;
    foundation::VText* _prefix = nullptr;
    QWidget* _editor = nullptr;
    QLineEdit* _line = nullptr;
    PlainEditor* _plain = nullptr;
    foundation::VText* _errorText = nullptr;
    foundation::VText* _noteText = nullptr;
    bool _focusedOnce = false;
    bool _syncing = false;
};

// ---- Picker field

struct PickerFieldFields {
    QString label = {};
    QString value = {}; // what the box shows
    std::function<void()> onTap = {};
    QWidget* dot = nullptr; // a Dot before the value (the field takes it)
    std::optional<QString> note = {};
    foundation::Icon icon = foundation::Icon::expand_more; // at the right end
    bool placeholder = false;                              // the value is a prompt, not a choice: muted
};

// A label over a tappable box showing a chosen value (objectName "pickerField"; the box is
// "pickerField.box").
class PickerField : public QWidget {
    Q_OBJECT
public:
    explicit PickerField(PickerFieldFields fields = {}, QWidget* parent = nullptr);

    void setValue(const QString& value, bool placeholder = false);
    void setNote(std::optional<QString> note);
    void setOnTap(std::function<void()> onTap);
    foundation::Pressable* box() const { return _box; }
    foundation::VText* valueText() const { return _value; }
    foundation::VText* noteText() const { return _noteText; }
    bool isPlaceholder() const { return _f.placeholder; }

    // The value's colour: muted for a prompt, ink for a choice.
    static QColor valueColour(const kit::VeColors& c, bool placeholder);

private:
    void restyle();
    PickerFieldFields _f;
    foundation::VText* _label = nullptr;
    foundation::Pressable* _box = nullptr;
    foundation::VText* _value = nullptr;
    foundation::VText* _noteText = nullptr;
};

// ---- Pills and segments: the generic wrappers below map values to positions.

// A stadium 46 high with 18 px at the sides and its label at 15/600 (objectName "pill"), with
// an 18 px icon 8 before the label when given.
class Pill : public foundation::Pressable {
    Q_OBJECT
public:
    explicit Pill(const QString& label, QWidget* parent = nullptr);
    Pill(const QString& label, foundation::Icon icon, QWidget* parent = nullptr);
    QString label() const { return _label; }
    void setLabel(const QString& label);
    foundation::Icon icon() const { return _icon; }
    QColor fillColour() const;
    QColor outlineColour() const;
    QColor textColour() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kHeight = 46;

protected:
    QPainterPath shape() const override;
    void paintBackground(QPainter& p) override;
    void paintContent(QPainter& p) override;

private:
    QString _label;
    foundation::Icon _icon = foundation::Icon::none;
};

// Pills by position.
class PillsBase : public QWidget {
    Q_OBJECT
public:
    PillsBase(const QStringList& labels, std::optional<QString> title, QWidget* parent = nullptr);
    QList<Pill*> pills() const { return _pills; }
    foundation::VText* titleText() const { return _title; }
    // Which pills are chosen, by position.
    void setChosen(const QList<bool>& chosen);

protected:
    std::function<void(int)> _tapped;

private:
    foundation::VText* _title = nullptr;
    QList<Pill*> _pills;
};

// A wrapping group of round choice buttons, 8 px apart; an optional title above.
template<class T>
class Pills : public PillsBase {
public:
    struct Fields {
        OptionItems<T> items = {};
        QList<T> selected = {};
        std::function<void(const T&)> onTap = {};
        std::optional<QString> title = {};
    };
    explicit Pills(Fields fields, QWidget* parent = nullptr)
        : PillsBase(optionLabels(fields.items), fields.title, parent), _f(std::move(fields))
    {
        _tapped = [this](int i) { tapOption(_f.items, _f.onTap, i); };
        setSelected(_f.selected);
    }
    void setSelected(const QList<T>& selected)
    {
        _f.selected = selected;
        QList<bool> chosen;
        for (const auto& item : _f.items)
            chosen.append(selected.contains(item.first));
        setChosen(chosen);
    }
    void setOnTap(std::function<void(const T&)> onTap) { _f.onTap = std::move(onTap); }

private:
    Fields _f;
};

// A segment: a stadium 36 high on a wide window and 44 otherwise, 14 px at the sides, its
// label at 14/600 (objectName "segment").
class Segment : public foundation::Pressable {
    Q_OBJECT
public:
    explicit Segment(const QString& label, QWidget* parent = nullptr);
    QString label() const { return _label; }
    void setWide(bool wide);
    int segmentHeight() const { return _wide ? 36 : 44; }
    QColor fillColour() const;
    QColor outlineColour() const;
    QColor textColour() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QPainterPath shape() const override;
    void paintBackground(QPainter& p) override;
    void paintContent(QPainter& p) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QString _label;
    bool _wide = false;
};

// Segments by position, in a row that scrolls sideways (the wheel scrolls it too).
class SegBase : public QWidget {
    Q_OBJECT
public:
    explicit SegBase(const QStringList& labels, QWidget* parent = nullptr);
    QList<Segment*> segments() const { return _segments; }
    QScrollArea* scrollArea() const { return _scroll; }
    void setChosen(const QList<bool>& chosen);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::function<void(int)> _tapped;

private:
    void setWide(bool wide);
    QScrollArea* _scroll;
    QWidget* _row;
    QList<Segment*> _segments;
};

// A scrolling row of segments for one choice; each is followed by 8 px, the last included.
template<class T>
class Seg : public SegBase {
public:
    struct Fields {
        OptionItems<T> items = {};
        std::optional<T> value = {};
        std::function<void(const T&)> onTap = {};
    };
    explicit Seg(Fields fields, QWidget* parent = nullptr)
        : SegBase(optionLabels(fields.items), parent), _f(std::move(fields))
    {
        _tapped = [this](int i) { tapOption(_f.items, _f.onTap, i); };
        setValue(_f.value);
    }
    void setValue(std::optional<T> value)
    {
        _f.value = std::move(value);
        QList<bool> chosen;
        for (const auto& item : _f.items)
            chosen.append(_f.value && item.first == *_f.value);
        setChosen(chosen);
    }
    void setOnTap(std::function<void(const T&)> onTap) { _f.onTap = std::move(onTap); }

private:
    Fields _f;
};

// ---- Ticks and switches

// A box 24 by 24, corners of 6: ticked, primary with a tick at 17 in onPrimary; else surface
// inside a 2-px strongLine border.
class TickBox : public QWidget {
    Q_OBJECT
public:
    explicit TickBox(bool ticked = false, QWidget* parent = nullptr);
    bool isTicked() const { return _ticked; }
    void setTicked(bool ticked);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _ticked;
};

struct TickRowFields {
    QString title = {};
    std::optional<QString> subtitle = {};
    bool ticked = false;
    std::function<void()> onTap = {};
};

// A row with a tick box in front, reported as a check box (objectName "tickRow").
class TickRow : public VeRow {
    Q_OBJECT
public:
    explicit TickRow(TickRowFields fields = {}, QWidget* parent = nullptr);
    bool isTicked() const { return _box->isTicked(); }
    void setTicked(bool ticked);
    TickBox* tickBox() const { return _box; }

private:
    TickRow(const TickRowFields& fields, TickBox* box, QWidget* parent);
    TickBox* _box;
};

// The painted switch: a track 52 by 32 with its thumb; on, primary with an onPrimary thumb;
// off, strongLine with a surface thumb (objectName "switch").
class Switch : public foundation::Pressable {
    Q_OBJECT
public:
    explicit Switch(bool on = false, QWidget* parent = nullptr);
    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChosen(on); }
    QColor trackColour() const;
    QColor thumbColour() const;
    QSize sizeHint() const override { return {52, 32}; }

protected:
    QPainterPath shape() const override;
    void paintBackground(QPainter& p) override;
    void paintContent(QPainter& p) override;
};

struct SwitchRowFields {
    QString label = {};
    std::optional<QString> subtitle = {};
    bool value = false;
    std::function<void(bool)> onChanged = {};
};

// A row with a switch at its end; the switch or a tap anywhere on the row asks for the
// opposite of `value` (objectName "switchRow").
class SwitchRow : public VeRow {
    Q_OBJECT
public:
    explicit SwitchRow(SwitchRowFields fields = {}, QWidget* parent = nullptr);
    bool value() const { return _f.value; }
    void setValue(bool value);
    void setOnChanged(std::function<void(bool)> onChanged) { _f.onChanged = std::move(onChanged); }
    Switch* switchControl() const { return _switch; }

private:
    SwitchRow(SwitchRowFields fields, Switch* sw, QWidget* parent);
    void flip();
    SwitchRowFields _f;
    Switch* _switch;
};

// ---- Message field

struct MessageFieldFields {
    TextController* controller = nullptr; // absent: the field keeps a text of its own
    QString hint = {};
    std::function<void()> onSend = {};
    bool sending = false;
    int maxLines = 4;
    std::optional<QMargins> contentPadding = {}; // absent: the theme's 14 all round
    std::optional<QString> semanticLabel = {};   // absent: the hint
};

// The growing text field of chats, comments and notes (objectName "messageField"; the editor is
// "messageField.editor"). From 1 to maxLines lines high, then it scrolls. On a desktop, Enter
// (or the keypad's) without Shift sends instead of typing a line; Shift+Enter starts one.
class MessageField : public QWidget {
    Q_OBJECT
public:
    explicit MessageField(MessageFieldFields fields = {}, QWidget* parent = nullptr);

    TextController* controller() const { return _controller; }
    QString text() const;
    void setText(const QString& text);
    bool isSending() const { return _f.sending; }
    void setSending(bool sending);
    void setOnSend(std::function<void()> onSend) { _f.onSend = std::move(onSend); }

    PlainEditor* editor() const { return _editor; }
    FieldFrame* frame() const { return _frame; }
    foundation::VText* keyHint() const { return _keyHint; } // nullptr off the desktop
    // Lines shown now, between 1 and maxLines.
    int shownLines() const;

    static constexpr int kLineHeight = 22;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sends when not sending and the trimmed text is not empty.
    void _send();
    void fit();
    void restyle();

    MessageFieldFields _f;
    QPointer<TextController> _controller;
    FieldFrame* _frame;
    PlainEditor* _editor;
    foundation::VText* _keyHint = nullptr;
    bool _syncing = false;
};

} // namespace kit
