#pragma once
// A new password with a one-time code sent to the e-mail address, then signing in with it.
#include "screens/auth/frame.h"

#include "platform/state/state.h"

namespace kit {
class ActionButton;
class TextController;
class VeField;
} // namespace kit

namespace screens::auth {

// namespace kit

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

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::TextController* _email;
    kit::TextController* _code;
    kit::TextController* _password;
    bool _codeSent = false;

    kit::VeField* _emailField = nullptr;
    kit::ActionButton* _send = nullptr;
    QWidget* _stageTwo = nullptr;
    kit::VeField* _codeField = nullptr;
    kit::VeField* _passwordField = nullptr;
};

} // namespace screens::auth
