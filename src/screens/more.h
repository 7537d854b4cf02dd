#pragma once
// The More tab and the profile. Until their own work is built they show their title and what
// they were opened with.
#include <QWidget>
#include <QString>

class MoreScreen : public QWidget {
    Q_OBJECT
public:
    explicit MoreScreen(QWidget* parent = nullptr);
};

class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(QWidget* parent = nullptr);
};
