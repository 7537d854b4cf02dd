#pragma once
// One client project's money: the client's PO and its file, the quotation's PDF, what came in
// and is still to come, the client's payments and what the project spent. Those the server lets
// edit change the PO, its file and the payments. The sheet stands in two columns when it is
// given 860 or more, else in one.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/money.h"
#include "kit/loaded.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class LoadedBase;
}

namespace screens::money {

class MoneyTab : public QWidget {
    Q_OBJECT
public:
    // id: the project
    explicit MoneyTab(QString id, QWidget* parent = nullptr);
    ~MoneyTab() override;

    const QString& id() const { return _id; }
    kit::Loaded<api::models::FinanceDetail>* loaded() const { return _loaded; }
    // Whether the loaded sheet stands in two columns now.
    bool inTwoColumns() const { return _two; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* sheet(const api::models::FinanceDetail& f);
    QWidget* poCard(const api::models::FinanceDetail& f);
    QWidget* quotationCard(const api::models::FinanceDetail& f);
    QWidget* payments(const api::models::FinanceDetail& f);
    QWidget* spending(const api::models::FinanceDetail& f);
    void fill(QWidget* body, const api::models::FinanceDetail& f);

    QCoro::Task<> editPo(api::models::FinanceDetail f);
    QCoro::Task<> addPayment(std::optional<api::models::Payment> payment);
    QCoro::Task<> addFile();
    QCoro::Task<> moveFile(api::models::FinanceDetail f);

    QString _id;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::Loaded<api::models::FinanceDetail>* _loaded = nullptr;
    std::optional<api::models::FinanceDetail> _shown;
    bool _two = false;
};

class ProjectMoneyScreen : public QWidget {
    Q_OBJECT
public:
    // id: the project
    explicit ProjectMoneyScreen(QString id, QWidget* parent = nullptr);
    ~ProjectMoneyScreen() override;

    const QString& id() const { return _id; }
    MoneyTab* tab() const { return _tab; }

private:
    void rebuild();

    QString _id;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    std::optional<QString> _wideTitle;
    QPointer<QWidget> _screen;
    QPointer<MoneyTab> _tab;
};

} // namespace screens::money
