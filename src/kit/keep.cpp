#include "kit/keep.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <limits>

#include "platform/state/hook.h"
#include "kit/foundation/lazy_column.h"
#include "kit/foundation/pressable.h"
#include "kit/kit_cards.h"

namespace kit {

using namespace foundation;

namespace keep {

namespace {

const char* const kKeyProperty = "keepKey";

// The keys setKey gave, by widget: a place reads the key of every widget in its part twice,
// and a property read by name walks the class's whole property table first.
QHash<const QObject*, QString>& keys()
{
    static QHash<const QObject*, QString> store;
    return store;
}

// Texts that rebuilds took away with fields of a setKey key, until a field of that key is made.
struct Draft {
    QString text;
    QPointer<QWidget> from; // the editor it was typed in
};
QHash<QString, Draft>& drafts()
{
    static QHash<QString, Draft> store;
    return store;
}

// The parts being kept now, innermost last (a part the rebuild deleted reads as null).
std::vector<QPointer<QWidget>>& active()
{
    static std::vector<QPointer<QWidget>> roots;
    return roots;
}

bool under(const QWidget* root, const QWidget* w) { return w && root && (w == root || root->isAncestorOf(w)); }

// Not hidden on purpose, itself or above, up to `root`: what a rebuild took away it hid.
bool live(const QWidget* w, const QWidget* root)
{
    for (const QWidget* at = w; at && at != root; at = at->parentWidget())
        if (at->isHidden() && at->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    return true;
}

// ---- text inputs

bool isEditor(const QWidget* w)
{
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(w))
        return !rich->isReadOnly();
    return false;
}

QString textOf(const QWidget* w)
{
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(w))
        return rich->toPlainText();
    return {};
}

void setTextOf(QWidget* w, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        rich->setPlainText(text);
}

// Caret and selection: anchor and position of the cursor.
std::pair<int, int> caretOf(const QWidget* w)
{
    if (auto* line = qobject_cast<const QLineEdit*>(w)) {
        if (line->hasSelectedText()) {
            const int start = line->selectionStart();
            const int end = start + int(line->selectedText().size());
            return line->cursorPosition() == start ? std::pair{end, start} : std::pair{start, end};
        }
        return {line->cursorPosition(), line->cursorPosition()};
    }
    QTextCursor c;
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        c = plain->textCursor();
    else if (auto* rich = qobject_cast<const QTextEdit*>(w))
        c = rich->textCursor();
    else
        return {-1, -1};
    return {c.anchor(), c.position()};
}

void setCaretOf(QWidget* w, int anchor, int position)
{
    if (anchor < 0 || position < 0)
        return;
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        const int n = int(line->text().size());
        anchor = std::min(anchor, n);
        position = std::min(position, n);
        if (anchor == position)
            line->setCursorPosition(position);
        else
            line->setSelection(anchor, position - anchor);
        return;
    }
    auto apply = [&](QTextCursor c, int length) {
        c.setPosition(std::min(anchor, length));
        c.setPosition(std::min(position, length), QTextCursor::KeepAnchor);
        return c;
    };
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setTextCursor(apply(plain->textCursor(), int(plain->toPlainText().size())));
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        rich->setTextCursor(apply(rich->textCursor(), int(rich->toPlainText().size())));
}

// The editor inside a field widget that has a key (or the widget itself).
QWidget* editorIn(QWidget* w)
{
    if (isEditor(w))
        return w;
    for (QWidget* child : w->findChildren<QWidget*>())
        if (isEditor(child))
            return child;
    return nullptr;
}

// ---- keys and paths

using Counts = QHash<QString, int>;

Counts countKeys(const QWidget* root)
{
    Counts counts;
    for (const QWidget* w : root->findChildren<QWidget*>())
        if (const QString k = keyOf(w); !k.isEmpty() && live(w, root))
            ++counts[k];
    return counts;
}

// A widget's step in a path: its key, else its class and place among its unkeyed siblings of
// that class.
QString stepOf(const QWidget* w)
{
    if (const QString k = keyOf(w); !k.isEmpty())
        return k;
    int index = 0;
    if (const QWidget* parent = w->parentWidget())
        for (const QObject* o : parent->children()) {
            if (o == w)
                break;
            if (auto* sibling = qobject_cast<const QWidget*>(o);
                sibling && sibling->metaObject() == w->metaObject() && keyOf(sibling).isEmpty())
                ++index;
        }
    return QString::fromLatin1(w->metaObject()->className()) + u'#' + QString::number(index);
}

// The way from `w` up to its nearest widget whose key is unique under `root` (or up to root).
QString pathOf(const QWidget* w, const QWidget* root, const Counts& counts)
{
    QStringList steps;
    for (const QWidget* at = w; at && at != root; at = at->parentWidget()) {
        steps.append(stepOf(at));
        const QString k = keyOf(at);
        if (!k.isEmpty() && counts.value(k) == 1)
            break;
    }
    return steps.join(u'/');
}

// The key a field's text goes by: the setKey key of the editor or of the field around it (a
// few levels up). Names alone are not enough: the kit names every field of a kind alike, and
// another room's composer must not get this one's text.
QString fieldKeyOf(const QWidget* editor, const QWidget* root, QString* draftKey)
{
    int up = 0;
    for (const QWidget* at = editor; at && up < 4; at = at->parentWidget(), ++up) {
        if (const auto it = keys().constFind(at); it != keys().constEnd()) {
            if (draftKey)
                *draftKey = *it;
            return *it + u'|' + QString::fromLatin1(editor->metaObject()->className());
        }
        if (at == root)
            break;
    }
    return {};
}

// A row of a list or form (a disclosure, "Add another item") rather than a button or a pill.
bool isRow(const QWidget* w) { return qobject_cast<const VeRow*>(w) != nullptr; }

bool focusable(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() && !w->focusProxy();
}

// The widget under `root` of `path`, shown and of the same class when one is given.
QWidget* findByPath(QWidget* root, const QString& path, const Counts& counts, bool wantFocusable)
{
    if (path.isEmpty())
        return nullptr;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (wantFocusable ? !focusable(w) : !w->isVisible())
            continue;
        if (pathOf(w, root, counts) == path)
            return w;
    }
    return nullptr;
}

// ---- scroll anchors

// The keyed item nearest the top of the view, and its top less the view's top.
std::pair<QString, int> anchorOf(QScrollArea* area)
{
    QWidget* content = area->widget();
    const int top = area->verticalScrollBar()->value();
    if (!content || top <= 0)
        return {};
    const int bottom = top + area->viewport()->height();
    const Counts counts = countKeys(content);
    QString best;
    int bestTop = 0;
    int bestDistance = std::numeric_limits<int>::max();
    int bestHeight = 0;
    for (const QWidget* w : content->findChildren<QWidget*>()) {
        const QString k = keyOf(w);
        if (k.isEmpty() || counts.value(k) != 1 || !w->isVisibleTo(content))
            continue;
        const int y = w->mapTo(content, QPoint(0, 0)).y();
        if (y >= bottom || y + w->height() <= top)
            continue;
        const int distance = std::abs(y - top);
        if (distance < bestDistance || (distance == bestDistance && w->height() < bestHeight)) {
            best = k;
            bestTop = y;
            bestDistance = distance;
            bestHeight = w->height();
        }
    }
    return {best, bestTop - top};
}

std::optional<int> anchorTop(QScrollArea* area, const QString& key)
{
    QWidget* content = area->widget();
    if (!content || key.isEmpty())
        return std::nullopt;
    const QWidget* found = nullptr;
    for (const QWidget* w : content->findChildren<QWidget*>()) {
        if (keyOf(w) != key || !w->isVisibleTo(content))
            continue;
        if (found)
            return std::nullopt; // no longer unique
        found = w;
    }
    if (!found)
        return std::nullopt;
    return found->mapTo(content, QPoint(0, 0)).y();
}

bool inLayout(const QLayout* layout, const QWidget* w)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || inLayout(item->layout(), w))
            return true;
    }
    return false;
}

// New widgets put into a shown layout show only once the event loop is back; the place needs
// them shown now, to lay them out and to focus one of them.
void showPending(QWidget* root)
{
    if (!root->isVisible())
        return;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isHidden() || w->testAttribute(Qt::WA_WState_ExplicitShowHide) || w->isWindow())
            continue;
        QWidget* parent = w->parentWidget();
        if (parent && parent->isVisible() && inLayout(parent->layout(), w))
            w->show();
    }
}

// Runs the layout requests that wait, so that sizes and scroll ranges are those of the new
// widgets (a few rounds: a layout that settles asks its parent's again).
void settleLayouts()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Moves the focus onto the part being kept when its control is hidden: Qt would hand it on down
// the chain right after the hide event.
class Parker : public QObject {
public:
    Parker(QWidget* focused, QWidget* root) : QObject(focused), _root(root) { focused->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched == parent() && _root && QApplication::focusWidget() == watched)
            _root->setFocus(Qt::OtherFocusReason);
        return false;
    }

private:
    QPointer<QWidget> _root;
};

// ---- holding back rebuilds under a hidden page

// Wakes the rebuilds held back for a component when the component itself is shown.
class Waker : public QObject {
public:
    explicit Waker(QWidget* held) : QObject(held) { held->installEventFilter(this); }
    void add(std::function<void()> wake) { _wakes.push_back(std::move(wake)); }

    static Waker* on(QWidget* held)
    {
        for (QObject* o : held->children())
            if (auto* w = dynamic_cast<Waker*>(o))
                return w;
        return new Waker(held);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Once the show is over: the rebuild may take down widgets that the show is still going
        // through, the component's own and, with what else it settles, others'.
        if (watched == parent() && event->type() == QEvent::Show && !_wakes.empty() && !_queued) {
            _queued = true;
            QMetaObject::invokeMethod(
                this, [this] { wakeAll(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void wakeAll()
    {
        _queued = false;
        auto wakes = std::exchange(_wakes, {});
        for (auto& wake : wakes)
            wake();
    }

    bool _queued = false;

private:
    std::vector<std::function<void()>> _wakes;
};

bool readyToRebuild(QObject* owner, std::function<void()> wake)
{
    auto* w = qobject_cast<QWidget*>(owner);
    // A widget that hid itself rebuilds (its rebuild may show it).
    if (!w || w->isVisible() || w->isHidden())
        return true;
    QWidget* window = w->window();
    if (window == w || !window->isVisible())
        return true;
    // Under a hidden page or tab: it rebuilds when it is shown itself, wherever it stands by then;
    // the page that hides it now may be taken down and the component moved into another.
    Waker::on(w)->add(std::move(wake));
    return false;
}

} // namespace

void setKey(QWidget* w, const QString& key)
{
    if (!w)
        return;
    w->setProperty(kKeyProperty, key);
    if (!keys().contains(w))
        QObject::connect(w, &QObject::destroyed, [w] { keys().remove(w); });
    keys().insert(w, key);
    QWidget* editor = editorIn(w);
    if (!editor)
        return;
    const auto it = drafts().find(key);
    if (it != drafts().end() && !(it->from && it->from->isVisible())) {
        if (textOf(editor).isEmpty())
            setTextOf(editor, it->text);
        drafts().erase(it);
    }
    // Whatever is typed stays with the key until it is sent or cleared, so that the field made
    // in its place when this one goes (a screen moved into another layout) starts with it.
    auto follow = [editor, key] {
        const QString text = textOf(editor);
        if (text.isEmpty())
            drafts().remove(key);
        else
            drafts().insert(key, Draft{text, editor});
    };
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        QObject::connect(line, &QLineEdit::textChanged, editor, follow);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        QObject::connect(plain, &QPlainTextEdit::textChanged, editor, follow);
    else if (auto* rich = qobject_cast<QTextEdit*>(editor))
        QObject::connect(rich, &QTextEdit::textChanged, editor, follow);
}

QString keyOf(const QWidget* w)
{
    if (!w)
        return {};
    if (const auto it = keys().constFind(w); it != keys().constEnd())
        return *it;
    const QString name = w->objectName();
    return name.startsWith(QLatin1String("qt_")) ? QString() : name;
}

void forgetTyped(const QWidget* root)
{
    if (!root)
        return;
    QList<const QWidget*> under{root};
    for (const QWidget* w : root->findChildren<QWidget*>())
        under.append(w);
    for (const QWidget* w : std::as_const(under)) {
        const auto it = keys().constFind(w);
        if (it != keys().constEnd())
            drafts().remove(*it);
    }
}

Place::Place(QWidget* root, Scrolls scrolls) : _root(root), _offsets(scrolls == Scrolls::offsets)
{
    if (!root)
        return;
    for (const QPointer<QWidget>& outer : active())
        if (outer && under(outer, root)) {
            _inert = true;
            return;
        }
    active().push_back(root);
    save();
}

Place::~Place()
{
    if (!_restored)
        restore();
}

void Place::save()
{
    QWidget* root = _root;
    // The keys are counted only when a path is wanted: most rebuilds hold no focus and no
    // scroll area of their own.
    std::optional<Counts> counted;
    auto counts = [&]() -> const Counts& {
        if (!counted)
            counted = countKeys(root);
        return *counted;
    };

    // Scroll areas in the part, and those the part stands in.
    std::vector<QAbstractScrollArea*> areas;
    for (QWidget* at = root; at; at = at->parentWidget())
        if (auto* a = qobject_cast<QScrollArea*>(at))
            areas.push_back(a);
    for (QScrollArea* a : root->findChildren<QScrollArea*>())
        if (a->isVisible())
            areas.push_back(a);
    // A lazy column keeps its own place (it stays at the newest line, or on the one read).
    std::erase_if(areas, [](QAbstractScrollArea* a) {
        auto* sa = qobject_cast<QScrollArea*>(a);
        return sa && sa->widget() && sa->widget()->findChild<LazyColumn*>();
    });
    for (QAbstractScrollArea* a : areas) {
        Scroll s;
        s.area = a;
        if (under(root, a) && a != root)
            s.path = pathOf(a, root, counts());
        s.v = a->verticalScrollBar()->value();
        s.h = a->horizontalScrollBar()->value();
        if (auto* sa = qobject_cast<QScrollArea*>(a); sa && !_offsets)
            std::tie(s.anchor, s.offset) = anchorOf(sa);
        _scrolls.push_back(std::move(s));
    }

    // Text being typed in the part's fields, and the focus's neighbours.
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == root || !root->isAncestorOf(focused)))
        focused = nullptr;
    std::vector<QWidget*> order;
    int at = -1;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (focused) {
            if (w == focused) {
                at = int(order.size());
                order.push_back(w);
            } else if (focusable(w)) {
                order.push_back(w);
            }
        }
        if (!isEditor(w))
            continue;
        const QString text = textOf(w);
        if (text.isEmpty())
            continue;
        Text t;
        t.editor = w;
        t.field = fieldKeyOf(w, root, &t.draftKey);
        t.text = text;
        if (!t.field.isEmpty())
            _texts.push_back(std::move(t));
    }
    if (!focused)
        return;

    // The focus, and where it would go if its control went (the nearest few either side).
    Focus f;
    f.widget = focused;
    f.path = pathOf(focused, root, counts());
    std::tie(f.anchor, f.position) = caretOf(focused);
    if (auto* p = qobject_cast<Pressable*>(focused); p && p->hasKeyboardFocus())
        f.keyboard = true;
    constexpr int kNeighbours = 12;
    if (at >= 0) {
        for (int i = at - 1; i >= 0 && at - i <= kNeighbours; --i)
            f.before.push_back(pathOf(order[std::size_t(i)], root, counts()));
        for (int i = at + 1; i < int(order.size()) && i - at <= kNeighbours; ++i)
            f.after.push_back(pathOf(order[std::size_t(i)], root, counts()));
    }
    _focus = std::move(f);
    // Parked on the part once its control is hidden, before Qt hands the focus on down the
    // chain (a scroll area would run to show where it went). A control the rebuild leaves
    // alone keeps the focus all along.
    _parker = new Parker(focused, root);
}

void Place::restore()
{
    _restored = true;
    if (_inert)
        return;
    auto& roots = active();
    // Ours is the innermost one still open; parts deleted meanwhile go with it.
    while (!roots.empty()) {
        const bool ours = roots.back() == _root;
        roots.pop_back();
        if (ours)
            break;
    }
    delete _parker;
    if (!_root)
        return;
    showPending(_root);
    restoreTexts();
    restoreFocus();
    restoreScrolls();
}

void Place::restoreTexts()
{
    QWidget* root = _root;
    for (const Text& t : _texts) {
        if (t.editor && under(root, t.editor) && t.editor->isVisibleTo(root))
            continue; // kept as it was
        QWidget* fresh = nullptr;
        for (QWidget* w : root->findChildren<QWidget*>())
            if (w != t.editor && isEditor(w) && w->isVisibleTo(root) && fieldKeyOf(w, root, nullptr) == t.field) {
                fresh = w;
                break;
            }
        if (fresh) {
            if (textOf(fresh).isEmpty())
                setTextOf(fresh, t.text);
        } else if (!t.draftKey.isEmpty()) {
            // Its field is on its way out with the old widgets.
            drafts().insert(t.draftKey, Draft{t.text, t.editor});
        }
    }
}

void Place::restoreFocus()
{
    if (!_focus)
        return;
    QWidget* root = _root;
    QWidget* now = QApplication::focusWidget();
    // The rebuild put the focus somewhere itself: it stays there.
    if (now && now != root && now != _focus->widget)
        return;
    // Left alone by the rebuild: it kept the focus, caret and all.
    if (now && now == _focus->widget)
        return;
    const Counts counts = countKeys(root);
    QWidget* target = nullptr;
    bool same = false;
    if (_focus->widget && under(root, _focus->widget) && focusable(_focus->widget)) {
        target = _focus->widget;
    } else if (QWidget* found = findByPath(root, _focus->path, counts, true)) {
        target = found;
    }
    same = target != nullptr;
    if (!target) {
        // The nearest kept field first; else the nearest control that sends or chooses nothing by
        // itself (never a button or a pill: a key typed next would press it).
        const std::size_t n = std::max(_focus->before.size(), _focus->after.size());
        for (bool fields : {true, false}) {
            for (std::size_t i = 0; i < n && !target; ++i) {
                for (const std::vector<QString>* side : {&_focus->after, &_focus->before}) {
                    if (target || i >= side->size())
                        continue;
                    QWidget* w = findByPath(root, (*side)[i], counts, true);
                    if (w && (fields ? isEditor(w) : !qobject_cast<QAbstractButton*>(w) || isRow(w)))
                        target = w;
                }
            }
        }
    }
    if (!target)
        return; // it stays in the part
    target->setFocus(_focus->keyboard && qobject_cast<Pressable*>(target) ? Qt::ShortcutFocusReason
                                                                          : Qt::OtherFocusReason);
    if (same)
        setCaretOf(target, _focus->anchor, _focus->position);
}

void Place::apply(std::vector<Scroll>& scrolls, bool later)
{
    for (Scroll& s : scrolls) {
        QAbstractScrollArea* a = s.area;
        if (!a)
            continue;
        int v = s.v;
        if (auto* sa = qobject_cast<QScrollArea*>(a); sa && !s.anchor.isEmpty())
            if (const auto top = anchorTop(sa, s.anchor))
                v = *top - s.offset;
        if (later && (a->verticalScrollBar()->value() != s.setV || a->horizontalScrollBar()->value() != s.setH))
            continue; // moved since: by the person, or by code that meant it
        if (a->verticalScrollBar()->value() != v)
            a->verticalScrollBar()->setValue(v);
        if (a->horizontalScrollBar()->value() != s.h)
            a->horizontalScrollBar()->setValue(s.h);
        s.setV = a->verticalScrollBar()->value();
        s.setH = a->horizontalScrollBar()->value();
    }
}

void Place::restoreScrolls()
{
    QWidget* root = _root;
    if (_scrolls.empty())
        return;
    settleLayouts();
    std::optional<Counts> counts;
    for (Scroll& s : _scrolls)
        if ((!s.area || !s.area->isVisible()) && !s.path.isEmpty()) {
            // Made again: the new one in the same place.
            if (!counts)
                counts = countKeys(root);
            if (auto* fresh = qobject_cast<QAbstractScrollArea*>(findByPath(root, s.path, *counts, false)))
                s.area = fresh;
        }
    apply(_scrolls, false);
    // Layouts that settle only once the event loop is back may still move the anchor or reach
    // the old range: once more then.
    QTimer::singleShot(0, root, [scrolls = _scrolls]() mutable { apply(scrolls, true); });
}

void around(QWidget* root, const std::function<void()>& rebuild)
{
    Place place(root);
    rebuild();
}

void install()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    platform::state::setRebuildHook({
        .ready = readyToRebuild,
        .around =
            [](QObject* owner, const std::function<void()>& rebuild) {
                if (auto* w = qobject_cast<QWidget*>(owner))
                    around(w, rebuild);
                else
                    rebuild();
            },
    });
}

} // namespace keep

namespace {
// Every component of the library rebuilds through the kit's place keeping, whoever made the
// container: installed once, when the library is loaded.
[[maybe_unused]] const bool installedAtLoad = (keep::install(), true);
} // namespace

} // namespace kit
  // namespace
