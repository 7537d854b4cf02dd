/*
 * Shows one meeting with its facts, notes and comments, and lets the user comment, preview, change
 * or remove. rebuild watches the meeting, its comments and the user's id, copies them into
 * members, has frame set the title and bar buttons, and gives Loaded a builder that calls body.
 * The composer is made once and carried from one body to the next, so a draft survives a rebuild.
 * send, removeComment and menu write through the API and then call changed to announce the result.
 * After a wait they test a QPointer before touching the screen again.
 */
#include "screens/meetings/meeting.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/api.h"
#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/meetings.h"
#include "data/writes/meetings.h"
#include "platform/state/state.h"
#include "kit/holder.h"
#include "screens/meetings/editor.h"
#include "kit/keep.h"
#include "scaffold/avatar.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/chips.h"
#include "kit/loaded.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "kit/sheets.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/icons.h"
#include "platform/state/async.h"
#include "kit/foundation/text.h"

namespace screens::meetings {

using core::Api;
namespace format = core::format;
using core::myIdProvider;
using namespace kit;
namespace Doing = data::Doing;
namespace writes = data::writes;
using data::reads::meetingCommentsProvider;
using data::reads::meetingProvider;
using namespace kit::foundation;
using pieces::GroupTitle;

namespace {

// The composer's send button: 48 square in the button colours.
class SendButton : public Pressable {
public:
    explicit SendButton(std::function<void()> onTap)
    {
        setObjectName(QStringLiteral("meeting.send"));
        setToolTip(QStringLiteral("Send"));
        // The button only paints an icon and has no text, so a screen reader depends on this name.
        setAccessibleName(QStringLiteral("Send"));
        setFixedSize(48, 48);
        setRadius(12);
        onPressed = std::move(onTap);
    }

protected:
    void paintBackground(QPainter& p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(path, VeContext::c(this).button);
    }
    void paintContent(QPainter& p) override
    {
        // A 24 px icon in a 48 px square leaves 12 px on each side, hence the offsets. Change them
        // together with the fixed size.
        drawIcon(p, Icon::send, QRectF(12, 12, 24, 24), VeContext::c(this).onButton, 24);
    }
};

// A soft box with a 1-px line border, radius 10.
QWidget* softBox(QWidget* child, QMargins padding)
{
    // The box has no parent yet; the caller's layout takes it over, just as the layout here takes
    // over the child.
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(padding);
    lay->addWidget(child);
    scaffold::onPaint(box, [](QPainter& p, QWidget* w) {
        const VeColors& c = VeContext::c(w);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by half a pixel so the 1 px border falls on whole pixels and stays inside the
        // widget.
        path.addRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(path, c.soft);
        p.setPen(QPen(c.line, 1));
        p.drawPath(path);
    });
    return box;
}

// One value at a time: frame compares with ==, so these are not flags to be combined.
enum Actions { none = 0, endPreview = 1, edit = 2 };

} // namespace

MeetingScreen::MeetingScreen(QString id, QWidget* parent) : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("MeetingScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The draft lives in this controller, which belongs to the screen and not to the field, and
    // send reads and clears it here.
    _text = new TextController(QString(), this);
    _content = new Holder;
    _tick = new QTimer(this);
    // Single shot, because each rebuild works out the next deadline and either starts the timer
    // again or stops it.
    _tick->setSingleShot(true);
    connect(_tick, &QTimer::timeout, this, [this] { keep::around(this, [this] { rebuild(); }); });

    const QPointer<MeetingScreen> self(this);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("meeting.composer"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // The field and the send button share this handler. Both may fire for the same text, and send
    // itself turns down a second call while one is under way.
    auto sendNow = [self] {
        if (self)
            kit::attempt(self, [self] { return self->send(); });
    };
    auto* field = new MessageField({.controller = _text,
                                    .hint = QStringLiteral("Write a comment"),
                                    .onSend = sendNow,
                                    .sending = false,
                                    .maxLines = 4});
    // The meeting's id is part of the key, so the comment fields of two meetings never have the
    // same one.
    keep::setKey(field, QStringLiteral("meeting.note:") + _id);
    line->addWidget(field, 1);
    line->addWidget(new SendButton(sendNow), 0, Qt::AlignBottom);
    _composerRow = row;

    // Comes last because rebuild uses the content holder, the timer and the composer row, and
    // frame needs the layout; all of them must exist by now.
    _ref = scaffold::link(this, [this] { rebuild(); });
    rebuild();
}

// A row with a parent is deleted by Qt along with that parent; one without would be left behind,
// so only that case is handled here.
MeetingScreen::~MeetingScreen()
{
    // Until the first body takes it, the composer has no parent.
    if (_composerRow && !_composerRow->parent())
        delete _composerRow;
}

// Builds a new outer screen when the title or the set of buttons changes, and otherwise returns at
// once. New comments change neither, so they leave the frame alone; switching preview on or off
// replaces it, since the buttons differ.
void MeetingScreen::frame(const QString& title, int actions)
{
    if (_framed && title == _title && actions == _actions)
        return;
    _framed = true;
    _title = title;
    _actions = actions;
    // The holder sits inside the old screen and would be deleted with it, so it is moved out
    // first. On the first call this gives it its first parent.
    _content->setParent(this);
    // The End preview button reaches this line from its own press handler, through setPreview and
    // rebuild. deleteLater keeps the old screen, and that button, alive until the handler has
    // returned; a plain delete would destroy the button in the middle of its press.
    if (_screen)
        _screen->deleteLater();
    const QPointer<MeetingScreen> self(this);
    QList<QWidget*> buttons;
    // With `none` the list of buttons stays empty, as it does for a reader who cannot edit and
    // while the meeting has not loaded.
    if (actions == endPreview) {
        auto* end = new VeButton({.label = QStringLiteral("End preview"), .kind = Btn::text, .icon = Icon::close});
        end->setObjectName(QStringLiteral("meeting.endPreview"));
        end->setOnPressed([self] {
            if (self)
                self->setPreview(false);
        });
        buttons << end;
    } else if (actions == edit) {
        auto* eye = new scaffold::BarButton(
            {.icon = Icon::visibility, .tooltip = QStringLiteral("Preview as others see it"), .onTap = [self] {
                 if (self)
                     self->setPreview(true);
             }});
        eye->setObjectName(QStringLiteral("meeting.preview"));
        auto* more =
            new scaffold::BarButton({.icon = Icon::more_vert, .tooltip = QStringLiteral("More"), .onTap = [self] {
                                         if (self)
                                             kit::attempt(self, [self] { return self->menu(); });
                                     }});
        more->setObjectName(QStringLiteral("meeting.more"));
        buttons << eye << more;
    }
    scaffold::ScreenFields f;
    f.title = title;
    f.children = {_content};
    f.actions = buttons;
    auto* screen = new scaffold::Screen(f);
    layout()->addWidget(screen);
    _screen = screen;
}

// Preview is held only in this screen and nothing is sent. No watched provider changes with it, so
// rebuild has to be called by hand.
void MeetingScreen::setPreview(bool preview)
{
    _preview = preview;
    rebuild();
}

void MeetingScreen::rebuild()
{
    if (!_ref)
        return;
    const platform::state::Async<api::models::Meeting> meeting = _ref->watch(meetingProvider(_id));
    const platform::state::Async<QList<api::models::MeetingComment>> comments =
        _ref->watch(meetingCommentsProvider(_id));
    _myId = _ref->watch(myIdProvider);
    // The last known comments stay while the provider has no value, so they do not vanish during a
    // reload. The meeting is treated differently: it is cleared below.
    if (comments.hasValue())
        _comments = comments.value();
    // An empty _meeting also blocks actions: send, removeComment and menu each return at once
    // without it.
    _meeting = meeting.hasValue() ? std::optional<api::models::Meeting>(meeting.value()) : std::nullopt;

    QString title = QStringLiteral("Meeting notes");
    int actions = none;
    if (_meeting) {
        title = meetings::isClient(*_meeting) ? QStringLiteral("Client meeting") : QStringLiteral("Team meeting");
        if (_meeting->canEdit)
            actions = _preview ? endPreview : edit;
    }
    frame(title, actions);

    // The composer sits in the old body, which is about to be replaced, so it is moved to the
    // screen first; otherwise it would be lost with that body. The next body takes it in again.
    if (_composerRow)
        _composerRow->setParent(this);
    const QPointer<MeetingScreen> self(this);
    // Only the meeting's state is passed to Loaded. Comments reach the body through _comments, so
    // a failure to load them does not replace the notes with an error.
    auto* loaded = new Loaded<api::models::Meeting>({
        .value = meeting,
        .builder = [self](const api::models::Meeting& m) -> QWidget* { return self ? self->body(m) : new QWidget; },
        .onRetry =
            [self] {
                if (self && self->_ref)
                    self->_ref->invalidate(meetingProvider(self->_id));
            },
    });
    loaded->setObjectName(QStringLiteral("meeting.loaded"));
    _content->set(loaded);

    // A remove button goes when its time is up.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Finds the nearest end time among the removable comments. With 40 s and 90 s left the waits
    // are 40050 and 90050 ms, so the timer gets 40050; that tick drops the first button and sets a
    // new wait for the second. The extra 50 ms puts the tick just past the end time, and a tick
    // that comes early merely finds the button still due and starts the timer again.
    std::optional<qint64> next;
    for (const api::models::MeetingComment& c : _comments)
        if (meetings::canRemove(c, _preview, now)) {
            const qint64 ms = now.msecsTo(c.changeableUntil) + 50;
            next = next ? std::min(*next, ms) : ms;
        }
    // A day is 86,400,000 ms, which fits an int, so the cast cannot overflow. A later end time
    // just wakes the screen once a day and is worked out anew.
    if (next)
        _tick->start(int(std::min<qint64>(*next, 24 * 3600 * 1000)));
    else
        _tick->stop();
}

QWidget* MeetingScreen::fact(Icon icon, const QString& label, const QString& value)
{
    const VeColors& c = VeContext::c(this);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("meeting.fact"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(0);
    row->addWidget(new IconView(icon, 20, c.ink2), 0, Qt::AlignTop);
    row->addSpacing(12);
    auto* name = new VText(VTextFields{.text = label, .style = ts(this, {.size = 15, .color = c.ink2})});
    name->setObjectName(QStringLiteral("meeting.factLabel"));
    // One fixed width for the labels makes the values of all rows start at the same x. The value
    // takes the remaining width, and with top alignment the icon and label stay level with its
    // first line.
    name->setFixedWidth(110);
    row->addWidget(name, 0, Qt::AlignTop);
    auto* text = new VText(VTextFields{.text = value, .style = ts(this, {.size = 16, .weight = 600})});
    text->setObjectName(QStringLiteral("meeting.factValue"));
    row->addWidget(text, 1, Qt::AlignTop);
    return box;
}

// Builds one comment: the avatar at the left and a soft box with the header line and the text. The
// remove button is there only if canRemove allows it at the moment of building; it goes away
// through a later rebuild, which the timer brings about.
QWidget* MeetingScreen::bubble(const api::models::MeetingComment& cm, const QString& myId)
{
    const VeColors& c = VeContext::c(this);
    auto* item = new QWidget;
    item->setObjectName(QStringLiteral("comment:") + cm.id);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(scaffold::Avatar::of(cm.author, 30), 0, Qt::AlignTop);
    auto* inner = new QWidget;
    auto* line = new QHBoxLayout(inner);
    line->setContentsMargins(0, 0, 0, 0);
    auto* texts = new Col({.gap = 2});
    // An empty user id must not match an empty author id, or such a comment would be headed "You".
    const bool mine = !myId.isEmpty() && cm.author.id == myId;
    auto* head = new VText(VTextFields{.text = (mine ? QStringLiteral("You") : format::firstName(cm.author.fullName))
                                           + QStringLiteral(" · ") + format::ago(cm.createdAt),
                                       .style = ts(this, {.size = 13, .height = 18, .weight = 600, .color = c.ink2}),
                                       .maxLines = 1});
    head->setObjectName(QStringLiteral("comment.header"));
    texts->add(head);
    auto* body = new VText(VTextFields{.text = cm.body, .style = ts(this, {.size = 15})});
    body->setObjectName(QStringLiteral("comment.body"));
    texts->add(body);
    line->addWidget(texts, 1);
    if (meetings::canRemove(cm, _preview, QDateTime::currentDateTimeUtc())) {
        const QPointer<MeetingScreen> self(this);
        // The id is copied for the tap handler, because `cm` is a reference that may no longer be
        // valid by then.
        const QString id = cm.id;
        auto* remove = new scaffold::BarButton({.icon = Icon::close,
                                                .tooltip = QStringLiteral("Remove my comment (possible until ")
                                                    + format::clock(cm.changeableUntil) + QLatin1Char(')'),
                                                .onTap =
                                                    [self, id] {
                                                        if (self)
                                                            self->removeComment(id);
                                                    },
                                                .iconSize = 16,
                                                .colour = c.ink2});
        remove->setObjectName(QStringLiteral("comment.remove"));
        remove->setFixedSize(28, 28);
        line->addWidget(remove, 0, Qt::AlignTop);
    }
    row->addWidget(softBox(inner, {12, 8, 6, 10}), 1);
    return item;
}

// Called through Loaded's builder and relies on _comments, _myId and _preview, which must be up to
// date before it runs. It returns a column without a parent for the caller to place, and it moves
// the composer into that column, so only the latest body holds it.
QWidget* MeetingScreen::body(const api::models::Meeting& m)
{
    const VeColors& c = VeContext::c(this);
    auto* col = new Col({.gap = 20});
    if (_preview) {
        auto* info =
            new InfoBox({.icon = Icon::visibility,
                         .text = QStringLiteral("Preview"),
                         .sub = QStringLiteral("This is how the others on the project see these notes. They can "
                                               "read them and comment, but not change them."),
                         .tone = QStringLiteral("blue")});
        info->setObjectName(QStringLiteral("meeting.previewBox"));
        col->add(info);
    }

    auto* heading = new Col({.gap = 10});
    auto* top = new QWidget;
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addWidget(new MeetingKindChip(m.kind, true), 0, Qt::AlignVCenter);
    topRow->addStretch(1);
    topRow->addWidget(new VText(VTextFields{.text = format::longDay(m.heldOn),
                                            .style = ts(this, {.size = 15, .weight = 600, .color = c.ink2}),
                                            .maxLines = 1}),
                      0, Qt::AlignVCenter);
    heading->add(top);
    if (!m.title.isEmpty()) {
        auto* title =
            new VText(VTextFields{.text = m.title, .style = ts(this, {.size = 24, .height = 30, .weight = 600})});
        title->setObjectName(QStringLiteral("meeting.title"));
        heading->add(title);
    }
    col->add(heading);

    auto* factsCol = new Col;
    // facts returns at least the "Noted by" entry, so the card is never empty.
    for (const meetings::Fact& f : meetings::facts(m, _myId))
        factsCol->add(fact(f.icon, f.label, f.value));
    auto* card = new VeCard({.child = factsCol, .padding = {16, 6, 16, 6}});
    card->setObjectName(QStringLiteral("meeting.facts"));
    col->add(card);

    auto* said = new Col({.gap = 8});
    said->add(new GroupTitle({.title = QStringLiteral("What was said")}));
    auto* points = new VText(VTextFields{.text = m.points, .style = ts(this, {.size = 16, .height = 24})});
    points->setObjectName(QStringLiteral("meeting.points"));
    said->add(points);
    col->add(said);

    // Decisions are optional and the whole group is left out when they are empty, heading
    // included. The points above keep their heading in either case.
    if (!m.decisions.isEmpty()) {
        auto* decided = new Col({.gap = 8});
        decided->add(new GroupTitle({.title = QStringLiteral("What was decided")}));
        auto* note = new NoteBox({.text = m.decisions});
        note->setObjectName(QStringLiteral("meeting.decisions"));
        decided->add(note);
        col->add(decided);
    }

    auto* talk = new Col({.gap = 12});
    talk->setObjectName(QStringLiteral("meeting.comments"));
    // No count is given for an empty list, so the heading carries no zero; three comments give a
    // count of 3.
    talk->add(new GroupTitle({.title = QStringLiteral("Comments"),
                              .count = _comments.isEmpty() ? std::nullopt : std::optional<qint64>(_comments.size())}));
    if (_comments.isEmpty()) {
        auto* note = new Muted({.text = meetings::noCommentsText(m.canEdit, _preview)});
        note->setObjectName(QStringLiteral("meeting.noComments"));
        talk->add(note);
    }
    for (const api::models::MeetingComment& cm : _comments)
        talk->add(bubble(cm, _myId));
    // Adding the row gives it a new parent, which takes it from the screen, where rebuild had put
    // it, into this column below the comments.
    if (_composerRow)
        talk->add(_composerRow);
    col->add(talk);
    return col;
}

// For meeting M3 of project P7 this announces "meeting:M3" and "project:P7". The project is named
// as well because the cards in its list show a comment count. editMeeting does its own announcing
// and must not be followed by this call.
void MeetingScreen::changed(const QString& projectId)
{
    if (_ref)
        Doing::changed(*_ref, {QStringLiteral("meeting:") + _id, QStringLiteral("project:") + projectId});
}

void MeetingScreen::removeComment(QString commentId)
{
    if (!_ref || !_meeting)
        return;
    // All that the write needs is copied before it starts, since it may finish after the screen
    // has closed. The comment is then still removed; only the announcement, which needs the
    // screen's _ref, is skipped.
    std::shared_ptr<Api> api = Doing::api(*_ref);
    const QString id = _id;
    const QString project = _meeting->project;
    const QPointer<MeetingScreen> self(this);
    kit::Action act = [api, id, commentId, project, self]() -> QCoro::Task<> {
        co_await writes::meetings::removeComment(api, id, commentId);
        if (self)
            self->changed(project);
    };
    // The returned task is not awaited: a QCoro task starts running when it is called, and nothing
    // in this method depends on its end.
    kit::attempt(this, act);
}

// Sends the draft as a comment. The text is trimmed, so "  Agreed  " goes out as "Agreed", and a
// draft of spaces alone is not sent.
QCoro::Task<> MeetingScreen::send()
{
    const QPointer<MeetingScreen> self(this);
    const QString text = _text->text().trimmed();
    // _sending stops a second press from posting the same comment again while the first is still
    // on its way.
    if (text.isEmpty() || _sending || !_ref || !_meeting)
        co_return;
    _sending = true;
    std::shared_ptr<Api> api = Doing::api(*_ref);
    const QString id = _id;
    kit::Action act = [api, id, text]() -> QCoro::Task<> { co_await writes::meetings::addComment(api, id, text); };
    // Read before the wait, because a rebuild during it may clear _meeting.
    const QString project = _meeting->project;
    const bool ok = co_await kit::attempt(this, act);
    if (!self)
        co_return;
    // Reset whatever the outcome, so that a failed comment can be sent again. It follows the check
    // of `self`, because it writes to a member.
    _sending = false;
    // Only success clears the field; after a failure the text stays there for another try.
    if (ok) {
        _text->clear();
        changed(project);
    }
}

QCoro::Task<> MeetingScreen::menu()
{
    const QPointer<MeetingScreen> self(this);
    if (!_meeting || !_ref)
        co_return;
    // A copy is taken because rebuild may replace or clear _meeting while a sheet is open. The
    // steps below all work on the meeting for which the menu was opened.
    const api::models::Meeting m = *_meeting;
    QList<sheets::Choice<QString>> choices{
        {QStringLiteral("edit"), QStringLiteral("Change the notes"), std::nullopt,
         new IconTile({.icon = Icon::edit, .tone = QStringLiteral("grey"), .size = 36})},
        {QStringLiteral("preview"), QStringLiteral("Preview as others see it"), std::nullopt,
         new IconTile({.icon = Icon::visibility, .tone = QStringLiteral("grey"), .size = 36})},
        {QStringLiteral("remove"), QStringLiteral("Remove the notes"), std::nullopt,
         new IconTile({.icon = Icon::delete_, .tone = QStringLiteral("red"), .size = 36})},
    };
    const std::optional<QString> chosen =
        co_await sheets::pickOne<QString>(this, std::move(choices), QStringLiteral("These notes"));
    // Both the screen and its _ref are tested again after the wait, since the editor and the API
    // lookup below need them. Closing the sheet without a choice ends here too.
    if (!self || !chosen || !_ref)
        co_return;
    if (*chosen == QLatin1String("edit")) {
        // Passing the meeting makes this a change, so the editor does not ask for the kind. The
        // editor also announces the result itself.
        co_await editMeeting(this, *_ref, m.project, m);
        co_return;
    }
    if (*chosen == QLatin1String("preview")) {
        setPreview(true);
        co_return;
    }
    // The two choices above have returned, so what is left is the removal, which asks for
    // confirmation before anything is sent.
    sheets::ConfirmOptions options{.about = QStringLiteral("They and their comments are gone for everyone."),
                                   .danger = true};
    const bool sure =
        co_await sheets::confirm(this, QStringLiteral("Remove"), QStringLiteral("Remove these notes?"), options);
    if (!self || !sure || !_ref)
        co_return;
    std::shared_ptr<Api> api = Doing::api(*_ref);
    const QString id = _id;
    kit::Action act = [api, id]() -> QCoro::Task<> { co_await writes::meetings::remove(api, id); };
    const bool ok = co_await kit::attempt(this, act);
    // A failed removal keeps the screen open with the notes still on it.
    if (!self || !ok)
        co_return;
    // Announced before leaving, because changed needs this screen's _ref. The project comes from
    // the copy, as _meeting may have been cleared by now.
    changed(m.project);
    wide::leave(this);
}

} // namespace screens::meetings
