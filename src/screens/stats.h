#pragma once
// People's numbers and the money of all projects. Until their own work is built they show their
// title and what they were opened with.
#include <QWidget>
#include <QString>
#include <optional>

class StatsScreen : public QWidget {
    Q_OBJECT
public:
    // person: the person's user id; none for the signed-in user's own numbers
    explicit StatsScreen(std::optional<QString> person, QWidget* parent = nullptr);

    const std::optional<QString>& person() const { return _person; }

private:
    std::optional<QString> _person;
};

class PeopleStatsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PeopleStatsScreen(QWidget* parent = nullptr);
};

class MoneyScreen : public QWidget {
    Q_OBJECT
public:
    explicit MoneyScreen(QWidget* parent = nullptr);
};
