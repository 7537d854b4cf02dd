#pragma once
// The More tab: the user's own corner, this computer's settings, signing out and, for the
// owner, the company's tools after the sign-out button.
#include <QString>
#include <QWidget>

#include <memory>

#include "kit/foundation/icons.h"

namespace api::models {
struct ExpenseSummary;
}

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class Holder;
}

namespace screens::more {

// The role shown under a name: "CEO" for the owner, else the job title, else "Employee".
QString roleOf(bool owner, const QString& jobTitle);
// The subtitle of "My expenses".
QString expensesSubtitle(bool loaded, qint64 waitingCount, const QString& waiting);
// What "My expenses" counts and sums: everyone's waiting expenses for the owner, the member's
// own for anybody else (the summary's "waiting" is the whole company's).
struct Waiting {
    qint64 count = 0;
    QString amount;
};
Waiting expensesWaiting(const api::models::ExpenseSummary& summary, bool owner, const QString& myId);
// "Software update" and "Sign out", started from a tap on `at`.
void runUpdateCheck(QWidget* at);
void runSignOut(QWidget* at);

class MoreScreen : public QWidget {
    Q_OBJECT
public:
    explicit MoreScreen(QWidget* parent = nullptr);
    ~MoreScreen() override;

private:
    void rebuild();
    QWidget* item(const QString& title, const QString& subtitle, kit::foundation::Icon icon, const QString& route,
                  qint64 waiting = 0);
    QWidget* tile(const QString& title, const QString& subtitle, kit::foundation::Icon icon, const QString& route);
    void push(const QString& route);

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::Holder* _body = nullptr;
};

} // namespace screens::more
