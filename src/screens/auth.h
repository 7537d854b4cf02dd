#pragma once
// The screens before the shell: starting, offline, signing in, joining, a new password, waiting
// for an organisation. Until their own work is built they show their title and what they were
// opened with.
#include <QWidget>
#include <QString>

class StartingScreen : public QWidget {
    Q_OBJECT
public:
    explicit StartingScreen(QWidget* parent = nullptr);
};

class OfflineScreen : public QWidget {
    Q_OBJECT
public:
    explicit OfflineScreen(QWidget* parent = nullptr);
};

class SignInScreen : public QWidget {
    Q_OBJECT
public:
    explicit SignInScreen(QWidget* parent = nullptr);
};

class JoinScreen : public QWidget {
    Q_OBJECT
public:
    explicit JoinScreen(QWidget* parent = nullptr);
};

class ResetPasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit ResetPasswordScreen(QWidget* parent = nullptr);
};

class WaitingScreen : public QWidget {
    Q_OBJECT
public:
    explicit WaitingScreen(QWidget* parent = nullptr);
};
