#pragma once
// Plan steps, the plan history and the standard steps. The steps and standard steps show their
// title and what they were opened with until their own work is built.
#include <QWidget>
#include <QString>

#include "screens/plan/history.h"

class StepScreen : public QWidget {
    Q_OBJECT
public:
    // id: the plan step
    explicit StepScreen(QString id, QWidget* parent = nullptr);

    const QString& id() const { return _id; }

private:
    QString _id;
};

class StandardStepsScreen : public QWidget {
    Q_OBJECT
public:
    explicit StandardStepsScreen(QWidget* parent = nullptr);
};
