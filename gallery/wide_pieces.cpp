// The wide screens' layout pieces: the page body, list and detail, the filter bar, tables,
// responsive columns; the search box and icon, and the search panel open over a page.
#include "gallery.h"
#include "parts.h"

#include "core/api.h"
#include "core/session.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "platform/state/state.h"
#include "scaffold/avatar.h"
#include "kit/cols.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/status.h"
#include "scaffold/search.h"
#include "kit/table.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"
#include "kit/foundation/icons.h"
#include "velmo_app.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>

using namespace kit;
using namespace kit::foundation;
using namespace scaffold;

namespace {

using gallery::caption;
using gallery::page;
using gallery::section;

// `w` at most `width` wide, at the left.
QWidget* atMost(QWidget* w, int width)
{
    auto* holder = new QWidget;
    auto* l = new MaxWidthLayout(width, Qt::AlignLeft, holder);
    l->setContentsMargins(0, 0, 0, 0);
    // The limit applies to `w`, not to the holder, which can still take the full width of the
    // page.
    l->setWidget(w);
    return holder;
}

// `w` exactly `height` high.
QWidget* high(QWidget* w, int height)
{
    // Changes `w` itself and returns it so the call can stand inside a list. Unlike atMost() it
    // adds no holder.
    w->setFixedHeight(height);
    return w;
}

// A stand-in card with a title and a few lines.
QWidget* block(const QString& title, int lines)
{
    // The title comes first, then lines numbered from 1. With `lines` at 0 only the title is left.
    QList<QWidget*> parts{new VText(VTextFields{.text = title, .style = ts({.size = 15, .weight = 600})})};
    for (int i = 0; i < lines; ++i)
        parts.append(caption(QStringLiteral("Line %1 of what this column holds").arg(i + 1)));
    return new VeCard({.child = new Col({.gap = 6, .children = parts})});
}

// ---- the layout pieces

QWidget* paneRows(Opener*& opener)
{
    QList<QWidget*> rows;
    const char* titles[] = {"Fix the roof drain", "Order the lobby tiles", "Call the electrician",
                            "Check the scaffolding"};
    // The bound must match the number of titles, as the index goes straight into the array. Index
    // 1, "Order the lobby tiles", is the selected row.
    for (int i = 0; i < 4; ++i) {
        const QString path = QStringLiteral("/task/%1").arg(i + 1);
        rows.append(new VeRow({.title = titles[i],
                               .subtitle = QStringLiteral("Harbour Road · due Fri"),
                               .onTap = [] {},
                               .selected = i == 1}));
    }
    auto* list = new PaneList({.children = {new ListCard({.children = rows})}, .gap = 12, .padding = {16, 16, 16, 16}});
    // "/task/2" belongs to the selected row, since paths count from 1 and rows from 0. The detail
    // pane in wide_layout has the same title and the key "2", so list and detail agree. The out
    // parameter and the return value are the same widget.
    opener = new Opener([](const QString&) { return true; }, QStringLiteral("/task/2"), list);
    return opener;
}

QWidget* mockScreen(const QString& title)
{
    return new WidePage({.children = {new VText(VTextFields{.text = title, .style = ts({.size = 20, .weight = 600})}),
                                      block("Facts", 3), block("Checklist", 2)},
                         .gap = 16});
}

} // namespace

GALLERY_PAGE(wide_layout)
{
    // The last filter has an empty label, which shows a pill that has a value only.
    auto* toolbar = new Toolbar({.children = {
                                     new DropFilter({.label = "Project", .value = "All projects", .onTap = [] {}}),
                                     new DropFilter({.label = "State", .value = "Open", .onTap = [] {}}),
                                     new DropFilter({.label = "Period", .value = "This month", .onTap = [] {}}),
                                     new DropFilter({.label = "", .value = "Mine only", .onTap = [] {}}),
                                 }});
    Opener* opener = nullptr;
    auto* split = new SplitView({.list = paneRows(opener),
                                 .detail = new Detail({.child = mockScreen("Order the lobby tiles"), .key = "2"}),
                                 .detailWidth = 420});
    // Built with a list that has no children and a placeholder in the detail's place, at the same
    // detail width as the full example, so the two can be compared.
    auto* empty =
        new SplitView({.list = new PaneList({.children = {}, .gap = 0}),
                       .detail = new NothingOpen({.text = "Pick a task to see it here", .icon = Icon::checklist}),
                       .detailWidth = 420});
    auto* limited =
        new WidePage({.children = {block("At most 520 wide, at the top left", 2)}, .gap = 12, .maxWidth = 520});
    // The split views and the limited page get fixed heights, so the height of their sections does
    // not depend on what they hold.
    return page({
        section("Toolbar with filter pills (wraps at 8)", {toolbar}),
        section("Split view: pane list under an opener, a line, the detail pane", {high(split, 360)}),
        section("Split view with nothing open", {high(empty, 260)}),
        section("Wide page with a maximum width", {high(limited, 180)}),
    });
}

GALLERY_PAGE(tables)
{
    auto tile = [](Icon icon) -> QWidget* { return new IconTile({.icon = icon, .tone = "grey", .size = 32}); };
    auto money = [](const QString& s) { return wide::cellText(nullptr, s, {.weight = 500}); };
    // The first column has no width and takes what is left. The others add up to 160 + 110 + 120 +
    // 120 = 510, and with the tables' `flexWidth` of 220 that makes 730 before any spacing,
    // already more than the 600 offered to the narrow table. A change to a width also makes the
    // 782 in that section's title wrong.
    QList<TCol> columns{{.label = "Project"},
                        {.label = "Client", .width = 160},
                        {.label = "Due", .width = 110},
                        {.label = "State", .width = 120},
                        {.label = "Budget", .width = 120, .align = true}};
    // Builds one row, with its cells in the order of the columns above. Each call makes new
    // widgets, because a widget can have only one parent and so cannot be shared between tables.
    auto data = [&](const QString& name, const QString& sub, const QString& client, const QString& due,
                    const QString& status, const QString& budget, bool selected = false) {
        return TRow{.cells =
                        QList<QWidget*>{wide::cellTwo(nullptr, name, sub, {.left = tile(Icon::folder_open)}),
                                        wide::cellText(nullptr, client, {.color = VeContext::c().ink2}),
                                        wide::cellText(nullptr, due),
                                        static_cast<QWidget*>(new StatusChip({.lamp = status::taskLampOf(status)})),
                                        money(budget)},
                    .onTap = [] {},
                    .selected = selected,
                    .height = 60};
    };
    // A section row has a title and a lower height but no cells, while data rows are 60 high. The
    // values include a long name, an empty second line and a dash for no date.
    auto* table = new VeTable(
        {.columns = columns,
         .rows = {{.section = "Running", .height = 36},
                  data("Harbour Road", "8 of 12 steps", "Acme Builders", "Fri 20 Mar", "in_progress", "₹ 18,40,000"),
                  data("Lakeside clinic, second floor and the lobby", "3 of 9 steps", "City Health Trust", "Mon 6 Apr",
                       "submitted", "₹ 9,75,500", true),
                  data("Warehouse racks", "", "Own work", "—", "todo", "₹ 2,10,000"),
                  {.section = "on hold", .height = 36},
                  data("Old mill roof", "Waiting for the client", "Mill Owners", "—", "on_hold", "₹ 4,00,000")},
         .flexWidth = 220});
    auto* narrow = new VeTable(
        {.columns = columns,
         .rows = {data("Harbour Road", "8 of 12 steps", "Acme Builders", "Fri 20 Mar", "in_progress", "₹ 18,40,000")},
         .flexWidth = 220});
    auto* empty = new VeTable({.columns = columns, .rows = {}, .flexWidth = 220});

    // Makes a new set on each call, as the three sections below each need their own widgets. One
    // row needs 400 + 300 + 260 and two gaps of 24, which is 1008. Taking 300, the wider of the
    // fixed columns, for a shared one gives 400 + 24 + 300 = 724: that fits into 900 but not into
    // 600. The section titles repeat these limits, so keep them in step with the numbers here.
    auto cols = [] {
        return new Cols({.specs = {{.children = {block("Flexible", 4)}, .gap = 16},
                                   {.children = {block("Fixed 300, first", 2), block("Fixed 300, second", 1)},
                                    .width = 300,
                                    .gap = 16},
                                   {.children = {block("Fixed 260", 3)}, .width = 260, .gap = 16}},
                         .gap = 24,
                         .minFlexWidth = 400});
    };
    return page({
        section("Table with sections, a selected row and a right-aligned column", {table}),
        section("Offered 600: the table keeps its least width (782) and scrolls sideways", {atMost(narrow, 600)}),
        section("Table without rows", {empty}),
        section("Columns: one row from 1008", {cols()}),
        section("Columns at 900: the fixed specs share one column", {atMost(cols(), 900)}),
        section("Columns at 600: one column", {atMost(cols(), 600)}),
    });
}

GALLERY_PAGE(search_box)
{
    auto* box = new SearchBox;
    auto* small = new SearchBox;
    // The two widths stand on either side of the point where the key cap is dropped, so each needs
    // a box of its own.
    return page({
        section("Search box at 320 (with the key cap)", {atMost(box, 320)}),
        section("Search box at 259 (no key cap)", {atMost(small, 259)}),
        section("Search icon", {atMost(new SearchIcon, 40)}),
    });
}

namespace {

// Builds the search reply, with one array for each kind of result. It includes cases that a row
// must cope with: a project with an empty client and a meeting with an empty title.
QJsonObject foundJson()
{
    auto person = [](const char* id, const char* name) {
        return QJsonObject{{"id", id}, {"email", QString(id) + "@example.com"}, {"full_name", name}};
    };
    auto project = [](const char* id, const char* name) {
        return QJsonObject{{"id", id}, {"name", name}, {"color", "#2F6FA3"}};
    };
    // Captures by reference because it calls `project`; the other two helpers need nothing from
    // outside.
    auto task = [&](const char* id, const char* title, const char* status, QJsonObject who) {
        return QJsonObject{{"id", id},
                           {"title", title},
                           {"status", status},
                           {"project", project("p1", "Harbour Road")},
                           {"assignee", who}};
    };
    return {
        {"projects",
         QJsonArray{
             QJsonObject{{"id", "p1"}, {"name", "Harbour Road"}, {"client", "Acme Builders"}, {"status", "active"}},
             QJsonObject{{"id", "p2"}, {"name", "Old mill roof"}, {"client", ""}, {"status", "closed"}}}},
        {"tasks",
         QJsonArray{task("t1", "Fix the roof drain", "in_progress", person("u1", "Asha Rao")),
                    task("t2", "Roof sheets for the store", "submitted", person("u2", "Ravi Kumar"))}},
        {"purchases",
         QJsonArray{QJsonObject{{"id", "b1"},
                                {"number", 214},
                                {"title", "Roofing screws"},
                                {"status", "ordered"},
                                {"vendor", "Stone & Co"}}}},
        {"quotations",
         QJsonArray{QJsonObject{{"id", "q1"}, {"number", 31}, {"title", "Roof repair"}, {"client", "Mill Owners"}}}},
        {"meetings",
         QJsonArray{QJsonObject{
             {"id", "m1"}, {"held_on", "2025-03-05"}, {"title", ""}, {"project", project("p1", "Harbour Road")}}}},
        {"people",
         QJsonArray{QJsonObject{{"id", "u4"},
                                {"email", "rohan@example.com"},
                                {"full_name", "Rohan Mehta"},
                                {"job_title", "Roofing foreman"}}}},
    };
}

platform::state::Container& searchContainer()
{
    // Made on the first call and kept from then on, so the returned reference stays valid after
    // the page is gone. The callback takes no argument, so the answer cannot depend on the text
    // typed: a new search word needs fitting results in foundJson().
    static platform::state::Container* box = gallery::loopbackContainer(
        [] { return QJsonDocument(foundJson()).toJson(QJsonDocument::Compact); }, "application/json");
    return *box;
}

// A page that opens the search over its window once shown, types "roo" and waits for the
// results, so the picture shows the panel as a user sees it.
class SearchStage : public QWidget {
public:
    SearchStage()
    {
        setAutoFillBackground(true);
        auto* col = new ColLayout(16, this);
        col->setContentsMargins(24, 24, 24, 24);
        col->addWidget(new VText(VTextFields{.text = "Good morning, Asha", .style = ts({.size = 22, .weight = 600})}));
        for (int i = 0; i < 3; ++i)
            col->addWidget(block(QStringLiteral("Something on the page below %1").arg(i + 1), 3));
        // Leaves enough height for the panel to open over the page.
        setMinimumHeight(760);
    }

protected:
    void showEvent(QShowEvent*) override
    {
        // A widget gets a show event each time it is shown again, and a second run would open
        // another panel over the first.
        if (_started)
            return;
        _started = true;
        // Waits for the event loop, so the search opens after the show event has been dealt with.
        // `this` as context covers only the time before the lambda starts; the guarded pointer
        // also covers the loop below, which handles events that may delete the page.
        QTimer::singleShot(0, this, [self = QPointer<SearchStage>(this)] {
            if (!self)
                return;
            // Must stand before openSearch(), so that the search finds the container with the
            // prepared reply. It holds until the lambda ends, which includes the wait for the
            // results.
            platform::state::ContainerScope scope(searchContainer());
            // Starts the search without waiting for it to finish. The widget is passed as a
            // parameter, not captured: a coroutine keeps its parameters in its own frame, while
            // captures would go with the temporary lambda at the end of this statement.
            [](QWidget* at) -> QCoro::Task<> { co_await openSearch(at); }(self);
            // Looked up straight after the call, so openSearch() has to create the field before it
            // first suspends. If it is not there, the page stays as it is.
            auto* field = self->window()->findChild<QLineEdit*>(QStringLiteral("search.field"));
            if (!field)
                return;
            field->setText(QStringLiteral("roo"));
            QElapsedTimer t;
            t.start();
            // The reply arrives through the event loop of this same thread, so events must be
            // handled while waiting; a plain sleep would hold the reply back. The loop ends when
            // the groups appear, when the page is deleted, or after about three seconds. `self` is
            // tested before each use because any round may have cleared it.
            while (t.elapsed() < 3000 && self && !self->window()->findChild<QWidget*>(QStringLiteral("search.groups")))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        });
    }

private:
    bool _started = false;
};

} // namespace

GALLERY_PAGE(search_panel) { return new SearchStage; }
