#pragma once
// Writing and changing meeting notes, and the small pieces the list and the meeting share: the
// kind test, the kind chip and the texts built from a meeting.
#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "api/models/conversation.h"
#include "pieces/ask_form.h"
#include "kit/foundation/icons.h"

namespace platform::state {
class ConsumerRef;
}

namespace screens::meetings {

// "client" is a client meeting; every other kind counts as a team meeting.
bool isClient(const api::models::Meeting& m);
bool isClient(const QString& kind);

// The editor's fields for a kind, filled from `m` when given (else the defaults, with `today`).
QList<pieces::Ask> formFields(const QString& kind, const std::optional<api::models::Meeting>& m, QDate today);

// A card's facts line: client people, "us: " + attendees and place for a client meeting,
// "with " + attendees for a team one; the parts that are there, joined by " · ".
QString factsLine(const api::models::Meeting& m);
// "Noted by <first name>", with " · <n> comment(s)" from one comment on.
QString notedLine(const api::models::Meeting& m);
// The empty list's note for a filter ("all", "team", "client").
QString emptyText(const QString& filter);

// One line of the meeting's facts card.
struct Fact {
    kit::foundation::Icon icon = kit::foundation::Icon::none;
    QString label;
    QString value;
    bool operator==(const Fact&) const = default;
};
QList<Fact> facts(const api::models::Meeting& m, const QString& myId);
// The note under "Comments" when there are none.
QString noCommentsText(bool canEdit, bool preview);
// Whether one's own comment still shows its remove button.
bool canRemove(const api::models::MeetingComment& c, bool preview, const QDateTime& now);

// The kind as a pill: amber with a handshake for a client meeting, blue with a group otherwise.
class MeetingKindChip : public QWidget {
    Q_OBJECT
public:
    MeetingKindChip(QString kind, bool big, QWidget* parent = nullptr);
};

// Asks the kind for new notes (none for a change), then the form; sends and announces. `ref` is
// read only before the first wait.
QCoro::Task<> editMeeting(QWidget* context, const platform::state::ConsumerRef& ref, QString projectId,
                          std::optional<api::models::Meeting> m = std::nullopt);

} // namespace screens::meetings
