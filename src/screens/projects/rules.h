#pragma once
// The project screen's rules as plain functions: which tab a location opens, what each tab
// offers at its foot and in the top bar, the menu's entries, the steps "Working now" lists and
// the pieces of the people sheet.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "api/models/people.h"
#include "api/models/projects.h"
#include "kit/foundation/icons.h"

namespace screens::projects {

// The tabs by index: their names (what locations and decisions use) and labels.
const QStringList& tabNames();
const QStringList& tabLabels();
inline constexpr int kOverview = 0, kPlan = 1, kTasks = 2, kPurchase = 3;

// The tab a location's "tab" value opens: "money" and "lists" open Purchase; anything unknown
// opens Overview.
int initialTab(const QString& requested);

// A route a button pushes, with the project's identifier percent-encoded.
QString newTaskPath(const QString& projectId);
QString askToBuyPath(const QString& projectId);
QString chatPath(const QString& projectId, const QString& projectName);

// What the screen offers for the tab shown: the phone's foot button, the wide top bar's new
// button (each a label and the route it pushes; none when absent) and whether the wide top bar
// shows "Open chat".
struct Offer {
    QString label;
    QString path;
    bool operator==(const Offer&) const = default;
};
struct TabOffers {
    std::optional<Offer> foot = {};
    std::optional<Offer> wideNew = {};
    bool openChat = false;
    bool operator==(const TabOffers&) const = default;
};
// `project` is none until the overview has loaded.
TabOffers offersFor(int tab, const api::models::Project* project, bool owner);

// One entry of the project menu.
struct MenuEntry {
    QString value;
    QString label;
    std::optional<QString> sub;
    kit::foundation::Icon icon = kit::foundation::Icon::none;
};
QList<MenuEntry> menuEntries(const api::models::Project& project, bool owner);

// The steps under "Working now": those waiting for a check, then those being worked on that
// are not check steps, each group in plan order.
QList<api::models::PlanStep> workingNow(const QList<api::models::PlanStep>& steps);

// "5 lines · 2 not asked to buy" from both lists together.
QString listsLine(const api::models::BothLists& lists);

// The track's label: "Hardware", "Software", or "Together" for any other word.
QString trackLabel(const QString& track);

// The people sheet: the display name of an identifier ("Me", a member's full name, or "").
QString nameOf(const QString& id, const QString& myId, const QList<api::models::Membership>& members);
// A manager chosen: the new manager, taken out of the helpers (its first occurrence).
void chooseManager(const QString& manager, QString& current, QStringList& helpers);
// Whom the checker picker never offers: me always; in a client project the manager and
// every helper as well.
QSet<QString> checkerHidden(bool internal, const QString& myId, const QString& manager, const QStringList& helpers);

} // namespace screens::projects
