/*
 * Shows one chat room: a lazily built column of message bubbles above a bar from which text and
 * files are sent. The constructor links the pane to its providers, and rebuild() then fills the
 * holder with a spinner, an error, a note or the list, as the watched ChatState asks. showList()
 * compares the new messages with the copy in _all and appends, merges or starts over. _all and
 * _flags run in parallel and must match the column's count, because the column asks for bubbles
 * and heights by index. Sending, editing and removing go through the room's ChatController; code
 * that resumes after a wait checks that the pane still exists before touching it.
 */
#include "screens/chat/pane.h"

#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/files.h"
#include "pieces/file_picker.h"
#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/chat.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "kit/holder.h"
#include "pieces/ask_form.h"
#include "scaffold/avatar.h"
#include "kit/foundation/lazy_column.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/marks.h"
#include "kit/chips.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "kit/sheets.h"
#include "kit/foundation/text.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/icons.h"

namespace screens::chat {

using namespace kit;
using data::ChatController;
using data::ChatState;
using data::chatProvider;
using namespace kit::foundation;
using scaffold::Avatar;
using scaffold::BarButton;

namespace {
// Both local days are handed in, so that the caller can work them out cheaply. Whole minutes are
// compared: a gap of 4:59 counts as 4 and continues the run, 5:00 counts as 5 and starts a new
// one. A new day brings the author line too, even when the same person wrote a minute earlier.
Flags judge(const api::models::ChatMessage& older, QDate olderDay, const api::models::ChatMessage& m, QDate day)
{
    const qint64 minutes = older.createdAt.secsTo(m.createdAt) / 60;
    const bool dayBreak = olderDay != day;
    return {dayBreak, dayBreak || older.author.id != m.author.id || minutes > 4};
}
} // namespace

// A null `older` stands for the first message held, which gets both flags. showList() uses this
// for messages added at the end and flagsForAll() for whole lists; the results land in the same
// _flags, so both have to follow the same rule.
Flags flagsFor(const api::models::ChatMessage* older, const api::models::ChatMessage& m)
{
    if (!older)
        return {true, true};
    // The local calendar days compared directly: no reading of the clock per message.
    return judge(*older, older->createdAt.toLocalTime().date(), m, m.createdAt.toLocalTime().date());
}

std::vector<Flags> flagsForAll(const QList<api::models::ChatMessage>& messages)
{
    // A message's local day is worked out once per day, not once per message: the next one
    // mostly falls on the same day.
    QDate day;
    // The range starts out empty (0 to -1), so that the first valid time falls outside it,
    // whatever its value, and sets the day.
    qint64 from = 0;
    qint64 to = -1;
    auto dayOf = [&](const QDateTime& at) {
        // An invalid time gives a null day and leaves the remembered range alone. Two such
        // messages in a row have equal days and so no day line between them.
        if (!at.isValid())
            return QDate();
        const qint64 ms = at.toMSecsSinceEpoch();
        if (ms < from || ms >= to) {
            day = at.toLocalTime().date();
            // From the start of this local day to the start of the next, asked of the calendar
            // instead of adding 24 hours, so that a day with a clock change is covered exactly.
            from = day.startOfDay().toMSecsSinceEpoch();
            to = day.addDays(1).startOfDay().toMSecsSinceEpoch();
        }
        return day;
    };
    std::vector<Flags> out;
    out.reserve(size_t(messages.size()));
    QDate olderDay;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QDate d = dayOf(messages[i].createdAt);
        out.push_back(i == 0 ? Flags{true, true} : judge(messages[i - 1], olderDay, messages[i], d));
        olderDay = d;
    }
    return out;
}

// One's own message carries the time whatever `authorLine` says; another's carries name and time
// only where a run starts. An empty text tells bubble() to leave the line out. estimate() counts
// the line by the same rule.
QString header(const api::models::ChatMessage& m, bool own, bool authorLine)
{
    QString text;
    if (own)
        text = core::format::clock(m.createdAt);
    else if (authorLine)
        text = core::format::firstName(m.author.fullName) + QStringLiteral(" · ") + core::format::clock(m.createdAt);
    else
        return {};
    if (m.editedAt)
        text += QStringLiteral(" · edited");
    return text;
}

// The time limit itself is already too late: with changeableUntil at 12:00, one's own text gives
// copy, edit, delete at 11:59 and copy, late at 12:00. A message with a file but no text has
// nothing to copy or edit. The order here is the order in the sheet.
QStringList menuEntries(const api::models::ChatMessage& m, const QString& myId, const QDateTime& now)
{
    if (m.isDeleted)
        return {};
    // Without the check for an empty id, a message whose author id is empty would pass for one's
    // own while nobody is known to be signed in.
    const bool own = !myId.isEmpty() && m.author.id == myId;
    const bool changeable = own && now < m.changeableUntil;
    const bool text = !m.body.isEmpty();
    QStringList out;
    if (text)
        out << QStringLiteral("copy");
    if (changeable && text)
        out << QStringLiteral("edit");
    if (changeable)
        out << QStringLiteral("delete");
    if (own && !changeable)
        out << QStringLiteral("late");
    return out;
}

namespace {

// The rounded box of one message; a right click or a long press on it opens the menu (a touch
// reaches it as a press of the mouse).
class BubbleBox : public QWidget {
public:
    BubbleBox(bool own, std::function<void()> onMenu) : _own(own), _onMenu(std::move(onMenu))
    {
        setObjectName(QStringLiteral("chat.bubble"));
        setAccessibleDescription(QStringLiteral("Message options"));
        // Reached by Tab (a click leaves the focus where it is); focused, the menu key or
        // Shift+F10 opens the message's menu, as a right click does.
        setFocusPolicy(Qt::TabFocus);
        _hold.setSingleShot(true);
        // The timer runs only while the left button is held, so its timeout is the long press.
        // With the box as context object, the connection ends with the box.
        QObject::connect(&_hold, &QTimer::timeout, this, [this] {
            if (_onMenu)
                _onMenu();
        });
        // An interface made with `new` has to be registered: Qt then finds it for this widget and
        // deletes it when the widget goes.
        QAccessible::registerAccessibleInterface(new BubbleAccessible(this));
    }
    // The hold is stopped first, since a press may still be running when the menu is opened
    // another way; its timeout would open the menu a second time.
    void openMenu()
    {
        _hold.stop();
        if (_onMenu)
            _onMenu();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VeColors& c = VeContext::c(this);
        QPainterPath path;
        // Half a pixel inwards, so that the one-pixel outline lies on whole pixels and is not cut
        // off at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        if (_own) {
            p.fillPath(path, c.tone(QStringLiteral("blue")).background);
        } else {
            p.fillPath(path, c.surface);
            p.setPen(QPen(c.line, 1));
            p.drawPath(path);
        }
        // Both conditions are needed: _keyboardFocus keeps its last value when the focus leaves.
        if (hasFocus() && _keyboardFocus)
            Pressable::paintFocusRing(p, path, c.focus, c.surface);
    }
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        e->accept();
        openMenu();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier)) {
            e->accept();
            openMenu();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        // Only focus that came by Tab, Shift+Tab or a shortcut shows the ring. Focus returning for
        // another reason, such as the window becoming active again, resets the flag.
        const Qt::FocusReason r = e->reason();
        _keyboardFocus = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason;
        QWidget::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QWidget::focusOutEvent(e);
        update();
    }
    // Only the left button starts the hold; the others go to the base class. The place of the
    // press is kept so that mouseMoveEvent() can tell a real move from a trembling finger.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(e);
        e->accept();
        _pressedAt = e->position().toPoint();
        _hold.start(platform::time::msInt(QGuiApplication::styleHints()->mousePressAndHoldInterval()));
    }
    // The distance is the sum of both directions: with a start distance of 10, a move of 6 across
    // and 5 down makes 11 and ends the hold.
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // A finger that moves is scrolling or selecting, not holding.
        if (_hold.isActive()
            && (e->position().toPoint() - _pressedAt).manhattanLength() > QApplication::startDragDistance())
            _hold.stop();
        QWidget::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Released before the interval is over, a press opens nothing.
        _hold.stop();
        QWidget::mouseReleaseEvent(e);
    }

private:
    // Read as the message it shows, with the menu as its action.
    class BubbleAccessible : public QAccessibleWidget {
    public:
        explicit BubbleAccessible(BubbleBox* b) : QAccessibleWidget(b, QAccessible::ListItem) {}
        // A name set on the widget wins; without one, the text shown inside the bubble is read
        // out.
        QString text(QAccessible::Text t) const override
        {
            if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
                return shownText(widget());
            return QAccessibleWidget::text(t);
        }
        QStringList actionNames() const override
        {
            return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
        }
        // The cast holds because this private class is made in one place, the BubbleBox
        // constructor, which passes itself.
        void doAction(const QString& action) override
        {
            if (action == showMenuAction())
                static_cast<BubbleBox*>(widget())->openMenu();
            else
                QAccessibleWidget::doAction(action);
        }
    };

    bool _own;
    std::function<void()> _onMenu;
    QTimer _hold;
    QPoint _pressedAt;
    bool _keyboardFocus = false;
};

// The messages as a lazy column; it tells when an item is made so that the oldest one being in
// view can offer older messages.
class MessageColumn final : public LazyColumn {
public:
    MessageColumn(Fields fields, std::function<void(int)> made) : LazyColumn(std::move(fields)), _made(std::move(made))
    {}

protected:
    void itemMade(int index, QWidget*) override
    {
        if (_made)
            _made(index);
    }

private:
    std::function<void(int)> _made;
};

// The arguments are taken by value and so live in the coroutine's frame until the sending ends.
// The shared pointer keeps the controller alive even if the pane closes meanwhile.
QCoro::Task<> sendThrough(std::shared_ptr<ChatController> c, QString text, std::optional<core::UploadFile> file)
{
    co_await c->send(std::move(text), std::move(file));
}

} // namespace

ChatPane::ChatPane(QString room, QString title, qreal bubbleWidth, QWidget* parent)
    : QWidget(parent), _room(std::move(room)), _title(std::move(title)), _bubbleWidth(bubbleWidth)
{
    setObjectName(QStringLiteral("ChatPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _area = new Holder;
    column->addWidget(_area, 1);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("chat.composerBar"));
    scaffold::onPaint(bar, [](QPainter& p, QWidget* w) {
        const VeColors& c = VeContext::c(w);
        p.fillRect(w->rect(), c.surface);
        p.fillRect(QRect(0, 0, w->width(), 1), c.line);
    });
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 9, 12, 9);
    row->setSpacing(6);
    QPointer<ChatPane> self(this);
    _attach =
        new BarButton({.icon = Icon::add, .tooltip = QStringLiteral("Send a photo, video or file"), .onTap = [self] {
                           if (self)
                               self->send(true);
                       }});
    _attach->setObjectName(QStringLiteral("chat.attach"));
    // Both buttons are aligned to the bottom, so that they stay beside the last line while the
    // field grows up to its five lines.
    row->addWidget(_attach, 0, Qt::AlignBottom);
    _text = new TextController(QString(), this);
    _field = new MessageField({.controller = _text,
                               .hint = QStringLiteral("Message ") + _title,
                               .onSend =
                                   [self] {
                                       if (self)
                                           self->send(false);
                                   },
                               .maxLines = 5,
                               .semanticLabel = QStringLiteral("Message")});
    row->addWidget(_field, 1);
    _sendButton = new BarButton({.icon = Icon::send,
                                 .tooltip = QStringLiteral("Send"),
                                 .onTap =
                                     [self] {
                                         if (self)
                                             self->send(false);
                                     },
                                 .colour = VeContext::c(this).primary});
    _sendButton->setObjectName(QStringLiteral("chat.send"));
    row->addWidget(_sendButton, 0, Qt::AlignBottom);
    column->addWidget(bar);

    // rebuild() returns at once while _ref is null, so a call from inside link() would change
    // nothing. The call after it gives the pane its first content.
    _ref = scaffold::link(this, [this] { rebuild(); });
    rebuild();
}

ChatPane::~ChatPane() = default;

// Locks the composer while a message is on its way. The buttons are disabled, and _sending makes
// send() return early, which also stops a send asked for from the text field.
void ChatPane::setSending(bool sending)
{
    _sending = sending;
    _field->setSending(sending);
    _attach->setEnabled(!sending);
    _sendButton->setEnabled(!sending);
}

// The spinner and the error take over only while there are no messages; once some are there, the
// list stays in view through further loading or a failure.
void ChatPane::rebuild()
{
    if (!_ref)
        return;
    // Both values are watched before the first return, so that a change of either one runs
    // rebuild() again whichever content is showing.
    const ChatState state = _ref->watch(chatProvider(_room));
    const QString myId = _ref->watch(core::myIdProvider);
    if (state.loading && state.messages.isEmpty()) {
        // Called before set(), as in the two cases below: the list must stop reading the messages,
        // and its pointers must be cleared, before the holder replaces the widget.
        dropList();
        auto* box = new QWidget;
        auto* c = new QVBoxLayout(box);
        c->addWidget(new Spinner, 0, Qt::AlignCenter);
        _area->set(box);
        return;
    }
    if (state.error && state.messages.isEmpty()) {
        dropList();
        auto* box = new QWidget;
        auto* c = new QVBoxLayout(box);
        auto* text = new VText(VTextFields{.text = *state.error,
                                           .style = ts(this, {.color = VeContext::c(this).muted}),
                                           .alignment = Qt::AlignCenter});
        text->setObjectName(QStringLiteral("chat.error"));
        c->addWidget(text, 0, Qt::AlignCenter);
        _area->set(box);
        return;
    }
    if (state.messages.isEmpty()) {
        dropList();
        _area->set(new EmptyNote(
            {.text = QStringLiteral("No messages yet. Say something."), .icon = Icon::chat_bubble_outline}));
        return;
    }
    showList(state, myId);
}

// There are three ways through: start over when the held messages are not found as one unbroken
// run in the new list, append when only new ones follow, or merge when older ones came in front or
// the stamp or user changed. With c, d held and a, b, c, d, e arriving, front is 2 and one message
// comes after.
void ChatPane::showList(const ChatState& state, const QString& myId)
{
    const QList<api::models::ChatMessage>& messages = state.messages;
    const bool fresh = !_list;
    if (fresh)
        makeList();
    // Set only when something else is in the holder, so that an ordinary update leaves the list
    // and its scroll position alone.
    if (_area->content() != _scroll)
        _area->set(_scroll);
    _hasMore = state.hasMore;

    // The new list is the old one with messages in front (an older page) and after it (new
    // ones): those go in, and only the made bubbles that look different now are made again.
    const bool sameWrite = !fresh && state.rewrite == _rewrite;
    // -1 means that the held run was not found, and the column starts over. It stays so for a new
    // list and when the column's count does not match _all.
    qsizetype front = -1;
    if (!fresh && !_all.isEmpty() && _list->count() == _all.size()) {
        for (qsizetype i = 0; i < messages.size() && front < 0; ++i)
            if (messages[i].id == _all.first().id)
                front = i;
        // The held run has to fit in whole: three held messages found at index 2 need at least
        // five in the new list.
        if (front >= 0 && front + _all.size() <= messages.size()) {
            // Messages already held only change with a new stamp: without one, the ends tell.
            if (sameWrite) {
                if (messages[front + _all.size() - 1].id != _all.last().id)
                    front = -1;
            } else {
                // A new stamp can also mean a message gone or moved in the middle, so each held id
                // is compared; a single difference leads to a reset.
                for (qsizetype j = 0; j < _all.size() && front >= 0; ++j)
                    if (messages[front + j].id != _all.at(j).id)
                        front = -1;
            }
        } else {
            front = -1;
        }
    }
    if (front < 0) {
        _all = messages;
        _rewrite = state.rewrite;
        _myId = myId;
        _flags = chat::flagsForAll(_all);
        // Cleared before reset(), so that if the column makes item 0 afterwards, its callback can
        // set the flag again and bring the button back.
        _reachedOldest = false;
        showOlder();
        _list->reset(int(_all.size()));
        _list->scrollToEnd();
        return;
    }
    // With 50 messages, 30 of them held and front at 15, 5 are left to go in after the held ones.
    const qsizetype held = _all.size();
    const qsizetype after = messages.size() - front - held;
    if (front == 0 && sameWrite && myId == _myId) {
        // Only new ones at the end: they are copied over and the bubbles already made stay,
        // since a message's look depends on it and the one before it only.
        showOlder();
        if (after == 0)
            return;
        // Each message is judged against the one before it, the first new one against the last one
        // held. Both lists must be complete before insert(), because the column may then ask for
        // the new indexes.
        for (qsizetype i = held; i < messages.size(); ++i) {
            _all.append(messages[i]);
            _flags.push_back(chat::flagsFor(&_all.at(i - 1), _all.at(i)));
        }
        _list->insert(int(held), int(after));
        return;
    }
    // The bubbles on screen were drawn from the old messages, flags and id, so these are set
    // aside; without them nothing could tell which bubbles look different now.
    const QList<api::models::ChatMessage> old = std::exchange(_all, messages);
    const std::vector<chat::Flags> oldFlags = std::move(_flags);
    const QString oldMyId = std::exchange(_myId, myId);
    _rewrite = state.rewrite;
    _flags = chat::flagsForAll(_all);

    std::vector<std::pair<int, QString>> looks;
    // The column still counts by the old indexes here. Adding `front` gives the place after the
    // inserts: item 3 with 20 messages put in front becomes 23. Ownership goes by the old id,
    // since _myId has already been replaced.
    for (const auto& [j, w] : _list->madeItems()) {
        const bool own = !oldMyId.isEmpty() && old[j].author.id == oldMyId;
        looks.emplace_back(j + int(front), lookOf(old[j], oldFlags[size_t(j)], own));
    }
    // Item 0 is now a different message, so the button waits until that one is made.
    if (front > 0)
        _reachedOldest = false;
    // Before the items go in: the place kept is the one the reader saw.
    showOlder();
    // The front goes in first, because the second index already counts it: with 20 in front and 30
    // old messages, the new ones start at 50.
    _list->insert(0, int(front));
    _list->insert(int(front + old.size()), int(after));
    // An unchanged message can still look different: the one that used to be first had both flags
    // set, and with an older page in front it may lose its day and author lines.
    for (const auto& [i, look] : looks)
        if (lookOf(_all.at(i), _flags[size_t(i)], isOwn(_all.at(i))) != look)
            _list->remake(i);
}

// Builds the scroll area with the button and the column inside it. It has no parent until
// showList() hands it to the holder.
void ChatPane::makeList()
{
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("chat.list"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("chat.messages"));
    // Opaque and growing at its end only, so that a new message scrolls what is in view by
    // copying it and only the new bubble is painted. The space below the last bubble is the
    // column's own: the column then grows below the view, never inside it.
    content->setAttribute(Qt::WA_OpaquePaintEvent);
    content->setAttribute(Qt::WA_StaticContents);
    // The opaque attribute tells Qt not to clear the background, so the whole rectangle has to be
    // filled here or old pixels would remain.
    scaffold::onPaint(content, [](QPainter& p, QWidget* w) { p.fillRect(w->rect(), VeContext::c(w).page); });
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(0);
    // A short room sits at the bottom, next to the composer.
    column->addStretch(1);
    _older = new VeButton({.label = QStringLiteral("Older messages"), .kind = Btn::text, .height = 40});
    _older->setObjectName(QStringLiteral("chat.older"));
    QPointer<ChatPane> self(this);
    VeButton* older = _older;
    _older->setOnPressed([self, older] {
        if (!self || !self->_ref)
            return;
        // The action holds the controller itself, so loading an older page does not depend on the
        // pane still being there.
        std::shared_ptr<ChatController> c = self->_ref->read(chatProvider(self->_room).notifier);
        kit::Action act = [c]() -> QCoro::Task<> { co_await c->older(); };
        kit::attempt(older, act);
    });
    column->addWidget(_older, 0, Qt::AlignHCenter);
    LazyColumn::Fields fields{.make = [this](int i) { return bubbleAt(i); },
                              .estimate = [this](int i, int width) { return estimate(i, width); },
                              .margins = QMargins(0, 0, 0, 12),
                              .followEnd = true};
    // The making of item 0 means that the reader has come near the oldest message held. The flag
    // lets this count once, until a reset or an older page clears it.
    _list = new MessageColumn(std::move(fields), [this](int index) {
        if (index == 0 && !_reachedOldest) {
            _reachedOldest = true;
            showOlder();
        }
    });
    _list->setObjectName(QStringLiteral("chat.column"));
    _list->setAttribute(Qt::WA_StaticContents);
    column->addWidget(_list);
    _scroll->setWidget(content);
}

void ChatPane::dropList()
{
    // The holder deletes the list with the spinner, error or note that takes its place; until
    // then it holds nothing that reads the messages.
    if (_list)
        _list->reset(0);
    // With _list null, the next showList() builds a new list and takes the reset path. That path
    // sets _rewrite and _myId anew, so they need no clearing here.
    _scroll = nullptr;
    _list = nullptr;
    _older = nullptr;
    _all.clear();
    _flags.clear();
    _reachedOldest = false;
}

// Reads _older without a check, so it may run only while a list exists; showList() and the
// column's callback keep to that.
void ChatPane::showOlder()
{
    // Kept in the layout while more can come, so that showing it moves nothing under the reader.
    QSizePolicy policy = _older->sizePolicy();
    // Once nothing more can come, the hidden button gives up its space too.
    policy.setRetainSizeWhenHidden(_hasMore);
    _older->setSizePolicy(policy);
    _older->setVisible(_hasMore && _reachedOldest);
}

int ChatPane::madeCount() const { return _list ? _list->madeCount() : 0; }

// Searches by id, since indexes shift whenever an older page goes in front. Null without a list or
// for an id not held.
QWidget* ChatPane::messageWidget(const QString& id) const
{
    if (!_list)
        return nullptr;
    for (qsizetype i = 0; i < _all.size(); ++i)
        if (_all[i].id == id)
            return _list->widgetAt(int(i));
    return nullptr;
}

// Reads _all and _flags at the same index; both must therefore be up to date before the column
// hears of new items. An index outside them gives null.
QWidget* ChatPane::bubbleAt(int index)
{
    if (index < 0 || index >= _all.size())
        return nullptr;
    return bubble(_all.at(index), _flags[size_t(index)], isOwn(_all.at(index)));
}

// Adds up the same margins, lines and spacings that bubble() lays out, so the two have to be
// changed together. "Hello" from another person in the middle of a run gives 4 + 18 + 21 = 43; as
// one's own message it also has the time line, 22 more, which makes 65.
int ChatPane::estimate(int index, int width) const
{
    // The bubble's parts at their line heights (a line of text in size n is n + 7 high); the body
    // wraps at an average glyph width. Close enough that the scroll bar barely moves as they come.
    constexpr double kGlyph = 7.4;
    if (index < 0 || index >= _all.size())
        return 0;
    const api::models::ChatMessage& m = _all[index];
    const chat::Flags f = _flags[size_t(index)];
    const bool own = isOwn(m);
    const bool line = f.dayBreak || f.authorLine;
    int h = line ? 12 : 4;
    // The day line, 19 high, with the 10 above and below it.
    if (f.dayBreak)
        h += 10 + 19 + 10;
    if (own || line)
        h += 19 + 3;
    h += 9 + 9;
    // A removed message shows one line only; its reply, file and body are not drawn and so not
    // counted.
    if (m.isDeleted)
        return h + 22;
    if (m.replyTo)
        h += 18 + 4;
    if (m.file)
        h += 22 + (m.body.isEmpty() ? 0 : 4);
    if (!m.body.isEmpty()) {
        // 42 is the avatar column and 24 the box's side margins. With a bubble width of 300 and a
        // column of 320, another's text gets min(300, 278) - 24 = 254, or 34 glyphs a line. The
        // floor of 40 keeps the division sensible while the column is still very narrow.
        const int text = std::max(40, std::min(int(_bubbleWidth), width - (own ? 0 : 42)) - 24);
        const int perLine = std::max(1, int(text / kGlyph));
        int lines = 0;
        qsizetype start = 0;
        // Running up to and including the size counts the empty line after a final line break:
        // "ab" followed by one gives two lines.
        while (start <= m.body.size()) {
            qsizetype end = m.body.indexOf(QLatin1Char('\n'), start);
            if (end < 0)
                end = m.body.size();
            // Rounded up: 70 characters at 34 a line give (70 + 33) / 34 = 3 lines. An empty line
            // still counts as one.
            lines += std::max<int>(1, int((end - start + perLine - 1) / perLine));
            start = end + 1;
        }
        h += 21 * lines;
    }
    return h;
}

// A text that stands for how a bubble looks; showList() makes a bubble again only when this text
// differs. Something new that bubble() draws and that can change belongs in here too, or made
// bubbles will keep their old look.
QString ChatPane::lookOf(const api::models::ChatMessage& m, chat::Flags flags, bool own)
{
    // The separators keep neighbouring parts apart: without them, the body "ab" and the body "a"
    // with a file named "b" would give the same text. The last four digits are removed, day line,
    // author line and own, such as 0011.
    return m.body + QLatin1Char('\x1f') + (m.editedAt ? m.editedAt->toString(Qt::ISODateWithMs) : QString())
        + QLatin1Char('\x1f') + (m.file ? m.file->name : QString()) + QLatin1Char('\x1f')
        + (m.replyTo ? m.replyTo->body : QString()) + QLatin1Char('\x1f') + QChar(u'0' + int(m.isDeleted))
        + QChar(u'0' + int(flags.dayBreak)) + QChar(u'0' + int(flags.authorLine)) + QChar(u'0' + int(own));
}

// Builds a whole item: the day line if there is one, then a row with the avatar column and the
// bubble. The stretch stands on the left for one's own messages and on the right for others.
QWidget* ChatPane::bubble(const api::models::ChatMessage& m, chat::Flags flags, bool own)
{
    const VeColors& c = VeContext::c(this);
    auto* item = new QWidget;
    item->setObjectName(QStringLiteral("message:") + m.id);
    auto* col = new QVBoxLayout(item);
    col->setContentsMargins(0, flags.dayBreak || flags.authorLine ? 12 : 4, 0, 0);
    col->setSpacing(0);
    if (flags.dayBreak) {
        TextStyle s = ts(this, {.size = 12, .weight = 600, .color = c.muted});
        s.letterSpacing = 0.6;
        auto* day = new VText(VTextFields{
            .text = core::format::nearDay(m.createdAt).toUpper(), .style = s, .alignment = Qt::AlignHCenter});
        day->setObjectName(QStringLiteral("chat.day"));
        col->addSpacing(10);
        col->addWidget(day);
        col->addSpacing(10);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    if (own)
        row->addStretch(1);
    if (!own) {
        // The column keeps its width when there is no avatar, so that the later bubbles of a run
        // line up under the first.
        auto* avatarCol = new QWidget;
        avatarCol->setFixedWidth(42);
        auto* a = new QVBoxLayout(avatarCol);
        a->setContentsMargins(0, 0, 0, 0);
        if (flags.dayBreak || flags.authorLine) {
            Avatar* avatar = Avatar::of(m.author, 32);
            avatar->setObjectName(QStringLiteral("chat.avatar"));
            a->addWidget(avatar, 0, Qt::AlignLeft | Qt::AlignTop);
        }
        a->addStretch(1);
        row->addWidget(avatarCol);
    }
    auto* column = new QWidget;
    column->setMaximumWidth(int(_bubbleWidth));
    auto* inner = new QVBoxLayout(column);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    const QString head = chat::header(m, own, flags.dayBreak || flags.authorLine);
    if (!head.isEmpty()) {
        auto* h = new VText(VTextFields{.text = head,
                                        .style = ts(this, {.size = 12, .color = c.muted}),
                                        .maxLines = 1,
                                        .alignment = own ? Qt::AlignRight : Qt::AlignLeft});
        h->setObjectName(QStringLiteral("chat.header"));
        inner->addWidget(h);
        inner->addSpacing(3);
    }
    QPointer<ChatPane> self(this);
    // The message is copied into the callback, because `m` refers into _all, which showList()
    // changes and replaces while the bubble lives on.
    auto* box = new BubbleBox(own, [self, m] {
        if (self)
            self->menu(m);
    });
    auto* b = new QVBoxLayout(box);
    b->setContentsMargins(12, 9, 12, 9);
    b->setSpacing(0);
    if (m.isDeleted) {
        TextStyle s = ts(this, {.color = c.muted});
        auto* t = new VText(VTextFields{.text = QStringLiteral("Message removed"), .style = s});
        t->setObjectName(QStringLiteral("chat.removed"));
        QFont f = t->font();
        f.setItalic(true);
        t->setFont(f);
        b->addWidget(t);
    } else {
        if (m.replyTo) {
            auto* r = new VText(VTextFields{.text = core::format::firstName(m.replyTo->author.fullName)
                                                + QStringLiteral(": ") + m.replyTo->body,
                                            .style = ts(this, {.size = 13, .height = 18, .color = c.muted}),
                                            .maxLines = 1});
            b->addWidget(r);
            b->addSpacing(4);
        }
        if (m.file) {
            const api::models::StoredFile file = *m.file;
            auto* line = new Pressable;
            line->setObjectName(QStringLiteral("chat.file"));
            auto* fr = new QHBoxLayout(line);
            fr->setContentsMargins(0, 0, 0, 0);
            fr->setSpacing(8);
            fr->addWidget(new IconView(file.isImage ? Icon::image : Icon::description, 20, c.link), 0, Qt::AlignTop);
            auto* name =
                new VText(VTextFields{.text = file.name + QStringLiteral(" · ") + core::format::fileSize(file.size),
                                      .style = ts(this, {.weight = 600, .color = c.link})});
            fr->addWidget(name, 1);
            // The pane is checked at the click and again inside the action, which therefore does
            // not rely on when attempt() runs it. The file is a copy for the same reason as the
            // message above.
            QObject::connect(line, &Pressable::clicked, line, [self, file, line] {
                if (!self || !self->_ref)
                    return;
                kit::Action act = [self, file]() -> QCoro::Task<> {
                    if (self && self->_ref)
                        co_await core::files::openStoredFile(*self->_ref, file);
                };
                kit::attempt(line, act);
            });
            b->addWidget(line);
        }
        if (!m.body.isEmpty()) {
            if (m.file)
                b->addSpacing(4);
            auto* body = new VText(VTextFields{.text = m.body, .style = ts(this, {.height = 21})});
            body->setObjectName(QStringLiteral("chat.body"));
            b->addWidget(body);
        }
    }
    inner->addWidget(box, 0, own ? Qt::AlignRight : Qt::AlignLeft);
    row->addWidget(column, 0);
    if (!own)
        row->addStretch(1);
    col->addLayout(row);
    return item;
}

// Asks for the kind first and then opens the picker for it. Nothing comes back when no kind was
// chosen, the pane has gone or the photo check refuses the file; send() then stops without sending
// the text either.
QCoro::Task<std::optional<core::UploadFile>> ChatPane::chooseAttachment()
{
    QPointer<ChatPane> self(this);
    QList<sheets::Choice<QString>> choices{
        {QStringLiteral("photo"), QStringLiteral("Photo"), QStringLiteral("From your photos"),
         new IconTile({.icon = Icon::photo, .tone = QStringLiteral("blue"), .size = 36})},
        {QStringLiteral("video"), QStringLiteral("Video"), QStringLiteral("Up to 20 MB"),
         new IconTile({.icon = Icon::videocam, .tone = QStringLiteral("amber"), .size = 36})},
        {QStringLiteral("file"), QStringLiteral("Document or file"), QStringLiteral("PDF, Word, Excel, drawings…"),
         new IconTile({.icon = Icon::description, .tone = QStringLiteral("grey"), .size = 36})},
    };
    const std::optional<QString> kind =
        co_await sheets::pickOne<QString>(this, std::move(choices), QStringLiteral("Send"));
    if (!self || !kind)
        co_return std::nullopt;
    if (*kind == QLatin1String("photo")) {
        std::optional<core::UploadFile> photo = co_await pieces::pickPhoto(this);
        // The name says nothing: a path typed into the picker can be any file.
        if (photo && !core::files::isPicture(photo->path)) {
            // The pane may have closed while the picker was open, and the toast needs it.
            if (self)
                kit::toast(this, QStringLiteral("That file is not a photo."));
            co_return std::nullopt;
        }
        co_return photo;
    }
    if (*kind == QLatin1String("video"))
        co_return co_await pieces::pickVideo(this);
    co_return co_await pieces::pickFile(this);
}

// The text is read before the file sheet opens and goes along with the file. A file may go without
// text, but without a file a text of blanks only is not sent.
QCoro::Task<> ChatPane::send(bool withFile)
{
    QPointer<ChatPane> self(this);
    if (_sending || !_ref)
        co_return;
    const QString text = _text->text().trimmed();
    std::optional<core::UploadFile> file;
    if (withFile) {
        file = co_await chooseAttachment();
        if (!self || !file)
            co_return;
    }
    if (text.isEmpty() && !file)
        co_return;
    // Asked a second time because choosing a file waits without locking the composer, and another
    // message may have started in the meantime.
    if (_sending)
        co_return;
    setSending(true);
    std::shared_ptr<ChatController> c = _ref->read(chatProvider(_room).notifier);
    kit::Action act = [c, text, file]() -> QCoro::Task<> { co_await sendThrough(c, text, file); };
    const bool ok = co_await kit::attempt(this, act);
    if (!self)
        co_return;
    // Unlocked whether or not the sending worked, while the text is cleared only on success, so
    // that a failed message can be tried again.
    setSending(false);
    if (ok)
        _text->clear();
}

// The message is taken by value because the coroutine goes on after the callback that started it
// has returned. What may be done with it is settled once, when the menu opens.
QCoro::Task<> ChatPane::menu(api::models::ChatMessage m)
{
    QPointer<ChatPane> self(this);
    if (m.isDeleted || !_ref)
        co_return;
    const QStringList entries = chat::menuEntries(m, _ref->read(core::myIdProvider), QDateTime::currentDateTimeUtc());
    QList<sheets::Choice<QString>> choices;
    for (const QString& e : entries) {
        if (e == QLatin1String("copy"))
            choices.append({e, QStringLiteral("Copy text"), std::nullopt,
                            new IconTile({.icon = Icon::content_copy, .tone = QStringLiteral("grey"), .size = 36})});
        else if (e == QLatin1String("edit"))
            choices.append({e, QStringLiteral("Edit"), std::nullopt,
                            new IconTile({.icon = Icon::edit, .tone = QStringLiteral("grey"), .size = 36})});
        else if (e == QLatin1String("delete"))
            choices.append({e, QStringLiteral("Delete"),
                            QStringLiteral("You can delete it until ") + core::format::clock(m.changeableUntil),
                            new IconTile({.icon = Icon::delete_, .tone = QStringLiteral("red"), .size = 36})});
        else
            choices.append({e, QStringLiteral("Messages can only be deleted within 2 hours of sending."), std::nullopt,
                            new IconTile({.icon = Icon::schedule, .tone = QStringLiteral("grey"), .size = 36})});
    }
    const std::optional<QString> chosen =
        co_await sheets::pickOne<QString>(this, std::move(choices), QStringLiteral("Message"));
    // "late" is only a notice, so choosing it ends here just as choosing nothing does.
    if (!self || !chosen || *chosen == QLatin1String("late") || !_ref)
        co_return;
    std::shared_ptr<ChatController> c = _ref->read(chatProvider(_room).notifier);
    if (*chosen == QLatin1String("copy")) {
        QGuiApplication::clipboard()->setText(m.body);
        kit::toast(this, QStringLiteral("Copied"));
    } else if (*chosen == QLatin1String("edit")) {
        QList<pieces::Ask> fields{{.key = QStringLiteral("body"),
                                   .label = QStringLiteral("Message"),
                                   .kind = pieces::AskKind::text,
                                   .initial = m.body,
                                   .lines = 4}};
        // Holds the controller and the message itself, so saving does not need the pane. The
        // answer is read under the key given to the field above; the two names have to stay the
        // same.
        pieces::Submit save = [c, m](QJsonObject answers) -> QCoro::Task<> {
            co_await c->edit(m, answers.value(QStringLiteral("body")).toString());
        };
        co_await pieces::askForm(this, QStringLiteral("Save"), std::move(fields), save,
                                 QStringLiteral("Edit the message"));
    } else if (*chosen == QLatin1String("delete")) {
        sheets::ConfirmOptions options{.about = QStringLiteral("It is removed for everyone."), .danger = true};
        const bool sure =
            co_await sheets::confirm(this, QStringLiteral("Delete"), QStringLiteral("Delete this message?"), options);
        // The question is another wait, so the pane is checked once more before attempt() uses it.
        if (!self || !sure)
            co_return;
        kit::Action act = [c, m]() -> QCoro::Task<> { co_await c->remove(m); };
        co_await kit::attempt(this, act, QStringLiteral("Message deleted"));
    }
}

} // namespace screens::chat
