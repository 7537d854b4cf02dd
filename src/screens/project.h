#pragma once
// One project and its lists and money pages. Until their own work is built they show their title
// and what they were opened with.
#include <QWidget>
#include <QString>

class ProjectScreen : public QWidget {
    Q_OBJECT
public:
    // id: the project
    // tab: the first tab to show
    ProjectScreen(QString id, QString tab, QWidget* parent = nullptr);

    const QString& id() const { return _id; }
    const QString& tab() const { return _tab; }

private:
    QString _id;
    QString _tab;
};

class ProjectListsScreen : public QWidget {
    Q_OBJECT
public:
    // id: the project
    explicit ProjectListsScreen(QString id, QWidget* parent = nullptr);

    const QString& id() const { return _id; }

private:
    QString _id;
};

class ProjectMoneyScreen : public QWidget {
    Q_OBJECT
public:
    // id: the project
    explicit ProjectMoneyScreen(QString id, QWidget* parent = nullptr);

    const QString& id() const { return _id; }

private:
    QString _id;
};
