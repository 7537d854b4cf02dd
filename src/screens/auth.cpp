/*
 * Builds the six gate screens as placeholders. Each constructor passes its own widget, an object
 * name and a title to placeholder::buildGate and does nothing more, so the screens keep no state
 * here and differ only in those two strings; the object name repeats the class name in every one
 * of them.
 */
#include "screens/auth.h"

#include "screens/placeholder.h"

StartingScreen::StartingScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::buildGate(this, QStringLiteral("StartingScreen"), QStringLiteral("Starting"));
}

OfflineScreen::OfflineScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::buildGate(this, QStringLiteral("OfflineScreen"), QStringLiteral("Offline"));
}

SignInScreen::SignInScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::buildGate(this, QStringLiteral("SignInScreen"), QStringLiteral("Sign in"));
}

JoinScreen::JoinScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::buildGate(this, QStringLiteral("JoinScreen"), QStringLiteral("Create an account"));
}

ResetPasswordScreen::ResetPasswordScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::buildGate(this, QStringLiteral("ResetPasswordScreen"), QStringLiteral("New password"));
}

WaitingScreen::WaitingScreen(QWidget* parent)
    : QWidget(parent)
{
    placeholder::buildGate(this, QStringLiteral("WaitingScreen"), QStringLiteral("Waiting"));
}
