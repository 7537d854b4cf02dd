/*
 * Watches one person's statistics for the shared period and shows them as tiles, cards and lists.
 * The constructor, a show, a change of the surrounding pane's kind and the watching ref all lead
 * to rebuild(), which works out the title, the place and whose numbers they are. It replaces the
 * whole screen when one of those three differs, and then passes the period and the value to the
 * widgets in place. The loader calls numbers() to build the blocks, and its retry invalidates the
 * provider that was last watched.
 */
#include "screens/stats/stats_screen.h"

#include <QHBoxLayout>
#include <QUrl>

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/people.h"
#include "platform/router/router.h"
#include "screens/stats/period_switch.h"
#include "screens/stats/rules.h"
#include "scaffold/avatar.h"
#include "kit/cols.h"
#include "kit/base.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/inputs.h"
#include "kit/loaded.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"
#include "kit/foundation/icons.h"
#include "platform/state/async.h"
#include "kit/foundation/text.h"
#include "kit/theme_colour.h"

namespace screens::stats {

namespace format = core::format;
using core::myIdProvider;
using namespace kit;
using data::reads::myStatsProvider;
using data::reads::personStatsProvider;
using namespace kit::foundation;
using scaffold::Screen;
using scaffold::ScreenFields;

namespace {

using Numbers = Loaded<api::models::PersonStats>;

// A section: its title with a card 10 below.
QWidget* section(const QString& title, QWidget* card, const QString& name)
{
    auto* col = new Col({.gap = 10, .children = {new SectionTitle({.title = title}), card}});
    col->setObjectName(name);
    return col;
}

Kv* kv(const QString& label, const QString& value, QColor colour = {}, bool strong = false)
{
    return new Kv({.label = label, .value = value, .valueColor = colour, .strong = strong});
}

} // namespace

StatsScreen::StatsScreen(std::optional<QString> person, QWidget* parent) : QWidget(parent), _person(std::move(person))
{
    _ref = scaffold::rebuilding(this, QStringLiteral("StatsScreen"), [this] { rebuild(); });
    // Comes after _ref is set, because rebuild() reads everything through it; this first pass also
    // creates the loader.
    rebuild();
}

StatsScreen::~StatsScreen() = default;

StatsScreen::Place StatsScreen::placeNow() const
{
    // The kind of pane decides before the width does: a slide-over or dialog stays narrow even in
    // a wide window, and a page alone asks for the width.
    switch (PaneScope::kindOf(this)) {
    case PaneKind::pane: return Place::pane;
    case PaneKind::slide:
    case PaneKind::dialog: return Place::narrow;
    case PaneKind::page: break;
    }
    return WideContext::isWide(this) ? Place::wide : Place::narrow;
}

void StatsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The widget may be shown again under another scope, so the old link is dropped first;
    // otherwise each show would add one more rebuild per change. Dropping a link that was not made
    // yet does nothing.
    disconnect(_scopeLink);
    if (PaneScope* scope = PaneScope::of(this))
        _scopeLink = connect(scope, &PaneScope::kindChanged, this, [this] { rebuild(); });
    // The place worked out in the constructor may be outdated now that the widget has its parents.
    rebuild();
}

void StatsScreen::rebuild()
{
    QString myId;
    QString period = QStringLiteral("this_month");
    platform::state::Async<api::models::PersonStats> value;
    if (_ref) {
        // When reading the user fails the id stays empty: a screen without a person still counts
        // as the user's own, one with a person's id as somebody else's.
        try {
            myId = _ref->watch(myIdProvider);
        } catch (const std::exception& e) {
            qDebug() << "numbers: no signed-in user:" << e.what();
        }
        period = _ref->watch(stats::_period);
        // A person's id goes through the person provider even when it is the signed-in user's;
        // that changes the wording alone. retry() uses the flag to pick the same provider.
        _viaPerson = _person.has_value();
        value =
            _viaPerson ? _ref->watch(personStatsProvider({*_person, period})) : _ref->watch(myStatsProvider(period));
    }
    _periodNow = period;
    const bool own = !_person || *_person == myId;
    QString title = QStringLiteral("Numbers");
    if (own)
        title = QStringLiteral("My numbers");
    else if (value.hasValue())
        title = format::firstName(value.value().user.fullName) + QStringLiteral("\u2019s numbers");
    const Place place = placeNow();
    // Somebody else's title starts as "Numbers" and becomes, say, "Anna's numbers" once the value
    // is there, so the arrival of the value replaces the screen; for the user's own numbers the
    // title is fixed.
    if (!_screen || place != _place || title != _title || own != _own)
        buildScreen(place, title, own);
    // There is no switch in a pane. The cast holds because periodSwitch() makes a Seg of QString.
    if (_seg)
        static_cast<Seg<QString>*>(_seg)->setValue(period);
    // Also needed right after buildScreen(), which makes the loader without a value.
    static_cast<Numbers*>(_loaded)->setValue(value);
}

void StatsScreen::retry()
{
    if (!_ref)
        return;
    // The key must be the period last watched, or another entry than the one on show would be
    // dropped.
    if (_viaPerson)
        _ref->invalidate(personStatsProvider({*_person, _periodNow}));
    else
        _ref->invalidate(myStatsProvider(_periodNow));
}

void StatsScreen::buildScreen(Place place, const QString& title, bool own)
{
    _place = place;
    _title = title;
    _own = own;
    const bool across = place == Place::wide;

    // Cleared first, because a pane gets no switch and rebuild() would otherwise write to the one
    // of the replaced screen.
    _seg = nullptr;
    if (place != Place::pane)
        _seg = stats::periodSwitch(_ref.get(), _periodNow);
    // The builder holds own and across as they are now, which is why a change of either needs a
    // new loader and not just a new value.
    auto* loaded = new Numbers({
        .builder = [this, own, across](const api::models::PersonStats& s) { return numbers(s, own, across); },
        .onRetry = [this] { retry(); },
    });
    loaded->setObjectName(QStringLiteral("stats.loaded"));
    _loaded = loaded;

    ScreenFields f;
    f.title = title;
    if (across)
        f.wideBody = new WidePage({.children = {_seg, loaded}, .gap = 16});
    else
        f.children = {_seg, loaded};
    f.gap = 16;
    scaffold::replaceScreen(this, _screen, new Screen(f));
}

QWidget* StatsScreen::numbers(const api::models::PersonStats& s, bool own, bool across)
{
    const VeColors& c = VeContext::c(this);

    // 1. Tiles.
    auto* tiles = new Tiles({.tiles = {
                                 {.value = QString::number(s.tasksFinished), .label = QStringLiteral("Tasks finished")},
                                 {.value = QString::number(s.onTime),
                                  .label = QStringLiteral("On time"),
                                  .tone = s.onTime >= 1 ? QStringLiteral("green") : QString()},
                                 {.value = QString::number(s.late),
                                  .label = QStringLiteral("Late"),
                                  .tone = s.late >= 1 ? QStringLiteral("red") : QString()},
                             }});
    tiles->setObjectName(QStringLiteral("stats.tiles"));

    // 2. The on-time card.
    const std::optional<qint64> share = stats::onTimeShare(s.onTime, s.late);
    auto* head = new QWidget;
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->addWidget(
        new VText({.text = QStringLiteral("Finished on time"), .style = ts(this, {.size = 15, .weight = 500})}), 1);
    auto* shareText = new VText({.text = share ? QString::number(*share) + u'%' : QStringLiteral("\u2014"),
                                 .style = ts(this, {.size = 15, .weight = 700}),
                                 .maxLines = 1,
                                 .alignment = Qt::AlignRight | Qt::AlignVCenter});
    shareText->setObjectName(QStringLiteral("stats.share"));
    headRow->addWidget(shareText);
    // A missing share and a share of 0 both leave the bar empty; the text tells them apart, a dash
    // against "0%". A share of 67 fills 0.67 of it.
    auto* bar = new Bar({.value = share ? qreal(*share) / 100.0 : 0.0});
    bar->setObjectName(QStringLiteral("stats.bar"));
    auto* sentBack = new Muted({.text = stats::sentBackLine(s.sentBack)});
    sentBack->setObjectName(QStringLiteral("stats.sentBack"));
    auto* onTimeCard = new VeCard({.child = new Col({.gap = 10, .children = {head, bar, sentBack}})});
    onTimeCard->setObjectName(QStringLiteral("stats.onTimeCard"));

    // 3. Right now.
    const bool lateNow = s.overdueNow > 0;
    auto* nowLines = new Col(
        {.gap = 6,
         .children = {
             kv(QStringLiteral("Open"), QString::number(s.openNow)),
             kv(QStringLiteral("Late"), QString::number(s.overdueNow), lateNow ? c.danger : ThemeColour(), lateNow),
             kv(QStringLiteral("On hold"), QString::number(s.onHoldNow)),
             kv(QStringLiteral("Waiting for approval"), QString::number(s.waitingApprovalNow)),
         }});
    QWidget* rightNow =
        section(QStringLiteral("Right now"), new VeCard({.child = nowLines}), QStringLiteral("stats.rightNow"));

    // 4. Projects, only when there are some.
    QWidget* projects = nullptr;
    if (!s.projects.isEmpty()) {
        auto* list = new ListCard;
        for (const api::models::StatsProject& p : s.projects) {
            // Encoded so that a reserved character in the id cannot split or end the path.
            const QString path = QStringLiteral("/project/") + QString::fromLatin1(QUrl::toPercentEncoding(p.id));
            auto* row = new VeRow({.title = p.name,
                                   .subtitle = stats::jobLabel(p.job),
                                   .leading = new Dot({.color = kit::hexColor(p.color, c.primary)}),
                                   .onTap = [this, path] {
                                       // The router is looked up at the tap, when the screen is in
                                       // its window; without one the tap does nothing.
                                       if (platform::router::Router* router = wide::routerOf(this))
                                           router->push(path);
                                   }});
            row->setObjectName(QStringLiteral("stats.project:") + p.id);
            list->add(row);
        }
        projects = section(own ? QStringLiteral("My projects") : QStringLiteral("Projects"), list,
                           QStringLiteral("stats.projects"));
    }

    // 5. Expenses.
    const bool waiting = !format::isZero(s.expensesWaiting);
    auto* moneyLines = new Col(
        {.gap = 6,
         .children = {
             kv(QStringLiteral("Claimed"), format::money(s.expensesClaimed)),
             kv(QStringLiteral("Paid back"), format::money(s.expensesPaid), c.ok),
             kv(QStringLiteral("Waiting"), format::money(s.expensesWaiting), waiting ? c.warn : ThemeColour(), waiting),
         }});
    QWidget* expenses = section(own ? QStringLiteral("My expenses") : QStringLiteral("Expenses"),
                                new VeCard({.child = moneyLines}), QStringLiteral("stats.expenses"));

    QWidget* out = nullptr;
    // projects is null when there are none and goes into the list as it is, so both layouts have
    // to take null entries.
    if (across)
        out = new Cols({.specs = {{.children = {tiles, onTimeCard}, .gap = 16},
                                  {.children = {rightNow, projects}, .gap = 22},
                                  {.children = {expenses}}},
                        .gap = 16,
                        .minFlexWidth = 250});
    else
        out = new Col({.gap = 20, .children = {tiles, onTimeCard, rightNow, projects, expenses}});
    out->setObjectName(across ? QStringLiteral("stats.across") : QStringLiteral("stats.column"));
    return out;
}

} // namespace screens::stats
