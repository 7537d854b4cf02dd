#pragma once
// The phone row of the buying list: what is asked for, of which kind and where, how far it has
// come, what happens next and who does it, and the amount. A tap opens "/purchase/<id>".
//
//   card->add(new PurchaseRow({.purchase = p, .approverName = ceo}));
#include "api/models/buying.h"
#include "kit/cards.h"
#include "pieces/task_rows.h"

#include <QString>

namespace pieces {

namespace purchase_widgets {

// What has to happen next, by status: "<approver> checks it", "Change it and send again",
// "You or <approver> order it" / "To be ordered", "Expected <day>" / "On the way", "Received",
// "Not bought", else "Cancelled".
QString purchaseNext(const api::models::PurchaseCard& purchase, const QString& approverName, const QString& myId);

// The kind chip's kind and the place text of a row.
struct PurchasePlace {
    QString kind;  // "general", "company" or "project"
    QString place; // "Company", the project's name, or empty
};
PurchasePlace placeOf(const api::models::PurchaseCard& purchase);

} // namespace purchase_widgets

class PurchaseRow : public OpenRow {
    Q_OBJECT
public:
    struct Fields {
        api::models::PurchaseCard purchase = {};
        QString approverName = {};
    };
    explicit PurchaseRow(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return _f; }
    QString path() const override;
    // The next-step text as shown.
    QString nextText() const;

protected:
    void build() override;

private:
    Fields _f;
};

} // namespace pieces
