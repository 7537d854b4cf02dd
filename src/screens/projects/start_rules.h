#pragma once
// The start-a-project form's state and rules apart from any widget: the ticked templates, the
// people pickers' consistency, the body sent and where the new project opens.
#include "api/models/projects.h"
#include "core/api.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace screens::projects {

struct State {
    std::optional<QString> quotation;
    bool internal = false;
    QString name;
    QString client;
    std::optional<QString> manager;
    QStringList helpers; // in the order chosen, no twins
    std::optional<QString> checker;
    bool poNotNeeded = false;
    bool stepsNeeded = false;
    std::optional<QSet<QString>> ticked; // none: the templates on by default
    bool filled = false;
    std::optional<core::ApiError> error;
};

// The ticked set in effect: the state's, or the templates on by default.
QSet<QString> effectiveTicked(const State& s, const QList<api::models::StepTemplate>& templates);
// A close template is always shown ticked.
bool shownTicked(const QSet<QString>& ticked, const api::models::StepTemplate& t);
// The tick row's second line.
QString tickSubtitle(const api::models::StepTemplate& t, bool showTrack);
// A tap on a tickable row.
void tapTemplate(State& s, const QList<api::models::StepTemplate>& templates, const QString& id);
// Whether the steps section (and an internal project's checker) shows.
bool showsSteps(const State& s);

// Picker answers.
void chooseManager(State& s, const QStringList& answer);
void chooseHelpers(State& s, const QStringList& answer);
void chooseChecker(State& s, const QStringList& answer);
// Who the checker picker hides.
QSet<QString> checkerHidden(const State& s, const QString& myId);

QJsonObject startBody(const State& s, const QList<api::models::StepTemplate>& templates);
QStringList startTopics(const State& s);
// Where the new project opens (the route is replaced by it).
QString openedRoute(const State& s, const QString& projectId);

} // namespace screens::projects
