#pragma once
// A new account in two stages: name and e-mail, then (once a code was sent) the code, a
// password and the company to join or to start.
#include "screens/auth/frame.h"

#include "platform/state/state.h"

namespace kit {
class ActionButton;
class InfoBox;
class PillsBase;
class TextController;
class VeField;
} // namespace kit

namespace screens::auth {

// namespace kit

class JoinScreen : public auth::AuthForm {
    Q_OBJECT
public:
    explicit JoinScreen(QWidget* parent = nullptr);

    bool codeSent() const { return _codeSent; }
    bool joining() const { return _joining; }

private:
    void showError() override;
    void applyStage();
    QCoro::Task<> _sendCode();
    QCoro::Task<> _create();

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::TextController* _name;
    kit::TextController* _email;
    kit::TextController* _code;
    kit::TextController* _password;
    kit::TextController* _company; // the company code when joining, the new company's name otherwise
    bool _codeSent = false;
    bool _joining = true;

    kit::VeField* _nameField = nullptr;
    kit::VeField* _emailField = nullptr;
    kit::ActionButton* _send = nullptr;
    kit::VeField* _codeField = nullptr;
    kit::VeField* _passwordField = nullptr;
    kit::PillsBase* _pills = nullptr;
    kit::VeField* _joinCodeField = nullptr;
    kit::VeField* _orgNameField = nullptr;
    kit::InfoBox* _ceoBox = nullptr;
    kit::ActionButton* _createButton = nullptr;
    QList<QWidget*> _stageTwo;
};

} // namespace screens::auth
