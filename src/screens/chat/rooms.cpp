/*
 * Builds the chat tab: a list of rooms, with the open room and its information panel beside it
 * when the window is wide enough, or the conversation alone when a narrow window has just one
 * room. ChatRoomsScreen::rebuild decides the layout and skips the work when its shape string is
 * unchanged, while RoomList watches the full room data and rewrites texts inside existing rows.
 * The two meet in openRoomProvider: a tap in the wide list writes the room's key there, and both
 * the tab and the lists watch it. RoomRows carries the widgets made by ChatRoomsScreen::list back
 * to RoomList for its updates.
 */
#include "screens/chat.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/files.h"
#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/chat.h"
#include "data/doing.h"
#include "data/reads/mine.h"
#include "data/reads/people.h"
#include "data/reads/project.h"
#include "data/request.h"
#include "platform/state/state.h"
#include "kit/holder.h"
#include "kit/keep.h"
#include "pieces/avatar.h"
#include "kit/kit.h"
#include "api/models/common.h"
#include "api/models/projects.h"
#include "pieces/rebuilding.h"
#include "pieces/screen.h"
#include "pieces/shell_bar.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"
#include "kit/foundation/metrics.h"
#include "kit/text_fit.h"

namespace screens::chat {

using namespace core;
using namespace kit;
using namespace data;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

// The same key is the argument of chatProvider, the value held by openRoomProvider, the path
// segment of the room's route and the key into RoomRows, so a change of its form has to suit all
// four.
QString roomKey(const api::models::ChatRoom& room) { return room.project ? room.project->id : QStringLiteral("org"); }

// Gives the second line of a room's row, such as "You: see you at nine" or "Anna: plan.pdf".
QString roomSubtitle(const api::models::ChatRoom& room, const QString& myId)
{
    if (!room.lastMessage)
        return QStringLiteral("No messages yet");
    const api::models::ChatMessage& m = *room.lastMessage;
    // The test for an empty myId keeps an author whose id is empty from being shown as "You" while
    // one's own id is not known.
    const QString who =
        !myId.isEmpty() && m.author.id == myId ? QStringLiteral("You") : format::firstName(m.author.fullName);
    // Removal is tested first, so that text or a file still held by a removed message does not
    // show. A body wins over a file name, and with neither the line ends after the colon.
    QString text;
    if (m.isDeleted)
        text = QStringLiteral("message removed");
    else if (!m.body.isEmpty())
        text = m.body;
    else if (m.file)
        text = m.file->name;
    return who + QStringLiteral(": ") + text;
}

// The parts of each room's row, by the room's key, that a message changes in place.
struct RoomRows {
    struct Row {
        // These are QPointers because the widgets belong to the card, not to this record;
        // RoomList::update tests each one for null before it touches it.
        QPointer<VeRow> row;
        QPointer<CountBadge> badge; // when it has unread messages
        QPointer<VText> stamp;      // else the last message's time, when there is one
    };
    // Filled by ChatRoomsScreen::list while it builds the card, then looked up by
    // RoomList::update.
    QHash<QString, Row> byKey;
};

namespace {

// The room open in the wide tab; empty: the first one. Dropped when no tab watches it.
using OpenRoom = platform::state::StateNotifier<QString>;
const platform::state::NotifierProvider<OpenRoom> openRoomProvider = platform::state::notifierProvider<OpenRoom>(
    platform::state::autoDispose, [](platform::state::Ref&) { return std::make_shared<OpenRoom>(QString()); });

QColor roomColour(const api::models::ChatRoom& room, const QWidget* context)
{
    return kit::hexColor(room.project ? room.project->color : QString(), VeContext::c(context).primary);
}

// The name takes all the spare width, which pushes the role to the right edge. Both are held to
// one line.
QWidget* personLine(const api::models::UserBrief& user, const QString& role, const QWidget* ctx)
{
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    l->addWidget(Avatar::of(user, 28));
    l->addWidget(new VText(VTextFields{
                     .text = format::firstName(user.fullName), .style = ts(ctx, {.weight = 500}), .maxLines = 1}),
                 1);
    l->addWidget(new VText(VTextFields{
        .text = role, .style = ts(ctx, {.size = 13, .height = 18, .color = VeContext::c(ctx).muted}), .maxLines = 1}));
    return row;
}

// The information panel of the open room: the project, its people or the company's, and the
// files of the loaded messages.
class RoomInfo : public QWidget {
public:
    explicit RoomInfo(api::models::ChatRoom room) : _room(std::move(room))
    {
        setObjectName(QStringLiteral("chat.roomInfo"));
        auto* c = new QVBoxLayout(this);
        c->setContentsMargins(0, 0, 0, 0);
        _body = new Holder;
        c->addWidget(_body);
        // The body has to exist and the link has to be stored before the explicit rebuild below,
        // since rebuild returns at once without a link and puts its result into the body.
        _ref = scaffold::link(this, [this] { rebuild(); });
        rebuild();
    }

private:
    void rebuild()
    {
        if (!_ref)
            return;
        const QString key = chat::roomKey(_room);
        // Only the files it lists: a message without one leaves the panel as it is.
        _ref->watch(chatProvider(key).select(&RoomInfo::fileIds));
        // Read rather than watched: the file rows need the whole messages, but a subscription to
        // the full state would remake the panel for each new text.
        const ChatState state = _ref->read(chatProvider(key));
        QList<QWidget*> sections;
        auto section = [](const QString& title, QWidget* body) {
            return new Col({.gap = 10, .children = {new SectionTitle({.title = title}), body}});
        };
        if (_room.project) {
            const platform::state::Async<api::models::Project> project =
                _ref->watch(projectProvider(_room.project->id));
            // Stays unset until the project has loaded, so the row first shows the title alone.
            // Afterwards it reads like "Client · running", or just "running" when the client is
            // empty; a status other than "closed" counts as running.
            std::optional<QString> sub;
            if (project.hasValue()) {
                QStringList parts;
                if (!project.value().client.isEmpty())
                    parts << project.value().client;
                parts << (project.value().status == QLatin1String("closed") ? QStringLiteral("closed")
                                                                            : QStringLiteral("running"));
                sub = parts.join(QStringLiteral(" · "));
            }
            const QString id = _room.project->id;
            // The tap comes later, when this panel may have been replaced, so the handler holds a
            // guarded pointer and its own copy of the id instead of reaching into the room.
            QPointer<RoomInfo> self(this);
            auto* row = new VeRow({.title = _room.title,
                                   .subtitle = sub,
                                   .leading = new Dot({.color = roomColour(_room, this), .size = 10}),
                                   .onTap =
                                       [self, id] {
                                           if (self)
                                               if (platform::router::Router* r = wide::routerOf(self))
                                                   r->push(QStringLiteral("/project/") + request::segment(id));
                                       },
                                   .chevron = true});
            sections << section(QStringLiteral("This room"), new ListCard({.children = {row}}));
            if (project.hasValue()) {
                const api::models::Project& p = project.value();
                auto* people = new Col({.gap = 10});
                people->add(personLine(p.manager, QStringLiteral("Manager"), this));
                for (const api::models::UserBrief& h : p.helpers)
                    people->add(personLine(h, QStringLiteral("Helper"), this));
                if (p.checker)
                    people->add(personLine(*p.checker, QStringLiteral("Checker"), this));
                sections << section(QStringLiteral("People on this project"),
                                    new VeCard({.child = people, .padding = {14, 12, 14, 12}}));
            }
        } else {
            // While the members are loading, have failed or are an empty list, the section is left
            // out altogether. Only the owner gets a role text; the others pass an empty one.
            const platform::state::Async<QList<api::models::Membership>> members = _ref->watch(membersProvider);
            if (members.hasValue() && !members.value().isEmpty()) {
                auto* people = new Col({.gap = 10});
                for (const api::models::Membership& m : members.value())
                    people->add(personLine(
                        m.user, m.role == QLatin1String("owner") ? QStringLiteral("Owner") : QString(), this));
                sections << section(QStringLiteral("In the company · ") + QString::number(members.value().size()),
                                    new VeCard({.child = people, .padding = {14, 12, 14, 12}}));
            }
        }
        QList<api::models::ChatMessage> withFiles;
        // Messages are held oldest first, so the walk starts at the end: with 10 files among 30
        // messages it collects the newest 8 and stops. The test and the limit must stay the same
        // as in fileIds, or the panel could show files whose changes it does not follow.
        for (qsizetype i = state.messages.size() - 1; i >= 0 && withFiles.size() < kFiles; --i)
            if (hasFile(state.messages[i]))
                withFiles << state.messages[i];
        QWidget* files = nullptr;
        if (withFiles.isEmpty()) {
            files = new Muted({.text = QStringLiteral("No file was sent here yet.")});
        } else {
            auto* card = new ListCard;
            QPointer<RoomInfo> self(this);
            for (const api::models::ChatMessage& m : withFiles) {
                // Copied because the tap handler below outlives this list of messages. The
                // dereference relies on hasFile having let through only messages with a file.
                const api::models::StoredFile f = *m.file;
                // Trimming comes first, because a leading space would make the first section
                // empty: " Anna Lee" gives "Anna" only after it.
                const QString who = m.author.fullName.trimmed().section(QLatin1Char(' '), 0, 0);
                auto* row = new VeRow({.title = f.name,
                                       .subtitle = who + QStringLiteral(" · ") + format::nearDay(m.createdAt)
                                           + QStringLiteral(" · ") + format::fileSize(f.size),
                                       .leading = new IconTile({.icon = f.isImage ? Icon::image : Icon::description,
                                                                .tone = QStringLiteral("grey"),
                                                                .size = 36}),
                                       .chevron = false});
                kit::fileNameRow(row);
                row->setObjectName(QStringLiteral("chat.roomFile"));
                // The panel and its link are tested again inside the action, at the moment the
                // file is to be opened. The bare row pointer is fine here, as the handler belongs
                // to that very row.
                row->setOnTap([self, f, row] {
                    kit::Action act = [self, f]() -> QCoro::Task<> {
                        if (self && self->_ref)
                            co_await files::openStoredFile(*self->_ref, f);
                    };
                    kit::attempt(row, act);
                });
                card->add(row);
            }
            files = card;
        }
        sections << section(QStringLiteral("Files in this chat · ") + QString::number(withFiles.size()), files);
        // The whole content is replaced on each rebuild; unlike RoomList, the panel has no update
        // in place, which is why what it watches is kept so narrow.
        _body->set(new PaneList({.children = sections, .gap = 20, .padding = {16, 16, 16, 24}}));
    }

    // Bounds both the rows shown and the ids watched.
    static constexpr qsizetype kFiles = 8;
    // A removed message fails this test even if its file is still set, so its id drops out of
    // fileIds, and that change is what takes its row off the panel.
    static bool hasFile(const api::models::ChatMessage& m) { return m.file && !m.isDeleted; }
    // The newest messages with a file, newest first: what the files section shows of a message
    // never changes but by its removal.
    static QStringList fileIds(const ChatState& state)
    {
        QStringList ids;
        for (qsizetype i = state.messages.size() - 1; i >= 0 && ids.size() < kFiles; --i)
            if (hasFile(state.messages[i]))
                ids << state.messages[i].id;
        return ids;
    }

    api::models::ChatRoom _room;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    Holder* _body;
};

// What a room's row shows that can change in place, and what remakes the list when it changes.
struct RowLook {
    QString key;
    QString title;
    int unread = 0; // the badge, when 1 or more
    QString stamp;  // else the last message's time, when there is one
    QString subtitle;
    bool open = false;
    // Compares what decides which widgets a row is made of, not the values they show. Unread going
    // from 2 to 5 keeps the frame, since the badge only changes its number; going from 0 to 1
    // breaks it, since a badge must take the place of the time. The subtitle is left out because
    // the row can always be given a new one.
    bool sameFrame(const RowLook& o) const
    {
        return key == o.key && title == o.title && (unread >= 1) == (o.unread >= 1)
            && stamp.isEmpty() == o.stamp.isEmpty() && open == o.open;
    }
};

// Works out in plain values what ChatRoomsScreen::list turns into widgets. The two must follow the
// same rules for badge, time and open row, otherwise an update in place would write to a part that
// the row does not have.
RowLook rowLook(const api::models::ChatRoom& room, const QString& open, const QString& myId, bool wide)
{
    RowLook look{.key = chat::roomKey(room),
                 .title = room.title,
                 .unread = int(room.unread),
                 .stamp = {},
                 .subtitle = chat::roomSubtitle(room, myId)};
    // Stays false in the narrow list, which marks no row, so choosing another room does not by
    // itself remake that list.
    look.open = wide && look.key == open;
    if (room.unread < 1 && room.lastMessage)
        look.stamp = format::stamp(room.lastMessage->createdAt);
    return look;
}

// The room list: it follows the rooms on its own (a live message touches the list alone, not
// the tab around the open room), and a message changes its row's texts where they are.
class RoomList : public QWidget {
public:
    using Build = std::function<QWidget*(const QList<api::models::ChatRoom>&, const QString& open, const QString& myId,
                                         chat::RoomRows& rows)>;
    RoomList(bool wide, Build build, std::function<void()> retry) : _wide(wide), _build(std::move(build))
    {
        setObjectName(QStringLiteral("chat.roomList"));
        auto* c = new QVBoxLayout(this);
        c->setContentsMargins(0, 0, 0, 0);
        // A callback that comes before the link or the loaded part is stored does nothing, because
        // rebuild tests both.
        _ref = scaffold::link(this, [this] { rebuild(); });
        if (!_ref)
            return;
        // The value is taken first, and taking it also sets _open and _myId, which make and update
        // depend on.
        _loaded = new Loaded<QList<api::models::ChatRoom>>({
            .value = watched(),
            .builder = [this](const QList<api::models::ChatRoom>& rooms) { return make(rooms); },
            .update = [this](QWidget* content, const QList<api::models::ChatRoom>& rooms) { update(content, rooms); },
            .onRetry = std::move(retry),
        });
        c->addWidget(_loaded);
    }

private:
    // Subscribes to the rooms, the open room and one's own id, and refreshes _open and _myId on
    // the way. It has to run before rows are built or compared.
    platform::state::Async<QList<api::models::ChatRoom>> watched()
    {
        const platform::state::Async<QList<api::models::ChatRoom>> all = _ref->watch(chatRoomsProvider);
        _open = _ref->watch(openRoomProvider);
        _myId = _ref->watch(myIdProvider);
        // An empty choice stands for the first room. ChatRoomsScreen::rebuild applies the same
        // rule, so the marked row and the open conversation agree.
        if (_open.isEmpty() && all.hasValue() && !all.value().isEmpty())
            _open = chat::roomKey(all.value().first());
        return all;
    }
    void rebuild()
    {
        if (_ref && _loaded)
            _loaded->setValue(watched());
    }
    // The rows sit inside a Holder, so that fill can later swap all of them while the widget
    // handed to the loaded part stays the same.
    QWidget* make(const QList<api::models::ChatRoom>& rooms)
    {
        auto* holder = new Holder;
        fill(holder, rooms);
        return holder;
    }
    // Remakes all rows and records their looks from the same list of rooms, so that the next
    // update compares against what is on screen. The row record is emptied first, or rooms that
    // have gone would keep their entries.
    void fill(Holder* holder, const QList<api::models::ChatRoom>& rooms)
    {
        _looks.clear();
        for (const api::models::ChatRoom& r : rooms)
            _looks.push_back(rowLook(r, _open, _myId, _wide));
        _rows = {};
        holder->set(_build(rooms, _open, _myId, _rows));
    }
    // Tries to change texts where they are and falls back to fill when the rows need other
    // widgets, another order or another number.
    void update(QWidget* content, const QList<api::models::ChatRoom>& rooms)
    {
        // The cast holds because make is what creates this content, and it returns a Holder.
        auto* holder = static_cast<Holder*>(content);
        std::vector<RowLook> looks;
        for (const api::models::ChatRoom& r : rooms)
            looks.push_back(rowLook(r, _open, _myId, _wide));
        // Looks are compared position by position, so a change of order counts as a new frame:
        // when rooms A, B become B, A, the keys already differ at index 0 and the list is remade.
        bool inPlace = looks.size() == _looks.size() && holder->content();
        for (size_t i = 0; inPlace && i < looks.size(); ++i)
            inPlace = looks[i].sameFrame(_looks[i]);
        if (!inPlace) {
            fill(holder, rooms);
            return;
        }
        for (size_t i = 0; i < looks.size(); ++i) {
            const RowLook& now = looks[i];
            RowLook& was = _looks[i];
            const auto made = _rows.byKey.constFind(now.key);
            // A missing entry or a deleted row means the record no longer matches the screen.
            // Leaving the loop half way is harmless, as fill rebuilds the rows and the looks from
            // the start.
            if (made == _rows.byKey.constEnd() || !made->row) {
                fill(holder, rooms);
                return;
            }
            // Only differences are written. When a room goes from 2 to 3 unread, its subtitle and
            // badge change, while the time is empty both before and after and is left alone.
            if (now.subtitle != was.subtitle)
                made->row->setSubtitle(now.subtitle);
            if (now.unread != was.unread && made->badge)
                made->badge->setCount(now.unread);
            if (now.stamp != was.stamp && made->stamp)
                made->stamp->setText(now.stamp);
            // Without this the next update would compare against an old look and could miss a
            // change back to it.
            was = now;
        }
    }

    bool _wide;
    Build _build;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    Loaded<QList<api::models::ChatRoom>>* _loaded = nullptr;
    QString _open;
    QString _myId;
    std::vector<RowLook> _looks; // as the rows show them
    chat::RoomRows _rows;
};

// What of the rooms the tab itself shows (the open room's bar and panel, the one room alone):
// their keys, titles and colours, in order.
QStringList roomsShown(const platform::state::Async<QList<api::models::ChatRoom>>& value)
{
    QStringList shown;
    if (value.hasValue())
        for (const api::models::ChatRoom& r : value.value())
            shown << chat::roomKey(r) + u'\n' + r.title + u'\n' + (r.project ? r.project->color : QString());
    return shown;
}

// A layout change rebuilds the pane; what was typed and not sent moves to the new pane of the
// same room.
void carryDraft(const ChatPane* from, ChatPane* to)
{
    if (from && to && from->room() == to->room() && !from->composer()->text().isEmpty())
        to->composer()->setText(from->composer()->text());
}

// The wide tab's middle: the title bar over the room's pane (`pane`).
QWidget* openRoomView(const api::models::ChatRoom& room, ChatPane*& pane)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("chat.open:") + chat::roomKey(room));
    auto* c = new QVBoxLayout(box);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("chat.titleBar"));
    bar->setFixedHeight(52);
    // The colour is looked up at each paint, not captured once when the bar is made.
    scaffold::onPaint(bar, [](QPainter& p, QWidget* w) { p.fillRect(w->rect(), VeContext::c(w).surface); });
    auto* r = new QHBoxLayout(bar);
    r->setContentsMargins(24, 0, 24, 0);
    r->setSpacing(10);
    if (room.project) {
        auto* dot = new Dot({.color = roomColour(room, box), .size = 10});
        dot->setObjectName(QStringLiteral("chat.titleDot"));
        r->addWidget(dot, 0, Qt::AlignVCenter);
    }
    // Only as high as its line, so that it stands on the dot's line in the middle of the bar.
    auto* title = new VText(
        VTextFields{.text = room.title, .style = ts(box, {.size = 17, .height = 23, .weight = 600}), .maxLines = 1});
    title->setObjectName(QStringLiteral("chat.title"));
    r->addWidget(title, 1, Qt::AlignVCenter);
    c->addWidget(bar);
    c->addWidget(new Divider);
    // Bubbles may be 440 wide here, against 300 for the panes of a narrow window.
    pane = new ChatPane(chat::roomKey(room), room.title, 440);
    c->addWidget(pane, 1);
    return box;
}

} // namespace

ChatRoomsScreen::ChatRoomsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChatRoomsScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _body = new Holder;
    column->addWidget(_body);
    // Both followers ignore the value they are given, since rebuild asks WideContext itself. If
    // one fires before the link below is stored, rebuild returns at once.
    kit::followWide(this, [this](bool) { rebuild(); });
    kit::followFull(this, [this](bool) { keep::around(this, [this] { rebuild(); }); });
    _ref = scaffold::link(this, [this] { rebuild(); });
    rebuild();
}

ChatRoomsScreen::~ChatRoomsScreen() = default;

// Makes one row for each room and records its changeable parts in `made`. RoomList calls this
// through its build function, once for each full remake, so the rules here must match rowLook and
// RowLook::sameFrame.
QWidget* ChatRoomsScreen::list(const QList<api::models::ChatRoom>& rooms, bool wide, const QString& open,
                               const QString& myId, chat::RoomRows& made)
{
    auto* card = new ListCard;
    card->setObjectName(QStringLiteral("chat.rooms"));
    QPointer<ChatRoomsScreen> self(this);
    for (const api::models::ChatRoom& room : rooms) {
        const QString key = chat::roomKey(room);
        const bool isOpen = wide && key == open;
        chat::RoomRows::Row parts;
        QWidget* trailing = nullptr;
        // The trailing place holds one thing: the unread badge if there is one, else the time of
        // the last message, and nothing for a room without messages.
        if (room.unread >= 1) {
            auto* badge = new CountBadge({.count = room.unread});
            parts.badge = badge;
            trailing = badge;
        } else if (room.lastMessage) {
            auto* stamp =
                new VText(VTextFields{.text = format::stamp(room.lastMessage->createdAt),
                                      .style = ts(this, {.size = 13, .height = 18, .color = VeContext::c(this).muted}),
                                      .maxLines = 1});
            parts.stamp = stamp;
            trailing = stamp;
        }
        auto* leading = room.project
            ? new IconTile({.icon = Icon::chat_bubble_outline, .tone = format::toneFor(room.project->id), .size = 36})
            : new IconTile({.icon = Icon::group, .tone = QStringLiteral("amber"), .size = 36});
        const QString title = room.title;
        // The handler copies the key and title, as the room reference is gone by the time of a
        // tap. The title's weight depends on unread messages and on being open, both of which
        // sameFrame compares, so a change of weight comes with a remake of the row.
        auto* row =
            new VeRow({.title = room.title,
                       .subtitle = chat::roomSubtitle(room, myId),
                       .leading = leading,
                       .trailing = trailing,
                       .onTap =
                           [self, key, title, wide] {
                               if (!self || !self->_ref)
                                   return;
                               // In the wide tab the choice is only stored, and the watchers of
                               // openRoomProvider redraw themselves. In the narrow one a new route
                               // is pushed, with the title sent along as a query entry beside the
                               // key.
                               if (wide)
                                   self->_ref->read(openRoomProvider.notifier)->setState(key);
                               else if (platform::router::Router* r = wide::routerOf(self))
                                   r->push(QStringLiteral("/chat/") + request::segment(key) + QStringLiteral("?")
                                           + request::entry(QStringLiteral("title"), title));
                           },
                       .chevron = false,
                       .titleWeight = room.unread > 0 || isOpen ? 600 : 500,
                       .selected = isOpen});
        // Beside the open room the list is narrow: one line each, cut.
        if (wide)
            kit::oneLineRow(row);
        row->setObjectName(QStringLiteral("room:") + key);
        card->add(row);
        parts.row = row;
        // Inserted last, since the map stores a copy and later changes to `parts` would not reach
        // it. Keys have to be unique: a second room with the same key would replace the first
        // one's entry.
        made.byKey.insert(key, parts);
    }
    return new Col({.gap = 16, .children = {card}});
}

// Picks between the single conversation and the list layout, then builds the new screen only if
// its shape differs from the one shown.
void ChatRoomsScreen::rebuild()
{
    if (!_ref)
        return;
    // The rows follow the rooms in a part of their own; the tab changes with what it shows.
    _ref->watch(chatRoomsProvider.select(&roomsShown));
    // Read without a subscription: the select above already decides which changes of the rooms
    // matter to the tab.
    const platform::state::Async<QList<api::models::ChatRoom>> value = _ref->read(chatRoomsProvider);
    // Loading and failure are treated as no rooms here; RoomList receives the full value and its
    // retry handler.
    const QList<api::models::ChatRoom> rooms = value.hasValue() ? value.value() : QList<api::models::ChatRoom>{};
    const QString chosen = _ref->watch(openRoomProvider);
    const bool wide = WideContext::isWide(this);
    const bool full = WideContext::isFull(this);

    if (!wide && rooms.size() == 1) {
        const QString shape = QStringLiteral("one:") + chat::roomKey(rooms.first());
        // An unchanged shape keeps the existing pane, and with it the place in the conversation
        // and the text being typed.
        if (shape != _shape) {
            _shape = shape;
            auto* pane = new ChatPane(chat::roomKey(rooms.first()), rooms.first().title, 300);
            auto* next = new Screen({.title = QStringLiteral("Chat"), .body = pane});
            carryDraft(_pane, pane);
            _body->set(next);
            _pane = pane;
        }
        return;
    }
    QString open = chosen;
    // Points into the local `rooms`, so it is good for this call only; RoomInfo takes its own
    // copy. It stays null when there are no rooms or the chosen key is not among them.
    const api::models::ChatRoom* openRoom = nullptr;
    if (open.isEmpty() && !rooms.isEmpty())
        open = chat::roomKey(rooms.first());
    for (const api::models::ChatRoom& r : rooms)
        if (chat::roomKey(r) == open) {
            openRoom = &r;
            break;
        }
    // Names everything the layout depends on: wide, full, the open room and whether there is
    // exactly one room. A wide and full window with "org" open among three rooms gives
    // "list:1:1:org:0".
    const QString shape =
        QStringLiteral("list:%1:%2:%3:%4").arg(wide).arg(full).arg(openRoom ? open : QString()).arg(rooms.size() == 1);
    if (shape == _shape && _phoneList)
        return;
    // Makes a list whose rows come from ChatRoomsScreen::list. The screen is held by a guarded
    // pointer, and an empty widget stands in if it has gone, because the build function has to
    // return one.
    auto loadedList = [this](bool forWide) {
        QPointer<ChatRoomsScreen> self(this);
        return new RoomList(
            forWide,
            [self, forWide](const QList<api::models::ChatRoom>& shown, const QString& current, const QString& myId,
                            chat::RoomRows& rows) -> QWidget* {
                return self ? self->list(shown, forWide, current, myId, rows) : new QWidget;
            },
            [self] {
                if (self && self->_ref)
                    self->_ref->invalidate(chatRoomsProvider);
            });
    };
    _shape = shape;
    // Made in the wide layout too, because the screen below is given both the narrow children and
    // the wide body.
    _phoneList = new Holder;
    _phoneList->set(loadedList(false));
    QWidget* wideBody = nullptr;
    ChatPane* pane = nullptr;
    // The earlier list belongs to the body about to be replaced, and the layout with a single room
    // makes no new one.
    _wideList = nullptr;
    if (wide) {
        wideBody = new QWidget;
        auto* row = new QHBoxLayout(wideBody);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // A single room needs no list to choose from. With no rooms the list stays, so that
        // loading, failure and retry have a place to show.
        if (rooms.size() != 1) {
            _wideList = new Holder;
            _wideList->set(loadedList(true));
            auto* left = new PaneList({.children = {_wideList}, .gap = 16, .padding = {16, 16, 16, 24}});
            left->setFixedWidth(300);
            row->addWidget(left);
            row->addWidget(new Divider(Qt::Vertical));
        }
        if (openRoom)
            row->addWidget(openRoomView(*openRoom, pane), 1);
        else
            row->addWidget(new NothingOpen({.text = QStringLiteral("Choose a room on the left."),
                                            .icon = Icon::chat_bubble_outline}),
                           1);
        // The panel needs both the extra width and an open room to describe.
        if (full && openRoom) {
            row->addWidget(new Divider(Qt::Vertical));
            auto* info = new RoomInfo(*openRoom);
            info->setFixedWidth(300);
            row->addWidget(info);
        }
    }
    auto* next = new Screen({.title = QStringLiteral("Chat"),
                             .children = {_phoneList},
                             .wideBody = wideBody,
                             .onRefresh = [this]() -> QCoro::Task<> {
                                 if (_ref)
                                     Doing::changed(*_ref, {QStringLiteral("chat")});
                                 co_return;
                             }});
    // The draft is copied while the old pane is still in the holder, and only then does the new
    // screen take its place. The pane is remembered last, since until then _pane must mean the old
    // one.
    carryDraft(_pane, pane);
    _body->set(next);
    _pane = pane;
}

ChatRoomScreen::ChatRoomScreen(QString room, QString title, QWidget* parent)
    : QWidget(parent), _room(std::move(room)), _title(std::move(title))
{
    setObjectName(QStringLiteral("ChatRoomScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The members are passed on, not the parameters, which were moved from in the initialiser
    // list.
    column->addWidget(new Screen({.title = _title, .body = new ChatPane(_room, _title, 300)}));
}

} // namespace screens::chat
