#pragma once
// The owner's money of all projects: the totals of the clients' POs, then one line per project
// (cards on narrow windows, a table on wide ones) that opens the project's money.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "api/models/money.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class LoadedBase;
}
namespace scaffold {
class Screen;
} // namespace scaffold

namespace kit {
class Holder;
}

namespace screens::money {

class MoneyScreen : public QWidget {
    Q_OBJECT
public:
    explicit MoneyScreen(QWidget* parent = nullptr);
    ~MoneyScreen() override;

    bool isWideForm() const { return _wide; }
    kit::LoadedBase* loaded() const { return _loaded; }
    // The totals' place: empty until the summary has loaded.
    QWidget* totals() const;

private:
    void rebuild();
    void showTotals();
    void buildScreen(bool wide);
    QWidget* tiles(const api::models::FinanceSummary& s) const;
    QWidget* cards(const QList<api::models::FinanceRow>& rows);
    QWidget* table(const QList<api::models::FinanceRow>& rows);
    void open(const QString& projectId);

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    // The totals follow the summary on their own, so that its arrival leaves the rows alone.
    std::unique_ptr<platform::state::ConsumerRef> _totalsRef;
    QPointer<scaffold::Screen> _screen;
    bool _wide = false;
    kit::Holder* _totals = nullptr;
    kit::LoadedBase* _loaded = nullptr;
};

} // namespace screens::money
