/*
 * Sorts tasks into titled groups and draws them as rows, with the heading, count, fact and tab
 * pieces that go with them. One rule table fixes both the order of the groups and where a task
 * falls, so titles and groups agree by index. TaskGroups sorts list positions by that table and
 * has a lazy card make the TaskRow for a position. OpenRow gives a row its behaviour: it watches
 * the signed-in user, the theme and the nearest Opener, and calls the subclass's build() to refill
 * the chips. start() runs build() and path() at once, so a subclass calls it after its own fields
 * are set.
 */
#include "pieces/task_rows.h"

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "platform/state/state.h"
#include "scaffold/avatar.h"
#include "kit/foundation/animation.h"
#include "kit/foundation/layouts.h"
#include "kit/base.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/chips.h"
#include "kit/status.h"
#include "scaffold/rebuilding.h"
#include "pieces/task_actions.h"
#include "platform/router/router.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "kit/foundation/pressable.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QUrl>
#include <QtDebug>

#include <algorithm>

namespace pieces {

using scaffold::Avatar;

namespace format = core::format;
using core::myIdProvider;
using namespace kit;
using namespace kit::foundation;

namespace task_widgets {

namespace {

using Rule = std::function<bool(const api::models::TaskCard&, const QString&)>;

// Work still to be done. A task on hold or submitted is not open, so being overdue does not move
// it into "Late".
bool open(const api::models::TaskCard& t)
{
    return t.status == QLatin1String("todo") || t.status == QLatin1String("in_progress");
}

// The groups in their order: a task goes to the first whose rule it meets.
const QList<std::pair<QString, Rule>>& rules()
{
    // The order decides as much as the rules do. An overdue "in_progress" task meets both "Late"
    // and "Working" and lands in "Late", at index 1, because that rule is tried first.
    static const QList<std::pair<QString, Rule>> table{
        {QStringLiteral("Waiting for your check"),
         [](const api::models::TaskCard& t, const QString& me) {
             // Has to stand before the plain "submitted" rule further down, which would otherwise
             // also take the tasks that the reader gave and must check.
             return t.status == QLatin1String("submitted") && t.createdBy.id == me;
         }},
        {QStringLiteral("Late"), [](const api::models::TaskCard& t, const QString&) { return open(t) && t.isOverdue; }},
        {QStringLiteral("Working"),
         [](const api::models::TaskCard& t, const QString&) { return t.status == QLatin1String("in_progress"); }},
        {QStringLiteral("Not started"),
         [](const api::models::TaskCard& t, const QString&) { return t.status == QLatin1String("todo"); }},
        {QStringLiteral("On hold"),
         [](const api::models::TaskCard& t, const QString&) { return t.status == QLatin1String("on_hold"); }},
        {QStringLiteral("Finished, waiting for check"),
         [](const api::models::TaskCard& t, const QString&) { return t.status == QLatin1String("submitted"); }},
        {QStringLiteral("Done"),
         [](const api::models::TaskCard& t, const QString&) { return t.status == QLatin1String("done"); }},
        {QStringLiteral("Cancelled"),
         [](const api::models::TaskCard& t, const QString&) { return t.status == QLatin1String("cancelled"); }},
    };
    return table;
}

// The index of the first group whose rule `t` meets; -1 for none.
int groupOf(const api::models::TaskCard& t, const QString& myId)
{
    const auto& table = rules();
    // The first match ends the search. A status that no rule names runs through the whole table
    // and gives -1, and callers drop such a task.
    for (qsizetype i = 0; i < table.size(); ++i)
        if (table[i].second(t, myId))
            return int(i);
    return -1;
}

} // namespace

const QStringList& groupTitles()
{
    // Taken from the rule table once, on first use, so that an index from groupOf() picks the
    // matching title here too.
    static const QStringList titles = [] {
        QStringList out;
        for (const auto& r : rules())
            out.append(r.first);
        return out;
    }();
    return titles;
}

QList<TaskGroup> groupTasks(const QList<api::models::TaskCard>& tasks, const QString& myId)
{
    const auto& table = rules();
    QList<TaskGroup> groups(table.size());
    for (const auto& t : tasks)
        if (const int g = groupOf(t, myId); g >= 0)
            groups[g].tasks.append(t);
    QList<TaskGroup> out;
    for (qsizetype i = 0; i < table.size(); ++i)
        if (!groups[i].tasks.isEmpty()) {
            // Only a group that is kept gets its title; the empty slots are dropped unnamed.
            groups[i].title = table[i].first;
            out.append(std::move(groups[i]));
        }
    return out;
}

} // namespace task_widgets

namespace {

// The circle of a WaitRow.
class LampCircle : public QWidget {
public:
    LampCircle(Icon icon, QString word, QWidget* parent = nullptr)
        : QWidget(parent), _icon(icon), _word(std::move(word))
    {
        setFixedSize(44, 44);
        // The circle lies on top of the row, so a press on it has to go through to the row's own
        // tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The colours are looked up at each paint from the lamp word, so the circle stores none
        // that a theme change could make stale.
        const LampColors lamp = VeContext::c(this).lamp(_word);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(lamp.background);
        p.drawEllipse(QRectF(rect()));
        // An icon of 22 in a circle of 44 leaves (44 - 22) / 2 = 11 on each side.
        drawIcon(p, _icon, QRectF(11, 11, 22, 22), lamp.text, 22);
    }

private:
    Icon _icon;
    QString _word;
};

} // namespace

// ---- CountDot

CountDot::CountDot(Fields fields, QWidget* parent) : QWidget(parent), _f(fields)
{
    setObjectName(QStringLiteral("countDot"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont CountDot::font() const { return ts(this, {.size = 12, .height = 16, .weight = 600}).font(); }

QSize CountDot::sizeHint() const
{
    // The text width is rounded up and given 6 on either side, with 22 as the floor so that one
    // digit still makes a circle. A text 7 wide gives 19 and so 22; one 15.2 wide gives 16 + 12 =
    // 28.
    const int w = qCeil(QFontMetricsF(font()).horizontalAdvance(text()));
    return {std::max(22, w + 12), 22};
}

void CountDot::paintEvent(QPaintEvent*)
{
    const VeColors& c = VeContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.button);
    // A radius of 11 is half the height of 22, which makes the ends full half circles.
    p.drawRoundedRect(QRectF(rect()), 11, 11);
    p.setPen(c.onButton);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- GroupTitle

GroupTitle::GroupTitle(Fields f, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("groupTitle"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _title = new VText({.text = f.title, .style = ts(this, {.size = 18, .height = 24, .weight = 600}), .maxLines = 1});
    _title->setObjectName(QStringLiteral("groupTitle.title"));
    // Keeps the title from growing past its own text, so the count stands right beside it and the
    // stretch further on takes the spare width.
    _title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    row->addWidget(_title, 0, Qt::AlignVCenter);
    // Tests whether a count was given, not its value: a count of 0 still shows a dot reading "0".
    if (f.count) {
        row->addSpacing(10);
        _dot = new CountDot({.count = *f.count});
        row->addWidget(_dot, 0, Qt::AlignVCenter);
        // The count is read with the title it belongs to.
        _title->setAccessibleName(f.title + QStringLiteral(", ") + QString::number(*f.count));
    }
    row->addStretch(1);
    if (f.trailing)
        row->addWidget(f.trailing, 0, Qt::AlignVCenter);
    // The style holds values worked out when it was made, so it is made again for the new theme.
    kit::onThemeChange(this, [this] { _title->setStyle(ts(this, {.size = 18, .height = 24, .weight = 600})); });
}

// ---- Fact

Fact::Fact(Fields f, QWidget* parent) : QWidget(parent), _f(std::move(f))
{
    setObjectName(QStringLiteral("fact"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The constructor argument was moved into _f above, so everything from here on reads _f.
    if (_f.avatar) {
        row->addWidget(_f.avatar, 0, Qt::AlignTop);
        row->addSpacing(6);
    } else if (_f.icon != Icon::none) {
        // The icon asks colour() through this callback when it needs its colour, which is why
        // restyle() only has to repaint it.
        _icon = new IconView(_f.icon, 16, [this](const VeColors&) { return colour(); });
        auto* holder = new QWidget;
        // The holder is as high as one line of text, 20. The icon of 16 is moved down by (20 - 16)
        // / 2 = 2 and so stays centred on the first line when the text wraps to a second.
        holder->setFixedSize(16, 20);
        _icon->setParent(holder);
        _icon->move(0, 2);
        row->addWidget(holder, 0, Qt::AlignTop);
        row->addSpacing(5);
    }
    _text =
        new VText({.text = _f.text, .style = ts(this, {.size = 14, .height = 20, .color = colour()}), .maxLines = 2});
    _text->setObjectName(QStringLiteral("fact.text"));
    row->addWidget(_text, 1);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    kit::onThemeChange(this, [this] { restyle(); });
}

QString Fact::text() const { return _f.text; }

// Without a colour of its own the fact follows the theme, read afresh on every call.
QColor Fact::colour() const { return _f.colour.value_or(VeContext::c(this).ink2); }

void Fact::restyle()
{
    _text->setStyle(ts(this, {.size = 14, .height = 20, .color = colour()}));
    if (_icon)
        _icon->update();
}

// ---- WaitRow

WaitRow::WaitRow(Fields f, QWidget* parent)
    : VeRow({.title = f.title,
             .subtitle = f.subtitle && !f.subtitle->isEmpty() ? f.subtitle : std::nullopt,
             .subtitleColor = VeContext::c().ink2,
             .leading = new LampCircle(f.icon, f.tone == QLatin1String("amber") ? QStringLiteral("waiting") : f.tone),
             .onTap = f.onTap,
             .chevron = true,
             .titleWeight = 600},
            parent),
      _f(std::move(f))
{
    // The base row is built from f in the initialiser list before f is moved into _f; the base
    // comes first whatever the written order. An empty subtitle is passed on as none.
    setObjectName(QStringLiteral("waitRow"));
    setSubtitleMaxLines(2);
}

// Maps the tone the same way as the constructor does for the circle; the two have to change
// together.
QString WaitRow::lampWord() const { return _f.tone == QLatin1String("amber") ? QStringLiteral("waiting") : _f.tone; }

// ---- Switcher

SwitcherBase::SwitcherBase(const QStringList& labels, int selected, qreal height, QWidget* parent)
    : QWidget(parent), _labels(labels), _selected(selected), _height(height), _shown(selected)
{
    setObjectName(QStringLiteral("switcher"));
    setFixedHeight(qRound(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _anim = new QVariantAnimation(this);
    _anim->setDuration(200);
    _anim->setEasingCurve(QEasingCurve::OutCubic);
    // The animation drives only _shown, the drawn position of the highlight. _selected already
    // holds the new index while the highlight is still on its way.
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _shown = v.toReal();
        update();
    });
    for (int i = 0; i < labels.size(); ++i) {
        auto* seg = new Pressable(this);
        seg->setObjectName(QStringLiteral("switcher.segment"));
        seg->setText(labels[i]);
        seg->setAccessibleName(labels[i]);
        seg->setRadius(9);
        seg->setChosenReads(Pressable::ChosenReads::selected);
        seg->setChosen(i == selected);
        // A tap only reports its index and leaves the selection alone; the highlight moves once
        // setSelectedIndex() is called. _tapped is looked up at the time of the tap because the
        // subclass sets it after this constructor has run.
        seg->onPressed = [this, i] {
            if (_tapped)
                _tapped(i);
        };
        _segments.append(seg);
    }
}

void SwitcherBase::setSelectedIndex(int index)
{
    if (index == _selected)
        return;
    // Starts from where the highlight is drawn now, so a change in the middle of a slide goes on
    // without a jump. If nothing was selected there is no place to slide from, and it appears at
    // the new index.
    const qreal from = _selected < 0 ? index : _shown;
    _selected = index;
    for (int i = 0; i < _segments.size(); ++i)
        _segments[i]->setChosen(i == index);
    _anim->stop();
    // A negative index means no selection: every segment is unchosen, nothing slides, and
    // paintEvent() leaves the highlight out.
    if (kit::foundation::animationsEnabled() && index >= 0) {
        _anim->setStartValue(from);
        _anim->setEndValue(qreal(index));
        _anim->start();
    } else {
        _shown = index;
        update();
    }
}

// Splits the width, less 4 at both ends, into equal parts. At a width of 320 with two labels a
// part is 312 / 2 = 156 wide, so segment 1 starts at 4 + 156 = 160.
QRectF SwitcherBase::segmentRect(int i) const
{
    // At least 1, so that an empty list of labels does not divide by zero.
    const int n = std::max<qsizetype>(1, _labels.size());
    const qreal inner = width() - 8;
    const qreal w = inner / n;
    return QRectF(4 + i * w, 4, w, height() - 8);
}

QSize SwitcherBase::sizeHint() const { return {320, qRound(_height)}; }
QSize SwitcherBase::minimumSizeHint() const { return {80, qRound(_height)}; }

void SwitcherBase::resizeEvent(QResizeEvent*)
{
    for (int i = 0; i < _segments.size(); ++i)
        _segments[i]->setGeometry(segmentRect(i).toAlignedRect());
}

void SwitcherBase::paintEvent(QPaintEvent*)
{
    const VeColors& c = VeContext::c(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.track);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    if (_selected >= 0) {
        QRectF r = segmentRect(0);
        // _shown can be a fraction: 0.5 puts the highlight halfway between the first two segments.
        r.translate(_shown * r.width(), 0);
        p.setBrush(c.surface);
        p.setPen(QPen(c.line, 1));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    }
    for (int i = 0; i < _labels.size(); ++i) {
        const bool on = i == _selected;
        const TextStyle style =
            ts(this, {.size = 15, .height = 20, .weight = on ? 600 : 500, .color = on ? c.ink : c.ink2});
        p.setFont(style.font());
        p.setPen(style.colour);
        const QRectF r = segmentRect(i).adjusted(8, 0, -8, 0);
        // Shortened to the segment less 8 on both sides, so a long label ends in an ellipsis and
        // does not run into its neighbour.
        const QString shown = QFontMetricsF(p.font()).elidedText(_labels[i], Qt::ElideRight, r.width());
        p.drawText(r, Qt::AlignCenter, shown);
    }
}

// ---- OpenRow

VeRowFields OpenRow::withChips(VeRowFields& fields)
{
    // Writes the new widget into the caller's fields on purpose: the constructor hands them to the
    // base first and then reads the same pointer for _chips.
    if (!fields.chips)
        fields.chips = new QWidget;
    return fields;
}

OpenRow::OpenRow(VeRowFields fields, QWidget* parent) : VeRow(withChips(fields), parent), _chips(fields.chips)
{
    auto* col = new ColLayout(6, _chips);
    col->setContentsMargins(0, 0, 0, 0);
    setOnTap([this] { wide::openPath(this, path()); });
}

OpenRow::~OpenRow() = default;

void OpenRow::start()
{
    // The link is stored before follow() runs, since follow() watches the user through _ref.
    _ref = scaffold::link(this, [this] { follow(); });
    follow();
    // Goes straight to rebuild(): follow() would stop early, as the user has not changed.
    kit::onThemeChange(this, [this] { rebuild(); });
}

void OpenRow::follow()
{
    QString me;
    if (_ref) {
        try {
            me = _ref->watch(myIdProvider);
        } catch (const std::exception& e) {
            // Without a signed-in user the row is still built, with an empty me().
            qDebug() << "list row: no signed-in user:" << e.what();
        }
    }
    // Skips the work when the user is the same, except the first time, when an empty me() equals
    // the initial _me but nothing has been built yet.
    if (_built && me == _me)
        return;
    _me = me;
    rebuild();
}

void OpenRow::rebuild()
{
    _built = true;
    build();
    setSelected(wide::isOpenHere(this, path()));
    updateGeometry();
}

ColLayout* OpenRow::clearChips()
{
    // The cast holds because the constructor put a ColLayout on this widget; nothing may replace
    // that layout.
    auto* col = static_cast<ColLayout*>(_chips->layout());
    while (QLayoutItem* item = col->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Out of the tree at once, so nothing finds or shows it before it goes.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        // Deletes only the layout's item; the widget it held goes by deleteLater() above.
        delete item;
    }
    return col;
}

void OpenRow::followOpener()
{
    Opener* opener = Opener::of(this);
    if (opener == _opener)
        return;
    // Drops the connection to the former opener, so a row moved elsewhere no longer reacts to it.
    if (_opener)
        disconnect(_opener, nullptr, this, nullptr);
    _opener = opener;
    if (_opener)
        connect(_opener, &Opener::pathChanged, this, [this] { setSelected(wide::isOpenHere(this, path())); });
    setSelected(wide::isOpenHere(this, path()));
}

void OpenRow::showEvent(QShowEvent* event)
{
    VeRow::showEvent(event);
    // The opener is looked up from the row's place in the widget tree, which may not be settled in
    // the constructor, so it is checked at each show.
    followOpener();
}

// ---- TaskRow

namespace {

QString firstNameOf(const api::models::UserBrief& u) { return format::firstName(u.fullName); }

} // namespace

// Makes the lamp first and passes it on, because the same pointer has to reach both the base row,
// as its leading part, and _lamp.
TaskRow::TaskRow(Fields f, QWidget* parent)
    : TaskRow(std::move(f), new StatusLamp({.word = QStringLiteral("todo"), .size = 40}), parent)
{}

TaskRow::TaskRow(Fields f, StatusLamp* lamp, QWidget* parent)
    : OpenRow({.title = f.task.title, .leading = lamp, .titleWeight = 600}, parent), _f(std::move(f)), _lamp(lamp)
{
    setObjectName(QStringLiteral("taskRow"));
    // Comes last: it calls build() and path(), which read _f and _lamp.
    start();
}

QString TaskRow::path() const
{
    // Percent-encoded, so a server's identifier stays one path segment.
    return QStringLiteral("/task/") + QString::fromLatin1(QUrl::toPercentEncoding(_f.task.id));
}

QList<QWidget*> TaskRow::tags() const
{
    QList<QWidget*> out;
    if (!_tags)
        return out;
    for (int i = 0; i < _tags->layout()->count(); ++i)
        if (QWidget* w = _tags->layout()->itemAt(i)->widget())
            out.append(w);
    return out;
}

QList<Fact*> TaskRow::notes() const
{
    QList<Fact*> out;
    // Looks at direct children only. clearChips() takes old notes out of the tree at once, so
    // those waiting for deletion are not found here.
    for (QObject* o : chips()->children())
        if (auto* f = qobject_cast<Fact*>(o); f && f->objectName() == QLatin1String("taskRow.note"))
            out.append(f);
    return out;
}

// Makes all tags and notes anew from the task and me(). The colours are fixed in here, so a new
// theme needs another build, which start() arranges.
void TaskRow::build()
{
    const api::models::TaskCard& t = _f.task;
    const QString& _me = me();
    const VeColors& c = VeContext::c(this);
    const Lamp lamp = task_widgets::taskLamp(t, _me);
    _lamp->setWord(lamp.word);
    ColLayout* col = clearChips();
    auto* tags = new QWidget;
    _tags = tags;
    tags->setObjectName(QStringLiteral("taskRow.tags"));
    auto* flow = new FlowLayout(10, 4, tags);
    flow->setContentsMargins(0, 0, 0, 0);
    auto tag = [&](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        flow->addWidget(w);
    };
    auto muted = [&](const QString& text) {
        return new VText({.text = text, .style = ts(this, {.size = 14, .height = 20, .color = c.ink2}), .maxLines = 1});
    };
    tag(new StatusWord({.lamp = lamp}), "taskRow.tag.lamp");
    const bool ended = t.status == QLatin1String("done") || t.status == QLatin1String("cancelled");
    // Shown only for shared work of more than one part where "any" single part is not enough: 1
    // sent of 3 reads "1 of 3 sent to check". An ended task drops it.
    if (t.partsTotal > 1 && t.takePart != QLatin1String("any") && !ended)
        tag(muted(QStringLiteral("%1 of %2 sent to check").arg(t.partsSent).arg(t.partsTotal)), "taskRow.tag.sent");
    const bool general = task_widgets::isGeneral(t);
    tag(new KindChip(general ? KindChip::generalWork : KindChip::projectWork), "taskRow.tag.kind");
    if (_f.showProject && !general && !t.project.name.isEmpty())
        tag(muted(t.project.name), "taskRow.tag.project");
    // A cancelled task still shows its due day; only "done" hides it.
    if (t.status != QLatin1String("done"))
        if (const auto due = task_widgets::dueText(t))
            tag(new Fact({.icon = Icon::calendar_today,
                          .text = *due,
                          .colour = t.isOverdue ? std::optional<QColor>(c.danger) : std::nullopt}),
                "taskRow.tag.due");
    // At most one person is shown. The owner goes before the checker, and a checker who is the
    // reader is left out.
    std::optional<api::models::UserBrief> person;
    if (_f.showOwner)
        person = t.assignee;
    else if (_f.showChecker && t.createdBy.id != _me)
        person = t.createdBy;
    if (person && !person->id.isEmpty()) {
        const QString name = person->id == _me ? QStringLiteral("You") : firstNameOf(*person);
        tag(new Fact({.text = name, .avatar = Avatar::of(*person, 20)}), "taskRow.tag.person");
    }
    col->addWidget(tags);

    auto note = [&](Icon icon, const QString& text, std::optional<QColor> colour) {
        auto* f = new Fact({.icon = icon, .text = text, .colour = colour});
        f->setObjectName(QStringLiteral("taskRow.note"));
        col->addWidget(f, 0, Qt::AlignLeft);
    };
    if ((t.status == QLatin1String("todo") || t.status == QLatin1String("in_progress")) && t.revisionCount > 0)
        note(Icon::undo, QStringLiteral("Sent back for changes"), c.warn);
    if (t.status == QLatin1String("on_hold") && !t.holdReason.isEmpty())
        note(Icon::hourglass_empty, t.holdReason, std::nullopt);
    if (t.status == QLatin1String("submitted") && t.createdBy.id != _me)
        note(Icon::person_outline, firstNameOf(t.createdBy) + QStringLiteral(" checks it"), std::nullopt);
    if (t.isDeclined)
        note(Icon::block, firstNameOf(t.assignee) + QStringLiteral(" cannot do this"), c.warn);
}

// ---- TaskGroups

TaskGroups::TaskGroups(Fields f, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("taskGroups"));
    auto* col = new ColLayout(22, this);
    col->setContentsMargins(0, 0, 0, 0);
    // The rows point into one shared list: a long list is not copied group by group.
    const auto all = std::make_shared<const QList<api::models::TaskCard>>(f.tasks);
    const QStringList& titles = task_widgets::groupTitles();
    // Holds positions in the shared list, one list per title. A task without a group is in none of
    // them, so a list made up only of such tasks also ends in the empty note.
    QList<QList<qsizetype>> members(titles.size());
    for (qsizetype i = 0; i < all->size(); ++i)
        if (const int g = task_widgets::groupOf(all->at(i), f.myId); g >= 0)
            members[g].append(i);
    if (std::all_of(members.begin(), members.end(), [](const QList<qsizetype>& m) { return m.isEmpty(); })) {
        auto* empty =
            new EmptyNote({.text = f.emptyText.value_or(QStringLiteral("No open tasks.")), .icon = Icon::check_circle});
        empty->setObjectName(QStringLiteral("taskGroups.empty"));
        col->addWidget(empty);
        return;
    }
    for (qsizetype g = 0; g < titles.size(); ++g) {
        if (members[g].isEmpty())
            continue;
        auto* block = new Col({.gap = 10});
        block->setObjectName(QStringLiteral("taskGroups.group"));
        // The count is taken before the list of positions is moved away below.
        block->add(new GroupTitle({.title = titles[g], .count = members[g].size()}));
        // A long list makes its rows as they come into view.
        auto rows = std::make_shared<const QList<qsizetype>>(std::move(members[g]));
        const bool person = f.showPerson;
        const bool project = f.showProject;
        // The card may ask for rows after this constructor has ended, so the function keeps both
        // lists alive through shared pointers and copies the flags.
        block->add(new LazyListCard(int(rows->size()), [all, rows, person, project](int i) -> QWidget* {
            return new TaskRow(
                {.task = all->at(rows->at(i)), .showOwner = person, .showProject = project, .showChecker = false});
        }));
        col->addWidget(block);
    }
}

} // namespace pieces
