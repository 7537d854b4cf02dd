/*
 * Builds the More page: profile card, two tiles, device settings, sign-out and, for the owner, the
 * company list. The constructor sets up a fixed frame with the holder _body, and rebuild() reads
 * the providers through _ref, makes a whole new column and puts it into that holder. The free
 * functions work out the role, the waiting expenses and their text from plain values. Taps on rows
 * and tiles lead to push(), while the update check and sign-out run through kit::attempt.
 */
#include "screens/more/more.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/format.h"
#include "core/session.h"
#include "core/theme_mode.h"
#include "kit/theme.h"
#include "data/reads/derived.h"
#include "data/reads/mine.h"
#include "data/reads/money.h"
#include "platform/state/state.h"
#include "kit/holder.h"
#include "scaffold/avatar.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "scaffold/sign_out.h"
#include "pieces/task_rows.h"
#include "scaffold/update_dialog.h"
#include "kit/wide.h"
#include "platform/state/async.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"

namespace screens::more {

namespace format = core::format;
using core::isOwnerProvider;
using core::meProvider;
using namespace kit;
using data::reads::appVersionProvider;
using data::reads::badgesProvider;
using data::reads::expenseSummaryProvider;
using namespace kit::foundation;
using pieces::CountDot;
using pieces::Switcher;
using scaffold::Avatar;
using scaffold::Screen;
namespace update_dialog = scaffold::update_dialog;

// Being the owner wins over any job title. A title of blanks alone counts as missing, but a real
// one is returned as it was entered, with its outer blanks.
QString roleOf(bool owner, const QString& jobTitle)
{
    if (owner)
        return QStringLiteral("CEO");
    return jobTitle.trimmed().isEmpty() ? QStringLiteral("Employee") : jobTitle;
}

// The count decides, not the amount: with a count of 0 the amount is ignored. Missing data reads
// the same as nothing waiting, so the tile has a text before the summary arrives.
QString expensesSubtitle(bool loaded, qint64 waitingCount, const QString& waiting)
{
    if (!loaded || waitingCount == 0)
        return QStringLiteral("Nothing waiting");
    return format::money(waiting) + QStringLiteral(" waiting");
}

// The owner gets the company's totals, others just their own share. For a member with 300 waiting,
// an entry in people with a count of 2 gives {2, 300}; without such an entry the count becomes 1.
Waiting expensesWaiting(const api::models::ExpenseSummary& summary, bool owner, const QString& myId)
{
    if (owner)
        return {summary.waitingCount, summary.waiting};
    // This has to come before the minimum of one at the end, or a member with nothing waiting
    // would be shown as having one expense.
    if (format::isZero(summary.myWaiting))
        return {0, summary.myWaiting};
    qint64 own = 0;
    // An empty id matches nobody, so own stays 0 while the profile is not there yet. There is no
    // break, so if an id came twice the later entry would count.
    for (const api::models::PersonTotal& p : summary.people)
        if (!myId.isEmpty() && p.user.id == myId)
            own = p.waitingCount;
    // The member's own list may not be in the summary; an amount waiting is at least one.
    return {std::max<qint64>(own, 1), summary.myWaiting};
}

// A null widget makes this do nothing. The lambda returns the result of checkUpdatesNow, so
// kit::attempt gets hold of that work instead of it being dropped here.
void runUpdateCheck(QWidget* at)
{
    if (at)
        kit::attempt(at, [at] { return update_dialog::checkUpdatesNow(at); });
}

// Works like runUpdateCheck, including for a null widget. Asking the user is left to
// confirmSignOut.
void runSignOut(QWidget* at)
{
    if (at)
        kit::attempt(at, [at] { return scaffold::confirmSignOut(at); });
}

namespace {

// Reduces an async read to its value or nothing. Callers can't tell loading from failure
// afterwards, so the page shows the same fallback for both.
template<class T>
std::optional<T> valueOf(const platform::state::Async<T>& a)
{
    if (a.hasValue())
        return a.value();
    return std::nullopt;
}

} // namespace

MoreScreen::MoreScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MoreScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _body = new Holder;
    column->addWidget(new Screen({.title = QStringLiteral("More"), .search = true, .children = {_body}}));
    // _ref must be set before the call below, because rebuild() returns at once without it and the
    // page would start empty. The callback lets later changes run the same rebuild.
    _ref = scaffold::link(this, [this] { rebuild(); });
    rebuild();
}

MoreScreen::~MoreScreen() = default;

// Without a router around this widget the tap does nothing.
void MoreScreen::push(const QString& route)
{
    if (platform::router::Router* router = wide::routerOf(this))
        router->push(route);
}

// Makes one row that opens route. The dot appears from a waiting count of 1, so callers can pass 0
// for "none". The object name contains the title, so changing a title also changes the name the
// row is found by.
QWidget* MoreScreen::item(const QString& title, const QString& subtitle, Icon icon, const QString& route,
                          qint64 waiting)
{
    auto* row = new VeRow({
        .title = title,
        .subtitle = subtitle,
        .leading = new IconTile({.icon = icon, .tone = QStringLiteral("grey"), .size = 40}),
        .trailing = waiting >= 1 ? new CountDot({.count = waiting}) : nullptr,
        .onTap = [this, route] { push(route); },
        .chevron = true,
    });
    row->setObjectName(QStringLiteral("more.item:") + title);
    return row;
}

// Stacks icon, title and subtitle in a card that opens route. Styles are taken from the screen,
// since box has no parent yet. Both tiles name their subtitle "more.tileSub", so look it up inside
// a given tile, not across the page.
QWidget* MoreScreen::tile(const QString& title, const QString& subtitle, Icon icon, const QString& route)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new IconTile({.icon = icon, .tone = QStringLiteral("grey"), .size = 40}), 0, Qt::AlignLeft);
    column->addSpacing(10);
    column->addWidget(
        new VText(VTextFields{.text = title, .style = ts(this, {.size = 16, .weight = 600}), .maxLines = 1}));
    auto* sub = new VText(VTextFields{
        .text = subtitle, .style = ts(this, {.size = 14, .color = VeContext::c(this).muted}), .maxLines = 1});
    sub->setObjectName(QStringLiteral("more.tileSub"));
    column->addWidget(sub);
    auto* card = new VeCard({.child = box, .onTap = [this, route] { push(route); }});
    card->setObjectName(QStringLiteral("more.tile:") + title);
    return card;
}

void MoreScreen::rebuild()
{
    // Covers a call made before the constructor has stored _ref.
    if (!_ref)
        return;
    const std::shared_ptr<const api::models::Me> me = _ref->watch(meProvider);
    const bool owner = _ref->watch(isOwnerProvider);
    // Without stored preferences (a bare container) the look shows the system's.
    core::ThemeMode mode = core::ThemeMode::system;
    try {
        mode = _ref->watch(core::themeModeProvider);
    } catch (const std::exception& e) {
        // The page is still built, with mode left at system. An exception not derived from
        // std::exception would leave rebuild() before the new column is set.
        qWarning("The look could not be read: %s", e.what());
    }
    // Each of these three may be missing on its own without holding up the page: no badges means
    // no dots, no summary means "Nothing waiting", and no version leaves "Version " with nothing
    // after it.
    const std::optional<api::models::Badges> badges = valueOf(_ref->watch(badgesProvider));
    const std::optional<api::models::ExpenseSummary> summary = valueOf(_ref->watch(expenseSummaryProvider));
    const std::optional<QString> version = valueOf(_ref->watch(appVersionProvider));

    auto* col = new Col({.gap = 20});

    // The profile card.
    const QString name = me ? me->fullName : QString();
    // me may be null. A non-owner then gets an empty title, the subtitle "Employee · profile" and
    // an avatar named "?", and the row can still be tapped.
    auto* profile = new VeRow({
        .title = name,
        .subtitle = more::roleOf(owner, me ? me->jobTitle : QString()) + QStringLiteral(" · profile"),
        .leading = new Avatar({.name = me ? me->fullName : QStringLiteral("?"),
                               .ownerId = me ? me->id : QString(),
                               .size = 52,
                               .photoUrl = me ? me->avatarUrl : std::nullopt}),
        .onTap = [this] { push(QStringLiteral("/profile")); },
    });
    profile->setObjectName(QStringLiteral("more.profile"));
    col->add(new ListCard({.children = {profile}}));

    // The two tiles.
    auto* tiles = new QWidget;
    auto* row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Without a summary this is an empty Waiting; has_value() passed below as false keeps its
    // amount from being shown.
    const more::Waiting waiting =
        summary ? more::expensesWaiting(*summary, owner, me ? me->id : QString()) : more::Waiting{};
    // Both tiles have stretch 1 and so share the width equally. AlignTop keeps each at its own
    // height instead of stretching it to the row's.
    row->addWidget(tile(QStringLiteral("My expenses"),
                        more::expensesSubtitle(summary.has_value(), waiting.count, waiting.amount),
                        Icon::account_balance_wallet, QStringLiteral("/expenses")),
                   1, Qt::AlignTop);
    row->addWidget(tile(QStringLiteral("My numbers"), QStringLiteral("What I finished"), Icon::bar_chart,
                        QStringLiteral("/stats/me")),
                   1, Qt::AlignTop);
    col->add(tiles);

    // The owner has a People row in the company section below, with a dot for join requests, so
    // this one is for everyone else.
    if (!owner)
        col->add(new ListCard({.children = {item(QStringLiteral("People"), QStringLiteral("Who is in the company"),
                                                 Icon::group, QStringLiteral("/people"))}}));

    // This computer.
    auto* device = new Col({.gap = 10});
    device->add(
        new SectionTitle({.title = kit::onDesktop() ? QStringLiteral("This PC") : QStringLiteral("This phone")}));
    auto* look = new Col({.gap = 10});
    look->add(new VText(VTextFields{.text = QStringLiteral("Look"), .style = ts(this, {.size = 16, .weight = 600})}));
    auto* switcher = new Switcher<core::ThemeMode>({
        .options = {{core::ThemeMode::light, QStringLiteral("Light")},
                    {core::ThemeMode::dark, QStringLiteral("Dark")},
                    {core::ThemeMode::system, QStringLiteral("Auto")}},
        .selected = mode,
        .onChanged =
            [this](const core::ThemeMode& m) {
                // Uses read, not watch, because this runs on a tap and not during a rebuild. The
                // choice goes to the provider; the local mode is just the value this build started
                // from.
                if (_ref)
                    _ref->read(core::themeModeProvider.notifier)->set(m);
            },
    });
    switcher->setObjectName(QStringLiteral("more.look"));
    look->add(switcher);
    device->add(new VeCard({.child = look}));
    auto* update = new VeRow({
        .title = QStringLiteral("Software update"),
        .subtitle = QStringLiteral("Version ") + version.value_or(QString()),
        .leading = new IconTile({.icon = Icon::system_update, .tone = QStringLiteral("grey"), .size = 40}),
        .onTap = [this] { more::runUpdateCheck(this); },
        .chevron = true,
    });
    update->setObjectName(QStringLiteral("more.update"));
    // Notifications opens the same route as the profile card at the top, while the update row
    // starts a check and opens no route.
    device->add(
        new ListCard({.children = {item(QStringLiteral("Notifications"), QStringLiteral("What to tell me about"),
                                        Icon::notifications_none, QStringLiteral("/profile")),
                                   update}}));
    col->add(device);

    auto* signOut = new VeButton({.label = QStringLiteral("Sign out"), .kind = Btn::dangerFill, .icon = Icon::logout});
    signOut->setObjectName(QStringLiteral("more.signOut"));
    // The button hands itself over as the widget to work from, where the update row hands over the
    // whole screen.
    signOut->setOnPressed([signOut] { more::runSignOut(signOut); });
    col->add(signOut);

    // Missing badges count as 0, and item() shows no dot for 0. With 3 expenses to pay and no join
    // requests, the pay-back row gets a dot with 3 and People gets none.
    if (owner) {
        const qint64 toPay = badges ? badges->expensesToPay : 0;
        const qint64 asking = badges ? badges->joinRequests : 0;
        auto* company = new Col({.gap = 10});
        company->setObjectName(QStringLiteral("more.company"));
        company->add(new SectionTitle({.title = QStringLiteral("Company")}));
        company->add(
            new ListCard({.children = {
                              item(QStringLiteral("Quotations"), QStringLiteral("Prepare, send, follow up"),
                                   Icon::description, QStringLiteral("/quotations")),
                              item(QStringLiteral("Expenses to pay back"), QStringLiteral("What people spent"),
                                   Icon::account_balance_wallet, QStringLiteral("/expenses/pay"), toPay),
                              item(QStringLiteral("People"), QStringLiteral("Who is in the company"), Icon::group,
                                   QStringLiteral("/people"), asking),
                              item(QStringLiteral("Everyone’s numbers"), QStringLiteral("Work and expenses"),
                                   Icon::bar_chart, QStringLiteral("/stats/people")),
                              item(QStringLiteral("Money, all projects"), QStringLiteral("Order value, received"),
                                   Icon::currency_rupee, QStringLiteral("/money")),
                              item(QStringLiteral("Standard steps"), QStringLiteral("The plan of a new project"),
                                   Icon::format_list_bulleted, QStringLiteral("/standard-steps")),
                          }}));
        col->add(company);
    }

    // The screen's own list gives the width: the phone's margins, at most 720 on a wide page.
    _body->set(col);
}

} // namespace screens::more
