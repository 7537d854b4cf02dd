#pragma once
// The pieces of the plan screens: the tab, its tree, the editor, the side panel and a step's
// task list, and the few small marks they share.
#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "api/models/projects.h"
#include "kit/foundation/icons.h"
#include "kit/holder.h"
#include "kit/base.h"

class QHBoxLayout;
class QVBoxLayout;
namespace kit::foundation {
class VText;
}

namespace screens::plan {

// The step's tasks and, while it is in progress, "New task"; inside an expanded tree row also
// "Open the step" when the step may be finished.
QWidget* stepTasks(const api::models::Project& project, const api::models::PlanStep& step, bool inTree);
// The chosen step beside the tree at full width.
QWidget* stepPanel(const api::models::Project& project, const api::models::PlanStep& step);
// The plan editor.
QWidget* editPlan(const api::models::Project& project, const QList<api::models::PlanStep>& steps);

// What the plan's questions and toasts stand on: the tab that holds `w` (it outlives the tree
// and the editor, which are made again after every fetch), else `w` itself.
QWidget* askingContext(QWidget* w);

// The square of a track's head: its icon on the button fill.
QWidget* trackSquare(const QString& track, int side, qreal icon);
// A bar `height` high, filled to `share` in the "working" dot colour on the track colour.
QWidget* progressBar(qreal share, int height);

// An identifier joined into an app route, percent-encoded so that it stays one segment.
inline QString routePart(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

} // namespace screens::plan
