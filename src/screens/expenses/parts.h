#pragma once
// Small pieces the expense screens share: the tick of one waiting expense, a text button in
// the error colour, the status chip and the amount as the rows show it.
#include <QString>
#include <QWidget>

#include <functional>

#include "api/models/money.h"
#include "kit/foundation/pressable.h"

class QLayout;
namespace kit {
class TickBox;
}
namespace kit::foundation {
class VText;
}

namespace screens::expenses {

// A tick box inside a tappable area, told to assistive tools as "Pay <description>" with its
// ticked state (objectName "expenses.tick:<id>").
class PayTick : public kit::foundation::Pressable {
    Q_OBJECT
public:
    PayTick(const api::models::Expense& expense, bool ticked, std::function<void()> onToggle,
            QWidget* parent = nullptr);
    bool isTicked() const;
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    kit::TickBox* _box;
};

// A text in the error colour (15, 600) that runs onTap.
class DangerText : public kit::foundation::Pressable {
    Q_OBJECT
public:
    DangerText(QString text, std::function<void()> onTap, QWidget* parent = nullptr);
    QString text() const { return _text; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& p) override;

private:
    QString _text;
};

// Takes every widget out of `layout`; they go once the event loop turns (one may be the
// button whose tap asked for it).
void emptyLayout(QLayout* layout);

// "How did you pay?" with the three ways, `selected` chosen.
QWidget* waysPills(const QString& selected, std::function<void(const QString&)> onTap);

// The status chip (objectName "expenses.chip").
QWidget* statusChip(const QString& status);
// The amount: format::money at 15, semibold, tabular figures, one line.
kit::foundation::VText* amountText(const QWidget* context, const QString& amount);

} // namespace screens::expenses
