#pragma once
// The application's short questions: whether the user is sure, why, which one, which day.
// Each is awaited and ends with the answer, or with nothing when closed without one: "Cancel",
// a tap beside it, dragging the sheet down, Esc, and the calling widget going away all count
// as no answer. None of them sends anything to the server.
//
//   sheets::ConfirmOptions danger{.danger = true};   // options as a named local: see below
//   if (!co_await sheets::confirm(this, "Delete", "Delete this note?", danger))
//       co_return;
//   const auto reason = co_await sheets::askText(this, "Put on hold", "Why?", "Hold the task");
//   sheets::PickOneOptions<QString> chosen{.selected = _kind};
//   const auto kind = co_await sheets::pickOne<QString>(this, choices, "Kind", chosen);
//
// Never build an options struct inside the co_await expression itself: g++ 12 destroys such an
// aggregate temporary twice (tests/lint names every place that does).
//
// Every sheet takes its form once, when it is asked: a dialog 480 wide on a wide window, a
// bottom sheet (at most 640 wide, with a drag handle) on anything narrower.
#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace kit::foundation {
class Overlay;
}

namespace kit::foundation {
class ShrinkScrollArea;
class ColLayout;
} // namespace kit::foundation

namespace kit {

class VeButton;

namespace sheets {

enum class SheetForm { dialog, bottom };

// The form a sheet asked from `context` now takes: a dialog when its window is wide.
SheetForm formFor(const QWidget* context);

// The frame around a sheet's content, inside the window's overlay layer (objectName "sheet").
// The content closes it through close(); the bottom form also closes when dragged down.
class Sheet : public QWidget {
    Q_OBJECT
public:
    Sheet(SheetForm form, QWidget* window, QWidget* parent = nullptr);

    // The sheet that holds `w`, or nullptr.
    static Sheet* of(const QWidget* w);

    SheetForm form() const { return _form; }
    // Sets the content (the sheet takes it).
    void setContent(QWidget* content);
    QWidget* content() const { return _content; }
    // The window the sheet was asked in, whose height the content's caps follow.
    QWidget* hostWindow() const { return _window; }
    QWidget* handle() const { return _handle; }
    // Closes with a value; close() without one is a dismissal.
    void close(const QVariant& value);
    void dismiss();

    // Dragging (the bottom form): the card follows the pointer down; let go past 40% of its
    // height, or with a quick flick down, and the sheet is dismissed, else it springs back.
    void dragTo(qreal dy);
    void endDrag(qreal velocity);
    qreal dragOffset() const { return _drag; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    QMargins frame() const;

    SheetForm _form;
    QPointer<QWidget> _window;
    QWidget* _handle = nullptr;
    QWidget* _content = nullptr;
    qreal _drag = 0;
    qreal _pressY = 0;
    qint64 _lastMs = 0;
    qreal _lastY = 0;
    qreal _velocity = 0;
    bool _dragging = false;
};

// Builds the content of a sheet, given the sheet itself (its own context).
using SheetBuilder = std::function<QWidget*(Sheet* sheet)>;

// Shows the content the window suits and completes with the value it closed with; none when
// dismissed or when `context` goes away while it is open. The form is chosen now and kept.
QCoro::Task<std::optional<QVariant>> showSheet(QWidget* context, SheetBuilder builder);

// ---- The question layout, shared by confirm, askText, the reminder sheet and askForm.

struct QuestionFields {
    QString title = {};
    std::optional<QString> about = {};
    QList<QWidget*> blocks = {}; // between the head and the buttons; nullptr ones are skipped
    VeButton* main = nullptr;    // the main button
    std::function<void()> onCancel = {};
    bool scrolls = true; // in a scroll area when taller than the room
    QString cancelLabel = QStringLiteral("Cancel");
    bool cancelFirst = false; // the focus starts on the second button, the one that keeps things as they are
};

// Side padding 16, none above, 20 below, 16 between blocks: the head (title 22/28 w600, the
// about line 15 in muted 4 below), the blocks, then the main button over "Cancel" (text, 44).
// Enter in a one-line field (Ctrl+Enter in a multi-line one) presses the main button.
class Question : public QWidget {
    Q_OBJECT
public:
    explicit Question(QuestionFields fields, QWidget* parent = nullptr);
    VeButton* mainButton() const { return _main; }
    VeButton* cancelButton() const { return _cancel; }
    QWidget* body() const { return _body; }
    // Inserts a block before the buttons (or at `index` among the blocks).
    void insertBlock(int index, QWidget* block);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    VeButton* _main = nullptr;
    VeButton* _cancel = nullptr;
    bool _cancelFirst = false;
    bool _focusedOnce = false;
    QWidget* _body = nullptr;
    foundation::ColLayout* _col = nullptr;
    int _blocks = 0;
    foundation::ShrinkScrollArea* _scroll = nullptr;
};

// ---- The questions

struct ConfirmOptions {
    std::optional<QString> about = std::nullopt;  // a line under the title
    bool danger = false;                          // the action button in the danger look
    std::optional<QString> cancel = std::nullopt; // the second button's label; "Cancel" unset
    bool cancelFirst = false;                     // the focus starts on the second button
};

// The kit's question before a layer with typed or chosen things in it closes: "Discard what
// you typed?" with "Keep editing" and "Discard". True for "Discard". The focus starts on "Keep
// editing": a second press of the key that asked keeps the typing.
QCoro::Task<bool> askDiscard(QWidget* context);

// True when the action button was pressed; false for "Cancel" and every dismissal.
QCoro::Task<bool> confirm(QWidget* context, QString actionLabel, QString title, ConfirmOptions options = {});

struct AskTextOptions {
    std::optional<QString> about = std::nullopt;
    std::optional<QString> hint = std::nullopt;
    QString initial = {};
    bool mustFill = true;   // the button stays off while the trimmed text is empty
    QStringList quick = {}; // quick answers as pills under "Or pick a common reason"
};

// The trimmed text (empty when mustFill is off and nothing was typed), or none.
QCoro::Task<std::optional<QString>> askText(QWidget* context, QString submitLabel, QString fieldLabel, QString title,
                                            AskTextOptions options = {});

// One choice of pickOne and pickMany.
template<class T>
struct Choice {
    T value = {};
    QString label = {};
    std::optional<QString> sub = {};
    QWidget* leading = nullptr; // an IconTile or an Avatar; the sheet takes it
};

// One row as the untyped sheets see it.
struct ChoiceRow {
    QString label;
    std::optional<QString> sub;
    QWidget* leading = nullptr;
};

// By position: the chosen row's index, or none.
QCoro::Task<std::optional<int>> pickOneAt(QWidget* context, QList<ChoiceRow> rows, QString title,
                                          std::optional<int> selected);
// By position: the ticked rows' indices in the order ticked, or none.
QCoro::Task<std::optional<QList<int>>> pickManyAt(QWidget* context, QList<ChoiceRow> rows);

template<class T>
struct PickOneOptions {
    std::optional<T> selected = std::nullopt; // ticked in the list
};

template<class T>
QCoro::Task<std::optional<T>> pickOne(QWidget* context, QList<Choice<T>> choices, QString title,
                                      PickOneOptions<T> options = {})
{
    QList<ChoiceRow> rows;
    std::optional<int> selected;
    for (int i = 0; i < choices.size(); ++i) {
        rows.append({choices[i].label, choices[i].sub, choices[i].leading});
        if (!selected && options.selected && choices[i].value == *options.selected)
            selected = i;
    }
    const std::optional<int> at = co_await pickOneAt(context, std::move(rows), std::move(title), selected);
    if (!at || *at < 0 || *at >= choices.size())
        co_return std::nullopt;
    co_return choices[*at].value;
}

// The ticked values in the order they were ticked ("Add" with none ticked gives an empty list).
template<class T>
QCoro::Task<std::optional<QList<T>>> pickMany(QWidget* context, QList<Choice<T>> choices)
{
    QList<ChoiceRow> rows;
    for (const Choice<T>& c : choices)
        rows.append({c.label, c.sub, c.leading});
    const std::optional<QList<int>> at = co_await pickManyAt(context, std::move(rows));
    if (!at)
        co_return std::nullopt;
    QList<T> out;
    for (int i : *at)
        if (i >= 0 && i < choices.size())
            out.append(choices[i].value);
    co_return out;
}

struct DayBounds {
    std::optional<QDate> first = std::nullopt; // default: 1 January two years back
    std::optional<QDate> last = std::nullopt;  // default: 1 January five years ahead
};

// The selectable range pickDay offers by default, by the year of `today`.
std::pair<QDate, QDate> defaultDayRange(QDate today);

// The day picker (objectName "dayPicker"): a calendar from `first` to `last`, opening on
// `initial` (today when none; moved into the range when outside it). The chosen day, or none.
QCoro::Task<std::optional<QDate>> pickDay(QWidget* context, std::optional<QDate> initial, DayBounds bounds = {});

// The time question (objectName "timePicker"): a title over columns of hours and minutes (and
// AM/PM for 12-hour times), opening on `initial`. Up and Down, the wheel, or typed digits move
// the focused column; Left and Right (or Tab) go from column to column; Enter takes the time.
QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial);

// The columns of the time question (objectName "timePicker.edit"; the columns are
// "timePicker.hour", "timePicker.minute" and "timePicker.ampm").
class TimePicker : public QWidget {
    Q_OBJECT
public:
    explicit TimePicker(QTime initial, QWidget* parent = nullptr);
    QTime time() const;
    void setTime(QTime time);

private:
    class Column;
    Column* _hour;
    Column* _minute;
    Column* _half;
};

} // namespace sheets

} // namespace kit
  // namespace sheets
