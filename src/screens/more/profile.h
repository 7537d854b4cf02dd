#pragma once
// The signed-in user's profile and the settings of the account and of this computer.
#include <QWidget>

class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(QWidget* parent = nullptr);
};
