#pragma once
// Plan steps, the plan history and the standard steps. Until their own work is built they show
// their title and what they were opened with.
#include <QWidget>
#include <QString>

class PlanHistoryScreen : public QWidget {
    Q_OBJECT
public:
    // id: the project
    explicit PlanHistoryScreen(QString id, QWidget* parent = nullptr);

    const QString& id() const { return _id; }

private:
    QString _id;
};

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
