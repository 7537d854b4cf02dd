#pragma once
// Pieces of purchase requests that several screens share: the four-stage bar, the row of a
// project's purchase tab, the amount every purchase row and total shows, and the one way a
// row opens a request.
//
//   card->addRow(new ProjectPurchaseRow({.purchase = p}));
//   col->addWidget(new StopsBar({.status = p.status}));
#include "api/models/buying.h"
#include "kit/foundation/pressable.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>

namespace kit::foundation {
class VText;
}

namespace pieces {

namespace purchase_widgets {

// The colour role of one stage of a StopsBar: the dot colour of a lamp word, or grey
// (strongLine).
enum class Stop { done, waiting, working, late, grey };

// The four stages (requested, approved, ordered, received) of a request by its status; an
// unknown status, "cancelled" included, has only the first stage done.
std::array<Stop, 4> stopsOf(const QString& status);
// The colour of a role in the current theme.
QColor stopColour(Stop stop, const QWidget* context = nullptr);

// The amount purchase rows and totals show: the request's "cost".
QString shownAmount(const api::models::PurchaseCard& purchase);

// Opens "/purchase/<id>" from a row: in the nearest list's own pane when it shows one, else on
// the router.
void openPurchase(const QWidget* context, const QString& id);

// The date text of a project purchase row: "Expected <day>" for an ordered request with an
// expected day, else the near day it was asked for.
QString rowDateText(const api::models::PurchaseCard& purchase);

} // namespace purchase_widgets

// Four equal segments, 5 px high with corners of 3, 4 px apart.
class StopsBar : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString status = {};
    };
    explicit StopsBar(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return _f; }
    // The segments' rectangles at width `width`.
    static std::array<QRectF, 4> segments(qreal width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields _f;
};

// The purchase row of a project's purchase tab: the round lamp of the request's status, the
// title over who asked for it and when, the amount and a chevron. A tap opens the request.
class ProjectPurchaseRow : public kit::foundation::Pressable {
    Q_OBJECT
public:
    struct Fields {
        api::models::PurchaseCard purchase = {};
    };
    explicit ProjectPurchaseRow(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return _f; }
    // The corners of the row's own shape, for a list card that rounds its first and last row.
    Q_INVOKABLE void setCornerRadii(qreal top, qreal bottom);

protected:
    QPainterPath shape() const override;

private:
    Fields _f;
    qreal _top = 0;
    qreal _bottom = 0;
};

} // namespace pieces
