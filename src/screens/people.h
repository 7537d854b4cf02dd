#pragma once
// The organisation's people. Until their own work is built they show their title and what they
// were opened with.
#include <QWidget>
#include <QString>

class PeopleScreen : public QWidget {
    Q_OBJECT
public:
    explicit PeopleScreen(QWidget* parent = nullptr);
};
