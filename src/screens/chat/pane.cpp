#include "screens/chat/pane.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/files.h"
#include "core/format.h"
#include "core/session.h"
#include "core/theme.h"
#include "data/chat.h"
#include "data/data.h"
#include "platform/state/state.h"
#include "screens/holder.h"
#include "ui/ask_form.h"
#include "ui/avatar.h"
#include "ui/inputs.h"
#include "ui/kit.h"
#include "ui/screen.h"
#include "ui/sheets.h"

namespace chat {

Flags flagsFor(const models::ChatMessage* older, const models::ChatMessage& m)
{
    if (!older)
        return {true, true};
    // The local calendar days compared directly: no reading of the clock per message.
    const bool day = older->createdAt.toLocalTime().date() != m.createdAt.toLocalTime().date();
    const qint64 minutes = older->createdAt.secsTo(m.createdAt) / 60;
    const bool author = day || older->author.id != m.author.id || minutes > 4;
    return {day, author};
}

QString header(const models::ChatMessage& m, bool own, bool authorLine)
{
    QString text;
    if (own)
        text = format::clock(m.createdAt);
    else if (authorLine)
        text = format::firstName(m.author.fullName) + QStringLiteral(" · ") + format::clock(m.createdAt);
    else
        return {};
    if (m.editedAt)
        text += QStringLiteral(" · edited");
    return text;
}

QStringList menuEntries(const models::ChatMessage& m, const QString& myId, const QDateTime& now)
{
    if (m.isDeleted)
        return {};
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

} // namespace chat

namespace {

// The rounded box of one message; a right click on it opens the menu.
class BubbleBox : public QWidget {
public:
    BubbleBox(bool own, std::function<void()> onMenu) : _own(own), _onMenu(std::move(onMenu))
    {
        setObjectName(QStringLiteral("chat.bubble"));
        setAccessibleDescription(QStringLiteral("Message options"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VeColors& c = VeContext::c(this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        if (_own) {
            p.fillPath(path, c.tone(QStringLiteral("blue")).background);
        } else {
            p.fillPath(path, c.surface);
            p.setPen(QPen(c.line, 1));
            p.drawPath(path);
        }
    }
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        e->accept();
        if (_onMenu)
            _onMenu();
    }

private:
    bool _own;
    std::function<void()> _onMenu;
};

// A page of bubbles that keeps its heights by width until something inside it changes. The
// list asks for two widths in turn (its minimum and its real one); a plain box layout keeps
// one and works the other out again through every bubble of every page.
class PageLayout final : public QVBoxLayout {
public:
    int heightForWidth(int w) const override
    {
        if (const auto it = _height.constFind(w); it != _height.constEnd())
            return *it;
        const int h = QVBoxLayout::heightForWidth(w);
        keep(_height, w, h);
        return h;
    }
    int minimumHeightForWidth(int w) const override
    {
        if (const auto it = _minimum.constFind(w); it != _minimum.constEnd())
            return *it;
        // The base reads what its own heightForWidth left behind: work it out for this width.
        keep(_height, w, QVBoxLayout::heightForWidth(w));
        const int h = QVBoxLayout::minimumHeightForWidth(w);
        keep(_minimum, w, h);
        return h;
    }
    void invalidate() override
    {
        _height.clear();
        _minimum.clear();
        QVBoxLayout::invalidate();
    }

private:
    // A window dragged through many widths leaves only the last few.
    static void keep(QHash<int, int>& by, int w, int h)
    {
        if (by.size() >= 4)
            by.clear();
        by.insert(w, h);
    }
    mutable QHash<int, int> _height;
    mutable QHash<int, int> _minimum;
};

QCoro::Task<> sendThrough(std::shared_ptr<ChatController> c, QString text, std::optional<UploadFile> file)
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
    _area = new screens::Holder;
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
    _attach = new BarButton({.icon = Icon::add, .tooltip = QStringLiteral("Send a photo, video or file"), .onTap = [self] {
                                 if (self)
                                     self->send(true);
                             }});
    _attach->setObjectName(QStringLiteral("chat.attach"));
    row->addWidget(_attach, 0, Qt::AlignBottom);
    _text = new TextController(QString(), this);
    _field = new MessageField({.controller = _text,
                               .hint = QStringLiteral("Message ") + _title,
                               .onSend = [self] {
                                   if (self)
                                       self->send(false);
                               },
                               .maxLines = 5,
                               .semanticLabel = QStringLiteral("Message")});
    row->addWidget(_field, 1);
    _sendButton = new BarButton({.icon = Icon::send, .tooltip = QStringLiteral("Send"), .onTap = [self] {
                                     if (self)
                                         self->send(false);
                                 }, .colour = VeContext::c(this).primary});
    _sendButton->setObjectName(QStringLiteral("chat.send"));
    row->addWidget(_sendButton, 0, Qt::AlignBottom);
    column->addWidget(bar);

    if (rx::Container* box = kit::stateContainer())
        _ref = std::make_unique<rx::ConsumerRef>(*box, this, [this] { rebuild(); });
    rebuild();
}

ChatPane::~ChatPane() = default;

void ChatPane::setSending(bool sending)
{
    _sending = sending;
    _field->setSending(sending);
    _attach->setEnabled(!sending);
    _sendButton->setEnabled(!sending);
}

void ChatPane::rebuild()
{
    if (!_ref)
        return;
    const ChatState state = _ref->watch(chatProvider(_room));
    const QString myId = _ref->watch(myIdProvider);
    if (state.loading && state.messages.isEmpty()) {
        dropList();
        auto* box = new QWidget;
        auto* c = new QVBoxLayout(box);
        c->addWidget(new Spinner, 0, Qt::AlignCenter);
        _area->put(box);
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
        _area->put(box);
        return;
    }
    if (state.messages.isEmpty()) {
        dropList();
        _area->put(new EmptyNote({.text = QStringLiteral("No messages yet. Say something."), .icon = Icon::chat_bubble_outline}));
        return;
    }
    showList(state.messages, state.hasMore, myId);
}

void ChatPane::showList(const QList<models::ChatMessage>& messages, bool hasMore, const QString& myId)
{
    _all = messages;
    _hasMore = hasMore;
    _myId = myId;
    // The oldest message shown stays the oldest built: older ones that came in are built as
    // the reader scrolls up to them, new ones at the end always.
    const qsizetype oldest = _shownCount >= 0 ? indexOf(_firstId) : -1;
    if (oldest >= 0) {
        _built = int(messages.size() - oldest);
        // The reader asked for older messages at the top: the first of them show at once.
        if (_older && _older->isVisibleTo(_content))
            _built += int(std::min<qsizetype>(oldest, kChunk));
    }
    else
        _built = int(std::min<qsizetype>(messages.size(), std::max(_shownCount >= 0 ? _built : 0, kFirstBuilt)));
    layoutBubbles();
}

void ChatPane::dropList()
{
    // The holder deletes the list with the spinner, error or note that takes its place.
    _shownCount = -1;
    _scroll = nullptr;
    _content = nullptr;
    _column = nullptr;
    _older = nullptr;
    _bubbles.clear();
    _anchor.clear();
    _stickBottom = true;
    _shownIds.clear();
}

qsizetype ChatPane::indexOf(const QString& id) const
{
    if (id.isEmpty())
        return -1;
    for (qsizetype i = 0; i < _all.size(); ++i)
        if (_all[i].id == id)
            return i;
    return -1;
}

void ChatPane::grow()
{
    if (!_scroll || _built >= _all.size())
        return;
    QScrollBar* bar = _scroll->verticalScrollBar();
    if (bar->value() > _scroll->viewport()->height())
        return;
    // Nothing shown changes: the list is the same, and every message's look is judged against
    // its real neighbour, so only the new bubbles are built and put in front.
    const bool same = _built > 0 && _shownIds.size() == _built && _all[_all.size() - _built].id == _shownIds.first();
    _built = int(std::min<qsizetype>(_all.size(), _built + kChunk));
    layoutBubbles(same);
}

void ChatPane::layoutBubbles(bool onlyOlder)
{
    const qsizetype first = _all.size() - _built;
    const bool olderShown = _hasMore && _built >= _all.size();
    if (!_scroll) {
        _scroll = new QScrollArea;
        _scroll->setObjectName(QStringLiteral("chat.list"));
        _scroll->setWidgetResizable(true);
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _content = new QWidget;
        _content->setObjectName(QStringLiteral("chat.messages"));
        _column = new QVBoxLayout(_content);
        _column->setContentsMargins(16, 8, 16, 12);
        _column->setSpacing(0);
        _older = new VeButton({.label = QStringLiteral("Older messages"), .kind = Btn::text, .height = 40});
        _older->setObjectName(QStringLiteral("chat.older"));
        QPointer<ChatPane> self(this);
        VeButton* older = _older;
        _older->setOnPressed([self, older] {
            if (!self || !self->_ref)
                return;
            std::shared_ptr<ChatController> c = self->_ref->read(chatProvider(self->_room).notifier);
            kit::Action act = [c]() -> QCoro::Task<> { co_await c->older(); };
            kit::attempt(older, act);
        });
        _column->addWidget(_older, 0, Qt::AlignHCenter);
        _column->addStretch(1);
        _scroll->setWidget(_content);
        QScrollBar* bar = _scroll->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (_placing)
                return;
            remember();
            grow();
        });
        // Every later layout pass keeps the reader's place.
        // The range changes before the bubbles move to their new places: once more after that.
        connect(bar, &QScrollBar::rangeChanged, this, [this] {
            restore();
            QPointer<ChatPane> again(this);
            QTimer::singleShot(0, this, [again] {
                if (again)
                    again->restore();
            });
        });
    }
    if (_area->content() != _scroll)
        _area->put(_scroll);
    _older->setVisible(olderShown);

    // The bubbles that are already there and still look the same are kept; when those shown
    // stay in their order, the new ones only go in before and after them.
    struct Want {
        const models::ChatMessage* m;
        chat::Flags flags;
        bool own;
        QString look;
    };
    const qsizetype upTo = onlyOlder ? _all.size() - _shownIds.size() : _all.size();
    QList<Want> want;
    want.reserve(upTo - first);
    for (qsizetype i = first; i < upTo; ++i) {
        const models::ChatMessage& m = _all[i];
        const chat::Flags flags = chat::flagsFor(i > 0 ? &_all[i - 1] : nullptr, m);
        const bool own = !_myId.isEmpty() && m.author.id == _myId;
        want.append({&m, flags, own, lookOf(m, flags, own)});
    }
    qsizetype at = -1;
    if (onlyOlder) {
        at = want.size();
    } else if (!_shownIds.isEmpty()) {
        for (qsizetype i = 0; i < want.size(); ++i)
            if (want[i].m->id == _shownIds.first()) {
                at = i;
                break;
            }
        if (at >= 0 && at + _shownIds.size() <= want.size()) {
            for (qsizetype j = 0; j < _shownIds.size() && at >= 0; ++j) {
                const auto it = _bubbles.constFind(_shownIds[j]);
                if (want[at + j].m->id != _shownIds[j] || it == _bubbles.constEnd() || !it->widget)
                    at = -1;
            }
        } else {
            at = -1;
        }
    }
    auto make = [&](const Want& w) {
        QWidget* widget = bubble(*w.m, w.flags, w.own);
        _bubbles.insert(w.m->id, Built{w.look, widget});
        return widget;
    };
    // Bubbles sit in pages of a few: a page that does not change is not laid out again when
    // others come before or after it.
    auto newPage = [] {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("chat.page"));
        auto* lay = new PageLayout;
        page->setLayout(lay);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        return page;
    };
    auto fillPages = [&](qsizetype from, qsizetype to, int index, const QHash<QString, Built>* kept) {
        for (qsizetype i = from; i < to; i += kChunk) {
            QWidget* page = newPage();
            for (qsizetype j = i; j < std::min(to, i + kChunk); ++j) {
                const Want& w = want[j];
                QWidget* widget = nullptr;
                if (kept) {
                    const auto it = kept->constFind(w.m->id);
                    if (it != kept->constEnd() && it->look == w.look && it->widget) {
                        widget = it->widget;
                        _bubbles.insert(w.m->id, *it);
                    }
                }
                page->layout()->addWidget(widget ? widget : make(w));
            }
            _column->insertWidget(index++, page);
        }
    };
    if (onlyOlder) {
        fillPages(0, at, 1, nullptr);
    } else if (at >= 0) {
        // A shown message that looks different now (edited, removed, a new neighbour) is
        // built again in its place.
        for (qsizetype j = 0; j < _shownIds.size(); ++j) {
            const Want& w = want[at + j];
            const Built old = _bubbles.value(w.m->id);
            if (old.look == w.look)
                continue;
            QWidget* fresh = make(w);
            if (QLayout* lay = old.widget->parentWidget() ? old.widget->parentWidget()->layout() : nullptr)
                delete lay->replaceWidget(old.widget, fresh);
            old.widget->hide();
            old.widget->deleteLater();
        }
        fillPages(0, at, 1, nullptr);
        fillPages(at + _shownIds.size(), want.size(), _column->count() - 1, nullptr);
    } else {
        QHash<QString, Built> kept;
        std::swap(kept, _bubbles);
        QList<QWidget*> oldPages;
        while (_column->count() > 2) {
            QLayoutItem* item = _column->takeAt(1);
            if (item->widget())
                oldPages.append(item->widget());
            delete item;
        }
        fillPages(0, want.size(), 1, &kept);
        // The bubbles that were not taken go with their old pages.
        for (QWidget* page : oldPages) {
            page->hide();
            page->deleteLater();
        }
    }
    if (!onlyOlder)
        _shownIds.clear();
    QStringList ids;
    ids.reserve(want.size() + _shownIds.size());
    for (const Want& w : want)
        ids.append(w.m->id);
    ids.append(_shownIds);
    _shownIds = std::move(ids);

    _content->adjustSize();
    _column->activate();
    restore();

    _firstId = _all.value(first).id;
    _lastId = _all.isEmpty() ? QString() : _all.last().id;
    _shownCount = int(_all.size());
    // A short list fills the view from older messages at once.
    QPointer<ChatPane> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->grow();
    });
}

void ChatPane::remember()
{
    if (!_scroll || !_column)
        return;
    QScrollBar* bar = _scroll->verticalScrollBar();
    _stickBottom = bar->value() >= bar->maximum() - 4;
    _anchor.clear();
    for (const QString& id : std::as_const(_shownIds)) {
        QWidget* w = _bubbles.value(id).widget.data();
        if (!w)
            continue;
        const int top = w->mapTo(_content, QPoint()).y();
        if (top + w->height() >= bar->value()) {
            _anchor = id;
            _anchorOffset = top - bar->value();
            break;
        }
    }
}

void ChatPane::restore()
{
    if (!_scroll)
        return;
    QScrollBar* bar = _scroll->verticalScrollBar();
    _placing = true;
    if (_stickBottom)
        bar->setValue(bar->maximum());
    else if (QWidget* w = _anchor.isEmpty() ? nullptr : _bubbles.value(_anchor).widget.data())
        bar->setValue(w->mapTo(_content, QPoint()).y() - _anchorOffset);
    _placing = false;
}

QString ChatPane::lookOf(const models::ChatMessage& m, chat::Flags flags, bool own)
{
    return m.body + QLatin1Char('\x1f') + (m.editedAt ? m.editedAt->toString(Qt::ISODateWithMs) : QString()) +
           QLatin1Char('\x1f') + (m.file ? m.file->name : QString()) + QLatin1Char('\x1f') +
           (m.replyTo ? m.replyTo->body : QString()) + QLatin1Char('\x1f') + QChar(u'0' + int(m.isDeleted)) +
           QChar(u'0' + int(flags.dayBreak)) + QChar(u'0' + int(flags.authorLine)) + QChar(u'0' + int(own));
}

QWidget* ChatPane::bubble(const models::ChatMessage& m, chat::Flags flags, bool own)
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
        auto* day = new VText(VTextFields{.text = format::nearDay(m.createdAt).toUpper(), .style = s,
                                          .alignment = Qt::AlignHCenter});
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
        auto* h = new VText(VTextFields{.text = head, .style = ts(this, {.size = 12, .color = c.muted}), .maxLines = 1,
                                        .alignment = own ? Qt::AlignRight : Qt::AlignLeft});
        h->setObjectName(QStringLiteral("chat.header"));
        inner->addWidget(h);
        inner->addSpacing(3);
    }
    QPointer<ChatPane> self(this);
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
            auto* r = new VText(VTextFields{
                .text = format::firstName(m.replyTo->author.fullName) + QStringLiteral(": ") + m.replyTo->body,
                .style = ts(this, {.size = 13, .height = 18, .color = c.muted}), .maxLines = 1});
            b->addWidget(r);
            b->addSpacing(4);
        }
        if (m.file) {
            const models::StoredFile file = *m.file;
            auto* line = new Pressable;
            line->setObjectName(QStringLiteral("chat.file"));
            auto* fr = new QHBoxLayout(line);
            fr->setContentsMargins(0, 0, 0, 0);
            fr->setSpacing(8);
            fr->addWidget(screens::iconMark(file.isImage ? Icon::image : Icon::description, 20, c.link), 0, Qt::AlignTop);
            auto* name = new VText(VTextFields{.text = file.name + QStringLiteral(" · ") + format::fileSize(file.size),
                                               .style = ts(this, {.weight = 600, .color = c.link})});
            fr->addWidget(name, 1);
            QObject::connect(line, &Pressable::clicked, line, [self, file, line] {
                if (!self || !self->_ref)
                    return;
                kit::Action act = [self, file]() -> QCoro::Task<> {
                    if (self && self->_ref)
                        co_await files::openStoredFile(*self->_ref, file);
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

QCoro::Task<std::optional<UploadFile>> ChatPane::chooseAttachment()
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
    const std::optional<QString> kind = co_await sheets::pickOne<QString>(this, std::move(choices), QStringLiteral("Send"));
    if (!self || !kind)
        co_return std::nullopt;
    if (*kind == QLatin1String("photo"))
        co_return co_await files::pickPhoto(this);
    if (*kind == QLatin1String("video"))
        co_return co_await files::pickVideo(this);
    co_return co_await files::pickFile(this);
}

QCoro::Task<> ChatPane::send(bool withFile)
{
    QPointer<ChatPane> self(this);
    if (_sending || !_ref)
        co_return;
    const QString text = _text->text().trimmed();
    std::optional<UploadFile> file;
    if (withFile) {
        file = co_await chooseAttachment();
        if (!self || !file)
            co_return;
    }
    if (text.isEmpty() && !file)
        co_return;
    if (_sending)
        co_return;
    setSending(true);
    std::shared_ptr<ChatController> c = _ref->read(chatProvider(_room).notifier);
    kit::Action act = [c, text, file]() -> QCoro::Task<> { co_await sendThrough(c, text, file); };
    const bool ok = co_await kit::attempt(this, act);
    if (!self)
        co_return;
    setSending(false);
    if (ok)
        _text->clear();
}

QCoro::Task<> ChatPane::menu(models::ChatMessage m)
{
    QPointer<ChatPane> self(this);
    if (m.isDeleted || !_ref)
        co_return;
    const QStringList entries = chat::menuEntries(m, _ref->read(myIdProvider), QDateTime::currentDateTimeUtc());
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
                            QStringLiteral("You can delete it until ") + format::clock(m.changeableUntil),
                            new IconTile({.icon = Icon::delete_, .tone = QStringLiteral("red"), .size = 36})});
        else
            choices.append({e, QStringLiteral("Messages can only be deleted within 2 hours of sending."), std::nullopt,
                            new IconTile({.icon = Icon::schedule, .tone = QStringLiteral("grey"), .size = 36})});
    }
    const std::optional<QString> chosen = co_await sheets::pickOne<QString>(this, std::move(choices), QStringLiteral("Message"));
    if (!self || !chosen || *chosen == QLatin1String("late") || !_ref)
        co_return;
    std::shared_ptr<ChatController> c = _ref->read(chatProvider(_room).notifier);
    if (*chosen == QLatin1String("copy")) {
        QGuiApplication::clipboard()->setText(m.body);
        kit::toast(this, QStringLiteral("Copied"));
    } else if (*chosen == QLatin1String("edit")) {
        QList<sheets::Ask> fields{{.key = QStringLiteral("body"), .label = QStringLiteral("Message"),
                                   .kind = sheets::AskKind::text, .initial = m.body, .lines = 4}};
        sheets::Submit save = [c, m](QJsonObject answers) -> QCoro::Task<> {
            co_await c->edit(m, answers.value(QStringLiteral("body")).toString());
        };
        co_await sheets::askForm(this, QStringLiteral("Save"), std::move(fields), save, QStringLiteral("Edit the message"));
    } else if (*chosen == QLatin1String("delete")) {
        sheets::ConfirmOptions options{.about = QStringLiteral("It is removed for everyone."), .danger = true};
        const bool sure = co_await sheets::confirm(this, QStringLiteral("Delete"), QStringLiteral("Delete this message?"), options);
        if (!self || !sure)
            co_return;
        kit::Action act = [c, m]() -> QCoro::Task<> { co_await c->remove(m); };
        co_await kit::attempt(this, act, QStringLiteral("Message deleted"));
    }
}
