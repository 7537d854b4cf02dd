/*
 * Builds the phone's frame around the shell's branches and keeps it current. install() puts a
 * connection strip above them and a tab bar below, hides both on a wide window and adds a Duties
 * object for push registration. ShellBar, LiveStrip and Duties share one pattern: make a link to
 * the state container, run follow() once, and let the link run it again on changes. ShellBar turns
 * badges and ownership into five counts for its TabButtons, which paint glyph, label and badge
 * themselves; LiveStrip shows itself only when the connection has stayed down for a while.
 */
#include "scaffold/shell_bar.h"

#include "core/api.h"
#include "core/push.h"
#include "core/realtime.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/reads/derived.h"
#include "data/reads/mine.h"
#include "platform/router/router.h"
#include "platform/router/shell.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "scaffold/avatar.h"
#include "scaffold/rebuilding.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/metrics.h"
#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/icons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QDebug>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QTimer>
#include <QTransform>
#include <QtMath>

namespace scaffold {

using core::Realtime;
using core::registerForPush;
using data::reads::alarmSyncProvider;
using data::reads::badgesProvider;
using namespace kit;
using namespace kit::foundation;

namespace shell_bar {

// Gives a factor: 150 percent becomes 1.5. A missing value, or one that is not a positive number,
// counts as 1.0, as does any system other than Windows.
qreal systemTextScale()
{
#ifdef Q_OS_WIN
    // Settings > Accessibility > Text size, in percent (100..225); absent means 100.
    const QSettings s(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"), QSettings::NativeFormat);
    bool ok = false;
    const int percent = s.value(QStringLiteral("TextScaleFactor")).toInt(&ok);
    if (ok && percent > 0)
        return percent / 100.0;
#endif
    return 1.0;
}

namespace {

// Reads the path data of a 24-unit icon outline (moves, lines, cubic curves, closes; absolute
// and relative); the glyphs below are all this form takes.
QPainterPath fromPathData(QStringView data)
{
    // QPainterPath fills odd-even by default, so an outline inside another becomes a hole; the
    // hollow glyphs depend on it.
    QPainterPath path;
    qsizetype i = 0;
    const auto skip = [&] {
        while (i < data.size() && (data[i] == u' ' || data[i] == u','))
            ++i;
    };
    // Stops at a sign or a second dot, since path data may leave out separators: "0-1.99.9-1.99"
    // reads as 0, -1.99, 0.9 and -1.99. With no digits to read it gives 0.
    const auto number = [&]() -> qreal {
        skip();
        const qsizetype start = i;
        if (i < data.size() && (data[i] == u'-' || data[i] == u'+'))
            ++i;
        bool dot = false;
        while (i < data.size() && (data[i].isDigit() || (data[i] == u'.' && !dot))) {
            dot = dot || data[i] == u'.';
            ++i;
        }
        return data.mid(start, i - start).toDouble();
    };
    QChar command;
    QPointF at, start, control; // control: the last curve's second control point
    while (true) {
        skip();
        if (i >= data.size())
            break;
        const qsizetype before = i;
        // A command stays in force until the next letter, so further numbers without one repeat
        // it.
        if (data[i].isLetter())
            command = data[i++];
        const bool rel = command.isLower();
        // Small letters count from the current point, capitals from the origin: "M12 5.69l5 4.5"
        // ends at (17, 10.19).
        const QPointF base = rel ? at : QPointF();
        switch (command.toUpper().unicode()) {
        case u'M': {
            const qreal x = number(), y = number();
            at = start = base + QPointF(x, y);
            path.moveTo(at);
            command = rel ? u'l' : u'L'; // pairs after a move are lines
            break;
        }
        case u'L': {
            const qreal x = number(), y = number();
            at = base + QPointF(x, y);
            path.lineTo(at);
            break;
        }
        case u'H':
            at.setX(number() + (rel ? at.x() : 0));
            path.lineTo(at);
            break;
        case u'V':
            at.setY(number() + (rel ? at.y() : 0));
            path.lineTo(at);
            break;
        case u'C': {
            qreal v[6];
            for (qreal& n : v)
                n = number();
            const QPointF c1 = base + QPointF(v[0], v[1]);
            control = base + QPointF(v[2], v[3]);
            at = base + QPointF(v[4], v[5]);
            path.cubicTo(c1, control, at);
            break;
        }
        case u'S': {
            qreal v[4];
            for (qreal& n : v)
                n = number();
            // The first control point is the previous curve's second one mirrored through the
            // current point: at (10, 10) with control (8, 9) it is (12, 11).
            const QPointF c1 = 2 * at - control;
            control = base + QPointF(v[0], v[1]);
            at = base + QPointF(v[2], v[3]);
            path.cubicTo(c1, control, at);
            break;
        }
        case u'Z':
            path.closeSubpath();
            at = start;
            break;
        default: return path; // not a form these glyphs use
        }
        // After anything but a curve, S must start from the current point itself. Setting control
        // to at gives that, as 2 * at - at = at.
        if (command.toUpper() != u'C' && command.toUpper() != u'S')
            control = at;
        if (i == before)
            break; // nothing read: not path data
    }
    return path;
}

} // namespace

// The outlines are parsed once, on the first call. They are kept in a unit square, so the caller
// scales them to its own size: a coordinate of 12 is stored as 0.5 and lands on 12 again in a 24
// pixel icon.
QPainterPath tabGlyph(TabGlyph glyph)
{
    // The outlined glyphs of the same icon family as the font, on its 24-unit grid.
    static const std::array<QPainterPath, 6> outlines = [] {
        const std::pair<TabGlyph, const char*> data[] = {
            {TabGlyph::home, "M12 5.69l5 4.5V18h-2v-6H9v6H7v-7.81l5-4.5M12 3L2 12h3v8h6v-6h2v6h6v-8h3L12 3z"},
            {TabGlyph::folder,
             "M9.17 6l2 2H20v10H4V6h5.17M10 4H4c-1.1 0-1.99.9-1.99 2L2 18c0 1.1.9 2 2 2h16c1.1 0 "
             "2-.9 2-2V8c0-1.1-.9-2-2-2h-8l-2-2z"},
            {TabGlyph::cart,
             "M15.55 13c.75 0 1.41-.41 1.75-1.03l3.58-6.49c.37-.66-.11-1.48-.87-1.48H5.21l-.94-2H1v2h2"
             "l3.6 7.59-1.35 2.44C4.52 15.37 5.48 17 7 17h12v-2H7l1.1-2h7.45zM6.16 6h12.15l-2.76 "
             "5H8.53L6.16 6zM7 18c-1.1 0-1.99.9-1.99 2S5.9 22 7 22s2-.9 2-2-.9-2-2-2zm10 0c-1.1 0-1.99"
             ".9-1.99 2s.89 2 1.99 2 2-.9 2-2-.9-2-2-2z"},
            {TabGlyph::chat, "M20 2H4c-1.1 0-2 .9-2 2v18l4-4h14c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zm0 14H6l-2 2V4h16v12z"},
            {TabGlyph::menu, "M3 18h18v-2H3v2zm0-5h18v-2H3v2zm0-7v2h18V6H3z"},
        };
        // Six slots for five outlines, indexed by the enum's value; the slot left over stays an
        // empty path, which TabButton::paintContent() skips.
        std::array<QPainterPath, 6> all;
        for (const auto& [g, d] : data)
            all[size_t(g)] = QTransform::fromScale(1.0 / 24, 1.0 / 24).map(fromPathData(QString::fromLatin1(d)));
        return all;
    }();
    return outlines[size_t(glyph)];
}

// 72 at normal text size; a scale of 1.5 gives 52 + 30 = 82. Scales below 1 count as 1, and from
// 1.6 on the height stays at 84.
int barHeight(qreal textScale) { return qRound(52 + 20 * qBound<qreal>(1.0, textScale, 1.6)); }

// In the order of ShellBar::tabs(). A user who is not an owner gets the chat count alone; for an
// owner, 2 join requests and 3 expenses to pay make 5 on the last tab.
std::array<qint64, 5> tabCounts(const api::models::Badges& badges, bool owner)
{
    return {0, 0, owner ? badges.purchasesToApprove : 0, badges.chat,
            owner ? badges.joinRequests + badges.expensesToPay : 0};
}

namespace {
// The last user handed to push registration. It belongs to the process and not to a shell, so a
// shell built anew does not register the same user again.
QString& pushUser()
{
    static QString id;
    return id;
}

// Runs on its own; registration does nothing on this system, but a failure must stay here.
QCoro::Task<> startPush(std::shared_ptr<core::Api> api)
{
    // The caller drops the returned task, so nobody else would see an exception. The api comes by
    // value, so its lifetime does not hang on the caller's pointer.
    try {
        co_await registerForPush(std::move(api));
    } catch (const std::exception& e) {
        qWarning() << "push registration failed:" << e.what();
    } catch (...) {
        qWarning() << "push registration failed";
    }
}

// What the shell keeps going while it lives: alarmSyncProvider (which holds the topic "tasks")
// and push registration for each new signed-in user of the run.
class Duties : public QObject {
public:
    explicit Duties(QObject* owner) : QObject(owner)
    {
        // The link must be stored before follow() first runs, because follow() uses _ref.
        _ref = scaffold::link(this, [this] { follow(); });
        if (_ref) {
            follow();
        }
    }

private:
    void follow()
    {
        try {
            _ref->watch(alarmSyncProvider);
            const QString me = _ref->watch(core::myIdProvider);
            // Signing out does not clear the stored id: the same user coming back is not
            // registered again, a different one is.
            if (me.isEmpty() || me == pushUser())
                return;
            // Stored before the registration starts, so a change notice that comes during it does
            // not start a second one.
            pushUser() = me;
            startPush(_ref->read(core::apiProvider));
        } catch (const std::exception& e) {
            qWarning() << "shell:" << e.what();
        }
    }

    std::unique_ptr<platform::state::ConsumerRef> _ref;
};

// Holds the strip on the phone; hidden with all it holds on a wide window.
QWidget* stripHolder()
{
    // The strip shows and hides itself by the connection, the holder by the window's width. With
    // one widget for both, a lost connection could bring the strip up on a wide window.
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("shell.strip"));
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(new LiveStrip);
    return holder;
}
} // namespace

QString lastPushUser() { return pushUser(); }
void resetPushUser() { pushUser().clear(); }

// Expects the branches to be in column already: the strip goes in before them and the bar after
// them. A null navigationShell still gives a bar, but its taps do nothing.
void install(QWidget* shell, QBoxLayout* column, platform::router::NavigationShell* navigationShell)
{
    if (!shell || !column)
        return;
    // Owned by shell as a QObject child, so it ends together with it.
    new Duties(shell);
    QWidget* strip = stripHolder();
    auto* bar = new ShellBar({.shell = navigationShell, .textScale = systemTextScale()});
    column->insertWidget(0, strip);
    column->addWidget(bar);
    const auto phone = [strip, bar](bool wide) {
        strip->setVisible(!wide);
        bar->setVisible(!wide);
    };
    // Applied by hand for the width of this moment; followWide() brings the later changes.
    phone(wideWindow(shell));
    kit::followWide(shell, phone);
}

} // namespace shell_bar

// ---- CountBadge

namespace {
constexpr qreal kBadgeHeight = 18;
constexpr qreal kBadgeRoom = 5;

QFont badgeFont() { return ts({.size = 11, .height = 12.1, .weight = 600}).font(); }
} // namespace

CountBadge::CountBadge(Fields fields, QWidget* parent) : QWidget(parent), _f(fields)
{
    setObjectName(QStringLiteral("countBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The badge's width depends on its text, so the layout is told as well as the painting.
void CountBadge::setCount(qint64 count)
{
    if (count == _f.count)
        return;
    _f.count = count;
    updateGeometry();
    update();
}

// 99 reads "99"; 100 and above read "99+".
QString CountBadge::textOf(qint64 count) { return count >= 100 ? QStringLiteral("99+") : QString::number(count); }

// Never narrower than it is high, so a single digit sits in a circle: text 7 wide would need 17
// and gets 18, text 20 wide gets 30.
QSizeF CountBadge::sizeFor(qint64 count)
{
    const qreal text = QFontMetricsF(badgeFont()).horizontalAdvance(textOf(count));
    return {qMax(kBadgeHeight, text + 2 * kBadgeRoom), kBadgeHeight};
}

// Static, so a TabButton can paint a badge without a child widget; save() and restore() leave the
// caller's painter as it was.
void CountBadge::paint(QPainter& p, const QPointF& topLeft, qint64 count, const QWidget* context)
{
    const VeColors& c = VeContext::c(context);
    const QRectF box(topLeft, sizeFor(count));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(box, kBadgeHeight / 2, kBadgeHeight / 2);
    p.fillPath(pill, c.danger);
    p.setFont(badgeFont());
    p.setPen(c.surface);
    p.drawText(box, Qt::AlignCenter, textOf(count));
    p.restore();
}

QSize CountBadge::sizeHint() const
{
    const QSizeF s = sizeFor(_f.count);
    return {qCeil(s.width()), qCeil(s.height())};
}

void CountBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, {0, 0}, _f.count, this);
}

// ---- TabButton

namespace {
constexpr qreal kIndicatorW = 44;
constexpr qreal kIndicatorH = 3;
constexpr qreal kIcon = 24;
constexpr qreal kLabelSize = 12;
constexpr qreal kLabelLine = 16;
constexpr qreal kLabelSide = 4;
// indicator, 9, icon, 4, label, 6
constexpr qreal kTabContent = kIndicatorH + 9 + kIcon + 4 + kLabelLine + 6;

// Presents a tab to screen readers as a button that can be selected, with the waiting count in its
// name and a press action that clicks it.
class TabAccessible : public QAccessibleWidget {
public:
    explicit TabAccessible(TabButton* w) : QAccessibleWidget(w, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const auto* b = static_cast<const TabButton*>(widget());
            return TabButton::spokenName(b->fields().label, b->fields().count);
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = static_cast<const TabButton*>(widget())->isSelected();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<TabButton*>(widget())->click();
    }
};

// Null passes the question on to Qt's other factories, so other widgets keep their usual
// interface.
QAccessibleInterface* tabAccessibleFactory(const QString& key, QObject* object)
{
    if (key == QLatin1String(TabButton::staticMetaObject.className()) && object && object->isWidgetType())
        return new TabAccessible(static_cast<TabButton*>(object));
    return nullptr;
}
} // namespace

TabButton::TabButton(Fields fields, QWidget* parent) : Pressable(parent), _f(std::move(fields))
{
    // A static is initialised once, so the first tab built installs the factory for all of them.
    static const bool installed = [] {
        QAccessible::installFactory(tabAccessibleFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("tab.") + _f.label);
    setAccessibleName(spokenName(_f.label, _f.count));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    onPressed = [this] {
        if (_f.onTap)
            _f.onTap();
    };
}

// Speaks the full number even where the badge stops at "99+": 120 gives "Chat, 120 waiting". Zero
// or less gives the label alone.
QString TabButton::spokenName(const QString& label, qint64 count)
{
    if (count >= 1)
        return label + QStringLiteral(", ") + QString::number(count) + QStringLiteral(" waiting");
    return label;
}

// The count is part of the spoken name, so a name change is announced. The tab's size does not
// depend on the count, so only a repaint is needed.
void TabButton::setCount(qint64 count)
{
    if (count == _f.count)
        return;
    _f.count = count;
    setAccessibleName(spokenName(_f.label, _f.count));
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    update();
}

// The event says which state changed, not its new value; that is read through
// TabAccessible::state(), so _f.selected must be set before the event goes out.
void TabButton::setSelected(bool selected)
{
    if (selected == _f.selected)
        return;
    _f.selected = selected;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

// Centred, but on whole pixels: a mark or glyph on a half pixel is drawn soft.
qreal TabButton::contentTop() const { return qMax(0, qRound((height() - kTabContent) / 2)); }

QRectF TabButton::indicatorRect() const
{
    return {qreal(qRound((width() - kIndicatorW) / 2)), contentTop(), kIndicatorW, kIndicatorH};
}

// In a tab 72 wide and 71 high, the content of 62 starts at 4.5 rounded to 5, so the icon spans 24
// to 48 across and 17 to 41 down.
QRectF TabButton::iconRect() const
{
    return {qreal(qRound((width() - kIcon) / 2)), contentTop() + kIndicatorH + 9, kIcon, kIcon};
}

// The right edge is fixed and the badge grows to the left: beside an icon ending at 48, a badge 18
// wide spans 40 to 58 and one 30 wide spans 28 to 58.
QRectF TabButton::badgeRect() const
{
    if (_f.count <= 0)
        return {};
    const QRectF icon = iconRect();
    const QSizeF s = CountBadge::sizeFor(_f.count);
    // Its top-right corner 4 above and 10 beyond the icon's.
    return {icon.right() + 10 - s.width(), icon.top() - 4, s.width(), s.height()};
}

QRectF TabButton::labelRect() const
{
    return {kLabelSide, iconRect().bottom() + 4, qMax<qreal>(0, width() - 2 * kLabelSide), kLabelLine};
}

QFont TabButton::labelFont() const
{
    return ts({.size = kLabelSize, .height = kLabelLine, .weight = _f.selected ? 600 : 500}).font();
}

// Shrinks a label that is too wide instead of cutting it: 80 in a room of 64 gives 0.8. Labels
// that fit are not enlarged. The selected tab's font is heavier, so the factor can change with the
// selection.
qreal TabButton::labelScale() const
{
    const qreal natural = QFontMetricsF(labelFont()).horizontalAdvance(_f.label);
    const qreal room = labelRect().width();
    return natural > room && natural > 0 ? room / natural : 1.0;
}

QSize TabButton::sizeHint() const { return {72, qCeil(kTabContent)}; }
QSize TabButton::minimumSizeHint() const { return {qCeil(kIndicatorW), qCeil(kTabContent)}; }

void TabButton::paintContent(QPainter& p)
{
    const VeColors& c = VeContext::c(this);
    const QColor colour = _f.selected ? c.ink : c.ink2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (_f.selected) {
        QPainterPath bar;
        bar.addRoundedRect(indicatorRect(), 2, 2);
        p.fillPath(bar, c.ink);
    }
    using shell_bar::TabGlyph;
    // A selected tab without a selected glyph of its own keeps the plain one.
    const TabGlyph glyph = _f.selected && _f.selectedIcon != TabGlyph::none ? _f.selectedIcon : _f.icon;
    const QPainterPath outline = shell_bar::tabGlyph(glyph);
    if (!outline.isEmpty()) {
        p.save();
        // The outline fills a unit square, so it is moved to the icon's corner and then scaled up
        // to the icon's size.
        p.translate(iconRect().topLeft());
        p.scale(kIcon, kIcon);
        p.fillPath(outline, colour);
        p.restore();
    }

    const QRectF label = labelRect();
    const qreal k = labelScale();
    p.setFont(labelFont());
    p.setPen(colour);
    // Scaling around the label's centre keeps the text in the middle. The width is divided by k so
    // that it comes back to the room after scaling: 64 / 0.8 = 80, and 80 * 0.8 = 64.
    p.translate(label.center());
    p.scale(k, k);
    const QRectF at(-label.width() / (2 * k), -label.height() / 2, label.width() / k, label.height());
    p.drawText(at, Qt::AlignCenter | Qt::TextSingleLine, _f.label);
    p.restore();

    // Painted after restore(), since the badge's position is in the widget's own coordinates, and
    // last, so that it lies over the icon.
    if (_f.count > 0)
        CountBadge::paint(p, badgeRect().topLeft(), _f.count, this);
}

// ---- ShellBar

const std::array<TabButton::Fields, 5>& ShellBar::tabs()
{
    using shell_bar::TabGlyph;
    static const std::array<TabButton::Fields, 5> all{{
        {.label = QStringLiteral("Home"), .icon = TabGlyph::home, .selectedIcon = TabGlyph::home},
        {.label = QStringLiteral("Projects"), .icon = TabGlyph::folder, .selectedIcon = TabGlyph::folder},
        {.label = QStringLiteral("Buying"), .icon = TabGlyph::cart, .selectedIcon = TabGlyph::cart},
        {.label = QStringLiteral("Chat"), .icon = TabGlyph::chat, .selectedIcon = TabGlyph::chat},
        {.label = QStringLiteral("More"), .icon = TabGlyph::menu, .selectedIcon = TabGlyph::menu},
    }};
    return all;
}

ShellBar::ShellBar(Fields fields, QWidget* parent) : QWidget(parent), _f(fields), _shell(fields.shell)
{
    setObjectName(QStringLiteral("shell.bar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Must come before the tabs are made, as they take their height from it: 71 in a bar of 72.
    setFixedHeight(shell_bar::barHeight(_f.textScale));
    auto* row = new EqualRowLayout(0, this);
    // The line along the top is painted; the cells start under it.
    row->setContentsMargins(0, 1, 0, 0);
    for (int i = 0; i < 5; ++i) {
        // A copy of the shared entry, so that each bar puts in its own tap handler.
        TabButton::Fields tab = tabs()[size_t(i)];
        tab.onTap = [this, i] { tapped(i); };
        _tabs[size_t(i)] = new TabButton(tab);
        // Each cell takes the bar's whole height under the line; its content sits in the middle.
        _tabs[size_t(i)]->setFixedHeight(height() - 1);
        row->addWidget(_tabs[size_t(i)]);
    }
    // Comes after the loop, because setCurrent() and follow() go through all of _tabs.
    if (_shell) {
        setCurrent(_shell->currentIndex());
        connect(_shell, &platform::router::NavigationShell::currentIndexChanged, this, &ShellBar::setCurrent);
    } else {
        setCurrent(0);
    }
    _ref = scaffold::link(this, [this] { follow(); });
    if (_ref) {
        follow();
    }
}

ShellBar::~ShellBar() = default;

TabButton* ShellBar::tab(int index) const { return index >= 0 && index < 5 ? _tabs[size_t(index)] : nullptr; }

void ShellBar::setCounts(const std::array<qint64, 5>& counts)
{
    for (int i = 0; i < 5; ++i)
        _tabs[size_t(i)]->setCount(counts[size_t(i)]);
}

// An index outside 0 to 4 leaves no tab selected.
void ShellBar::setCurrent(int index)
{
    _current = index;
    for (int i = 0; i < 5; ++i)
        _tabs[size_t(i)]->setSelected(i == index);
}

void ShellBar::follow()
{
    // These starting values are also the fallback: if the badges fail, the counts are 0; if only
    // the ownership fails, the chat count still shows.
    api::models::Badges badges;
    bool owner = false;
    try {
        // Counts are 0 until the badges first arrive; an earlier answer stays while they reload.
        const auto got = _ref->watch(badgesProvider);
        if (got.hasValue())
            badges = got.value();
        owner = _ref->watch(core::isOwnerProvider);
    } catch (const std::exception& e) {
        qDebug() << "shell bar: no counts:" << e.what();
    }
    setCounts(shell_bar::tabCounts(badges, owner));
}

void ShellBar::tapped(int index)
{
    if (!_shell)
        return;
    // The selection is not set here; it comes back through currentIndexChanged. The second
    // argument is true for a tap on the tab that is already open.
    _shell->goBranch(index, index == _shell->currentIndex());
}

void ShellBar::paintEvent(QPaintEvent*)
{
    const VeColors& c = VeContext::c(this);
    QPainter p(this);
    p.fillRect(rect(), c.surface);
    p.fillRect(QRect(0, 0, width(), 1), c.line);
}

// ---- LiveStrip

LiveStrip::LiveStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("liveStrip"));
    // As tall as its text needs at the width it gets (a fixed policy would cap it at the
    // height of one line), never more: the shell gives its spare room to the branches.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    // Holds 18 by 18 of room in the row and paints nothing itself; paintEvent() draws the icon at
    // its geometry.
    _icon = new QWidget;
    _icon->setFixedSize(18, 18);
    _icon->setObjectName(QStringLiteral("liveStrip.icon"));
    row->addWidget(_icon, 0, Qt::AlignTop);
    auto* text = new VText({.text = message()});
    text->setObjectName(QStringLiteral("liveStrip.text"));
    const auto restyle = [text] { text->setStyle(ts({.size = 13, .height = 18, .color = VeContext::c().warn})); };
    restyle();
    kit::onThemeChange(text, restyle);
    row->addWidget(text, 1);

    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, [this] {
        // Still down after the whole wait.
        if (_live && !_live->connected())
            setShown(true);
    });
    // An explicit hide holds even when the holder around the strip is shown, so the strip appears
    // only through setShown().
    setVisible(false);

    _ref = scaffold::link(this, [this] { follow(); });
    if (_ref) {
        follow();
    }
}

// QObject would drop the connection only after the members of this class are gone; cutting it here
// keeps step() from running on them.
LiveStrip::~LiveStrip() { disconnect(_connection); }

QString LiveStrip::message()
{
    return QStringLiteral("No connection. What you see may be old; it updates by itself when the connection is back.");
}

bool LiveStrip::counting() const { return _timer->isActive(); }

void LiveStrip::follow()
{
    // Stays null if the watch fails, which step() takes as connected, so no warning appears.
    Realtime* live = nullptr;
    try {
        live = _ref->watch(core::realtimeProvider).get();
    } catch (const std::exception& e) {
        qDebug() << "live strip: no live connection:" << e.what();
    }
    // _hasLive tells a null connection already dealt with from none looked up yet; without it the
    // first null would equal the empty _live and listenTo() would not run.
    if (_hasLive && live == _live.data())
        return;
    listenTo(live);
}

void LiveStrip::listenTo(Realtime* live)
{
    // The old connection is cut first, so that only the present one drives step().
    disconnect(_connection);
    _live = live;
    _hasLive = true;
    if (live)
        _connection = connect(live, &Realtime::connectedChanged, this, [this] { step(); });
    // Once after the current turn, as after the first frame.
    QTimer::singleShot(0, this, [this] { step(); });
}

// Each call begins the wait afresh. A break of 3 seconds stops the timer before its 4000 ms are
// over and shows nothing; a strip already shown goes as soon as the connection is back.
void LiveStrip::step()
{
    // No live connection at all counts as connected: nothing to warn about.
    const bool connected = !_live || _live->connected();
    _timer->stop();
    if (!connected)
        _timer->start(platform::time::msInt(4000));
    else if (_shown)
        setShown(false);
}

// _shown records what the strip itself wants; isVisible() would also be false while the holder is
// hidden on a wide window.
void LiveStrip::setShown(bool shown)
{
    _shown = shown;
    setVisible(shown);
}

void LiveStrip::paintEvent(QPaintEvent*)
{
    const VeColors& c = VeContext::c(this);
    QPainter p(this);
    p.fillRect(rect(), c.warnSoft);
    drawIcon(p, Icon::cloud_off, QRectF(_icon->geometry()), c.warn, 18);
}

} // namespace scaffold
