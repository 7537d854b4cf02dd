#pragma once
// Signing in: e-mail and password, the ways to a new password and to a new account.
#include "screens/auth/frame.h"

#include "platform/state/state.h"

namespace kit {
class TextController;
class VeField;
} // namespace kit

namespace screens::auth {

// namespace kit

class SignInScreen : public auth::AuthForm {
    Q_OBJECT
public:
    explicit SignInScreen(QWidget* parent = nullptr);

    // Builds a sign-in page ahead, hidden in `holder` (the page shown while the stored tokens
    // are read, with the size the next page gets), for the next make() under the same
    // container to take. Nothing when one is ready already or there is no container.
    static void prepare(QWidget* holder);
    // The page prepared under this container when there is one, else a new one.
    static SignInScreen* make();

private:
    void showError() override;
    QCoro::Task<> _signIn();

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::TextController* _email;
    kit::TextController* _password;
    kit::VeField* _emailField = nullptr;
    kit::VeField* _passwordField = nullptr;
    auth::AuthFrame* _frame = nullptr;
};

} // namespace screens::auth
