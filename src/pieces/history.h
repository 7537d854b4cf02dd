#pragma once
// What happened to a record, as a column of cards marked with the colour of whoever acted,
// with a legend of those people when more than one (or the system) took part. A task, a plan
// and a purchase request each turn their events into HistoryItems and hand them over:
//
//   QList<HistoryItem> items;
//   for (const auto& e : events)
//       items.append({.who = e.actor, .text = sentenceFor(e), .at = e.createdAt, .quote = e.note});
//   col->addWidget(new HistoryList({.items = items}));
//
// The list follows myIdProvider ("You") and membersProvider (the colour order) itself, through
// scaffold::link.
#include "api/models/common.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace platform::state {
class ConsumerRef;
}

namespace pieces {

struct HistoryItem {
    std::optional<api::models::UserBrief> who = {}; // none: the system did it by itself
    QString text = {};                              // the sentence, worded by the caller
    QDateTime at = {};
    QString quote = {}; // a reason or note; empty when none

    bool automatic() const { return !who.has_value(); }
};

namespace history {

// One key of the legend: a person (by identifier) or the automatic entries.
struct LegendKey {
    QString id = {};    // empty for the automatic key
    QString label = {}; // "You", the first word of the name, or "Automatic"
    bool automatic = false;
    bool operator==(const LegendKey&) const = default;
};

// The legend's keys: each distinct person in order of first appearance, then "Automatic" when
// any item is automatic. Empty when that makes one key or none (no legend then).
QList<LegendKey> legend(const QList<HistoryItem>& items, const QString& myId);

// "“<quote>”", or empty for an empty quote.
QString quoted(const QString& quote);

} // namespace history

class HistoryList : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QList<HistoryItem> items = {};
    };
    explicit HistoryList(Fields fields, QWidget* parent = nullptr);
    ~HistoryList() override;

    const Fields& fields() const { return _f; }
    // The people as the list now sees them: the signed-in user and the members' order.
    const QString& myId() const { return _myId; }
    const QStringList& memberOrder() const { return _order; }
    // The colour of one item's person (the theme's strongLine for an automatic item).
    QColor colourOf(const HistoryItem& item) const;

private:
    void follow();
    void build();

    Fields _f;
    QString _myId;
    QStringList _order;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QWidget* _content = nullptr;
};

} // namespace pieces
