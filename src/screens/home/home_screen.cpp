/*
 * Builds the Home tab in two shapes, a phone column and a wide page, and keeps it in step with the
 * user, the role, the mine/all choice and the loaded work. Watched changes and width changes end
 * in HomeScreen::rebuild, which makes a new frame through buildScreen if needed, gives the work to
 * the Loaded body and then replaces the panels in it. The switch closes a circle: it calls
 * Whose::set, whose state rebuild watches. The title, the bell and the profile button hold their
 * own links, so they refresh without the screen.
 */
#include "screens/home/home.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

#include "core/format.h"
#include "core/prefs.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/mine.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "screens/home/panels.h"
#include "screens/home/parts.h"
#include "scaffold/avatar.h"
#include "scaffold/pick_company.h"
#include "kit/cols.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/loaded.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "scaffold/search.h"
#include "kit/sheets.h"
#include "scaffold/shell_bar.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"
#include "platform/state/async.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/icons.h"

namespace screens::home {

namespace Doing = data::Doing;
using data::reads::badgesProvider;
using data::reads::myWorkProvider;
using namespace kit;
using namespace kit::foundation;
using pieces::Switcher;
using scaffold::SearchIcon;

// ---- the mine/all choice

Whose::Whose(std::shared_ptr<core::Prefs> prefs)
    : platform::state::StateNotifier<QString>(
        prefs ? prefs->getString(QStringLiteral("home_whose")).value_or(QStringLiteral("mine"))
              : QStringLiteral("mine")),
      _prefs(std::move(prefs))
{}

// The state changes first and the store second, so the choice takes effect for this run even when
// there is no store to keep it.
void Whose::set(const QString& whose)
{
    setState(whose);
    if (_prefs)
        _prefs->setString(QStringLiteral("home_whose"), whose);
}

const platform::state::NotifierProvider<Whose> whoseProvider =
    platform::state::notifierProvider<Whose>(platform::state::keepAlive, [](platform::state::Ref& ref) {
        // Stays null if the read below throws; Whose then starts from "mine" and set skips the
        // saving.
        std::shared_ptr<core::Prefs> prefs;
        try {
            prefs = ref.read(core::prefsProvider);
        } catch (const std::exception&) {
            // Without a store the choice still works; it is only not kept.
        }
        return std::make_shared<Whose>(std::move(prefs));
    });

namespace {

QString greetingLine(const std::shared_ptr<const api::models::Me>& me)
{
    return home::_greeting() + QStringLiteral(", ") + (me ? me->firstName : QString());
}

QString dateLine() { return core::format::longDay(platform::time::now()); }

// The router is looked up from the given widget at the moment of the tap. If none is found, the
// tap does nothing.
void push(const QWidget* from, const QString& location)
{
    if (platform::router::Router* router = wide::routerOf(from))
        router->push(location);
}

// The greeting (28, 600) over the date behind a small calendar.
QWidget* greetingBlock(const QString& greeting, const QString& date)
{
    auto* block = new Col({.gap = 4});
    auto* hello = home::label(greeting, {.size = 28, .height = 36, .weight = 600});
    hello->setObjectName(QStringLiteral("home.greeting"));
    block->add(hello);
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new home::Glyph(Icon::calendar_today, 16, [](const VeColors& c) { return c.ink2; }));
    auto* day = home::label(date, {.size = 15}, &VeColors::ink2, 1);
    day->setObjectName(QStringLiteral("home.date"));
    row->addWidget(day, 1);
    block->add(line);
    return block;
}

// The callback holds `ref` by reference, so `ref` must outlive the switch; HomeScreen passes its
// own. The switch is not updated after a tap: the rebuild that follows puts in a new one with the
// new choice selected.
Switcher<QString>* whoseSwitch(platform::state::ConsumerRef& ref, const QString& whose)
{
    auto* sw =
        new Switcher<QString>({.options = {{QStringLiteral("mine"), QStringLiteral("My tasks")},
                                           {QStringLiteral("all"), QStringLiteral("Everyone")}},
                               .selected = whose,
                               .onChanged = [&ref](const QString& w) { ref.read(whoseProvider.notifier)->set(w); }});
    sw->setObjectName(QStringLiteral("home.whose"));
    return sw;
}

} // namespace

// ---- the screen

HomeScreen::HomeScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HomeScreen"));
    // The window decides the width; the panels wrap to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The link is made before the first rebuild, which needs _ref to watch anything. A rebuild
    // that came before _ref is assigned would return at its first check, hence the explicit call
    // at the end.
    _ref = scaffold::link(this, [this] { rebuild(); });
    _wide = WideContext::isWide(this);
    kit::followWide(this, [this](bool) { rebuild(); });
    rebuild();
}

// Defined here because the header only forward-declares ConsumerRef, and the unique_ptr needs the
// full type to delete it.
HomeScreen::~HomeScreen() = default;

// Replaces the whole frame. The caller must have set _title and _subtitle already, since the wide
// frame copies them, and must fill the new body afterwards, because it starts without panels.
void HomeScreen::buildScreen(bool wide)
{
    if (_screen) {
        // Out of the layout at once: the old form must not hold the window to its size.
        _screen->hide();
        layout()->removeWidget(_screen);
        // Deleted later, not at once: the change that led here may come from a widget inside this
        // very screen, whose event handler is still running.
        _screen->deleteLater();
    }
    // The old Loaded goes away with the old screen; body() sets the pointer again for either
    // width.
    _loaded = nullptr;
    _wide = wide;
    auto* newTask = new scaffold::NewButton(
        {.onPressed = [this] { push(this, QStringLiteral("/task/new")); }, .label = QStringLiteral("New task")});
    newTask->setObjectName(QStringLiteral("home.newTask"));
    scaffold::ScreenFields f;
    f.title = QStringLiteral("Home");
    if (wide) {
        f.wideTitle = _title;
        f.subtitle = _subtitle;
        f.newButton = newTask;
        f.wideBody = new WidePage({.children = {body(true)}, .gap = 22});
    } else {
        // The phone frame has no place for this button; rebuild puts a "New task" button of its
        // own at the end of the phone's panels.
        delete newTask;
        f.titleWidget = new OrgTitle;
        f.actions = home::homeActions(this);
        f.children = {body(false)};
        f.gap = 24;
        // Reports the topic "all" and ends at once, without waiting for new data; what is reloaded
        // reaches the screen through the providers that rebuild watches.
        f.onRefresh = [this]() -> QCoro::Task<> {
            if (_ref)
                Doing::changed(*_ref, {QStringLiteral("all")});
            co_return;
        };
    }
    _screen = new scaffold::Screen(f);
    layout()->addWidget(_screen);
}

QWidget* HomeScreen::body(bool wide)
{
    // The builder makes only an empty column and the update does nothing, because the panels
    // depend on the role, the choice and the width as well as on the work. rebuild fills the
    // column after each setValue.
    auto* loaded = new Loaded<api::models::MyWork>({
        .builder = [](const api::models::MyWork&) -> QWidget* {
            auto* holder = new Col;
            holder->setObjectName(QStringLiteral("home.body"));
            return holder;
        },
        .update = [](QWidget*, const api::models::MyWork&) {},
        .onRetry =
            [this] {
                if (_ref)
                    _ref->invalidate(myWorkProvider);
            },
    });
    loaded->setObjectName(QStringLiteral("home.loaded"));
    _loaded = loaded;
    Q_UNUSED(wide);
    return loaded;
}

void HomeScreen::rebuild()
{
    if (!_ref)
        return;
    // Everything is watched here, ahead of the early returns below, so a pass that stops for lack
    // of data still follows the role and the choice.
    const bool wide = WideContext::isWide(this);
    const auto me = _ref->watch(core::meProvider);
    const bool owner = _ref->watch(core::isOwnerProvider);
    const QString whose = _ref->watch(whoseProvider);
    const platform::state::Async<api::models::MyWork> work = _ref->watch(myWorkProvider);

    const QString title = greetingLine(me);
    const QString subtitle = dateLine();
    // The greeting and date are part of the frame only when wide, so only there does a new text
    // need a new frame. When the day changes, the next wide rebuild makes a new screen, while the
    // phone merely gets a new greeting block among its panels. The missing _screen covers the
    // first call and guarantees that _loaded is set below.
    if (!_screen || wide != _wide || (wide && (title != _title || subtitle != _subtitle))) {
        _title = title;
        _subtitle = subtitle;
        buildScreen(wide);
    }
    // Must come before content() is read, since the column that takes the panels is made by the
    // builder for a value.
    _loaded->setValue(work);
    // While there is no value the panels are left alone; Loaded has already been told of the
    // loading or error.
    if (!work.hasValue())
        return;
    auto* holder = qobject_cast<Col*>(_loaded->content());
    if (!holder)
        return;

    // The panels are built anew from each value; what they read themselves keeps its value.
    for (const QPointer<QWidget>& old : std::exchange(_panels, {}))
        if (old) {
            // Hidden now and deleted later, as the mine/all switch sits in one of these panels and
            // its tap may be what started this rebuild. Panels that already went away with an
            // earlier frame are null here and are skipped.
            old->hide();
            old->deleteLater();
        }
    // Remembers each panel it adds, so that the next rebuild can take it out again. A null panel
    // is not remembered.
    const auto put = [&](QWidget* panel) {
        holder->add(panel);
        if (panel)
            _panels << panel;
    };
    const api::models::MyWork& w = work.value();
    // EveryonesTasks is given no work and has to read its own, while myTasks draws from `w`. Any
    // choice other than "all", even an unexpected stored text, counts as "mine".
    QWidget* tasksPanel =
        whose == QLatin1String("all") ? static_cast<QWidget*>(new home::EveryonesTasks) : home::myTasks(w, owner, wide);
    // The order of the put calls is the order on the phone. The owner gets greeting, waiting,
    // switch, tasks, projects and button; everyone else gets greeting, switch, tasks, tasks given
    // and button.
    if (!wide) {
        // Needed only on the phone: the wide body puts a single widget in this column, and a
        // change of width brings a new column, so the gap never has to be set back.
        holder->colLayout()->setGap(24);
        put(greetingBlock(title, subtitle));
        if (owner)
            put(new home::WaitingForYou(w));
        put(whoseSwitch(*_ref, whose));
        put(tasksPanel);
        if (!owner)
            put(home::tasksYouGavePanel(w));
        if (owner)
            put(new home::Projects);
        auto* newTask = new VeButton({.label = QStringLiteral("New task"), .kind = Btn::grey, .icon = Icon::add});
        newTask->setObjectName(QStringLiteral("home.newTaskButton"));
        // The button passes itself to push, so the router is searched for from its own place in
        // the window.
        newTask->setOnPressed([newTask] { push(newTask, QStringLiteral("/task/new")); });
        put(newTask);
        return;
    }

    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("home.tasksHead"));
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    auto* heading = home::label(whose == QLatin1String("all") ? QStringLiteral("Everyone\u2019s tasks")
                                                              : QStringLiteral("My tasks"),
                                {.size = 18, .height = 24, .weight = 600}, nullptr, 1);
    heading->setObjectName(QStringLiteral("home.tasksTitle"));
    row->addWidget(heading, 1, Qt::AlignVCenter);
    auto* sw = whoseSwitch(*_ref, whose);
    // The switch keeps a fixed width while the heading, with stretch 1, takes the rest of the row.
    sw->setFixedWidth(280);
    row->addWidget(sw, 0, Qt::AlignVCenter);

    QList<ColSpec> specs;
    // A null stands where the role has no panel: the owner has no "tasks given" here, and the
    // others have no waiting list.
    specs.append({.children = {owner ? new home::WaitingForYou(w) : nullptr, head, tasksPanel,
                               owner ? nullptr : home::tasksYouGavePanel(w)},
                  .gap = 22});
    // Only the owner gets the second column, 464 wide; for everyone else the tasks column is the
    // only one.
    if (owner)
        specs.append({.children = {new home::Projects, new home::TeamToday}, .width = 464, .gap = 22});
    auto* cols = new Cols({.specs = specs, .gap = 24, .minFlexWidth = 420});
    cols->setObjectName(QStringLiteral("home.cols"));
    // The columns hold all the wide panels, so this one widget is all that has to be remembered
    // and removed.
    put(cols);
}

// ---- the organisation title

OrgTitle::OrgTitle(QWidget* parent) : Pressable(parent)
{
    setObjectName(QStringLiteral("home.orgTitle"));
    setRadius(8);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 4, 2);
    row->setSpacing(0);
    auto* mark = new AppMark({.size = 32});
    // Lets the mouse through to the Pressable beneath, so that a tap on the mark counts as a tap
    // on the title. The name label does the same.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(mark);
    row->addSpacing(10);
    _name = home::label(QString(), {.size = 18, .height = 24, .weight = 600}, nullptr, 1);
    _name->setObjectName(QStringLiteral("orgTitle.name"));
    _name->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_name, 1);
    _more = new home::Glyph(Icon::expand_more, 20, [](const VeColors& c) { return c.ink; });
    _more->setObjectName(QStringLiteral("orgTitle.more"));
    row->addWidget(_more);
    onPressed = [this] { choose(); };
    _ref = scaffold::link(this, [this] { rebuild(); });
    rebuild();
}

// Defaulted here for the same reason as the screen's: ConsumerRef is incomplete in the header.
OrgTitle::~OrgTitle() = default;

QString OrgTitle::name() const { return _name->text(); }

// With no organisation chosen, a fixed text stands in for the name. Two or more organisations turn
// on the arrow, the press and the keyboard focus together; with none or one, the title is a plain
// label that cannot be pressed or tabbed to.
void OrgTitle::rebuild()
{
    if (!_ref)
        return;
    const core::SessionState& s = _ref->watch(core::sessionProvider);
    _name->setText(s.org ? s.org->name : QStringLiteral("Velmo"));
    _switch = s.orgs.size() >= 2;
    _more->setVisible(_switch);
    setEnabled(_switch);
    setFocusPolicy(_switch ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(_name->text());
}

// Checks _switch again, so a call with fewer than two organisations opens nothing. The session is
// read at the tap, and the present organisation's id goes along if there is one.
void OrgTitle::choose()
{
    if (!_ref || !_switch)
        return;
    const core::SessionState& s = _ref->read(core::sessionProvider);
    scaffold::pickCompany(this, s.orgs, s.org ? std::optional<QString>(s.org->id) : std::nullopt,
                          QStringLiteral("You are the CEO"));
}

// ---- the phone's actions

namespace {

// The bell: its count badge over the top right corner, its spoken name with the count.
class InboxBell : public Pressable {
public:
    InboxBell()
    {
        setObjectName(QStringLiteral("home.inbox"));
        setFixedSize(40, 40);
        setRadius(20);
        onPressed = [this] { push(this, QStringLiteral("/inbox")); };
        // The ink colour is looked up while painting, so a repaint is enough to follow a new
        // theme.
        kit::onThemeChange(this, [this] { update(); });
        _ref = scaffold::link(this, [this] { rebuild(); });
        rebuild();
    }
    qint64 count() const { return _count; }

protected:
    void paintContent(QPainter& p) override
    {
        const QRectF bell(8, 8, 24, 24);
        drawIcon(p, Icon::notifications_none, bell, VeContext::c(this).ink, 24);
        // The badge is placed by its right edge, so a wider count grows to the left. The bell ends
        // at x 32, which puts that edge at 38 within the 40 wide button: a badge 16 wide starts at
        // 22. Its top is at 4. A count of zero draws no badge.
        if (_count > 0)
            scaffold::CountBadge::paint(
                p, QPointF(bell.right() + 6 - scaffold::CountBadge::sizeFor(_count).width(), bell.top() - 4), _count,
                this);
    }

private:
    void rebuild()
    {
        if (!_ref)
            return;
        const platform::state::Async<api::models::Badges> badges = _ref->watch(badgesProvider);
        // While the badges have no value, the last known count stays, so the badge does not vanish
        // during a reload.
        if (badges.hasValue())
            _count = badges.value().notifications;
        const QString tip = _count > 0 ? QStringLiteral("Inbox, ") + QString::number(_count) + QStringLiteral(" unread")
                                       : QStringLiteral("Inbox");
        // The tooltip and the spoken name share one text, for example "Inbox, 3 unread", because
        // the painted number cannot be read by a screen reader.
        setToolTip(tip);
        setAccessibleName(tip);
        update();
    }
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    qint64 _count = 0;
};

class ProfileButton : public Pressable {
public:
    ProfileButton()
    {
        setObjectName(QStringLiteral("home.profile"));
        setRadius(17);
        setToolTip(QStringLiteral("Your profile and settings"));
        setAccessibleName(toolTip());
        onPressed = [this] { push(this, QStringLiteral("/profile")); };
        auto* layout = new QHBoxLayout(this);
        // With the avatar at 34, a margin of 3 on each side makes the button 40 wide, the same as
        // the bell.
        layout->setContentsMargins(3, 3, 3, 3);
        _ref = scaffold::link(this, [this] { rebuild(); });
        rebuild();
    }

private:
    void rebuild()
    {
        const auto me = _ref ? _ref->watch(core::meProvider) : nullptr;
        // Until the user is known, a question mark stands in for the name and the id is empty.
        const QString name = me ? me->fullName : QStringLiteral("?");
        const QString id = me ? me->id : QString();
        const std::optional<QString> photo = me ? me->avatarUrl : std::nullopt;
        if (name == _name && id == _id && _avatar)
            return;
        _name = name;
        _id = id;
        // Deleting the widget also takes it out of the layout, so the new avatar does not end up
        // beside the old one. On the first pass the pointer is null and the delete does nothing.
        delete _avatar;
        _avatar = new scaffold::Avatar({.name = name, .ownerId = id, .size = 34, .photoUrl = photo});
        _avatar->setObjectName(QStringLiteral("profile.avatar"));
        _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout()->addWidget(_avatar);
    }
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QPointer<scaffold::Avatar> _avatar;
    QString _name, _id;
};

} // namespace

// Makes new widgets on each call, listed in their order on the bar; buildScreen calls it once for
// each phone frame, so two frames never share an action.
QList<QWidget*> homeActions(QWidget* context)
{
    Q_UNUSED(context);
    return {new SearchIcon, new InboxBell, new ProfileButton};
}

} // namespace screens::home
