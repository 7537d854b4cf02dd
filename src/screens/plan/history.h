#pragma once
// A project's plan history: who moved which step and when, newest as the server lists them.
#include <QString>
#include <QWidget>
#include <memory>

#include "api/models/projects.h"
#include "kit/loaded.h"

namespace platform::state {
class ConsumerRef;
}
class QVBoxLayout;

namespace screens::plan {

// "Asha approved Wiring", "Wiring opened", "The system finished Handover", "Asha closed the
// project": the entry's line in the history.
QString planEventLine(const api::models::PlanEvent& event);

class PlanHistoryScreen : public QWidget {
    Q_OBJECT
public:
    // id: the project
    explicit PlanHistoryScreen(QString id, QWidget* parent = nullptr);
    ~PlanHistoryScreen() override;

    const QString& id() const { return _id; }

private:
    void rebuild();

    QString _id;
    kit::Loaded<QList<api::models::PlanEvent>>* _loaded = nullptr;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
};

} // namespace screens::plan
