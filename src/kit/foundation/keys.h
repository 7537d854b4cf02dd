#pragma once
// The desktop's keyboard habits, written once for every screen:
//
//   kit::foundation::pressOnEnter(form, save);               // Enter in a one-line field presses Save
//   kit::foundation::arrowsThrough(panel, [this] { return _results; }, _field);
//   kit::foundation::focusFirstMessage(button);              // after a refused action: into view, focused
//
// Enter in a one-line field of `form` presses its main action; Ctrl+Enter does so from a
// multi-line field. A field that moves on with Enter (InputAction::next) does that instead,
// and a focused button takes Enter for itself. Page Up, Page Down, Home and End scroll the page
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

// Presses `button` as its key would: false (and nothing happens) when it is absent, hidden,
// disabled or busy.
bool pressNow(QAbstractButton* button);

// The main action of `form`: the first of `candidates` that is shown now (a form whose stages
// show one main button at a time passes them all). Replaces an earlier call on the same form.
void pressOnEnter(QWidget* form, QList<QPointer<QAbstractButton>> candidates);
void pressOnEnter(QWidget* form, QAbstractButton* main);

// Up and Down move the keyboard focus through the pressable rows that list() holds now, in
// reading order; Down in `field` (a search field, say) goes to the first row and Up on the first
// row comes back to it; Enter in `field` opens the only row when there is exactly one. The keys
// are caught on `owner`, which holds both the rows and the field.
void arrowsThrough(QWidget* owner, std::function<QWidget*()> list, QWidget* field = nullptr);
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

// Once per application (the kit calls it): the page keys scroll the focused page.
void installPageKeys();

} // namespace kit::foundation
