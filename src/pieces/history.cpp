/*
 * Draws a record's events as cards, under a legend of who acted. follow() is the callback given to
 * scaffold::link: it reads the signed-in user and the member order, and goes on to build() only
 * when one of them changed or nothing has been built yet. build() drops the old content and makes
 * legend and cards anew from the items given at construction. Both take their colours from
 * personColour with the same order, so a person's legend dot matches the stripe on their cards.
 */
#include "pieces/history.h"

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/people.h"
#include "platform/state/state.h"
#include "scaffold/avatar.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/chips.h"
#include "scaffold/rebuilding.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QVBoxLayout>
#include <QtMath>

namespace pieces {

using scaffold::Avatar;
using scaffold::personColour;

namespace format = core::format;
using core::myIdProvider;
using data::reads::membersProvider;
using namespace kit;
using namespace kit::foundation;

namespace history {

// Items by Ann, nobody, Bo and Ann again, with Bo as myId, give the keys Ann, You, Automatic. The
// flag holds the automatic key back to the end, wherever its first item stood.
QList<LegendKey> legend(const QList<HistoryItem>& items, const QString& myId)
{
    QList<LegendKey> keys;
    QSet<QString> seen;
    bool automatic = false;
    for (const HistoryItem& item : items) {
        if (!item.who) {
            automatic = true;
            continue;
        }
        if (seen.contains(item.who->id))
            continue;
        seen.insert(item.who->id);
        // An empty myId means that no user is known, so it must not match a person whose id is
        // empty as well.
        const bool me = !myId.isEmpty() && item.who->id == myId;
        keys.append({.id = item.who->id, .label = me ? QStringLiteral("You") : format::firstName(item.who->fullName)});
    }
    if (automatic)
        keys.append({.label = QStringLiteral("Automatic"), .automatic = true});
    if (keys.size() <= 1)
        keys.clear();
    return keys;
}

QString quoted(const QString& quote)
{
    if (quote.isEmpty())
        return {};
    return QStringLiteral("\u201C") + quote + QStringLiteral("\u201D");
}

} // namespace history

namespace {

// Shared by stripeRect() and the left margin in itemCard(), so the avatar keeps its distance if
// the width changes.
constexpr qreal kStripe = 5;

// One event: surface, a line border, corners of 10, a 5-px stripe down the left in the
// person's colour.
class Card : public QWidget {
public:
    Card(std::optional<QColor> stripe, QWidget* parent = nullptr) : QWidget(parent), _stripe(stripe) {}

    // Leaves one pixel above and below for the border: in a card 60 high the stripe runs from 1 to
    // 59.
    QRectF stripeRect() const { return {1, 1, kStripe, height() - 2.0}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const VeColors& c = VeContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, so that the 1-px pen, centred on the path, fills whole pixels and is
        // not cut at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 10, 10);
        p.fillPath(shape, c.surface);
        p.setPen(QPen(c.line, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        // The stripe lies inside the border, so the border takes none of its width.
        QPainterPath inside;
        // The radius is the outer 10 less the border's 1. Without this clip the square ends of the
        // stripe would stick out of the rounded corners.
        inside.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
        p.setClipPath(inside);
        p.fillRect(stripeRect(), _stripe.value_or(c.strongLine));
    }

private:
    std::optional<QColor> _stripe;
};

// Without a colour the dot takes strongLine, the same fallback that Card paints, so the
// "Automatic" key matches its cards.
QWidget* legendKey(const history::LegendKey& key, std::optional<QColor> colour)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("history.key"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Dot({.color = colour.value_or(VeContext::c(w).strongLine), .size = 12}), 0, Qt::AlignVCenter);
    auto* label = new VText({.text = key.label,
                             .style = ts(w, {.size = 14, .height = 20, .weight = 600, .color = VeContext::c(w).ink2}),
                             .maxLines = 1});
    label->setObjectName(QStringLiteral("history.keyLabel"));
    row->addWidget(label, 0, Qt::AlignVCenter);
    return w;
}

QWidget* itemCard(const HistoryItem& item, std::optional<QColor> colour)
{
    auto* card = new Card(colour);
    card->setObjectName(QStringLiteral("history.card"));
    auto* row = new QHBoxLayout(card);
    // The border, the stripe, then 10 before the avatar.
    row->setContentsMargins(1 + int(kStripe) + 10, 12, 14, 12);
    row->setSpacing(12);
    QWidget* face = nullptr;
    // The tile for an automatic item has the avatar's size of 30, so the texts of all cards start
    // at the same distance from the left.
    if (item.who)
        face = new Avatar({.name = item.who->fullName, .ownerId = item.who->id, .size = 30, .colour = colour});
    else
        face = new IconTile({.icon = Icon::bolt, .tone = QStringLiteral("grey"), .size = 30});
    row->addWidget(face, 0, Qt::AlignTop);

    auto* texts = new QWidget;
    auto* col = new ColLayout(2, texts);
    col->setContentsMargins(0, 0, 0, 0);
    const VeColors& c = VeContext::c(card);
    auto* text = new VText({.text = item.text, .style = ts(card, {.size = 15, .height = 22, .weight = 500})});
    text->setObjectName(QStringLiteral("history.text"));
    col->addWidget(text);
    if (!item.quote.isEmpty()) {
        auto* quote = new VText(
            {.text = history::quoted(item.quote), .style = ts(card, {.size = 14, .height = 20, .color = c.ink2})});
        quote->setObjectName(QStringLiteral("history.quote"));
        col->addWidget(quote);
    }
    auto* when = new VText(
        {.text = format::dayAndTime(item.at), .style = ts(card, {.size = 13, .height = 18, .color = c.muted})});
    when->setObjectName(QStringLiteral("history.time"));
    col->addWidget(when);
    row->addWidget(texts, 1);
    return card;
}

} // namespace

HistoryList::HistoryList(Fields fields, QWidget* parent) : QWidget(parent), _f(std::move(fields))
{
    setObjectName(QStringLiteral("historyList"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Must be set before the first follow(), which reads through it. If no ref comes back,
    // follow() still builds the list, with no user and no member order.
    _ref = scaffold::link(this, [this] { follow(); });
    follow();
    // A theme change restyles the texts: build them again.
    kit::onThemeChange(this, [this] { build(); });
}

// Defined here because the header only declares ConsumerRef, and destroying the unique_ptr needs
// the complete type.
HistoryList::~HistoryList() = default;

// Repeats the choice that build() and Card make between them, and has to change along with them.
QColor HistoryList::colourOf(const HistoryItem& item) const
{
    if (!item.who)
        return VeContext::c(this).strongLine;
    return personColour(item.who->id, _order);
}

void HistoryList::follow()
{
    QString myId;
    QStringList order;
    if (_ref) {
        // Either read may throw. Each has its own try, so with no signed-in user the member order
        // is still read and the list still shows, only without a "You".
        try {
            myId = _ref->watch(myIdProvider);
        } catch (const std::exception& e) {
            qDebug() << "history: no signed-in user:" << e.what();
        }
        try {
            const auto members = _ref->watch(membersProvider);
            // Until the members have arrived the colours follow the identifiers alone.
            if (members.hasValue())
                for (const auto& m : members.value())
                    order.append(m.user.id);
        } catch (const std::exception& e) {
            qDebug() << "history: no members:" << e.what();
        }
    }
    // The test for _content lets the first run through even when both values are empty. A theme
    // change calls build() directly, since neither value differs then and this return would stop
    // it.
    if (_content && myId == _myId && order == _order)
        return;
    _myId = myId;
    _order = order;
    build();
}

void HistoryList::build()
{
    if (_content) {
        layout()->removeWidget(_content);
        // The old content leaves the layout now and is destroyed later, from the event loop;
        // clearing the pointer keeps the code below from using it again.
        _content->deleteLater();
        _content = nullptr;
    }
    if (_f.items.isEmpty()) {
        // The note is stored as the content too, so the next build() removes it like any other.
        _content = new EmptyNote({.text = QStringLiteral("Nothing happened yet.")});
        _content->setObjectName(QStringLiteral("history.empty"));
        layout()->addWidget(_content);
        return;
    }
    _content = new QWidget;
    auto* col = new ColLayout(12, _content);
    col->setContentsMargins(0, 0, 0, 0);

    // Worked out on every build, because the label "You" depends on the current _myId.
    const auto keys = history::legend(_f.items, _myId);
    if (!keys.isEmpty()) {
        auto* legend = new QWidget;
        legend->setObjectName(QStringLiteral("history.legend"));
        auto* flow = new FlowLayout(14, 8, legend);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const auto& key : keys) {
            // Stays empty for the automatic key, which legendKey() turns into the fallback colour.
            std::optional<QColor> colour;
            if (!key.automatic)
                colour = personColour(key.id, _order);
            flow->addWidget(legendKey(key, colour));
        }
        col->addWidget(legend);
    }

    // The cards get a column of their own because they stand 8 apart, while the legend stands 12
    // above them.
    auto* cards = new QWidget;
    auto* list = new ColLayout(8, cards);
    list->setContentsMargins(0, 0, 0, 0);
    for (const HistoryItem& item : _f.items) {
        std::optional<QColor> colour;
        if (item.who)
            colour = personColour(item.who->id, _order);
        list->addWidget(itemCard(item, colour));
    }
    col->addWidget(cards);
    layout()->addWidget(_content);
}

} // namespace pieces
