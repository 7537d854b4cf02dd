// The panel of my own tasks, the next-job card and the three counters.
#include "pieces/progress_bar.h"
#include "screens/home/panels.h"
#include "screens/home/parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/format.h"
#include "kit/theme.h"
#include "data/request.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/status.h"
#include "pieces/task_actions.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "kit/foundation/pressable.h"
#include "data/task_lists.h"

namespace screens::home {

namespace format = core::format;
using namespace kit;
namespace request = data::request;
namespace taskLists = data::taskLists;
using namespace kit::foundation;
using pieces::TaskRow;
using scaffold::Avatar;
using scaffold::link;

// ---- shared pieces

Glyph::Glyph(Icon icon, qreal px, Colour colour, QWidget* parent)
    : QWidget(parent), _icon(icon), _px(px), _colour(std::move(colour))
{
    // The pixel size may be fractional, so it is rounded up to whole widget pixels: 18.5 gives a
    // 19 by 19 box. Rounding down would clip the edge of the drawing.
    setFixedSize(qCeil(px), qCeil(px));
    // Clicks fall through to whatever lies beneath, so a glyph placed on a pressable card does not
    // swallow the press.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::onThemeChange(this, [this] { update(); });
}

void Glyph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The colour function runs at each paint with the colours of this widget's context. That is
    // why a theme change needs no more than update(): no colour is stored that could go stale.
    drawIcon(p, _icon, QRectF(rect()), _colour(VeContext::c(this)), _px);
}

// Makes a text that keeps its colour in step with the theme. The role is a pointer to a member of
// the colour set, so it can be resolved again after each change. With a null role the colour in
// args, if one was given, stays as it is.
VText* label(const QString& text, TsArgs args, Role role, int maxLines)
{
    auto* v = new VText(VTextFields{.text = text, .maxLines = maxLines});
    // Captures args and role by value because the lambda is kept for later theme changes, long
    // after this call has returned.
    auto restyle = [v, args, role] {
        TsArgs a = args;
        if (role)
            a.color = VeContext::c(v).*role;
        v->setStyle(ts(v, a));
    };
    // The style is set once by hand here, since the handler below runs on a change and would leave
    // the text unstyled until then.
    restyle();
    kit::onThemeChange(v, restyle);
    return v;
}

// Stacks a heading over one card of rows. A null trailing widget leaves the heading without a
// link, and an empty count leaves it without a number; both are ordinary cases for the callers.
QWidget* titledCard(const QString& title, std::optional<qint64> count, QList<QWidget*> rows, QWidget* trailing)
{
    return new Col({.gap = 10,
                    .children = {new pieces::GroupTitle({.title = title, .count = count, .trailing = trailing}),
                                 new ListCard({.children = std::move(rows)})}});
}

// Builds the rows first, then picks one of two shapes: a bare card when the group is untitled, or
// a heading with the card under it. The bare card returns early, so it gets neither a "See all"
// link nor an object name.
QWidget* taskGroup(const GroupArgs& a)
{
    QList<QWidget*> rows;
    for (const api::models::TaskCard& t : a.tasks)
        rows << new TaskRow({.task = t, .showOwner = false, .showProject = true, .showChecker = true});
    if (!a.titled)
        return new ListCard({.children = rows});
    LinkText* seeAll = nullptr;
    // The link needs a total, a bucket to build its path from, and fewer rows than the total. Five
    // rows with a total of 8 give "See all 8"; eight rows of 8 give no link. The total is tested
    // first because the last condition dereferences it.
    if (a.total && !a.bucket.isEmpty() && a.tasks.size() < *a.total) {
        seeAll = new LinkText({.text = QStringLiteral("See all ") + QString::number(*a.total)});
        seeAll->setObjectName(QStringLiteral("home.seeAll:") + a.bucket);
        // Title and bucket are copied into the handler: a is a reference to the caller's
        // arguments, which are gone by the time of a tap.
        seeAll->setOnTap([seeAll, title = a.title, bucket = a.bucket] {
            openTaskList(seeAll, title, QStringLiteral("/me/tasks/?bucket=") + bucket);
        });
    }
    auto* group = titledCard(a.title, std::nullopt, rows, seeAll);
    group->setObjectName(QStringLiteral("home.group:") + a.title);
    return group;
}

// Turns a target held as data into navigation, starting from the widget that was tapped. Targets
// with a plain path and those for a task list go through their own helpers, while push and go need
// the router found here and do nothing when there is none.
void follow(const QWidget* context, const Target& target)
{
    platform::router::Router* router = wide::routerOf(context);
    switch (target.how) {
    case Target::How::none: return;
    case Target::How::openPath: wide::openPath(context, target.location); return;
    case Target::How::taskList: openTaskList(context, target.listTitle, target.location); return;
    case Target::How::push:
        if (router)
            router->push(target.location);
        return;
    case Target::How::go:
        if (router)
            router->go(target.location);
        return;
    }
}

// ---- my tasks

namespace {

LinkText* completedLink()
{
    auto* link = new LinkText({.text = QStringLiteral("Completed and cancelled tasks")});
    link->setObjectName(QStringLiteral("home.completed"));
    link->setOnTap([link] {
        // The router is looked up at the tap, not when the link is built, because the link has no
        // place in the widget tree yet at that point.
        if (platform::router::Router* router = wide::routerOf(link))
            router->push(QStringLiteral("/tasks?show=done"));
    });
    return link;
}

// A link standing at the left of its row, not stretched across.
QWidget* atLeft(QWidget* w)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(w);
    // The stretch takes the spare width, which leaves the link at its natural size with a tap area
    // no wider than its text.
    layout->addStretch(1);
    return row;
}

// The tail shared by both layouts of myTasks. A group without tasks is left out with its heading,
// but the link to completed tasks is added in either case, so the column ends with it.
void addShared(Col* col, const api::models::MyWork& work)
{
    if (!work.onHold.tasks.isEmpty())
        col->add(taskGroup({.title = QStringLiteral("On hold"),
                            .tasks = work.onHold.tasks,
                            .total = work.onHold.count,
                            .bucket = QStringLiteral("on_hold")}));
    if (!work.waitingApproval.tasks.isEmpty())
        col->add(taskGroup({.title = QStringLiteral("Finished, waiting for check"),
                            .tasks = work.waitingApproval.tasks,
                            .total = work.waitingApproval.count,
                            .bucket = QStringLiteral("waiting_approval")}));
    col->add(atLeft(completedLink()));
}

} // namespace

// Has three outcomes: an empty note, the owner's single list, or the split layout with the next
// job, counters and groups. Each names its column home.myTasks, so a lookup by that name works
// whichever was built.
QWidget* myTasks(const api::models::MyWork& work, bool owner, bool wide)
{
    // One moment is taken for the whole build, so ranking and the later grouping cannot disagree
    // when the clock passes a boundary between them.
    const QDateTime now = platform::time::now();
    QList<api::models::TaskCard> list = rankedList(work, now);
    // Must be worked out before takeFirst below shortens the list; counted afterwards, the card's
    // task would be missing from the size that is compared.
    const bool allSent = allOpenSent(work, list.size());

    // The note needs three things to be empty. A single task on hold is enough to take the normal
    // path, where its group is shown.
    if (list.isEmpty() && work.onHold.count == 0 && work.waitingApproval.count == 0) {
        auto* col = new Col({.gap = 16});
        col->setObjectName(QStringLiteral("home.myTasks"));
        col->add(new EmptyNote({.text = QStringLiteral("No tasks for you right now. New ones show up here the moment "
                                                       "someone gives you one."),
                                .icon = Icon::check_circle}));
        col->add(atLeft(completedLink()));
        return col;
    }

    auto* col = new Col({.gap = 24});
    col->setObjectName(QStringLiteral("home.myTasks"));
    if (owner) {
        // On a wide screen the list is passed untitled and comes back as a bare card; on a narrow
        // one it carries the "My tasks" heading.
        if (!list.isEmpty())
            col->add(taskGroup({.title = QStringLiteral("My tasks"), .tasks = list, .titled = !wide}));
        // The group above is given no total, so it makes no link of its own. This one counts both
        // open buckets: 12 to do and 3 in progress read "See all 15".
        if (!allSent) {
            auto* seeAll = new LinkText(
                {.text = QStringLiteral("See all ") + QString::number(work.todo.count + work.inProgress.count)});
            seeAll->setObjectName(QStringLiteral("home.seeAll:mine"));
            seeAll->setOnTap([seeAll] { openTaskList(seeAll, QStringLiteral("My tasks"), taskLists::mine()); });
            col->add(atLeft(seeAll));
        }
        addShared(col, work);
        return col;
    }

    // Takes the task out of the list as it goes into the card, so it does not appear a second time
    // under Today. The list must be tested for emptiness first, since first() on an empty list is
    // invalid. If the leading task ranks above 2, there is no card.
    if (!list.isEmpty() && rank(list.first(), now) <= 2)
        col->add(nextJob(list.takeFirst()));
    // The figures come from the work data and not from the rows below, so taking the next job out
    // of the list does not lower them.
    col->add(tiles3(work.summary.overdue, work.summary.dueToday, notStartedCount(work)));
    QList<api::models::TaskCard> today, later;
    // Sorts by rank while keeping the order of the list. With ranks 1, 2 and 5, the first has gone
    // to the card, the second lands in Today and the third in Not started.
    for (const api::models::TaskCard& t : list)
        (rank(t, now) < 3 ? today : later).append(t);
    if (!today.isEmpty())
        col->add(taskGroup({.title = QStringLiteral("Today"), .tasks = today}));
    if (!later.isEmpty()) {
        GroupArgs notStarted{.title = QStringLiteral("Not started"), .tasks = later};
        // Total and bucket are filled in only when some open tasks were not sent. taskGroup then
        // compares the rows with the total: 3 rows against a count of 10 give "See all 10".
        if (!allSent) {
            notStarted.total = work.todo.count;
            notStarted.bucket = QStringLiteral("todo");
        }
        col->add(taskGroup(notStarted));
    }
    addShared(col, work);
    return col;
}

// ---- the next job

namespace {

constexpr qreal kCardRadius = 14;
// Shared by the painted strip and the widget that holds the heading over it. Both must use this
// value, or the white text would no longer sit on the coloured band.
constexpr int kBandHeight = 44;

// Paints the surface, band and outline itself, while child widgets supply the text and icons on
// top.
class NextJobCard : public Pressable {
public:
    explicit NextJobCard(QWidget* parent = nullptr) : Pressable(parent)
    {
        setRadius(kCardRadius);
        kit::onThemeChange(this, [this] { update(); });
    }

    // The facts wrap: the card asks for no more width than a phone gives.
    QSize sizeHint() const override { return {300, Pressable::sizeHint().height()}; }

protected:
    void paintBackground(QPainter& p) override
    {
        const VeColors& c = VeContext::c(this);
        // The half-pixel inset puts the centre of the one-pixel outline on pixel centres, which
        // keeps it crisp and inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath card;
        card.addRoundedRect(r, kCardRadius, kCardRadius);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(card, c.surface);
        p.save();
        // The band is a plain rectangle, so it is clipped to the card to follow the rounded top
        // corners. The restore below lifts the clip before the outline is drawn; otherwise the
        // outer half of the line would be cut off.
        p.setClipPath(card);
        p.fillRect(QRectF(r.left(), r.top(), r.width(), kBandHeight), c.band);
        p.restore();
        p.setPen(QPen(c.line, 1));
        p.drawPath(card);
    }
};

// Needs a task whose checklistTotal is above zero, because the share is divided by it. nextJob
// checks this before calling.
QWidget* checklistLine(const api::models::TaskCard& t)
{
    auto* box = new Col({.gap = 8});
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Glyph(Icon::checklist, 18, [](const VeColors& c) { return c.ink2; }));
    row->addWidget(label(QStringLiteral("Checklist"), {.size = 14}, &VeColors::ink2, 1), 1);
    auto* figure = label(QString::number(t.checklistDone) + QStringLiteral(" of ") + QString::number(t.checklistTotal),
                         {.size = 14, .weight = 600}, nullptr, 1);
    figure->setObjectName(QStringLiteral("nextJob.checklist"));
    row->addWidget(figure);
    box->add(line);

    // The bar in the dot colour of "working" over the track.
    class Progress : public QWidget {
    public:
        // Keeps the share between 0 and 1, so a done count above the total, such as 5 of 4, fills
        // the bar and does not run past it.
        explicit Progress(qreal share) : _share(std::clamp(share, 0.0, 1.0))
        {
            setFixedHeight(6);
            setObjectName(QStringLiteral("nextJob.bar"));
            setProperty("share", _share);
            kit::onThemeChange(this, [this] { update(); });
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            pieces::paintBar(p, this, _share, QStringLiteral("working"));
        }

    private:
        qreal _share;
    };
    // Both counts are converted before the division: 3 of 4 gives 0.75, where a division of whole
    // numbers would give 0.
    box->add(new Progress(qreal(t.checklistDone) / qreal(t.checklistTotal)));
    return box;
}

} // namespace

// Builds one pressable card in two layers: a heading band of fixed height, and a body of chips,
// title, facts and checklist. Optional parts are left out when the task lacks them, so the height
// depends on the task.
QWidget* nextJob(const api::models::TaskCard& t)
{
    auto* card = new NextJobCard;
    card->setObjectName(QStringLiteral("home.nextJob"));
    card->setAccessibleName(QStringLiteral("Your next job: ") + t.title);
    const QString path = QStringLiteral("/task/") + request::segment(t.id);
    // The path is copied because t is a reference that need not outlive this call, and the handler
    // runs at a later press.
    card->onPressed = [card, path] { wide::openPath(card, path); };

    auto* column = new QVBoxLayout(card);
    // No margins and no spacing here: the band widget has to start at the card's top edge to lie
    // over the painted strip. The inner layouts bring their own padding.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* band = new QWidget;
    band->setFixedHeight(kBandHeight);
    // Set on the band and on the body below, so a press on the texts or icons reaches the card and
    // the whole surface acts as one button.
    band->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* head = new QHBoxLayout(band);
    head->setContentsMargins(16, 0, 12, 0);
    head->setSpacing(8);
    // Ignores the theme colours on purpose of the signature: the glyph asks for a function, and
    // the heading stays white in each theme.
    const auto white = [](const VeColors&) { return QColor(Qt::white); };
    head->addWidget(new Glyph(Icon::flag, 20, white), 0, Qt::AlignVCenter);
    head->addWidget(new VText(VTextFields{.text = QStringLiteral("Your next job"),
                                          .style = ts({.size = 16, .height = 22, .weight = 600, .color = Qt::white}),
                                          .maxLines = 1}),
                    1, Qt::AlignVCenter);
    head->addWidget(new Glyph(Icon::chevron_right, 20, white), 0, Qt::AlignVCenter);
    column->addWidget(band);

    auto* body = new Col({.gap = 12});
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    body->colLayout()->setContentsMargins(16, 14, 16, 16);

    auto* chips = new QWidget;
    auto* wrap = new FlowLayout(8, 6, chips);
    wrap->addWidget(new StatusChip({.lamp = pieces::task_widgets::taskLamp(t)}));
    wrap->addWidget(new KindChip(pieces::task_widgets::isGeneral(t) ? KindChip::generalWork : KindChip::projectWork));
    if (t.isOverdue) {
        // An overdue task may still have no due moment to show; then the "since" text is dropped
        // and the chips stand alone.
        if (const auto due = dueMoment(t)) {
            auto* since =
                label((QStringLiteral("Since ") + format::nearDay(*due)).toLower(), {.size = 14}, &VeColors::ink2, 1);
            since->setObjectName(QStringLiteral("nextJob.since"));
            wrap->addWidget(since);
        }
    }
    body->add(chips);

    auto* title = label(t.title, {.size = 22, .height = 28, .weight = 600});
    title->setObjectName(QStringLiteral("nextJob.title"));
    body->add(title);

    auto* facts = new QWidget;
    auto* factWrap = new FlowLayout(16, 8, facts);
    // The fixed width makes the facts line up in columns when they wrap, whatever the length of
    // their texts.
    auto addFact = [&](pieces::Fact* f) {
        f->setFixedWidth(150);
        factWrap->addWidget(f);
    };
    // Project and step appear only where the task has them. The last fact, who gave the task, is
    // added without a condition, so this block is never empty.
    if (!pieces::task_widgets::isGeneral(t))
        addFact(new pieces::Fact({.icon = Icon::folder, .text = t.project.name}));
    if (t.step)
        addFact(new pieces::Fact({.icon = Icon::format_list_bulleted, .text = t.step->name}));
    if (const auto due = pieces::task_widgets::dueText(t)) {
        pieces::Fact::Fields f{.icon = Icon::calendar_today, .text = *due};
        if (t.isOverdue)
            f.colour = VeContext::c().danger;
        addFact(new pieces::Fact(f));
    }
    addFact(new pieces::Fact({.text = QStringLiteral("From ") + format::firstName(t.createdBy.fullName),
                              .avatar = Avatar::of(t.createdBy, 22)}));
    body->add(facts);

    // Skips tasks without a checklist, which also keeps a zero total away from the division in
    // checklistLine.
    if (t.checklistTotal > 0)
        body->add(checklistLine(t));
    column->addWidget(body);
    return card;
}

// ---- the counters

QWidget* tiles3(qint64 late, qint64 today, qint64 notStarted)
{
    // One counter: lamp and number side by side, caption below. The word picks the lamp and also
    // ends the object name, so changing a word changes the name the tile is found by.
    class TileBox : public QWidget {
    public:
        TileBox(const QString& word, qint64 number, const QString& caption)
        {
            setObjectName(QStringLiteral("home.tile:") + word);
            auto* col = new QVBoxLayout(this);
            col->setContentsMargins(12, 12, 12, 12);
            col->setSpacing(6);
            auto* top = new QHBoxLayout;
            top->setSpacing(8);
            top->addWidget(new StatusLamp({.word = word, .size = 24}));
            auto* figure = new VText(VTextFields{.text = QString::number(number),
                                                 .style =
                                                     [] {
                                                         auto s = ts({.size = 22, .height = 28, .weight = 600});
                                                         // Tabular figures share one width, so a number keeps
                                                         // its width when a digit changes.
                                                         s.tabular = true;
                                                         return s;
                                                     }(),
                                                 .maxLines = 1});
            figure->setObjectName(QStringLiteral("tile.number"));
            top->addWidget(figure, 1);
            col->addLayout(top);
            col->addWidget(home::label(caption, {.size = 14}, &VeColors::ink2, 1));
            kit::onThemeChange(this, [this] { update(); });
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            kit::paintCardSurface(p, this, 12.5);
        }
    };
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("home.tiles"));
    auto* layout = new EqualRowLayout(8, row);
    layout->addWidget(new TileBox(QStringLiteral("late"), late, QStringLiteral("Late")));
    // The tile for today borrows the word "working" for its lamp, so it is found as
    // home.tile:working and not under its caption.
    layout->addWidget(new TileBox(QStringLiteral("working"), today, QStringLiteral("For today")));
    layout->addWidget(new TileBox(QStringLiteral("todo"), notStarted, QStringLiteral("Not started")));
    return row;
}

} // namespace screens::home
