/*
 * Turns a meeting into the form fields, text lines and facts that the list and the single meeting
 * show, and runs the dialog that adds or changes notes. The text helpers touch no widget or
 * provider: what they depend on, such as the current time or the user's id, comes in as an
 * argument. editMeeting joins them to the network: it settles the kind, gets the fields from
 * formFields and hands askForm a save step that writes and then announces the changed topics on
 * the sync hub. isClient decides the fields, wording and colours for a kind.
 */
#include "screens/meetings/editor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "core/api.h"
#include "core/format.h"
#include "core/sync.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/writes/meetings.h"
#include "platform/state/state.h"
#include "kit/holder.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/marks.h"
#include "pieces/task_rows.h"
#include "scaffold/screen.h"
#include "kit/sheets.h"
#include "kit/foundation/text.h"

namespace screens::meetings {

using namespace kit;
namespace Doing = data::Doing;
namespace writes = data::writes;
using namespace kit::foundation;

namespace {
const QString kAtTheClient = QStringLiteral("At the client");

// Skips an empty text together with its prefix, so a line never holds a bare "us: " or two
// separators in a row.
void add(QStringList& parts, const QString& text, const QString& before = {})
{
    if (!text.isEmpty())
        parts << before + text;
}
} // namespace

bool isClient(const QString& kind) { return kind == QLatin1String("client"); }
bool isClient(const api::models::Meeting& m) { return isClient(m.kind); }

QList<pieces::Ask> formFields(const QString& kind, const std::optional<api::models::Meeting>& m, QDate today)
{
    const bool client = isClient(kind);
    const QStringList places{kAtTheClient, QStringLiteral("Our office"), QStringLiteral("Phone or online call")};
    QList<std::pair<QString, QString>> placeChoices;
    for (const QString& p : places)
        placeChoices.append({p, p});
    // An existing meeting with an empty place also starts at kAtTheClient, the same as new notes;
    // a place that is filled in is kept as it stands.
    const QString place = m && !m->place.isEmpty() ? m->place : kAtTheClient;

    QList<pieces::Ask> out;
    // The keys of these fields become the keys of the answers that editMeeting sends. An invalid
    // stored date falls back to today, like new notes.
    out.append({.key = QStringLiteral("held_on"),
                .label = QStringLiteral("Day of the meeting"),
                .kind = pieces::AskKind::day,
                .initial = m && m->heldOn.isValid() ? m->heldOn : today});
    out.append({.key = QStringLiteral("title"),
                .label = QStringLiteral("About"),
                .initial = m ? m->title : QString(),
                .hint = client ? QStringLiteral("Optional. For example: design review with the client")
                               : QStringLiteral("Optional. For example: weekly planning")});
    // Only a client meeting asks for client_people and place, so a team meeting's form has no
    // fields with those keys.
    if (client) {
        out.append({.key = QStringLiteral("client_people"),
                    .label = QStringLiteral("Who came from the client"),
                    .initial = m ? m->clientPeople : QString(),
                    .hint = QStringLiteral("For example: Mr Kest (purchase)")});
        out.append({.key = QStringLiteral("place"),
                    .label = QStringLiteral("Where"),
                    .kind = pieces::AskKind::choice,
                    .initial = place,
                    .choices = placeChoices});
    }
    out.append({.key = QStringLiteral("attendees"),
                .label = client ? QStringLiteral("Our people there") : QStringLiteral("Who was there"),
                .initial = m ? m->attendees : QString(),
                .hint = QStringLiteral("Optional")});
    out.append({.key = QStringLiteral("points"),
                .label = QStringLiteral("What was said"),
                .initial = m ? m->points : QString(),
                .lines = 4});
    out.append({.key = QStringLiteral("decisions"),
                .label = QStringLiteral("What was decided"),
                .initial = m ? m->decisions : QString(),
                .hint = QStringLiteral("Optional"),
                .lines = 2});
    return out;
}

// For a client meeting with client people "Mr Kest", attendees "Ana" and no place this gives "Mr
// Kest · us: Ana". With no part filled it gives an empty string, and the card then leaves the line
// out.
QString factsLine(const api::models::Meeting& m)
{
    QStringList parts;
    if (isClient(m)) {
        add(parts, m.clientPeople);
        add(parts, m.attendees, QStringLiteral("us: "));
        add(parts, m.place);
    } else {
        add(parts, m.attendees, QStringLiteral("with "));
    }
    return parts.join(QStringLiteral(" · "));
}

QString notedLine(const api::models::Meeting& m)
{
    QString text = QStringLiteral("Noted by ") + core::format::firstName(m.createdBy.fullName);
    if (m.commentCount >= 1)
        text += QStringLiteral(" · ") + core::format::count(m.commentCount, QStringLiteral("comment"));
    return text;
}

// Any filter other than "client" or "team" gets the general text, which is how "all" is served.
QString emptyText(const QString& filter)
{
    if (filter == QLatin1String("client"))
        return QStringLiteral("No client meetings yet.");
    if (filter == QLatin1String("team"))
        return QStringLiteral("No team meetings yet.");
    return QStringLiteral("No meeting notes yet.");
}

// Empty values get no row, but "Noted by" is added without a condition, so the result holds at
// least one fact. Client people and place are passed over for a team meeting even when they are
// filled.
QList<Fact> facts(const api::models::Meeting& m, const QString& myId)
{
    const bool client = isClient(m);
    QList<Fact> out;
    if (client && !m.clientPeople.isEmpty())
        out.append({Icon::business, QStringLiteral("From the client"), m.clientPeople});
    if (!m.attendees.isEmpty())
        out.append({Icon::group, client ? QStringLiteral("Our people") : QStringLiteral("Who was there"), m.attendees});
    if (client && !m.place.isEmpty())
        out.append({Icon::place, QStringLiteral("Where"), m.place});
    // An empty myId must not match: without the first test, a meeting whose creator id is also
    // empty would be shown as noted by "You".
    const bool mine = !myId.isEmpty() && m.createdBy.id == myId;
    out.append({Icon::edit_note, QStringLiteral("Noted by"),
                mine ? QStringLiteral("You") : core::format::firstName(m.createdBy.fullName)});
    return out;
}

// Someone who can edit gets the short text; other readers are invited to write. Preview shows an
// editor the readers' wording, so canEdit alone does not decide.
QString noCommentsText(bool canEdit, bool preview)
{
    return canEdit && !preview ? QStringLiteral("No comments yet.")
                               : QStringLiteral("No comments yet. Add yours below.");
}

// The end time itself is already too late: with changeableUntil at 10:15:00, the answer is true at
// 10:14:59 and false at 10:15:00. An invalid time counts as not removable, and preview hides the
// button even on one's own comments.
bool canRemove(const api::models::MeetingComment& c, bool preview, const QDateTime& now)
{
    return c.isMine && !preview && c.changeableUntil.isValid() && now < c.changeableUntil;
}

MeetingKindChip::MeetingKindChip(QString kind, bool big, QWidget* parent) : QWidget(parent)
{
    const bool client = meetings::isClient(kind);
    setObjectName(QStringLiteral("meetingKind"));
    // The paint handler keeps the tone's name, not its colour, so the background is looked up
    // again at each paint. The icon and the text take their foreground colour once, here.
    const QString tone = client ? QStringLiteral("amber") : QStringLiteral("blue");
    const ToneColors colours = VeContext::c(this).tone(tone);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(big ? 12 : 9, big ? 6 : 4, big ? 12 : 9, big ? 6 : 4);
    row->setSpacing(6);
    row->addWidget(new IconView(client ? Icon::handshake : Icon::group, big ? 18 : 15, colours.foreground), 0,
                   Qt::AlignVCenter);
    auto* text =
        new VText(VTextFields{.text = client ? QStringLiteral("Client meeting") : QStringLiteral("Team meeting"),
                              .style = ts(this, {.size = big ? 14 : 12.5, .weight = 600, .color = colours.foreground}),
                              .maxLines = 1});
    row->addWidget(text, 0, Qt::AlignVCenter);
    // Fixed in both directions keeps the chip at its size hint, so a row with spare width does not
    // stretch the pill.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    scaffold::onPaint(this, [tone](QPainter& p, QWidget* w) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Qt caps a corner radius at half the side, so 20 gives fully round ends to a chip of up
        // to 40 px high.
        path.addRoundedRect(QRectF(w->rect()), 20, 20);
        p.fillPath(path, VeContext::c(w).tone(tone).background);
    });
}

// The project id and the meeting are taken by value because this coroutine outlives the call that
// started it. The context can be destroyed during a wait, hence the QPointer that is tested after
// the first sheet.
QCoro::Task<> editMeeting(QWidget* context, const platform::state::ConsumerRef& ref, QString projectId,
                          std::optional<api::models::Meeting> m)
{
    QPointer<QWidget> guard(context);
    if (!context)
        co_return;
    // Both are fetched before the first wait and held as shared pointers, so the save step can
    // still use them when `ref` is gone.
    std::shared_ptr<core::Api> api = Doing::api(ref);
    std::shared_ptr<core::SyncHub> hub = ref.read(core::syncHubProvider);
    QString kind;
    if (m) {
        kind = m->kind;
    } else {
        QList<sheets::Choice<QString>> choices{
            {QStringLiteral("team"), QStringLiteral("Team meeting"), QStringLiteral("Our own people"),
             new IconTile({.icon = Icon::group, .tone = QStringLiteral("blue"), .size = 36})},
            {QStringLiteral("client"), QStringLiteral("Client meeting"),
             QStringLiteral("With the client: at their place, ours or on a call"),
             new IconTile({.icon = Icon::handshake, .tone = QStringLiteral("amber"), .size = 36})},
        };
        const std::optional<QString> chosen =
            co_await sheets::pickOne<QString>(context, std::move(choices), QStringLiteral("What kind of meeting?"));
        // Closing the sheet without a choice ends the whole action, and so does a screen that went
        // away while the sheet was open.
        if (!guard || !chosen)
            co_return;
        kind = *chosen;
    }
    const QString title = m
        ? QStringLiteral("Change the notes")
        : (meetings::isClient(kind) ? QStringLiteral("Client meeting") : QStringLiteral("Team meeting"));
    QList<pieces::Ask> fields = meetings::formFields(kind, m, QDate::currentDate());
    // Changing meeting M3 of project P7 announces "project:P7" and "meeting:M3". New notes have no
    // id yet, so they announce the project alone.
    QStringList topics{QStringLiteral("project:") + projectId};
    if (m)
        topics << QStringLiteral("meeting:") + m->id;
    const std::optional<QString> meetingId = m ? std::optional<QString>(m->id) : std::nullopt;
    // The captures are copies because the form runs this later, while the user is still on it. A
    // set meetingId means change, an unset one means add.
    pieces::Submit save = [api, hub, projectId, meetingId, topics, kind](QJsonObject answers) -> QCoro::Task<> {
        // The form has no field for the kind, so it is added to the answers here, for a change as
        // well as for new notes.
        answers.insert(QStringLiteral("kind"), kind);
        if (meetingId)
            co_await writes::meetings::change(api, *meetingId, answers);
        else
            co_await writes::meetings::add(api, projectId, answers);
        // Reached only when the write came back without an exception, so a failed save announces
        // nothing. It touches no widget and needs no check of the guard.
        hub->changed(topics);
    };
    co_await pieces::askForm(context, QStringLiteral("Save"), std::move(fields), save, title);
}

} // namespace screens::meetings
