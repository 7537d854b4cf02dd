#pragma once
// The one search of the application: a panel over the whole window where the user types a few
// letters and gets the organisation's projects, tasks, purchases, quotations, meetings and people.
#include <QCoro/QCoroTask>

#include <QString>

#include "api/models/search.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"

namespace scaffold {

// Opens the panel over the window of `context`; completes when it has closed. Does nothing and
// completes at once when a panel is already open. The panel keeps the form it opened with (a
// card at the top right on a wide window, a sheet across the top otherwise), and a picked
// result is pushed on the router `context` belonged to.
QCoro::Task<> openSearch(QWidget* context);

namespace search {

// True while a search panel is shown.
bool isOpen();

// One row of the results: what it shows and where a tap goes (none: a tap does nothing).
struct Found {
    QString title = {};
    QString subtitle = {};
    std::optional<QString> path = {};
    QString personId = {}; // a person's row: the avatar's colour key and name
    QString personName = {};
};

// The groups of the results in their fixed order, each with its title and rows; empty lists
// are left out. `myId` names the user, whose tasks read "yours".
struct FoundGroup {
    QString title = {};
    kit::foundation::Icon icon =
        kit::foundation::Icon::none; // the rows' tile; none: each row shows the person's avatar
    QList<Found> rows = {};
};
QList<FoundGroup> groupsOf(const api::models::SearchResults& results, const QString& myId);

} // namespace search

// The box in a wide top bar; a tap opens the search.
class SearchBox : public kit::foundation::Pressable {
    Q_OBJECT
public:
    explicit SearchBox(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The "Ctrl K" key cap shows from this width on.
    static constexpr int kKeyCapFrom = 260;
    bool showsKeyCap() const { return width() >= kKeyCapFrom; }

protected:
    void paintBackground(QPainter& p) override;
    void paintContent(QPainter& p) override;
};

// The search icon of a narrow app bar; a press opens the search.
class SearchIcon : public kit::foundation::Pressable {
    Q_OBJECT
public:
    explicit SearchIcon(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter& p) override;
};

} // namespace scaffold
