#pragma once
// Signing in: e-mail and password, the ways to a new password and to a new account.
#include "screens/auth/frame.h"

#include "platform/state/state.h"

class TextController;
class VeField;

class SignInScreen : public auth::AuthForm {
    Q_OBJECT
public:
    explicit SignInScreen(QWidget* parent = nullptr);

private:
    void showError() override;
    QCoro::Task<> _signIn();

    std::unique_ptr<rx::ConsumerRef> _ref;
    TextController* _email;
    TextController* _password;
    VeField* _emailField = nullptr;
    VeField* _passwordField = nullptr;
};
