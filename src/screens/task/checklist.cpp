// The checklist of a task: who may tick what, which open items block finishing, the groups of a
// per-person checklist, and ticking an item on the server.
#include "screens/task/screen.h"

#include <QPointer>

#include "core/api.h"
#include "core/format.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/writes/tasks.h"
#include "platform/state/state.h"
#include "screens/task/parts.h"
#include "pieces/progress_bar.h"
#include "scaffold/avatar.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/foundation/text.h"
#include "kit/foundation/icons.h"
#include "pieces/task_rows.h"

namespace screens::task {

using core::Api;
using namespace kit;
namespace Doing = data::Doing;
namespace writes = data::writes;
using namespace kit::foundation;
using pieces::GroupTitle;
using scaffold::Avatar;

using api::models::ChecklistItem;
using api::models::TaskDetail;

// Texts inside an awaited expression (the literal macro does not compile there).

namespace {

// The checklist's progress: 6 high, rounded ends, the bar in a lamp's dot colour.
class Progress : public QWidget {
public:
    // The value is a share from 0 to 1, fixed at construction. There is no setter, so a changed
    // checklist gets a new bar. Whether it is complete is passed separately and picks the colour,
    // not the length.
    Progress(qreal value, bool complete, QWidget* parent = nullptr)
        : QWidget(parent), _value(value), _complete(complete)
    {
        setFixedHeight(6);
        setObjectName(QStringLiteral("checklist.progress"));
    }
    qreal value() const { return _value; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        pieces::paintBar(p, this, _value, _complete ? QStringLiteral("done") : QStringLiteral("working"));
    }

private:
    qreal _value;
    bool _complete;
};

} // namespace

// Builds the whole section from one task: the "3 of 4 done" title, the bar, then the rows in one
// card or in a card per group. It changes nothing in the task; a tap goes through _toggle().
QWidget* TaskScreen::checklist(const TaskDetail& t)
{
    const VeColors& c = VeContext::c(this);
    // Needs at least one item, because an empty checklist has 0 done of 0 and would otherwise
    // count as complete.
    const bool complete = t.checklistTotal >= 1 && t.checklistTotal == t.checklistDone;
    VText* count = kit::text(this,
                             QString::number(t.checklistDone) + QStringLiteral(" of ")
                                 + QString::number(t.checklistTotal) + QStringLiteral(" done"),
                             {.size = 15, .weight = 600, .color = complete ? c.ok : c.ink2}, 1);
    count->setObjectName(QStringLiteral("checklist.count"));
    auto* title = new GroupTitle({.title = QStringLiteral("Checklist"), .trailing = count});
    // Both counts become qreal before the division: 3 of 4 gives 0.75, where whole numbers would
    // give 0. A total of 0 takes the other branch and is not divided by.
    const qreal value = t.checklistTotal > 0 ? qreal(t.checklistDone) / qreal(t.checklistTotal) : 0;
    auto* section = new Col({.gap = 10, .children = {title, new Progress(value, complete)}});
    section->setObjectName(QStringLiteral("task.checklist"));

    // Used just while this method runs, so it may capture by reference. The onTap inside it
    // outlives the call and therefore holds its own copies of the task and the item.
    auto tick = [&](const ChecklistItem& item) {
        std::function<void()> onTap;
        // An item this person may not tick still gets its row, but with an empty onTap.
        if (task::canTap(t, item, _me))
            onTap = [this, t, item] { _toggle(t, item); };
        auto* row = new TickRow(
            {.title = item.text, .subtitle = task::tickLine(t, item, _me), .ticked = item.isDone, .onTap = onTap});
        row->setObjectName(QStringLiteral("item:") + item.id);
        return row;
    };
    if (task::perPerson(t)) {
        for (const task::CheckGroup& g : task::checkGroups(t, _me)) {
            auto* head = new QWidget;
            QHBoxLayout* h = scaffold::bareRow(head, 10);
            h->setContentsMargins(0, 4, 0, 0);
            // A group without a person holds no one's name to draw, so it gets the people icon in
            // place of an avatar.
            if (g.person)
                h->addWidget(Avatar::of(*g.person, 26));
            else
                h->addWidget(new IconView(Icon::people_outline, 24, c.ink2));
            VText* name = kit::text(this, task::groupTitle(g, _me), {.size = 15, .weight = 600, .color = c.ink2}, 1);
            name->setObjectName(QStringLiteral("group.title"));
            h->addWidget(name, 1, Qt::AlignVCenter);
            auto* rows = new ListCard;
            for (const ChecklistItem& item : g.items)
                rows->add(tick(item));
            auto* group = new Col({.gap = 6, .children = {head, rows}});
            group->setObjectName(QStringLiteral("checklist.group"));
            section->add(group);
        }
    } else {
        auto* rows = new ListCard;
        for (const ChecklistItem& item : t.checklist)
            rows->add(tick(item));
        section->add(rows);
    }
    return section;
}

// The task and item are taken by value, since the caller's tap handler may be gone before the
// server answers.
QCoro::Task<> TaskScreen::_toggle(TaskDetail t, ChecklistItem item)
{
    const QPointer<TaskScreen> self(this);
    if (!_ref)
        co_return;
    std::shared_ptr<Api> api = Doing::api(*_ref);
    // Sends the wanted state, not "flip it": a row drawn as ticked sends false. The ids are
    // copied, so the request does not read the screen.
    kit::Action send = [api, id = _id, itemId = item.id, done = !item.isDone] {
        return writes::tasks::tickItem(api, id, itemId, done);
    };
    // The row changes only when the task comes back from the server.
    const bool ok = co_await kit::attempt(this, send);
    // After a failure, or when the screen was destroyed during the wait, nothing is changed here.
    if (ok && self)
        _changed(t);
}

} // namespace screens::task
