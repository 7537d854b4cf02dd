#pragma once
// The one search of the application: a panel over the whole window where the user types a few
// letters and gets the organisation's projects, tasks, purchases, quotations, meetings and people.
#include <QCoro/QCoroTask>

#include "ui/foundation/pressable.h"

// Opens the panel over the window of `context`; completes when it has closed. Does nothing and
// completes at once when a panel is already open.
QCoro::Task<> openSearch(QWidget* context);

// The box in a wide top bar; a tap opens the search.
class SearchBox : public Pressable {
    Q_OBJECT
public:
    explicit SearchBox(QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

// The search icon of a narrow app bar; a press opens the search.
class SearchIcon : public Pressable {
    Q_OBJECT
public:
    explicit SearchIcon(QWidget* parent = nullptr);
    QSize sizeHint() const override;
};
