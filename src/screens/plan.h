#pragma once
// Plan steps, the plan history, the standard steps, and the project screen's Plan tab.
#include <QWidget>
#include <QString>

#include "api/models/projects.h"

#include "screens/plan/history.h"
#include "screens/plan/step_screen.h"

namespace screens::plan {

class StandardStepsScreen : public QWidget {
    Q_OBJECT
public:
    explicit StandardStepsScreen(QWidget* parent = nullptr);
};

// The project's "Plan" tab: it follows the project's overview and plan by itself.
QWidget* planTab(const api::models::Project& project);

} // namespace screens::plan
