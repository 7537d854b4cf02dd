#pragma once
// A project's meeting notes and one meeting. Until their own work is built they show their title
// and what they were opened with.
#include <QWidget>
#include <QString>

class MeetingsScreen : public QWidget {
    Q_OBJECT
public:
    // id: the project
    explicit MeetingsScreen(QString id, QWidget* parent = nullptr);

    const QString& id() const { return _id; }

private:
    QString _id;
};

class MeetingScreen : public QWidget {
    Q_OBJECT
public:
    // id: the meeting
    explicit MeetingScreen(QString id, QWidget* parent = nullptr);

    const QString& id() const { return _id; }

private:
    QString _id;
};
