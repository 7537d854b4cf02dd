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

namespace platform::state {
class ConsumerRef;
}
namespace scaffold {
class BarButton;
} // namespace scaffold
namespace kit {
class Col;
class LoadedBase;
class Holder;
} // namespace kit
namespace kit::foundation {
class VText;
}

namespace screens::plan {

class StepScreen : public QWidget {
    Q_OBJECT
public:
    // id: the plan step
    explicit StepScreen(QString id, QWidget* parent = nullptr);
    ~StepScreen() override;

    const QString& id() const { return _id; }
    kit::Loaded<api::models::PlanStep>* loaded() const { return _loaded; }

private:
    void rebuild();
    void fill(kit::Holder* holder, const api::models::PlanStep& step);
    void setTitle();
    void setActions();
    QWidget* header(const api::models::PlanStep& s);
    QWidget* handedIn(const api::models::PlanStep& s);
    QWidget* files(const api::models::PlanStep& s);
    QWidget* lists(const api::models::PlanStep& s);
    QWidget* footerBar(const api::models::PlanStep& s, const plan::Footer& f);
    void run(plan::Flow flow);

    QCoro::Task<> _menu(api::models::PlanStep step);
    QCoro::Task<> _handIn(api::models::PlanStep step);
    QCoro::Task<> _clientApproved(api::models::PlanStep step);
    QCoro::Task<> _closeProject(api::models::PlanStep step);
    QCoro::Task<> _remove(api::models::PlanStep step);
    QCoro::Task<> _addFile(api::models::PlanStep step);
    QCoro::Task<> _open(api::models::StoredFile file);

    QString _id;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::Loaded<api::models::PlanStep>* _loaded = nullptr;
    scaffold::BarButton* _more = nullptr;
    kit::Holder* _foot = nullptr;
    kit::foundation::VText* _title = nullptr;
    kit::foundation::VText* _subtitle = nullptr;
    std::optional<api::models::PlanStep> _step;
    std::optional<api::models::Project> _project;
    QList<api::models::PlanStep> _steps;
    QList<api::models::MaterialLine> _lines;
    std::optional<plan::Footer> _footShown;
    QString _footKey;
};

} // namespace screens::plan
