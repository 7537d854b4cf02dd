#pragma once
// The project screen's Purchase tab: the project's requests in four groups with their totals,
// and, for those who see the project's money, four headline figures that open the money page.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/buying.h"
#include "api/models/money.h"
#include "api/models/projects.h"

namespace rx {
class ConsumerRef;
}
namespace kit {
class LoadedBase;
class Holder;
} // namespace kit

class ProjectPurchaseTab : public QWidget {
    Q_OBJECT
public:
    explicit ProjectPurchaseTab(models::Project project, QWidget* parent = nullptr);
    ~ProjectPurchaseTab() override;

    const models::Project& project() const { return _project; }
    kit::LoadedBase* loaded() const { return _loaded; }

private:
    void rebuild();
    QWidget* body(const QList<models::PurchaseCard>& purchases);
    QWidget* figures(const models::FinanceDetail& f);

    models::Project _project;
    std::unique_ptr<rx::ConsumerRef> _ref;
    kit::LoadedBase* _loaded = nullptr;
    bool _wide = false;
    std::optional<models::FinanceDetail> _finance;
    QString _key;
};
