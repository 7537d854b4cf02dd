/*
 * Builds the narrow-window page of everyone's numbers from one loaded value. peopleBody sorts the
 * people once and uses that list for both the rows and the expenses, so the two parts keep the
 * same order. The heads and the figures in PersonRow come from the same cell function with the
 * same widths, which lines the columns up. A tap on a row pushes that person's path on the router
 * found from the row.
 */
#include "screens/stats/people_body.h"

#include <QHBoxLayout>

#include "core/format.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "screens/stats/rules.h"
#include "scaffold/avatar.h"
#include "kit/base.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/wide.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"

namespace screens::stats {

namespace format = core::format;
using namespace kit;
using namespace kit::foundation;
using scaffold::Avatar;

namespace {

// Column widths shared by the heads and the rows, so a change here moves both. Together they take
// 44 + 56 + 60 = 160; in a row 360 wide, the margins (28), avatar (32) and space after it (10)
// leave 130 for the name and jobs.
constexpr int kDone = 44;
constexpr int kOnTime = 56;
constexpr int kLate = 60;

// One person: avatar, first name over the jobs line, then the three numbers.
class PersonRow : public Pressable {
public:
    explicit PersonRow(const api::models::StatsRow& r)
    {
        setObjectName(QStringLiteral("peopleStats.row:") + r.user.id);
        const VeColors& c = VeContext::c(this);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(0);
        row->addWidget(Avatar::of(r.user, 32), 0, Qt::AlignVCenter);
        row->addSpacing(10);
        auto* texts = new Col({.gap = 2});
        auto* name = new VText({.text = format::firstName(r.user.fullName),
                                .style = ts(this, {.size = 16, .height = 22, .weight = 500}),
                                .maxLines = 1});
        name->setObjectName(QStringLiteral("peopleStats.name"));
        auto* jobs =
            new VText({.text = _jobs(r.projects), .style = ts(this, {.size = 13, .height = 18, .color = c.muted})});
        jobs->setObjectName(QStringLiteral("peopleStats.jobs"));
        texts->add(name);
        texts->add(jobs);
        // The row itself is the button, so its texts and figures let the mouse through; otherwise
        // a press on them would not go straight to the row.
        texts->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A long jobs line wraps, the row growing with it; it never widens the row past the window.
        for (QWidget* w : {static_cast<QWidget*>(texts), static_cast<QWidget*>(name), static_cast<QWidget*>(jobs)}) {
            w->setMinimumWidth(0);
            // Ignored makes the layout disregard the text's preferred width; the stretch of 1
            // below then hands the column whatever the avatar and figures leave.
            w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }
        row->addWidget(texts, 1, Qt::AlignVCenter);
        auto* done = cell(this, QString::number(r.tasksFinished), kDone, std::nullopt, false);
        done->setObjectName(QStringLiteral("peopleStats.done"));
        auto* onTime = cell(this, share(r), kOnTime, std::nullopt, false);
        onTime->setObjectName(QStringLiteral("peopleStats.onTime"));
        // One overdue task is enough for the danger colour; 0 stays muted.
        auto* late = cell(this, QString::number(r.overdueNow), kLate, r.overdueNow >= 1 ? c.danger : c.muted, false);
        late->setObjectName(QStringLiteral("peopleStats.late"));
        for (QWidget* w : {static_cast<QWidget*>(done), static_cast<QWidget*>(onTime), static_cast<QWidget*>(late)}) {
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(w, 0, Qt::AlignVCenter);
        }
        // Copied out now because `r` refers into peopleBody's local list, which is gone by the
        // time of a tap.
        const QString path = personPath(r.user.id);
        onPressed = [this, path] {
            // The router is looked up at the tap, when the row sits in its window; without one the
            // tap does nothing.
            if (platform::router::Router* router = wide::routerOf(this))
                router->push(path);
        };
        setAccessibleName(r.user.fullName);
    }
};

} // namespace

// `colour` counts only for figures, as a head is muted whatever is passed. Tabular figures have
// equal widths, so digits line up from row to row. The text is made without a parent; the layout
// it is added to places it under its widget.
VText* cell(const QWidget* context, const QString& text, int width, std::optional<QColor> colour, bool head)
{
    const VeColors& c = VeContext::c(context);
    TextStyle style = head ? ts(context, {.size = 12, .height = 16, .weight = 600, .color = c.muted})
                           : ts(context, {.size = 15, .height = 22, .weight = 600, .color = colour.value_or(c.ink)});
    style.tabular = !head;
    auto* t = new VText({.text = text, .style = style, .maxLines = 1, .alignment = Qt::AlignRight | Qt::AlignVCenter});
    t->setFixedWidth(width);
    return t;
}

QWidget* peopleBody(const api::models::PeopleStats& value, const QString& myId)
{
    // The signed-in user is already left out here, so a company with nobody else gets the empty
    // note too.
    const QList<api::models::StatsRow> rows = sorted(value, myId);
    if (rows.isEmpty()) {
        auto* empty =
            new EmptyNote({.text = QStringLiteral("No employees yet. Share the company code from the People page."),
                           .icon = Icon::people_outline});
        empty->setObjectName(QStringLiteral("peopleStats.empty"));
        return empty;
    }
    auto* body = new Col({.gap = 0});
    body->setObjectName(QStringLiteral("peopleStats.body"));

    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("peopleStats.head"));
    auto* headRow = new QHBoxLayout(head);
    // Repeats PersonRow's side margins and zero spacing; a difference would shift the heads off
    // their figures.
    headRow->setContentsMargins(14, 0, 14, 0);
    headRow->setSpacing(0);
    auto* period =
        new VText({.text = periodLabel(value.dateFrom, value.dateTo),
                   .style = ts(head, {.size = 12, .height = 16, .weight = 600, .color = VeContext::c(head).muted}),
                   .maxLines = 1});
    period->setObjectName(QStringLiteral("peopleStats.period"));
    // The stretch makes the period take the room that avatar and name have in a row, pushing the
    // heads to the right.
    headRow->addWidget(period, 1);
    headRow->addWidget(cell(head, QStringLiteral("Done"), kDone, std::nullopt, true));
    headRow->addWidget(cell(head, QStringLiteral("On time"), kOnTime, std::nullopt, true));
    headRow->addWidget(cell(head, QStringLiteral("Late now"), kLate, std::nullopt, true));
    body->add(head);

    // The column has no gap of its own, so fixed-height widgets set the distances: 6 under the
    // heads, 20 before the expenses and 10 under their title.
    auto* gap = new QWidget;
    gap->setFixedHeight(6);
    body->add(gap);
    auto* list = new ListCard;
    list->setObjectName(QStringLiteral("peopleStats.list"));
    for (const api::models::StatsRow& r : rows)
        list->add(new PersonRow(r));
    body->add(list);

    auto* gap2 = new QWidget;
    gap2->setFixedHeight(20);
    body->add(gap2);
    body->add(new SectionTitle({.title = QStringLiteral("Expenses in this period")}));
    auto* gap3 = new QWidget;
    gap3->setFixedHeight(10);
    body->add(gap3);
    auto* lines = new Col({.gap = 6});
    lines->setObjectName(QStringLiteral("peopleStats.expenses"));
    // Nobody is filtered out, so a person who claimed nothing still gets a line.
    for (const api::models::StatsRow& r : rows)
        lines->add(new Kv({.label = format::firstName(r.user.fullName), .value = format::money(r.expensesClaimed)}));
    body->add(new VeCard({.child = lines}));
    return body;
}

} // namespace screens::stats
