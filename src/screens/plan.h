#pragma once
// Plan steps, the plan history and the standard steps.
#include <QWidget>
#include <QString>

#include "screens/plan/history.h"
#include "screens/plan/step_screen.h"

class StandardStepsScreen : public QWidget {
    Q_OBJECT
public:
    explicit StandardStepsScreen(QWidget* parent = nullptr);
};
