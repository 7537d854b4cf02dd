#pragma once
// The organisation's people: everybody sees the members; the owner also shares and renews the
// company code, answers requests to join, and hands the company over or removes a member.
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

#include "api/models/people.h"
#include "api/models/projects.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class Holder;
}

namespace screens::people {

// The owner first, then by full name in plain code-unit order (upper case before lower case).
QList<api::models::Membership> sorted(QList<api::models::Membership> members);
// What a member does on the running projects, e.g. "Manager of A and B · helper on 1 project".
QString jobs(const api::models::Membership& member, const QList<api::models::Project>& activeProjects);
// The member sheet's actions, by value: "numbers", "owner", "remove" or the single "mail".
QStringList actionsFor(bool owner, bool self);

class PeopleScreen : public QWidget {
    Q_OBJECT
public:
    explicit PeopleScreen(QWidget* parent = nullptr);
    ~PeopleScreen() override;

    QCoro::Task<> open(api::models::Membership member);

private:
    void rebuild();
    QWidget* codeCard(const QString& code);
    QWidget* requests(const QList<api::models::JoinRequest>& list);
    QWidget* members(const QList<api::models::Membership>& list, bool wide,
                     const QList<api::models::Project>& projects);
    void changed();
    QCoro::Task<> rotate();

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::Holder* _body = nullptr;     // the phone's children
    kit::Holder* _wideBody = nullptr; // the wide page's, across its whole width
    bool _wide = false;
};

} // namespace screens::people
