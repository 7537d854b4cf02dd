#pragma once
// Finding and pressing what an open sheet shows, in a test window.
#include <QString>
#include <QStringList>
#include <QWidget>

#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/sheets.h"

namespace test {

// The titles of the rows the open sheets show, in order.
inline QStringList sheetRows(const QWidget* window)
{
    QStringList out;
    for (auto* r : window->findChildren<kit::VeRow*>())
        if (kit::sheets::Sheet::of(r) && r->isVisible())
            out << r->title();
    return out;
}

// Clicks the shown sheet row of that title; false when there is none.
inline bool pickInSheet(const QWidget* window, const QString& title)
{
    for (auto* r : window->findChildren<kit::VeRow*>())
        if (r->title() == title && kit::sheets::Sheet::of(r) && r->isVisible()) {
            r->click();
            return true;
        }
    return false;
}

// Clicks the shown button of that label, only one in a sheet when `inSheet`; false when none.
inline bool pressButton(const QWidget* window, const QString& label, bool inSheet = true)
{
    for (auto* b : window->findChildren<kit::VeButton*>())
        if (b->label() == label && b->isVisible() && (!inSheet || kit::sheets::Sheet::of(b))) {
            b->click();
            return true;
        }
    return false;
}

} // namespace test
