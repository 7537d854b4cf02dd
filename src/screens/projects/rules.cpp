/*
 * Decides what the project screen shows and where its buttons lead, as functions that build no
 * widgets and keep no changing state. Callers pass in the loaded project and the owner flag and
 * get back plain values: a tab index, offers with their routes, menu entries, or filtered steps.
 * Routes are put together by small encoding helpers, which offersFor() uses through the path
 * functions. The choices compare status and kind words exactly, so a word that is not listed falls
 * through to the default or adds nothing.
 */
#include "screens/projects/rules.h"

#include "core/format.h"
#include "pieces/project_widgets.h"

#include <QUrl>

namespace screens::projects {

namespace format = core::format;
using namespace kit;
using namespace kit::foundation;
namespace project_widgets = pieces::project_widgets;

// The order has to match kOverview to kPurchase and tabLabels(), since a tab is known by its
// index. The list is made on the first call and lives on, so the returned reference stays valid.
const QStringList& tabNames()
{
    static const QStringList names{QStringLiteral("overview"), QStringLiteral("plan"), QStringLiteral("tasks"),
                                   QStringLiteral("purchase")};
    return names;
}

const QStringList& tabLabels()
{
    static const QStringList labels{QStringLiteral("Overview"), QStringLiteral("Plan"), QStringLiteral("Tasks"),
                                    QStringLiteral("Purchase")};
    return labels;
}

int initialTab(const QString& requested)
{
    QString name = requested;
    if (name == QLatin1String("money") || name == QLatin1String("lists"))
        name = QStringLiteral("purchase");
    // indexOf() gives -1 for an unknown name and the clamp turns that into 0, the overview.
    // "money" becomes "purchase" and gives 3. The match is case-sensitive, so "Plan" opens the
    // overview. The upper bound is the last index and has to grow with the list of names.
    return std::clamp(int(tabNames().indexOf(name)), 0, 3);
}

namespace {
// Texts joined into an app route add no segment, query entry or fragment of their own.
QString routeSegment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
// Key and value are encoded apart, so the "=" between them is the one separator.
QString routeEntry(const QString& key, const QString& value) { return routeSegment(key) + u'=' + routeSegment(value); }
} // namespace

QString newTaskPath(const QString& projectId)
{
    return QStringLiteral("/task/new?") + routeEntry(QStringLiteral("project"), projectId);
}

QString askToBuyPath(const QString& projectId)
{
    return QStringLiteral("/buy?") + routeEntry(QStringLiteral("project"), projectId);
}

QString chatPath(const QString& projectId, const QString& projectName)
{
    // The name is free text and needs the encoding most: "A&B / C" goes out as
    // "title=A%26B%20%2F%20C" and stays one value.
    return QStringLiteral("/chat/") + routeSegment(projectId) + u'?' + routeEntry(QStringLiteral("title"), projectName);
}

TabOffers offersFor(int tab, const api::models::Project* project, bool owner)
{
    TabOffers out;
    // Before the overview has loaded there is no id to build a route from, so nothing is offered,
    // not even the chat.
    if (!project)
        return out;
    const bool closed = project->status == QLatin1String("closed");
    if (!closed) {
        const Offer newTask{QStringLiteral("New task"), newTaskPath(project->id)};
        const Offer buy{owner ? QStringLiteral("New purchase") : QStringLiteral("Ask to buy"),
                        askToBuyPath(project->id)};
        switch (tab) {
        // The overview offers a new task in the wide top bar alone; its foot stays empty on the
        // phone.
        case kOverview: out.wideNew = newTask; break;
        case kTasks:
            out.foot = newTask;
            out.wideNew = newTask;
            break;
        case kPurchase:
            out.foot = buy;
            out.wideNew = buy;
            break;
        // The plan tab ends here with neither offer.
        default: break;
        }
    }
    // The chat takes the place of a missing new button: on the plan tab, and on every tab of a
    // closed project. It has to be set after the switch, which fills wideNew.
    out.openChat = !out.wideNew.has_value();
    return out;
}

QList<MenuEntry> menuEntries(const api::models::Project& p, bool owner)
{
    const bool closed = p.status == QLatin1String("closed");
    const bool internal = p.kind == QLatin1String("internal");
    // Entries show in the order they are appended. These three are for everyone, whatever the
    // status; the rest are for the owner. An active internal project with tasks only gives its
    // owner meetings, lists, history, people, rename, kind, close, pause.
    QList<MenuEntry> out{
        {QStringLiteral("meetings"), QStringLiteral("Meeting notes"), {}, Icon::event_note},
        {QStringLiteral("lists"), QStringLiteral("Material and component lists"), {}, Icon::format_list_bulleted},
        {QStringLiteral("history"), QStringLiteral("History of the plan"), {}, Icon::history},
    };
    if (!owner)
        return out;
    if (!closed) {
        out.append({QStringLiteral("people"), QStringLiteral("Change manager, helpers, checker"), {}, Icon::group});
        out.append({QStringLiteral("rename"),
                    internal ? QStringLiteral("Change the name") : QStringLiteral("Change name or client"),
                    {},
                    Icon::edit});
        // The switch goes both ways under the same value "kind", so the caller has to look at the
        // project to know the direction. A kind other than these two gets no entry.
        if (p.kind == QLatin1String("project"))
            out.append({QStringLiteral("kind"), QStringLiteral("Make it an internal project"),
                        QStringLiteral("No client, PO or money"), Icon::home_work});
        else if (internal)
            out.append({QStringLiteral("kind"), QStringLiteral("Make it a client project"),
                        QStringLiteral("With a client, PO and money"), Icon::folder});
        // Closing from the menu is offered just for projects without steps to work through, as
        // tasksOnly() judges them.
        if (project_widgets::tasksOnly(p))
            out.append({QStringLiteral("close"), QStringLiteral("Close the project"), {}, Icon::lock});
    }
    // The three tests below exclude each other, so at most one of pause, run and reopen is added.
    if (p.status == QLatin1String("active"))
        out.append({QStringLiteral("pause"), QStringLiteral("Put the project on hold"), {}, Icon::pause});
    if (p.status == QLatin1String("on_hold"))
        out.append({QStringLiteral("run"), QStringLiteral("Continue the project"), {}, Icon::play_arrow});
    if (closed)
        out.append({QStringLiteral("reopen"), QStringLiteral("Open the project again"), {}, Icon::replay});
    return out;
}

QList<api::models::PlanStep> workingNow(const QList<api::models::PlanStep>& steps)
{
    // Two passes keep the incoming order inside each group without sorting: steps A in progress, B
    // waiting, C waiting come out as B, C, A. A step marked in progress whose work has not started
    // is left out, while a check step can still appear through the first pass.
    QList<api::models::PlanStep> out;
    for (const auto& s : steps)
        if (s.state == QLatin1String("waiting_check"))
            out.append(s);
    for (const auto& s : steps)
        if (s.state == QLatin1String("in_progress") && s.workStarted && s.kind != QLatin1String("check"))
            out.append(s);
    return out;
}

QString listsLine(const api::models::BothLists& lists)
{
    const qint64 lines = lists.material.lines + lists.component.lines;
    const qint64 open = lists.material.notRequested + lists.component.notRequested;
    return format::count(lines, QStringLiteral("line")) + QStringLiteral(" · ") + QString::number(open)
        + QStringLiteral(" not asked to buy");
}

QString trackLabel(const QString& track)
{
    if (track == QLatin1String("hardware"))
        return QStringLiteral("Hardware");
    if (track == QLatin1String("software"))
        return QStringLiteral("Software");
    return QStringLiteral("Together");
}

QString nameOf(const QString& id, const QString& myId, const QList<api::models::Membership>& members)
{
    // Tested before the members, so one's own full name is not shown. An id that no member has
    // ends in the empty text below.
    if (id == myId)
        return QStringLiteral("Me");
    for (const auto& m : members)
        if (m.user.id == id)
            return m.user.fullName;
    return {};
}

void chooseManager(const QString& manager, QString& current, QStringList& helpers)
{
    current = manager;
    // Keeps one person from being manager and helper at once; if the new manager was no helper,
    // nothing is removed. The former manager is not made a helper.
    helpers.removeOne(manager);
}

QSet<QString> checkerHidden(bool internal, const QString& myId, const QString& manager, const QStringList& helpers)
{
    QSet<QString> out{myId};
    // In an internal project the manager and helpers stay available as checkers. In a client
    // project with me "a", manager "a" and helper "b" the result is "a" and "b", as the set keeps
    // the repeated id once.
    if (!internal) {
        out.insert(manager);
        for (const QString& h : helpers)
            out.insert(h);
    }
    return out;
}

} // namespace screens::projects
