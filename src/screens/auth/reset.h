#pragma once
// A new password with a one-time code sent to the e-mail address, then signing in with it.
#include "screens/auth/frame.h"

#include "platform/state/state.h"

class ActionButton;
class TextController;
class VeField;

class ResetPasswordScreen : public auth::AuthForm {
    Q_OBJECT
public:
    explicit ResetPasswordScreen(QWidget* parent = nullptr);

    bool codeSent() const { return _codeSent; }

private:
    void showError() override;
    void applyStage();
    QCoro::Task<> _sendCode();
    QCoro::Task<> _save();

    std::unique_ptr<rx::ConsumerRef> _ref;
    TextController* _email;
    TextController* _code;
    TextController* _password;
    bool _codeSent = false;

    VeField* _emailField = nullptr;
    ActionButton* _send = nullptr;
    QWidget* _stageTwo = nullptr;
    VeField* _codeField = nullptr;
    VeField* _passwordField = nullptr;
};
