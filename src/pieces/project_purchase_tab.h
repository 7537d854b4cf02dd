#pragma once
// A project's Purchase tab: the project's requests in four groups with their totals, and, for
// those who see the project's money, four headline figures that open the money page. The
// project screen shows it; the buying screens' rules for it are here too.
#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "api/models/buying.h"
#include "api/models/money.h"
#include "api/models/projects.h"
#include "core/money.h"
#include "kit/loaded.h"

namespace platform::state {
class ConsumerRef;
}

namespace pieces {

// The tab's groups: (lamp word, label, purchases); empty ones dropped.
struct TabGroup {
    QString word;
    QString label;
    QList<api::models::PurchaseCard> purchases;
};
QList<TabGroup> tabGroups(const QList<api::models::PurchaseCard>& purchases);
core::money::Amount totalCost(const QList<api::models::PurchaseCard>& purchases);
// The four headline figures: (label, value).
QList<std::pair<QString, QString>> figures(const api::models::FinanceDetail& f);

class ProjectPurchaseTab : public QWidget {
    Q_OBJECT
public:
    explicit ProjectPurchaseTab(api::models::Project project, QWidget* parent = nullptr);
    ~ProjectPurchaseTab() override;

    const api::models::Project& project() const { return _project; }
    kit::Loaded<QList<api::models::PurchaseCard>>* loaded() const { return _loaded; }

private:
    void rebuild();
    QWidget* body(const QList<api::models::PurchaseCard>& purchases);
    QWidget* figureCard(const api::models::FinanceDetail& f);

    api::models::Project _project;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::Loaded<QList<api::models::PurchaseCard>>* _loaded = nullptr;
    bool _wide = false;
    std::optional<api::models::FinanceDetail> _finance;
    // What the body was made from, at the width it was made for: it is made again when one of
    // these changes.
    struct Shown {
        std::optional<std::array<QString, 5>> finance;
        QList<std::array<QString, 4>> purchases;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> _shown;
};

} // namespace pieces
