#pragma once
// Choosing people of the organisation: one sheet that searches by name or e-mail, lists the
// signed-in user first as "Me", hides whom it must, offers an optional "none" row, and picks
// one (a tap answers) or several (ticks and "Done"). peopleText puts a choice in one line.
//
//   people_picker::PickOptions options{.hide = {checker}};  // a named local: g++ 12 destroys
//                                                           // aggregate temporaries in co_await twice
//   const auto ids = co_await people_picker::pickPeople(this, me, members, _people, "People", options);
//   if (ids) { _people = *ids; rebuild(); }
//   field->setValue(people_picker::peopleText(_people, members, me, "Nobody yet"));
#include "api/models/people.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace pieces {

namespace people_picker {

struct PickOptions {
    std::optional<QString> about = std::nullopt; // a line under the title
    QSet<QString> hide = {};                     // user ids never offered
    bool many = true;                            // ticks and "Done"; false: a tap answers
    std::optional<QString> none = std::nullopt;  // the label of a first row that picks nobody
};

// The picked ids in the order chosen (possibly none chosen); no list when dismissed.
QCoro::Task<std::optional<QStringList>> pickPeople(QWidget* context, QString myId,
                                                   QList<api::models::Membership> members, QStringList chosen,
                                                   QString title, PickOptions options = {});

// The members the sheet lists for a search text: me first, then the rest in order, none of
// `hide`; a trimmed, lower-cased search keeps those whose name or e-mail holds it.
QList<api::models::Membership> offered(const QString& myId, const QList<api::models::Membership>& members,
                                       const QSet<QString>& hide, const QString& search);

// "Me, Asha + 3": the first two names ("Me", else the first word of the full name, empty for
// an id no member has), then " + " and the count of the others; `emptyText` for no ids.
QString peopleText(const QStringList& ids, const QList<api::models::Membership>& members, const QString& myId,
                   const QString& emptyText);

} // namespace people_picker

} // namespace pieces
  // namespace people_picker
