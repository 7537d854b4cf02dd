#pragma once
// Signed in without a company: the requests to join that wait or were refused, and the ways to
// ask again, to start a company, to look again and to sign out.
#include <QList>
#include <QWidget>

#include "platform/state/state.h"

namespace kit {
class Col;
class TextController;
} // namespace kit
namespace kit::foundation {
class VText;
}

namespace screens::auth {

class WaitingScreen : public QWidget {
    Q_OBJECT
public:
    explicit WaitingScreen(QWidget* parent = nullptr);

private:
    void rebuild();
    QCoro::Task<> _askToJoin();
    QCoro::Task<> _createCompany();

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::TextController* _code;
    kit::TextController* _name;
    kit::foundation::VText* _hello = nullptr;
    kit::foundation::VText* _subline = nullptr;
    kit::Col* _boxes = nullptr;
    QList<QWidget*> _shownBoxes;
};

} // namespace screens::auth
