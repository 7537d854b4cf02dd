#pragma once
// The expenses page: Mine or Everyone, the two totals, the expenses by month (a list on the
// phone, a table with Person and Month filters on wide windows) and, for the owner on wide
// windows, the ticks and the pay-back pane.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/money.h"
#include "platform/state/state.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class LoadedBase;
}
namespace scaffold {
class Screen;
} // namespace scaffold

namespace screens::expenses {

class ExpensesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpensesScreen(QWidget* parent = nullptr);
    ~ExpensesScreen() override;

    kit::LoadedBase* loaded() const { return _loaded; }
    // The query the list asks for now.
    const QString& query() const { return _query; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void buildScreen(bool wide, bool owner, bool full);
    void fillSwitch();
    void fillTiles(const platform::state::Async<api::models::ExpenseSummary>& summary);
    void fillToolbar(const platform::state::Async<QList<api::models::Expense>>& list);
    void fillPane();
    QCoro::Task<> pay(QStringList ids, QString how);
    QWidget* list(const QList<api::models::Expense>& all);
    QWidget* table(const QList<api::models::Expense>& all);
    void open(const api::models::Expense& e);
    QCoro::Task<> pickPerson();
    QCoro::Task<> pickMonth();

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QPointer<scaffold::Screen> _screen;
    bool _built = false;
    bool _wide = false;
    bool _owner = false;
    bool _full = false;
    bool _followsFull = false;
    QString _whose = QStringLiteral("mine");
    QString _query;
    std::optional<QString> _person;
    std::optional<QString> _month;
    QList<api::models::Expense> _shown;
    QList<api::models::Expense> _waiting;
    std::optional<QSet<QString>> _toPay;
    QString _paidHow = QStringLiteral("UPI");
    kit::LoadedBase* _loaded = nullptr;
    QWidget* _switchHost = nullptr;
    QWidget* _tilesHost = nullptr;
    QWidget* _paneHost = nullptr;
};

} // namespace screens::expenses
