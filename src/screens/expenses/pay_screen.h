#pragma once
// Paying back: every waiting expense by person, ticked at first, the way it was paid and the
// one button that marks the ticked ones as paid.
#include <QPointer>
#include <QSet>
#include <QString>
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

class ExpensesPayScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpensesPayScreen(QWidget* parent = nullptr);
    ~ExpensesPayScreen() override;

    kit::LoadedBase* loaded() const { return _loaded; }
    const std::optional<QSet<QString>>& ticked() const { return _ticked; }
    const QString& way() const { return _way; }

private:
    void rebuild();
    QWidget* content(const QList<api::models::Expense>& waiting);
    void fillFooter();
    QCoro::Task<> pay(QStringList ids, QString way);

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    std::optional<QSet<QString>> _ticked;
    QString _way = QStringLiteral("UPI");
    platform::state::Async<QList<api::models::Expense>> _list;
    kit::LoadedBase* _loaded = nullptr;
    QWidget* _footer = nullptr;
    scaffold::Screen* _screen = nullptr;
};

} // namespace screens::expenses
