/*
 * Decides what the start form's choices mean and turns them into a request, without touching a
 * widget. The form passes its State to the functions: the choose functions and tapTemplate change
 * it, the others only read it. Ticks stay unset until the first tap, so readers go through
 * effectiveTicked to get the defaults. After a successful start the same State gives the topics to
 * announce and the route to open.
 */
#include "screens/projects/start_rules.h"

#include "screens/projects/rules.h"

#include <QJsonArray>
#include <QUrl>

namespace screens::projects {

QSet<QString> effectiveTicked(const State& s, const QList<api::models::StepTemplate>& templates)
{
    // A stored set wins even when it is empty: unticking everything is a choice and does not bring
    // the defaults back.
    if (s.ticked)
        return *s.ticked;
    QSet<QString> out;
    for (const api::models::StepTemplate& t : templates)
        if (t.defaultOn)
            out.insert(t.id);
    return out;
}

bool shownTicked(const QSet<QString>& ticked, const api::models::StepTemplate& t)
{
    return ticked.contains(t.id) || t.kind == QLatin1String("close");
}

QString tickSubtitle(const api::models::StepTemplate& t, bool showTrack)
{
    QStringList parts;
    if (showTrack)
        parts << projects::trackLabel(t.track);
    if (t.kind == QLatin1String("check"))
        parts << QStringLiteral("check");
    else if (t.kind == QLatin1String("client"))
        parts << QStringLiteral("client signs");
    else if (t.kind == QLatin1String("close"))
        parts << QStringLiteral("always");
    if (!t.defaultOn)
        parts << QStringLiteral("optional");
    return parts.join(QStringLiteral(" · "));
}

// The first tap turns the defaults into a stored set: with defaults A and B, tapping C stores {A,
// B, C}. From then on the templates' defaults no longer count.
void tapTemplate(State& s, const QList<api::models::StepTemplate>& templates, const QString& id)
{
    QSet<QString> next = effectiveTicked(s, templates);
    if (next.contains(id))
        next.remove(id);
    else
        next.insert(id);
    s.ticked = next;
}

bool showsSteps(const State& s) { return !s.internal || s.stepsNeeded; }

void chooseManager(State& s, const QStringList& answer)
{
    s.manager = answer.isEmpty() ? std::nullopt : std::optional(answer.first());
    // One person cannot hold two roles, so a new manager leaves the helpers and, below, gives up
    // the checker role.
    if (s.manager)
        s.helpers.removeAll(*s.manager);
    if (s.checker && s.checker == s.manager)
        s.checker.reset();
}

void chooseHelpers(State& s, const QStringList& answer)
{
    // Replaces the list, keeping the order of the answer and the first of any repeats: A, B, A
    // becomes A, B.
    s.helpers.clear();
    for (const QString& id : answer)
        if (!s.helpers.contains(id))
            s.helpers.append(id);
    if (s.checker && s.helpers.contains(*s.checker))
        s.checker.reset();
}

void chooseChecker(State& s, const QStringList& answer)
{
    s.checker = answer.isEmpty() ? std::nullopt : std::optional(answer.first());
}

QSet<QString> checkerHidden(const State& s, const QString& myId)
{
    // The user is hidden because "Me (CEO)" is already offered as the empty choice.
    QSet<QString> out{myId};
    if (!s.internal) {
        if (s.manager)
            out.insert(*s.manager);
        for (const QString& h : s.helpers)
            out.insert(h);
    }
    return out;
}

QJsonObject startBody(const State& s, const QList<api::models::StepTemplate>& templates)
{
    QJsonObject b;
    b.insert("name", s.name.trimmed());
    if (!s.internal)
        b.insert("client", s.client.trimmed());
    if (s.internal) {
        b.insert("kind", "internal");
        b.insert("steps_needed", s.stepsNeeded);
    }
    // A client project without a manager sends an explicit null, while an internal one leaves the
    // key out.
    if (!s.internal || s.manager)
        b.insert("manager_id", s.manager ? QJsonValue(*s.manager) : QJsonValue(QJsonValue::Null));
    b.insert("helper_ids", QJsonArray::fromStringList(s.helpers));
    if (s.checker)
        b.insert("checker_id", *s.checker);
    if (!s.internal)
        b.insert("po_not_needed", s.poNotNeeded);
    if (showsSteps(s)) {
        const QSet<QString> ticked = effectiveTicked(s, templates);
        QJsonArray steps;
        // Walking the templates sends the steps in template order, since a QSet has none, and
        // drops ids that are no longer in the list.
        for (const api::models::StepTemplate& t : templates)
            if (ticked.contains(t.id))
                steps.append(QJsonObject{{"template", t.id}});
        b.insert("steps", steps);
    }
    return b;
}

QStringList startTopics(const State& s)
{
    QStringList out{QStringLiteral("projects"), QStringLiteral("quotations")};
    if (s.quotation)
        out << "quotation:" + *s.quotation;
    return out;
}

QString openedRoute(const State& s, const QString& projectId)
{
    // Encoded so the id stays one path segment: "a/b" becomes "a%2Fb".
    const QString base = "/project/" + QString::fromLatin1(QUrl::toPercentEncoding(projectId));
    return s.internal && !s.stepsNeeded ? base : base + QStringLiteral("?tab=plan");
}

} // namespace screens::projects
