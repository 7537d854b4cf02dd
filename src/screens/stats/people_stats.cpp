/*
 * Shows everyone's numbers in three forms: a stacked body in narrow windows, a table in wide ones,
 * and at full width the table beside one person's page. rebuild watches the providers, works out
 * who is open, and calls buildScreen only when the form changes; otherwise the existing widgets
 * just receive new values. A tapped row at full width goes through the Opener into _openPerson,
 * which rebuild watches, and showDetail then fills the pane. The table and body builders read
 * _myId and _open, so rebuild sets both before it passes the loaded value on.
 */
#include "screens/stats/people_stats.h"

#include <QUrl>

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/people.h"
#include "screens/stats/people_body.h"
#include "screens/stats/period_switch.h"
#include "screens/stats/rules.h"
#include "screens/stats/stats_screen.h"
#include "pieces/avatar.h"
#include "kit/kit.h"
#include "pieces/rebuilding.h"
#include "pieces/screen.h"
#include "kit/table.h"
#include "kit/wide.h"
#include "pieces/wide_frame.h"
#include "kit/wide_layout.h"

namespace screens::stats {

using namespace core;
using namespace kit;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

// The person picked at full width, nobody at first. With autoDispose the choice lasts only while
// something watches it.
const platform::state::NotifierProvider<platform::state::StateNotifier<std::optional<QString>>> _openPerson =
    platform::state::notifierProvider<platform::state::StateNotifier<std::optional<QString>>>(
        platform::state::autoDispose, [](platform::state::Ref&) {
            return std::make_shared<platform::state::StateNotifier<std::optional<QString>>>(std::nullopt);
        });

namespace {

using Everyone = Loaded<api::models::PeopleStats>;

// Has to agree with the paths personPath builds, since the Opener below uses it to recognise a
// person's row.
const QString kPersonPrefix = QStringLiteral("/stats/person/");

using stats::personPath;

} // namespace

// _ref comes first because rebuild reads the providers through it. The direct call at the end
// draws the first screen without waiting for a change in a provider or in the window.
PeopleStatsScreen::PeopleStatsScreen(QWidget* parent) : QWidget(parent)
{
    _ref = scaffold::rebuilding(this, QStringLiteral("PeopleStatsScreen"), [this] { rebuild(); });
    scaffold::followFull(this, [this] { rebuild(); });
    rebuild();
}

PeopleStatsScreen::~PeopleStatsScreen() = default;

void PeopleStatsScreen::rebuild()
{
    // Full is asked before wide, so a window that counts as both gets the split view.
    const Form form = WideContext::isFull(this) ? Form::full : WideContext::isWide(this) ? Form::wide : Form::narrow;
    QString period = QStringLiteral("this_month");
    platform::state::Async<api::models::PeopleStats> value;
    std::optional<QString> chosen;
    if (_ref) {
        // When the id can't be read, _myId keeps its earlier value and the page is still drawn.
        try {
            _myId = _ref->watch(myIdProvider);
        } catch (const std::exception& e) {
            qDebug() << "everyone's numbers: no signed-in user:" << e.what();
        }
        period = _ref->watch(stats::_period);
        // The period selects the provider, so switching it makes the screen watch another value.
        value = _ref->watch(peopleStatsProvider(period));
        if (form != Form::narrow)
            chosen = _ref->watch(stats::_openPerson);
    }
    // Kept for the period switch that buildScreen makes and for a later retry.
    _periodNow = period;

    // Who is open: on a full-width window the chosen person while they have a row, else the
    // first row's; nobody elsewhere.
    _open.reset();
    if (form == Form::full && value.hasValue()) {
        const QList<api::models::StatsRow> rows = stats::sorted(value.value(), _myId);
        for (const api::models::StatsRow& r : rows)
            if (chosen && r.user.id == *chosen)
                _open = r.user.id;
        // Only _open falls back; the stored choice is left alone. With "b" chosen and rows for "a"
        // and "c", "a" is open, and "b" returns once a loaded value has a row for them again.
        if (!_open && !rows.isEmpty())
            _open = rows.first().user.id;
    }

    // Keeping the screen while the form stays the same spares the widgets from being remade at
    // each change of data.
    if (!_screen || form != _form)
        buildScreen(form);
    static_cast<Seg<QString>*>(_seg)->setValue(period);
    // The full form alone has an Opener; it is told the open path, or none when nobody is open.
    if (_opener)
        _opener->setPath(_open ? std::optional<QString>(personPath(*_open)) : std::nullopt);
    // The cast holds because buildScreen stores nothing but an Everyone in _loaded.
    static_cast<Everyone*>(_loaded)->setValue(value);
    // Comes last because it needs the split from buildScreen and the _open worked out above.
    if (_form == Form::full)
        showDetail();
}

// Replaces the whole screen for a new form. The opener and split pointers are cleared first, since
// only the full form sets them again and they would otherwise point into the old screen. Resetting
// the detail marks makes showDetail fill the new pane even when the same person stays open.
void PeopleStatsScreen::buildScreen(Form form)
{
    _form = form;
    _opener = nullptr;
    _split = nullptr;
    _detailBuilt = false;
    _shownDetail.reset();

    SegBase* seg = stats::periodSwitch(_ref.get(), _periodNow);
    _seg = seg;

    // The form is captured by value, so this builder keeps making the content its own screen was
    // built for.
    auto* loaded = new Everyone({
        .builder = [this, form](const api::models::PeopleStats& s) -> QWidget* {
            return form == Form::narrow ? stats::peopleBody(s, _myId) : table(s);
        },
        .onRetry =
            [this] {
                // Reads _periodNow at the moment of the retry, so it reloads the period on show
                // and not the one the screen was built with.
                if (_ref)
                    _ref->invalidate(peopleStatsProvider(_periodNow));
            },
    });
    loaded->setObjectName(QStringLiteral("peopleStats.loaded"));
    _loaded = loaded;

    ScreenFields f;
    f.title = QStringLiteral("Everyone\u2019s numbers");
    f.gap = 16;
    // The side bar's "Numbers" opens this page for the owner; their own numbers are one more click.
    if (form != Form::narrow)
        f.actions = QList<QWidget*>{
            pieces::linkButton(QStringLiteral("My numbers"), Icon::bar_chart, QStringLiteral("/stats/me"))};
    switch (form) {
    case Form::narrow: f.children = {seg, loaded}; break;
    case Form::wide: f.wideBody = new WidePage({.children = {seg, loaded}, .gap = 16}); break;
    case Form::full: {
        auto* list = new PaneList({.children = {seg, loaded}, .gap = 16, .padding = WidePage::kPadding});
        // Turns a row's path into a choice instead of a new page: for "/stats/person/a%20b" the
        // state becomes "a b", decoded so that it can equal a user id in rebuild. A path without a
        // person's id returns false, meaning it was not taken here.
        _opener = new Opener(
            [this](const QString& path) {
                const std::optional<QString> id = wide::idIn(path, kPersonPrefix);
                if (!id || !_ref)
                    return false;
                _ref->read(stats::_openPerson.notifier)->setState(QUrl::fromPercentEncoding(id->toUtf8()));
                return true;
            },
            std::nullopt, list);
        _opener->setObjectName(QStringLiteral("peopleStats.opener"));
        // The empty widget only holds the pane's place until showDetail puts the real content in.
        _split = new SplitView({.list = _opener, .detail = new QWidget, .detailWidth = 440});
        _split->setObjectName(QStringLiteral("peopleStats.split"));
        f.wideBody = _split;
        break;
    }
    }
    scaffold::replaceScreen(this, _screen, new Screen(f));
}

void PeopleStatsScreen::showDetail()
{
    // Skips the work when the pane already shows this person, so new data for the list doesn't
    // remake their page. _detailBuilt is needed besides the id, because a pane never filled and
    // one filled for nobody both have an empty _shownDetail.
    if (!_split || (_detailBuilt && _shownDetail == _open))
        return;
    _detailBuilt = true;
    _shownDetail = _open;
    SplitDetailFields fields{.name = QStringLiteral("peopleStats"),
                             .nothing = {.text = QStringLiteral("Choose a person on the left to see their numbers."),
                                         .icon = Icon::touch_app},
                             .onClose =
                                 [this] {
                                     if (_ref)
                                         _ref->read(stats::_openPerson.notifier)->setState(std::nullopt);
                                 },
                             .make = [](const QString& id) -> QWidget* { return new StatsScreen(id); }};
    showInSplit(_split, _open, fields);
}

QWidget* PeopleStatsScreen::table(const api::models::PeopleStats& s)
{
    const QList<api::models::StatsRow> rows = stats::sorted(s, _myId);
    if (rows.isEmpty()) {
        auto* empty =
            new EmptyNote({.text = QStringLiteral("No employees yet. Share the company code from the People page."),
                           .icon = Icon::people_outline});
        empty->setObjectName(QStringLiteral("peopleStats.empty"));
        return empty;
    }
    const VeColors& c = VeContext::c(this);
    QList<TRow> out;
    for (const api::models::StatsRow& r : rows) {
        // _open is set at full width only, so no row is marked in the wide form.
        const bool open = _open && *_open == r.user.id;
        const QString path = personPath(r.user.id);
        // The cells follow the order of the columns given to VeTable below; a new figure needs an
        // entry in both.
        out.append(TRow{
            .cells = {wide::cellTwo(this, format::firstName(r.user.fullName), stats::_jobs(r.projects),
                                    {.left = Avatar::of(r.user, 32), .weight = open ? 600 : 500}),
                      wide::cellText(this, QString::number(r.tasksFinished), {.weight = 600, .tabular = true}),
                      wide::cellText(this, stats::share(r), {.weight = 500, .tabular = true}),
                      wide::cellText(this, QString::number(r.overdueNow),
                                     {.color = r.overdueNow >= 1 ? c.danger : c.muted, .weight = 600, .tabular = true}),
                      wide::cellText(this, format::money(r.expensesClaimed), {.weight = 500, .tabular = true})},
            // From inside the table, so that the Opener around it (full width) is found.
            .onTap = [this, path] { wide::openPath(_loaded ? static_cast<QWidget*>(_loaded) : this, path); },
            .selected = open,
            .height = 60,
        });
    }
    // The period's days serve as the head of the person column, which has no width of its own. The
    // four number columns take 70 + 80 + 80 + 110 = 340.
    auto* t = new VeTable({.columns = {{.label = stats::periodLabel(s.dateFrom, s.dateTo)},
                                       {.label = QStringLiteral("Done"), .width = 70, .align = true},
                                       {.label = QStringLiteral("On time"), .width = 80, .align = true},
                                       {.label = QStringLiteral("Late now"), .width = 80, .align = true},
                                       {.label = QStringLiteral("Expenses"), .width = 110, .align = true}},
                           .rows = out,
                           .flexWidth = 200});
    t->setObjectName(QStringLiteral("peopleStats.table"));
    return t;
}

} // namespace screens::stats
