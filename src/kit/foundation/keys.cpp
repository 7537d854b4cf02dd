#include "kit/foundation/keys.h"

#include "kit/foundation/lookup.h"
#include "kit/foundation/overlay.h"
#include "kit/foundation/pressable.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

namespace kit::foundation {

namespace {

bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

Qt::KeyboardModifiers plainMods(const QKeyEvent* e) { return e->modifiers() & ~Qt::KeypadModifier; }

// Reading order: top to bottom, then left to right, in `root`'s coordinates.
void sortByReading(QList<QWidget*>& widgets, const QWidget* root)
{
    std::stable_sort(widgets.begin(), widgets.end(), [root](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(root, QPoint(0, 0));
        const QPoint pb = b->mapTo(root, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
}

bool isLineField(const QWidget* w)
{
    auto* line = qobject_cast<const QLineEdit*>(w);
    return line && !line->isReadOnly() && !line->property(kTakesEnter).toBool();
}

bool isTextField(const QWidget* w)
{
    if (isLineField(w))
        return true;
    auto* text = qobject_cast<const QTextEdit*>(w);
    return text && !text->isReadOnly();
}

class EnterPresser : public QObject {
public:
    EnterPresser(QWidget* form, QList<QPointer<QAbstractButton>> candidates)
        : QObject(form), _form(form), _candidates(std::move(candidates))
    {
        setObjectName(QStringLiteral("kit.enterPresser"));
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != _form || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isEnter(key) || key->isAutoRepeat())
            return false;
        // The key comes up from the focused control, which had no use for it.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !_form->isAncestorOf(focus))
            return false;
        const Qt::KeyboardModifiers mods = plainMods(key);
        // Ctrl+Enter sends from anywhere in the form; a plain Enter only from a one-line field,
        // and only from the form's last field: before it, Enter goes on to the next field.
        if (mods == Qt::ControlModifier)
            return press();
        if (mods != Qt::NoModifier || !isLineField(focus))
            return false;
        if (QWidget* next = nextField(focus)) {
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
        return press();
    }

private:
    bool press()
    {
        for (const QPointer<QAbstractButton>& b : _candidates) {
            if (b && b->isVisibleTo(_form)) {
                pressNow(b);
                return true;
            }
        }
        return true;
    }

    // The text field after `from` in Tab's order, of one line or of several: a note still to
    // come below is part of what the person is filling in.
    QWidget* nextField(QWidget* from) const
    {
        const QList<QWidget*> stops = tabStops(_form);
        const qsizetype at = stops.indexOf(from);
        if (at < 0)
            return nullptr;
        for (QWidget* w : stops.mid(at + 1))
            if (isTextField(w))
                return w;
        return nullptr;
    }

    QWidget* _form;
    QList<QPointer<QAbstractButton>> _candidates;
};

class ArrowKeys : public QObject {
public:
    ArrowKeys(QWidget* owner, std::function<QWidget*()> list, QWidget* field, EnterInField enter)
        : QObject(owner), _owner(owner), _list(std::move(list)), _field(field), _enter(enter)
    {
        setObjectName(QStringLiteral("kit.arrowKeys"));
        owner->installEventFilter(this);
        if (field)
            field->installEventFilter(this);
        watchList();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* list = watchList();
        // Typing on a row goes on in the search: the letters are the person's search, and a
        // Return after them must not change the row that happened to have the focus.
        if (_field && watched != _field && (watched == _owner || watched == list) && typesIntoField(key)
            && _field->isVisible() && _field->isEnabled()) {
            _field->setFocus(Qt::OtherFocusReason);
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(_field, &copy);
            return true;
        }
        if (plainMods(key) != Qt::NoModifier)
            return false;
        const QList<QWidget*> rows = list ? rowsOf(list) : QList<QWidget*>{};
        if (_field && watched == _field) {
            if (key->key() == Qt::Key_Down && !rows.isEmpty()) {
                focusRow(rows.first());
                return true;
            }
            if (isEnter(key) && _enter == EnterInField::nothing)
                return true;
            if (isEnter(key) && rows.size() == 1 && !key->isAutoRepeat()) {
                if (auto* b = qobject_cast<QAbstractButton*>(rows.first()))
                    pressNow(b);
                return true;
            }
            return false;
        }
        // The keys come up from the focused row; the list sees them before a scroll area
        // around it would take them for scrolling.
        if ((watched != _owner && watched != list) || (key->key() != Qt::Key_Down && key->key() != Qt::Key_Up))
            return false;
        QWidget* focus = QApplication::focusWidget();
        qsizetype at = -1;
        for (QWidget* w = focus; w && at < 0; w = w->parentWidget())
            at = rows.indexOf(w);
        if (at < 0)
            return false;
        if (key->key() == Qt::Key_Down) {
            if (at + 1 < rows.size())
                focusRow(rows.at(at + 1));
        } else if (at > 0) {
            focusRow(rows.at(at - 1));
        } else if (_field && _field->isVisible()) {
            _field->setFocus(Qt::BacktabFocusReason);
        }
        return true;
    }

private:
    // A letter, a digit or a sign (shifted or not), or Backspace: what a search field takes.
    // Space stays the row's own key.
    static bool typesIntoField(const QKeyEvent* key)
    {
        const Qt::KeyboardModifiers mods = plainMods(key) & ~Qt::ShiftModifier;
        if (mods != Qt::NoModifier)
            return false;
        if (key->key() == Qt::Key_Backspace)
            return true;
        const QString text = key->text();
        return !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
    }

    // The list now (a list rebuilt for each search is a new widget), watched.
    QWidget* watchList()
    {
        QWidget* list = _list ? _list() : nullptr;
        if (list && list != _watched) {
            _watched = list;
            list->installEventFilter(this);
        }
        return list;
    }

    static void focusRow(QWidget* row)
    {
        row->setFocus(Qt::TabFocusReason);
        // Into view inside the nearest scroll area.
        for (QWidget* p = row->parentWidget(); p; p = p->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                area->ensureWidgetVisible(row, 0, 8);
                break;
            }
        }
    }

    QWidget* _owner;
    std::function<QWidget*()> _list;
    QPointer<QWidget> _field;
    EnterInField _enter;
    QPointer<QWidget> _watched;
};

// Controls that use the page keys themselves.
bool usesPageKeys(const QObject* o)
{
    return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QTextEdit*>(o)
        || qobject_cast<const QAbstractSpinBox*>(o) || qobject_cast<const QAbstractItemView*>(o);
}

class PageKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        if (k != Qt::Key_PageUp && k != Qt::Key_PageDown && k != Qt::Key_Home && k != Qt::Key_End)
            return false;
        if (plainMods(key) != Qt::NoModifier && plainMods(key) != Qt::ControlModifier)
            return false;
        // Only what the focused control let go of: the event comes up to an ancestor, or the
        // control is one that has no use for the keys.
        auto* w = static_cast<QWidget*>(watched);
        for (QWidget* p = w; p; p = p->parentWidget()) {
            if (usesPageKeys(p) && p == w)
                return false;
            if (p->isWindow())
                break;
        }
        for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(p);
            if (!area || usesPageKeys(area))
                continue;
            QScrollBar* bar = area->verticalScrollBar();
            if (!bar || bar->maximum() <= bar->minimum())
                continue;
            switch (k) {
            case Qt::Key_PageUp: bar->setValue(bar->value() - bar->pageStep()); break;
            case Qt::Key_PageDown: bar->setValue(bar->value() + bar->pageStep()); break;
            case Qt::Key_Home: bar->setValue(bar->minimum()); break;
            default: bar->setValue(bar->maximum()); break;
            }
            return true;
        }
        return false;
    }
};

} // namespace

bool pressNow(QAbstractButton* button)
{
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

void pressOnEnter(QWidget* form, QList<QPointer<QAbstractButton>> candidates)
{
    if (!form)
        return;
    delete form->findChild<QObject*>(QStringLiteral("kit.enterPresser"), Qt::FindDirectChildrenOnly);
    new EnterPresser(form, std::move(candidates));
}

void pressOnEnter(QWidget* form, QAbstractButton* main)
{
    pressOnEnter(form, QList<QPointer<QAbstractButton>>{QPointer<QAbstractButton>(main)});
}

void arrowsThrough(QWidget* owner, std::function<QWidget*()> list, QWidget* field, EnterInField enter)
{
    if (owner)
        new ArrowKeys(owner, std::move(list), field, enter);
}

QList<QWidget*> rowsOf(const QWidget* list)
{
    QList<QWidget*> rows;
    if (!list)
        return rows;
    for (Pressable* p : list->findChildren<Pressable*>()) {
        if (p->isVisible() && p->isEnabled() && (p->focusPolicy() & Qt::TabFocus))
            rows.append(p);
    }
    sortByReading(rows, list);
    return rows;
}

bool focusFirstMessage(const QWidget* from)
{
    if (!from)
        return false;
    Overlay* layer = Overlay::of(from);
    QWidget* root = layer ? layer->card() : from->window();
    if (!root)
        return false;
    QList<QWidget*> marked;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->property(kShowsMessage).toBool() || !w->isVisible())
            continue;
        // Outside a layer, a field under an open layer is not the form's.
        if (!layer && Overlay::of(w))
            continue;
        marked.append(w);
    }
    if (marked.isEmpty())
        return false;
    sortByReading(marked, root);
    QWidget* first = marked.first();
    // Into sight in every scroll area around it, innermost first: a message below the fold
    // would make the press look like nothing happened.
    for (auto* area = findAncestor<QScrollArea>(first); area && root->isAncestorOf(area);
         area = findAncestor<QScrollArea>(area))
        if (area->widget() && area->widget()->isAncestorOf(first))
            area->ensureWidgetVisible(first, 0, kMessageRoom);
    QWidget* target = first;
    while (target->focusProxy())
        target = target->focusProxy();
    // A message line of its own (no field, no proxy) is only shown.
    if (target->focusPolicy() != Qt::NoFocus)
        target->setFocus(Qt::OtherFocusReason);
    return true;
}

bool focusFirstField(const QWidget* stage)
{
    if (!stage || !stage->isVisible())
        return false;
    // In tab order, which is the form's own: a stage just shown is not laid out yet.
    auto* start = const_cast<QWidget*>(stage);
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        const bool editor = qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w);
        if (editor && stage->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

namespace {

bool stopsTab(const QWidget* w)
{
    // A scroll area around controls is no stop: it would show nothing.
    if (qobject_cast<const QScrollArea*>(w))
        return false;
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

void widgetsOf(const QLayout* layout, QList<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            out.append(w);
        else if (const QLayout* inner = item->layout())
            widgetsOf(inner, out);
    }
}

void collectStops(const QWidget* w, QList<QWidget*>& out)
{
    QList<QWidget*> kids;
    if (const QLayout* layout = w->layout())
        widgetsOf(layout, kids);
    // Children placed by hand (no layout, or outside it) come after, in the order they were made.
    for (QObject* o : w->children())
        if (auto* child = qobject_cast<QWidget*>(o); child && !child->isWindow() && !kids.contains(child))
            kids.append(child);
    for (QWidget* child : std::as_const(kids)) {
        if (child->parentWidget() != w || child->isHidden())
            continue;
        if (stopsTab(child))
            out.append(child);
        collectStops(child, out);
    }
}

} // namespace

QList<QWidget*> tabStops(const QWidget* root)
{
    QList<QWidget*> out;
    if (root)
        collectStops(root, out);
    return out;
}

bool tabThrough(const QList<QWidget*>& stops, const QWidget* focus, bool next)
{
    qsizetype at = -1;
    for (const QWidget* w = focus; w && at < 0; w = w->parentWidget())
        at = stops.indexOf(const_cast<QWidget*>(w));
    if (at < 0)
        return false;
    const qsizetype to = (at + (next ? 1 : -1) + stops.size()) % stops.size();
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void installPageKeys()
{
    static QPointer<PageKeys> keys;
    if (keys || !qApp)
        return;
    keys = new PageKeys(qApp);
    qApp->installEventFilter(keys);
}

} // namespace kit::foundation
