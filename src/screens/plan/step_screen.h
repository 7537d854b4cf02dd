#pragma once
// The screen of one step of a plan ("/step/<id>"): where it stands, why it is held up, who
// handed it in and who approved it, the client's approval, its files, the figures of the lists
// it is about and its tasks; the footer moves it on and "Change this step" changes it. A page
// on the phone, a slide-over on wide windows: the scaffold decides.
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/projects.h"
#include "screens/plan/rules.h"
#include "kit/loaded.h"

namespace rx {
class ConsumerRef;
}
namespace pieces {
class BarButton;
}
namespace kit {
class Col;
class LoadedBase;
class Holder;
} // namespace kit
namespace kit::foundation {
class VText;
}

class StepScreen : public QWidget {
    Q_OBJECT
public:
    // id: the plan step
    explicit StepScreen(QString id, QWidget* parent = nullptr);
    ~StepScreen() override;

    const QString& id() const { return _id; }
    kit::Loaded<models::PlanStep>* loaded() const { return _loaded; }

private:
    void rebuild();
    void fill(kit::Holder* holder, const models::PlanStep& step);
    void setTitle();
    void setActions();
    QWidget* header(const models::PlanStep& s);
    QWidget* handedIn(const models::PlanStep& s);
    QWidget* files(const models::PlanStep& s);
    QWidget* lists(const models::PlanStep& s);
    QWidget* footerBar(const models::PlanStep& s, const plan::Footer& f);
    void run(plan::Flow flow);

    QCoro::Task<> _menu(models::PlanStep step);
    QCoro::Task<> _handIn(models::PlanStep step);
    QCoro::Task<> _clientApproved(models::PlanStep step);
    QCoro::Task<> _closeProject(models::PlanStep step);
    QCoro::Task<> _remove(models::PlanStep step);
    QCoro::Task<> _addFile(models::PlanStep step);
    QCoro::Task<> _open(models::StoredFile file);

    QString _id;
    std::unique_ptr<rx::ConsumerRef> _ref;
    kit::Loaded<models::PlanStep>* _loaded = nullptr;
    pieces::BarButton* _more = nullptr;
    kit::Holder* _foot = nullptr;
    kit::foundation::VText* _title = nullptr;
    kit::foundation::VText* _subtitle = nullptr;
    std::optional<models::PlanStep> _step;
    std::optional<models::Project> _project;
    QList<models::PlanStep> _steps;
    QList<models::MaterialLine> _lines;
    std::optional<plan::Footer> _footShown;
    QString _footKey;
};
