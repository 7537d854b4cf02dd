#pragma once
// The owner's money of all projects: the totals of the clients' POs, then one line per project
// (cards on narrow windows, a table on wide ones) that opens the project's money.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "api/models/money.h"

namespace rx {
class ConsumerRef;
}
class LoadedBase;
class Screen;

class Holder;

class MoneyScreen : public QWidget {
    Q_OBJECT
public:
    explicit MoneyScreen(QWidget* parent = nullptr);
    ~MoneyScreen() override;

    bool isWideForm() const { return _wide; }
    LoadedBase* loaded() const { return _loaded; }
    // The totals' place: empty until the summary has loaded.
    QWidget* totals() const;

private:
    void rebuild();
    void showTotals();
    void buildScreen(bool wide);
    QWidget* tiles(const models::FinanceSummary& s) const;
    QWidget* cards(const QList<models::FinanceRow>& rows);
    QWidget* table(const QList<models::FinanceRow>& rows);
    void open(const QString& projectId);

    std::unique_ptr<rx::ConsumerRef> _ref;
    // The totals follow the summary on their own, so that its arrival leaves the rows alone.
    std::unique_ptr<rx::ConsumerRef> _totalsRef;
    QPointer<Screen> _screen;
    bool _wide = false;
    Holder* _totals = nullptr;
    LoadedBase* _loaded = nullptr;
};
