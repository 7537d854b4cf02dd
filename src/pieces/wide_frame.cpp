/*
 * Builds the wide form of a page: a side bar of entries, a top bar with title, search and inbox
 * bell, and the page's body below. SideBar and TopBar are linked to shared state; a change there
 * runs follow(), which reads it again, and SideBar rebuilds its content only if something it shows
 * differs. Whether the side bar is compact is settled when it is shown, as it may be built before
 * it stands in a window. The bell opens the inbox as an overlay that draws its own card; choosing
 * a notice closes that overlay before the notice's path is opened.
 */
#include "pieces/wide_frame.h"

#include "kit/foundation/keys.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/mine.h"
#include "platform/router/router.h"
#include "platform/state/state.h"
#include "pieces/avatar.h"
#include "kit/foundation/metrics.h"
#include "kit/foundation/overlay.h"
#include "kit/foundation/shadow.h"
#include "kit/kit.h"
#include "pieces/rebuilding.h"
#include "kit/text_fit.h"
#include "pieces/search.h"
#include "pieces/shell_bar.h"
#include "pieces/pick_company.h"
#include "kit/sheets.h"
#include "pieces/sign_out.h"

namespace pieces {

using namespace core;
using namespace data::reads;
using namespace kit;
using namespace kit::foundation;
using namespace kit::wide;

namespace {

using scaffold::bareColumn;
using scaffold::bareRow;

// Runs a task started from a tap through kit::attempt.
void runFromTap(QCoro::Task<> (*task)(QWidget*), QWidget* context)
{
    // Without a context there is nothing to run the task against, and the tap does nothing.
    if (context)
        kit::attempt(context, [task, context] { return task(context); });
}

// The location as seen from `w`: its own page's path, so a page under a slide-over keeps its
// own entry highlighted; the router's current path outside any page.
QString pagePath(const QWidget* w)
{
    if (const platform::router::Page* page = platform::router::Page::of(w); page && page->router())
        return page->location().path;
    return wide::currentPath(w);
}

InboxPanelMaker& inboxPanelMaker()
{
    // Made on first use, so setInboxPanel() can store into it at any time, whatever the order in
    // which other static objects are set up.
    static InboxPanelMaker maker;
    return maker;
}

} // namespace

// ---- rules

QWidget* linkButton(const QString& label, Icon icon, const QString& path)
{
    auto* button = new VeButton({.label = label, .kind = Btn::grey, .icon = icon, .height = 40});
    button->setOnPressed([button, path] {
        // The router is looked up at the press, when the button stands in a page, and not while
        // the button is being made.
        if (platform::router::Router* router = routerOf(button))
            router->push(path);
    });
    button->setObjectName(QStringLiteral("topBar.link:") + path);
    button->setFixedWidth(button->sizeHint().width());
    // 12 from the bell, as the new button keeps.
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(button);
    return box;
}

// Maps a path to the area whose entry it belongs to, by the first prefix that fits: "/task/5"
// gives "/tasks" and "/purchase/9" gives "/buying". An unlisted path gives an empty string, which
// selectedNav() takes as no entry.
QString areaOf(const QString& path)
{
    // Order matters where one prefix begins another: "/stats/me" has to stand before "/stats", or
    // a person's own numbers would count as "/stats/people".
    static const QList<std::pair<QString, QString>> rules = {
        {"/home", "/home"},
        {"/project", "/projects"},
        {"/buy", "/buying"},
        {"/purchase", "/buying"},
        {"/chat", "/chat"},
        {"/task", "/tasks"},
        {"/quotation", "/quotations"},
        {"/expenses", "/expenses"},
        {"/stats/me", "/stats/me"},
        {"/stats", "/stats/people"},
        {"/money", "/money"},
        {"/people", "/people"},
        {"/standard-steps", "/standard-steps"},
        {"/profile", "/profile"},
    };
    for (const auto& [prefix, area] : rules)
        if (path.startsWith(prefix))
            return area;
    return {};
}

// Lists the entries from top to bottom for this role. Those marked as company have to stay
// together at the end, because rebuild() puts a single heading in front of the first one.
QList<Nav> navEntries(bool owner, const api::models::Badges& b)
{
    QList<Nav> list;
    auto add = [&](QString label, Icon icon, Icon selected, QString path, qint64 badge, bool company = false) {
        list.append(Nav{std::move(label), icon, selected, std::move(path), badge, company});
    };
    // The Home badge sums what waits for the user. With 2 tasks to approve, 1 step to check, 3
    // purchases and 1 expense an owner sees 7 and anyone else sees 3. The tasks are counted again
    // on their own entry.
    add("Home", Icon::home, Icon::home, "/home",
        b.toApprove + b.stepsToCheck + (owner ? b.purchasesToApprove + b.expensesToPay : 0));
    add("Tasks", Icon::checklist, Icon::checklist, "/tasks", b.toApprove);
    add("Projects", Icon::folder_open, Icon::folder, "/projects", 0);
    add("Buying", Icon::shopping_cart, Icon::shopping_cart, "/buying", owner ? b.purchasesToApprove : 0);
    add("Expenses", Icon::account_balance_wallet, Icon::account_balance_wallet, "/expenses",
        owner ? b.expensesToPay : 0);
    if (owner)
        add("Quotations", Icon::description, Icon::description, "/quotations", 0);
    add("Chat", Icon::chat_bubble_outline, Icon::chat_bubble, "/chat", b.chat);
    // The entry leads to a different path for an owner, which is why selectedNav() treats it
    // specially.
    add("Numbers", Icon::bar_chart, Icon::bar_chart, owner ? "/stats/people" : "/stats/me", 0);
    add("People", Icon::people_outline, Icon::group, "/people", owner ? b.joinRequests : 0, true);
    if (owner)
        add("Standard steps", Icon::format_list_bulleted, Icon::format_list_bulleted, "/standard-steps", 0, true);
    add("Settings", Icon::settings, Icon::settings, "/profile", 0, true);
    return list;
}

// Compares whole areas, not prefixes, since areaOf() has already reduced the path. An area without
// an entry for this role, such as "/quotations" for someone who is not an owner, gives -1 and
// highlights nothing.
int selectedNav(const QList<Nav>& entries, const QString& area)
{
    if (area.isEmpty())
        return -1;
    for (int i = 0; i < entries.size(); ++i) {
        const Nav& n = entries[i];
        if (n.path == area)
            return i;
        // An owner's entry points to "/stats/people", yet it should also light up on "/stats/me";
        // any area under "/stats" therefore counts as this one.
        if (!n.company && n.label == QLatin1String("Numbers") && area.startsWith(QLatin1String("/stats")))
            return i;
    }
    return -1;
}

QString spokenLabel(const Nav& nav) { return TabButton::spokenName(nav.label, nav.badge); }

// Takes 30 percent of the inner width, held between 200 and 320: 1000 gives 300, 600 gives 180 and
// so 200, 1200 gives 360 and so 320.
int searchBoxWidth(int innerWidth) { return std::clamp(qRound(innerWidth * 0.3), 200, 320); }

bool showsBack(const QWidget* context)
{
    const platform::router::Page* page = platform::router::Page::of(context);
    // Outside any page there is nothing to go back to, so the answer is no.
    return page && !page->isFirst();
}

void setInboxPanel(InboxPanelMaker maker) { inboxPanelMaker() = std::move(maker); }

// ---- TopButton

TopButton::TopButton(TopButtonFields fields, QWidget* parent)
    : PlusButton(std::move(fields.label), std::move(fields.onTap), {}, parent)
{
    setObjectName(QStringLiteral("topButton"));
}

// ---- the side bar's pieces

namespace {

// Declared ahead because NavItem installs this factory, while its body needs NavItem to be
// complete.
QAccessibleInterface* navAccessibleFactory(const QString& key, QObject* object);

// One entry of the side bar.
class NavItem : public Pressable {
public:
    NavItem(Nav nav, bool selected, bool compact) : _nav(std::move(nav)), _compact(compact)
    {
        setObjectName(QStringLiteral("nav:") + _nav.path);
        setCheckable(true);
        setChosen(selected);
        setRadius(10);
        setFixedHeight(44);
        setAccessibleName(spokenLabel(_nav));
        // A static local, so the factory is installed once, with the first entry made, however
        // often the bar is rebuilt.
        static const bool installed = [] {
            QAccessible::installFactory(navAccessibleFactory);
            return true;
        }();
        (void)installed;
        // The compact form draws no label, so the tool tip has to give it. It is escaped because
        // Qt may take tool tip text for rich text.
        if (compact)
            setToolTip(spokenLabel(_nav).toHtmlEscaped());
        onPressed = [this] {
            if (platform::router::Router* router = wide::routerOf(this))
                router->go(_nav.path);
        };
    }
    const Nav& nav() const { return _nav; }
    QSize sizeHint() const override { return {_compact ? 44 : 200, 44}; }

protected:
    // Only the chosen entry has a ground of its own; the others let the bar's surface show.
    void paintBackground(QPainter& p) override
    {
        if (!isChosen())
            return;
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, VeContext::c(this).track);
    }
    void paintContent(QPainter& p) override
    {
        const VeColors& c = VeContext::c(this);
        const bool on = isChosen();
        const Icon icon = on ? _nav.selectedIcon : _nav.icon;
        if (_compact) {
            const QRectF box((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22);
            drawIcon(p, icon, box, on ? c.ink : c.ink2, 22);
            if (_nav.badge > 0) {
                const QSizeF s = CountBadge::sizeFor(_nav.badge);
                // Drawn after the icon so that it lies over it, against the right edge and 2 from
                // the top.
                CountBadge::paint(p, QPointF(width() - s.width(), 2), _nav.badge, this);
            }
            return;
        }
        if (on) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(0, 10, 3, height() - 20), 2, 2);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(bar, c.ink);
        }
        drawIcon(p, icon, QRectF(12, (height() - 20) / 2.0, 20, 20), on ? c.ink : c.ink2, 20);
        // The right limit of the label. A badge moves it left by its own width and 8 more: in an
        // entry 207 wide with a badge of 20 the label ends at 197 - 28 = 169.
        qreal right = width() - 10;
        if (_nav.badge > 0) {
            const QSizeF s = CountBadge::sizeFor(_nav.badge);
            CountBadge::paint(p, QPointF(right - s.width(), (height() - s.height()) / 2), _nav.badge, this);
            right -= s.width() + 8;
        }
        const QFont font = ts(this, {.size = 15, .height = 20, .weight = on ? 600 : 500}).font();
        p.setFont(font);
        p.setPen(c.ink);
        const qreal left = 12 + 20 + 12;
        // Measured with the same font that draws it; the chosen entry's heavier weight may shorten
        // a label that fits otherwise.
        const QString text = QFontMetricsF(font).elidedText(_nav.label, Qt::ElideRight, right - left);
        p.drawText(QRectF(left, 0, right - left, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

private:
    Nav _nav;
    bool _compact;
};

// The "Company" heading: a short centred line when compact; a divider and the word otherwise.
class GroupHeading : public QWidget {
public:
    explicit GroupHeading(bool compact) : _compact(compact)
    {
        setObjectName(QStringLiteral("sideBar.company"));
        setFixedHeight(compact ? 17 : 1 + 18 + 18 + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const VeColors& c = VeContext::c(this);
        if (_compact) {
            p.fillRect(QRect((width() - 28) / 2, 8, 28, 1), c.line);
            return;
        }
        p.fillRect(QRect(0, 0, width(), 1), c.line);
        p.setFont(ts(this, {.size = 13, .height = 18, .weight = 600}).font());
        p.setPen(c.muted);
        p.drawText(QRect(12, 19, width() - 12, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Company"));
    }

private:
    bool _compact;
};

// For assistive tools an entry is a button with the selected state and its spoken label.
class NavAccessible : public QAccessibleWidget {
public:
    explicit NavAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        // The cast rests on the factory, which makes this interface for a NavItem only.
        s.selected = static_cast<const Pressable*>(widget())->isChosen();
        // The entry is a checkable button underneath; clearing both flags keeps a tool from
        // reading it as a toggle beside its selected state.
        s.checkable = false;
        s.checked = false;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // Goes through click(), so an assistive tool takes the same way as a press on the entry.
        if (action == pressAction())
            static_cast<Pressable*>(widget())->click();
    }
};

QAccessibleInterface* navAccessibleFactory(const QString&, QObject* object)
{
    // NavItem declares no meta-object of its own, so the key cannot name it and the object's real
    // type is tested. Returning null leaves other widgets to the remaining factories.
    if (object && object->isWidgetType() && dynamic_cast<NavItem*>(object))
        return new NavAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// A tappable area around other widgets (the head, the avatar).
class TapArea : public Pressable {
public:
    TapArea(const QString& name, qreal radius, bool round = false) : _round(round)
    {
        setObjectName(name);
        setRadius(radius);
    }

protected:
    // A round area takes the ellipse inside its rectangle as its shape, so it matches the avatar
    // it surrounds.
    QPainterPath shape() const override
    {
        if (!_round)
            return Pressable::shape();
        QPainterPath path;
        path.addEllipse(QRectF(rect()));
        return path;
    }

private:
    bool _round;
};

VText* line(const QString& text, const TextStyle& style, const QString& name)
{
    auto* v = new VText(VTextFields{.text = text, .style = style, .maxLines = 1});
    v->setObjectName(name);
    return v;
}

// Has exactly the signature runFromTap() accepts: one widget in, a task out.
QCoro::Task<> signOutFrom(QWidget* context) { co_await confirmSignOut(context); }

} // namespace

// ---- SideBar

SideBar::SideBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sideBar"));
    // The line at the right edge stays clear of the children.
    bareColumn(this)->setContentsMargins(0, 0, 1, 0);
    // A first guess from whatever window is known now; showEvent() corrects it once the bar stands
    // in its real one.
    _compact = !wideWindow(this) || !isFullSize(window()->size());
    // The link has to be in place before follow(), which watches the session and badges through
    // _ref. As nothing is built yet, this first follow() ends in a rebuild.
    _ref = scaffold::link(this, [this] { follow(); });
    follow();
}

SideBar::~SideBar() = default;

void SideBar::setCompact(bool compact)
{
    // The same form needs no work, unless nothing has been built so far.
    if (compact == _compact && _inner)
        return;
    _compact = compact;
    rebuild();
}

void SideBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The bar may be shown in another window than before, so it lets go of the old metrics and
    // listens to the new ones. Showing it again in the same window connects nothing twice.
    if (WindowMetrics* m = WindowMetrics::of(this); m && m != _metrics) {
        if (_metrics)
            disconnect(_metrics, nullptr, this, nullptr);
        _metrics = m;
        // A bar out of sight (another branch's, a page under the one shown) takes its form
        // when shown again, below.
        connect(m, &WindowMetrics::fullChanged, this, [this](bool full) {
            if (isVisible())
                setCompact(!full);
        });
    }
    if (platform::router::Router* router = wide::routerOf(this); router && router != _followed) {
        if (_followed)
            disconnect(_followed, nullptr, this, nullptr);
        _followed = router;
        // A new location can change the highlighted area; follow() works that out and returns
        // early if the area stayed the same.
        connect(router, &platform::router::Router::locationChanged, this, [this] { follow(); });
    }
    // Built before it stood in the window, the bar may have the wrong form; a page whose area
    // has no entry (More) gives follow() nothing else to rebuild it for.
    const bool compact = !isFullSize(window()->size());
    // Compared before _compact is overwritten; afterwards the difference could no longer be seen.
    const bool stale = _inner && compact != _compact;
    _compact = compact;
    // Remembers the content so that a rebuild inside follow() can be told by the changed pointer.
    // The old widget is only deleted later, so the new one cannot take its address here.
    const QPointer<QWidget> before = _inner;
    follow();
    // Rebuilds only if follow() did not, which saves building the content twice for one show.
    if (!_inner || (stale && _inner == before))
        rebuild();
}

// Gathers everything the bar shows, compares it with what was shown last, and rebuilds on a
// difference. Anything new that the bar is to show has to join both the comparison and the fields
// set after it, or its changes will not appear.
void SideBar::follow()
{
    SessionState session;
    api::models::Badges badges;
    bool owner = false;
    if (_ref) {
        try {
            // The session is read before the badges, so a failure at the badges keeps the user and
            // role already found. A failure here leaves the signed-out defaults.
            session = _ref->watch(sessionProvider);
            owner = session.isOwner();
            // Every count is 0 while the badges load or after they failed.
            const auto got = _ref->watch(badgesProvider);
            if (got.hasValue())
                badges = got.value();
        } catch (const std::exception& e) {
            qDebug("side bar: %s", e.what());
        }
    }
    QString area = areaOf(pagePath(this));
    QList<Nav> entries = navEntries(owner, badges);
    const QString orgName = session.org ? session.org->name : QStringLiteral("Velmo");
    const QString orgId = session.org ? session.org->id : QString();
    QList<std::pair<QString, QString>> orgs;
    for (const api::models::Organisation& o : session.orgs)
        orgs.append({o.id, o.name});
    const bool signedIn = bool(session.me);
    const QString userName = signedIn ? session.me->fullName : QString();
    const QString userId = signedIn ? session.me->id : QString();
    // An owner's title is fixed; others show their job title, and an empty one falls back to the
    // general word below.
    QString role = owner ? QStringLiteral("CEO") : (signedIn ? session.me->jobTitle : QString());
    if (role.isEmpty())
        role = QStringLiteral("Employee");
    if (_inner && area == _area && entries == _entries && orgName == _orgName && orgId == _orgId && orgs == _orgs
        && signedIn == _signedIn && userName == _userName && userId == _userId && role == _role)
        return;
    _area = area;
    _entries = entries;
    _orgName = orgName;
    _orgId = orgId;
    _orgs = orgs;
    _signedIn = signedIn;
    _userName = userName;
    _userId = userId;
    _role = role;
    rebuild();
}

// Replaces the whole content by one made from the stored fields. Callers set the fields and
// _compact first, since nothing is read from the providers here.
void SideBar::rebuild()
{
    // Both widths include the 1 that the layout keeps free for the line at the right edge: 232
    // leaves 231 for the content.
    setFixedWidth(_compact ? 64 : 232);
    if (_inner) {
        // Out of the tree now, deleted later: the tap that led here may come from inside it.
        layout()->removeWidget(_inner);
        _inner->hide();
        _inner->setParent(nullptr);
        _inner->deleteLater();
    }
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("sideBar.inner"));
    QVBoxLayout* column = bareColumn(inner);
    column->addWidget(buildHead());

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sideBar.entries"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar would squeeze the entries; the wheel still scrolls a short window's list.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    QVBoxLayout* items = bareColumn(list);
    items->setContentsMargins(_compact ? 10 : 12, 4, _compact ? 10 : 12, 8);
    items->setSpacing(2);
    const int selected = selectedNav(_entries, _area);
    // Makes sure the heading appears once, before the first company entry.
    bool heading = false;
    for (int i = 0; i < _entries.size(); ++i) {
        if (_entries[i].company && !heading) {
            heading = true;
            items->addWidget(new GroupHeading(_compact));
        }
        items->addWidget(new NavItem(_entries[i], i == selected, _compact));
    }
    items->addStretch(1);
    scroll->setWidget(list);
    list->setAutoFillBackground(false); // setWidget turns it on; the bar's surface shows through
    column->addWidget(scroll, 1);
    column->addWidget(buildFoot());

    layout()->addWidget(inner);
    _inner = inner;
    // In its place before it shows: laid out once, at the bar's size.
    inner->setGeometry(rect().marginsRemoved(layout()->contentsMargins()));
    inner->show();
}

QWidget* SideBar::buildHead()
{
    // Switching makes sense only with a second company to go to; with fewer the head is a plain
    // widget that takes no taps.
    const bool tappable = _orgs.size() >= 2;
    QWidget* head = nullptr;
    if (tappable) {
        auto* tap = new TapArea(QStringLiteral("sideBar.head"), 10);
        tap->onPressed = [this] { switchCompany(); };
        tap->setAccessibleName(_orgName);
        head = tap;
    } else {
        head = new QWidget;
        head->setObjectName(QStringLiteral("sideBar.head"));
    }
    head->setFixedHeight(74);
    QHBoxLayout* row = bareRow(head);
    if (_compact) {
        auto* mark = new AppMark({.size = 36});
        // The compact head shows only the mark, so the company's name moves into its tool tip.
        mark->setToolTip(kit::plainTip(_orgName));
        row->addWidget(mark, 0, Qt::AlignCenter);
        return head;
    }
    row->setContentsMargins(16, 0, 12, 0);
    row->addWidget(new AppMark({.size = 34}), 0, Qt::AlignVCenter);
    row->addSpacing(10);
    auto* names = new QWidget;
    QVBoxLayout* lines = bareColumn(names);
    lines->addWidget(
        line(_orgName, ts(this, {.size = 16, .height = 20, .weight = 600}), QStringLiteral("sideBar.org")));
    lines->addWidget(line(QStringLiteral("Velmo"),
                          ts(this, {.size = 13, .height = 17, .color = VeContext::c(this).muted}),
                          QStringLiteral("sideBar.product")));
    row->addWidget(names, 1, Qt::AlignVCenter);
    if (tappable) {
        auto* arrow = new QWidget;
        arrow->setObjectName(QStringLiteral("sideBar.switch"));
        arrow->setFixedSize(20, 20);
        // The arrow is only a sign; a press on it has to reach the tappable head beneath.
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        scaffold::onPaint(arrow, [](QPainter& p, QWidget* w) {
            drawIcon(p, Icon::expand_more, QRectF(w->rect()), VeContext::c(w).muted, 20);
        });
        row->addWidget(arrow, 0, Qt::AlignVCenter);
    }
    return head;
}

// Both forms offer the profile and the sign-out button. The compact one stacks them, and the full
// one sets them side by side with the name and role.
QWidget* SideBar::buildFoot()
{
    auto* foot = new QWidget;
    foot->setObjectName(QStringLiteral("sideBar.foot"));
    // The avatar needs some name to draw from, even when no one is signed in.
    const QString name = _signedIn ? _userName : QStringLiteral("?");
    auto* signOut = new BarButton({.icon = Icon::logout,
                                   .tooltip = QStringLiteral("Sign out"),
                                   .onTap = [this] { runFromTap(&signOutFrom, this); },
                                   .iconSize = 20,
                                   .colour = VeContext::c(this).danger});
    signOut->setObjectName(QStringLiteral("sideBar.signOut"));
    auto goProfile = [this] {
        if (platform::router::Router* router = wide::routerOf(this))
            router->go(QStringLiteral("/profile"));
    };
    if (_compact) {
        QVBoxLayout* column = bareColumn(foot);
        column->setContentsMargins(0, 6, 0, 10);
        column->setSpacing(4);
        auto* tap = new TapArea(QStringLiteral("sideBar.profile"), 18, true);
        tap->setFixedSize(36, 36);
        tap->setToolTip(kit::plainTip(_userName + QStringLiteral(": profile and settings")));
        tap->setAccessibleName(_userName + QStringLiteral(": profile and settings"));
        tap->onPressed = goProfile;
        auto* avatar = new Avatar({.name = name, .ownerId = _userId, .size = 36}, tap);
        // Lets the press through to the round area that carries the action.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(tap, 0, Qt::AlignHCenter);
        column->addWidget(signOut, 0, Qt::AlignHCenter);
        return foot;
    }
    // A line above.
    scaffold::onPaint(foot,
                      [](QPainter& p, QWidget* w) { p.fillRect(QRect(0, 0, w->width(), 1), VeContext::c(w).line); });
    QHBoxLayout* row = bareRow(foot);
    row->setContentsMargins(10, 12, 10, 12);
    row->setSpacing(4);
    auto* tap = new TapArea(QStringLiteral("sideBar.profile"), 10);
    tap->setAccessibleName(_userName + QStringLiteral(": profile and settings"));
    tap->onPressed = goProfile;
    QHBoxLayout* inside = bareRow(tap);
    inside->setContentsMargins(4, 4, 4, 4);
    auto* avatar = new Avatar({.name = name, .ownerId = _userId, .size = 38});
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(avatar, 0, Qt::AlignVCenter);
    inside->addSpacing(10);
    auto* texts = new QWidget;
    // The same for the name and role: they cover most of the area, and a press on them has to
    // count as a press on it.
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    QVBoxLayout* lines = bareColumn(texts);
    lines->addWidget(
        line(_userName, ts(this, {.size = 15, .height = 20, .weight = 600}), QStringLiteral("sideBar.name")));
    lines->addWidget(line(_role, ts(this, {.size = 13, .height = 18, .color = VeContext::c(this).muted}),
                          QStringLiteral("sideBar.role")));
    inside->addWidget(texts, 1, Qt::AlignVCenter);
    // Takes all the width that the sign-out button leaves, so the whole left part opens the
    // profile.
    row->addWidget(tap, 1);
    row->addWidget(signOut, 0, Qt::AlignVCenter);
    return foot;
}

void SideBar::switchCompany()
{
    // Reads the session once, without watching it, as this runs on a tap. The full organisations
    // come from there because _orgs keeps only ids and names.
    if (_ref)
        pickCompany(this, _ref->read(sessionProvider).orgs, _orgId, QStringLiteral("You own it"));
}

void SideBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const VeColors& c = VeContext::c(this);
    p.fillRect(rect(), c.surface);
    // Drawn in the strip of 1 that the constructor's right margin keeps free, so the content
    // cannot cover it.
    p.fillRect(QRect(width() - 1, 0, 1, height()), c.line);
}

// ---- the top bar

namespace {

class TopBar : public QWidget {
public:
    explicit TopBar(const WideFrameFields& f)
    {
        setObjectName(QStringLiteral("topBar"));
        setFixedHeight(74);
        _row = bareRow(this);

        _back = new BarButton(
            {.icon = Icon::arrow_back, .tooltip = QStringLiteral("Back"), .onTap = [this] { wide::close(this); }});
        _back->setObjectName(QStringLiteral("topBar.back"));
        _row->addWidget(_back, 0, Qt::AlignVCenter);
        // A separate spacer widget, because it has to disappear together with the Back button and
        // a plain layout spacing could not be hidden.
        _backGap = new QWidget;
        _backGap->setFixedWidth(6);
        _row->addWidget(_backGap);

        auto* titles = new QWidget;
        titles->setObjectName(QStringLiteral("topBar.titles"));
        QVBoxLayout* column = bareColumn(titles);
        // A title view given by the page takes the place of the plain title; the subtitle is added
        // below either of them.
        if (f.titleView) {
            column->addWidget(f.titleView);
        } else {
            column->addWidget(line(f.title.value_or(QString()), ts(this, {.size = 24, .height = 30, .weight = 600}),
                                   QStringLiteral("topBar.title")));
        }
        if (f.subtitle && !f.subtitle->isEmpty())
            column->addWidget(line(*f.subtitle, ts(this, {.size = 14, .height = 20, .color = VeContext::c(this).ink2}),
                                   QStringLiteral("topBar.subtitle")));
        _row->addWidget(titles, 1, Qt::AlignVCenter);
        _row->addSpacing(16);
        _search = new SearchBox;
        _row->addWidget(_search, 0, Qt::AlignVCenter);
        _row->addSpacing(12);

        _bell = new BarButton({.icon = Icon::notifications_none, .tooltip = QStringLiteral("Inbox"), .onTap = [this] {
                                   runFromTap(&showInbox, this);
                               }});
        _bell->setObjectName(QStringLiteral("topBar.bell"));
        // The badge is placed by hand beside the bell, so the bar has to notice when the layout
        // moves the bell.
        _bell->installEventFilter(this);
        _row->addWidget(_bell, 0, Qt::AlignVCenter);
        // A child of the bar and not of the bell, since it reaches past the bell's edges and would
        // be cut off there.
        _badge = new CountBadge({}, this);
        _badge->setObjectName(QStringLiteral("topBar.bellBadge"));
        _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        _badge->hide();

        for (QWidget* a : f.actions) {
            if (!a)
                continue;
            _row->addWidget(a, 0, Qt::AlignVCenter);
        }
        if (f.newButton) {
            _row->addSpacing(12);
            _row->addWidget(new TopButton({.label = f.newButton->label, .onTap = f.newButton->onPressed}), 0,
                            Qt::AlignVCenter);
        }
        // Comes after the row, the Back button, its gap and the search box are made, as it touches
        // all four. It starts without Back; showEvent() decides again.
        setBack(false);
        _ref = scaffold::link(this, [this] { follow(); });
        follow();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const VeColors& c = VeContext::c(this);
        p.fillRect(rect(), c.surface);
        p.fillRect(QRect(0, height() - 1, width(), 1), c.line);
    }
    void showEvent(QShowEvent* event) override
    {
        // Whether there is a way back depends on the page around the bar, which can be asked for
        // once the bar is in its place. It is set before the base handles the show.
        setBack(showsBack(this));
        QWidget::showEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        fitSearch();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only watches: the event goes on to the bell as usual.
        if (watched == _bell && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            placeBadge();
        return QWidget::eventFilter(watched, event);
    }

private:
    void setBack(bool shown)
    {
        _back->setVisible(shown);
        _backGap->setVisible(shown);
        // Back has its own inner space, so the row starts at 12 with it and at 32 without. The 1
        // at the bottom keeps the line there clear.
        _row->setContentsMargins(shown ? 12 : 32, 0, 32, 1);
        // The margins have just changed and with them the width the search box is measured by.
        fitSearch();
    }
    void fitSearch()
    {
        const QMargins m = _row->contentsMargins();
        // The box takes its share of the width between the margins. A bar 900 wide without Back
        // leaves 836, and 30 percent of that is 251.
        _search->setFixedWidth(searchBoxWidth(width() - m.left() - m.right()));
    }
    void follow()
    {
        qint64 count = 0;
        try {
            // Without a link nothing is known, and the bell keeps what it had.
            if (!_ref)
                return;
            const auto got = _ref->watch(badgesProvider);
            if (got.hasValue())
                count = got.value().notifications;
        } catch (const std::exception& e) {
            qDebug("top bar: %s", e.what());
        }
        const QString tip = count < 1 ? QStringLiteral("Inbox") : QStringLiteral("Inbox, %1 unread").arg(count);
        _bell->setToolTip(tip);
        // The count is spoken with the bell, because the badge is only painted beside it.
        _bell->setAccessibleName(tip);
        _badge->setCount(count);
        _badge->setVisible(count > 0);
        // A new count can change the badge's width, and the badge is held by its right edge.
        placeBadge();
    }
    void placeBadge()
    {
        const QSize s = _badge->sizeHint();
        const QRect bell = _bell->geometry();
        // QRect::right() is the last pixel inside, so 1 is added to get the true edge. A bell from
        // 500 to 540 and a badge 18 wide give 540 + 6 - 18 = 528, with the top 4 above the bell.
        _badge->setGeometry(bell.right() + 1 + 6 - s.width(), bell.top() - 4, s.width(), s.height());
        _badge->raise();
    }

    QHBoxLayout* _row;
    BarButton* _back;
    QWidget* _backGap;
    SearchBox* _search;
    BarButton* _bell;
    CountBadge* _badge;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
};

} // namespace

// ---- WideFrame

WideFrame::WideFrame(WideFrameFields f, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wideFrame"));
    // It paints every pixel of its page itself: the window's own fill under it is skipped.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QHBoxLayout* row = bareRow(this);
    _side = new SideBar;
    row->addWidget(_side);
    auto* rest = new QWidget;
    rest->setObjectName(QStringLiteral("wideFrame.main"));
    QVBoxLayout* column = bareColumn(rest);
    _top = new TopBar(f);
    column->addWidget(_top);
    // Stands between the top bar and the banner, above the stretching body.
    _strip = new LiveStrip;
    column->addWidget(_strip);
    if (f.banner)
        column->addWidget(f.banner);
    if (f.body)
        column->addWidget(f.body, 1);
    else
        column->addStretch(1);
    if (f.footer)
        column->addWidget(f.footer);
    row->addWidget(rest, 1);
}

namespace {

bool takesTab(const QWidget* w)
{
    // A widget with a focus proxy is left out because focus given to it would go on to the proxy
    // instead.
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// The focusable widgets inside `part`, in reading order (top to bottom, then left to right).
QList<QWidget*> inReadingOrder(QWidget* part)
{
    QList<QWidget*> out;
    for (QWidget* w : part->findChildren<QWidget*>())
        if (takesTab(w))
            out.append(w);
    // Positions are taken relative to the part, so widgets under different parents can be
    // compared. The sort is stable: two at the same point stay in the order they were found.
    std::stable_sort(out.begin(), out.end(), [part](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(part, QPoint(0, 0));
        const QPoint pb = b->mapTo(part, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return out;
}

} // namespace

// Goes through the side bar, then the top bar, then the content, and round again. The order is
// worked out on each key press, because rebuilds replace widgets and would leave a stored list out
// of date.
bool WideFrame::focusNextPrevChild(bool next)
{
    QWidget* focus = QApplication::focusWidget();
    // If focus lies outside this frame, Qt's own order applies.
    if (!focus || !isAncestorOf(focus))
        return QWidget::focusNextPrevChild(next);
    QList<QWidget*> order = inReadingOrder(_side);
    order += inReadingOrder(_top);
    // The content in the order its layouts place it (its forms decide it), however often parts
    // of it were made again.
    for (QWidget* w : kit::foundation::tabStops(this))
        if (!_side->isAncestorOf(w) && !_top->isAncestorOf(w) && takesTab(w))
            order.append(w);
    qsizetype at = -1;
    // Climbs from the focused widget to the nearest listed ancestor, for focus that sits inside a
    // part which is itself the stop.
    for (QWidget* w = focus; w && w != this && at < 0; w = w->parentWidget())
        at = order.indexOf(w);
    if (at < 0 || order.size() < 2)
        return QWidget::focusNextPrevChild(next);
    // Adding the size before the remainder keeps the step back from the first stop positive: with
    // 5 stops, 0 - 1 + 5 gives 4, and a step forward from 4 gives 0.
    const qsizetype to = (at + (next ? 1 : -1) + order.size()) % order.size();
    order.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void WideFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Has to cover the whole rectangle: with WA_OpaquePaintEvent set, Qt clears nothing beforehand
    // and a part left out would keep old pixels.
    p.fillRect(rect(), VeContext::c(this).page);
}

// ---- the inbox pop-over

namespace {

// Covers the window: the card at the top right, and around it the barrier, whose tap closes.
class InboxLayer : public QWidget {
public:
    explicit InboxLayer(QWidget* panel) : _panel(panel)
    {
        setObjectName(QStringLiteral("inboxPopover"));
        setAccessibleName(QStringLiteral("Close the inbox"));
        _card = new QWidget(this);
        _card->setObjectName(QStringLiteral("inboxPopover.card"));
        QVBoxLayout* column = bareColumn(_card);
        // Leaves 1 on all sides so that the panel does not cover the border which the layer paints
        // under the card.
        column->setContentsMargins(1, 1, 1, 1);
        if (panel)
            column->addWidget(panel);
        // The card is in no layout of the layer, so a change in its content has to be caught here
        // to give it a new height.
        _card->installEventFilter(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QWidget* card() const { return _card; }
    // The card's place in a window of `size`.
    QRect cardIn(QSize size) const
    {
        // In a window of 1200 by 800 the card is 420 wide at x = 756, with up to 716 of height. At
        // a width of 400 it shrinks to 360 and starts at x = 16.
        const int w = std::min(420, std::max(0, size.width() - 16 - 24));
        const int x = size.width() - 24 - w;
        const int room = std::max(0, size.height() - 60 - 24);
        const int want =
            _card->layout()->hasHeightForWidth() ? _card->layout()->heightForWidth(w) : _card->sizeHint().height();
        // At least 80 high, but the room left in the window wins: in a very low window the card
        // gets smaller than that.
        return {x, 60, w, std::min(room, std::max(want, 80))};
    }
    bool hasHeightForWidth() const override { return true; }
    // Asks for far more height than a window has, so that the layer fills it and is not shrunk to
    // the card.
    int heightForWidth(int) const override { return QWIDGETSIZE_MAX / 4; }
    QSize sizeHint() const override { return {QWIDGETSIZE_MAX / 4, QWIDGETSIZE_MAX / 4}; }

protected:
    void resizeEvent(QResizeEvent*) override { placeCard(); }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            placeCard();
        return QWidget::event(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == _card && event->type() == QEvent::LayoutRequest)
            placeCard();
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(_card->geometry());
        // The shadow comes first, the card's ground over it and the border last. The half-pixel
        // inset below puts the line of 1 exactly on a row of pixels.
        paintShadow(p, r, 16, kShadow);
        QPainterPath path;
        path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        const VeColors& c = VeContext::c(this);
        p.fillPath(path, c.page);
        p.setPen(QPen(c.line, 1));
        p.drawPath(path);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepted wherever it falls, so a press does not travel on to what lies beneath. Only a
        // press outside the card asks the overlay to close.
        event->accept();
        if (!_card->geometry().contains(event->position().toPoint()))
            if (Overlay* layer = Overlay::of(this))
                layer->requestDismiss();
    }

private:
    // Sets both the shadow drawn and the area repainted around a moved card: 24 at the left, top
    // and right, 36 below.
    static constexpr int kShadow = 12;

    void placeCard()
    {
        const QRect was = _card->geometry();
        const QRect now = cardIn(size());
        // Returning here on an unchanged place spares a repaint for layout requests that did not
        // alter the card's size.
        if (now == was)
            return;
        _card->setGeometry(now);
        // The shadow reaches past the card, lower below it: where it lay is painted again, so
        // a shorter list leaves nothing of the taller card behind.
        update((was | now).adjusted(-2 * kShadow, -2 * kShadow, 2 * kShadow, 3 * kShadow));
    }

    QPointer<QWidget> _panel;
    QWidget* _card = nullptr;
};

} // namespace

QCoro::Task<> showInbox(QWidget* context)
{
    OverlayHost* host = context ? OverlayHost::of(context) : nullptr;
    if (!host)
        co_return;
    // The asking widget may be gone by the time a notice is chosen, so it is held by a pointer
    // that turns null with it.
    QPointer<QWidget> from(context);
    // The function below is made before the overlay exists. Both share this slot, which is filled
    // once the overlay has been opened.
    auto layerRef = std::make_shared<QPointer<Overlay>>();
    // Opening a notice: the pop-over goes first, then the path opens above the screen that
    // asked, when that screen is still there.
    auto open = [from, layerRef](const QString& path) {
        if (*layerRef)
            (*layerRef)->dismiss();
        if (!from)
            return;
        if (platform::router::Router* router = routerOf(from))
            router->push(path);
    };
    // The panel is given the function that opens a path. If no maker has been set, the card stays
    // empty.
    QWidget* panel = inboxPanelMaker() ? inboxPanelMaker()(open) : nullptr;
    OverlayOptions options;
    options.placement = OverlayPlacement::dialog;
    options.name = QStringLiteral("inbox");
    // The fill, radius, shadow and margins are all switched off because InboxLayer covers the
    // window and paints its own card.
    options.barrier = Qt::transparent;
    options.dismissible = true;
    options.barrierLabel = QStringLiteral("Close the inbox");
    options.maxWidth = 0;
    options.margins = [](QSize) { return QMargins(); };
    options.fill = Qt::transparent;
    options.radius = 0;
    options.elevation = 0;
    options.inMs = 120;
    options.outMs = 120;
    Overlay* layer = host->open(new InboxLayer(panel), std::move(options));
    *layerRef = layer;
    // The task lasts as long as the pop-over is open, so whoever started it sees it end when the
    // inbox closes.
    co_await awaitResult(layer);
}

} // namespace pieces
