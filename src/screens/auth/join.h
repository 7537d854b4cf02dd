#pragma once
// A new account in two stages: name and e-mail, then (once a code was sent) the code, a
// password and the company to join or to start.
#include "screens/auth/frame.h"

#include "platform/state/state.h"

class ActionButton;
class InfoBox;
class PillsBase;
class TextController;
class VeField;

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

    std::unique_ptr<rx::ConsumerRef> _ref;
    TextController* _name;
    TextController* _email;
    TextController* _code;
    TextController* _password;
    TextController* _company; // the company code when joining, the new company's name otherwise
    bool _codeSent = false;
    bool _joining = true;

    VeField* _nameField = nullptr;
    VeField* _emailField = nullptr;
    ActionButton* _send = nullptr;
    VeField* _codeField = nullptr;
    VeField* _passwordField = nullptr;
    PillsBase* _pills = nullptr;
    VeField* _joinCodeField = nullptr;
    VeField* _orgNameField = nullptr;
    InfoBox* _ceoBox = nullptr;
    ActionButton* _createButton = nullptr;
    QList<QWidget*> _stageTwo;
};
