#pragma once
// The desktop's keyboard habits, written once for every screen:
//
//   kit::foundation::pressOnEnter(form, save);               // Enter in a one-line field presses Save
//   kit::foundation::arrowsThrough(panel, [this] { return _results; }, _field);
//   kit::foundation::focusFirstMessage(button);              // after a refused action: into view, focused
//
// Enter in a one-line field of `form` goes on to the next field (of one line or of several), and
// presses the form's main action from the last field; Ctrl+Enter presses it from any field. A multi-line field
// keeps Enter for its new lines, a field that moves on with Enter (InputAction::next) does that
// itself, and a focused button takes Enter for itself. Page Up, Page Down, Home and End scroll the page
// that holds the focus whenever the focused control has no use for them.
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace kit::foundation {

// The dynamic property a field sets on itself while it shows a message under it, and that a
// form's message line of its own carries (a line that belongs to a control names that control
// as its focus proxy).
inline constexpr char kShowsMessage[] = "kitShowsMessage";
// The dynamic property of a one-line field that does something of its own with Enter (adds the
// line typed): a form's Enter leaves it alone.
inline constexpr char kTakesEnter[] = "kitTakesEnter";

// Presses `button` as its key would: false (and nothing happens) when it is absent, hidden,
// disabled or busy.
bool pressNow(QAbstractButton* button);

// The main action of `form`: the first of `candidates` that is shown now (a form whose stages
// show one main button at a time passes them all). Replaces an earlier call on the same form.
void pressOnEnter(QWidget* form, QList<QPointer<QAbstractButton>> candidates);
void pressOnEnter(QWidget* form, QAbstractButton* main);

// Up and Down move the keyboard focus through the pressable rows that list() holds now, in
// reading order; Down in `field` (a search field, say) goes to the first row and Up on the first
// row comes back to it; Enter in `field` opens the only row when there is exactly one (or, for a
// list of choices, does nothing: a choice is changed only on the row the arrows went to); what
// is typed on a row goes on in `field`. The keys are caught on `owner`, which holds both the
// rows and the field.
enum class EnterInField { onlyRow, nothing };
void arrowsThrough(QWidget* owner, std::function<QWidget*()> list, QWidget* field = nullptr,
                   EnterInField enter = EnterInField::onlyRow);
// The rows arrowsThrough moves through, in reading order.
QList<QWidget*> rowsOf(const QWidget* list);

// After a refused action: the first widget, in reading order, that shows a message in the layer
// (or, outside any layer, the window) of `from` is scrolled into view, with kMessageRoom around
// it, in every scroll area that holds it, and the focus goes to it (or its focus proxy) unless
// it takes no focus; with none nothing moves. True when one was found.
bool focusFirstMessage(const QWidget* from);
inline constexpr int kMessageRoom = 16;

// After a form changed its stage (its fields swapped): the focus goes to the first field, in
// reading order, that `stage` shows, never to whatever the focus chain holds next (a back
// button). True when it moved.
bool focusFirstField(const QWidget* stage);

// The controls Tab stops at under `root`, in the order its layouts place them: a column top to
// bottom, a row left to right, a form's columns one after the other. Only what is shown, enabled
// and takes Tab; a control that hands its focus on is left for the one it hands it to.
QList<QWidget*> tabStops(const QWidget* root);
// Tab (or Shift+Tab) from `focus` through `stops`, round: false when `focus` is none of them.
bool tabThrough(const QList<QWidget*>& stops, const QWidget* focus, bool next);

// Once per application (the kit calls it): the page keys scroll the focused page.
void installPageKeys();

} // namespace kit::foundation
