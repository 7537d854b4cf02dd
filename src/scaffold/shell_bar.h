#pragma once
// The shell's own pieces: the red count badge, the phone's tab buttons and bottom bar, the
// connection strip, and what the shell keeps going while it lives (push registration for the
// signed-in user, the "tasks" topic through alarmSyncProvider).
//
// The shell puts the phone's parts around its branches with one call:
//     auto* column = new QVBoxLayout(this);
//     column->addWidget(new InShell(navigationShell), 1);
//     shell_bar::install(this, column, navigationShell);
// The strip goes above, the bar below; both leave at once when the window turns wide (each
// wide page brings its own frame and strip) and come back when it narrows.
//
// The pieces that read the state container (the bar's counts, the strip, the duties) take it
// through scaffold::link (scaffold/rebuilding.h).
#include "api/models/tasks.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QBoxLayout;
class QPainter;
class QPainterPath;
class QTimer;
namespace core {
class Realtime;
}
namespace platform::state {
class ConsumerRef;
}
namespace platform::router {
class NavigationShell;
}

namespace scaffold {

namespace shell_bar {

// The tabs' glyphs, all outlined; the icon font has only the filled home and cart, so the bar
// draws these from outlines of its own.
enum class TabGlyph { none, home, folder, cart, chat, menu };
// The glyph's outline in the unit square (empty for none).
QPainterPath tabGlyph(TabGlyph glyph);

// The factor by which the system enlarges text: Windows' "Text size" setting, 1.0 elsewhere.
qreal systemTextScale();
// The bar's height: 52 + 20 x the text scale clamped to 1.0..1.6.
int barHeight(qreal textScale);

// The five tabs' counts in order (Home, Projects, Buying, Chat, More): Buying the purchases
// to approve and More the join requests plus the expenses to pay, both for an owner only;
// Chat the unread chat count; Home and Projects none.
std::array<qint64, 5> tabCounts(const api::models::Badges& badges, bool owner);

// The user for whom push registration was last started in this run; empty before any.
QString lastPushUser();
// Forgets it (tests).
void resetPushUser();

// Adds the phone's strip and bar around the branches in `column` and starts the shell's
// duties; all live as long as `shell`.
void install(QWidget* shell, QBoxLayout* column, platform::router::NavigationShell* navigationShell);

} // namespace shell_bar

// A pill 18 high and at least 18 wide in danger, the count (or "99+" from 100) at 11/600 in
// surface, 5 px of room at each side.
class CountBadge : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        qint64 count = 0;
    };
    explicit CountBadge(Fields fields, QWidget* parent = nullptr);

    void setCount(qint64 count);
    qint64 count() const { return _f.count; }

    // The text a badge shows for `count`.
    static QString textOf(qint64 count);
    // The pill's size for `count`.
    static QSizeF sizeFor(qint64 count);
    // Draws the pill with its top-left corner at `topLeft`.
    static void paint(QPainter& p, const QPointF& topLeft, qint64 count, const QWidget* context);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields _f;
};

// One cell of the phone's bottom bar: the selection mark, the icon with its badge, the label.
// For assistive tools one button, selected when chosen, named "<label>" or
// "<label>, <count> waiting".
class TabButton : public kit::foundation::Pressable {
    Q_OBJECT
public:
    struct Fields {
        QString label = {};
        shell_bar::TabGlyph icon = shell_bar::TabGlyph::none;
        shell_bar::TabGlyph selectedIcon = shell_bar::TabGlyph::none; // none: the same as icon
        qint64 count = 0;
        bool selected = false;
        std::function<void()> onTap = {};
    };
    explicit TabButton(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return _f; }
    void setCount(qint64 count);
    void setSelected(bool selected);
    bool isSelected() const { return _f.selected; }

    // "<label>" or "<label>, <count> waiting".
    static QString spokenName(const QString& label, qint64 count);

    // Where the pieces stand at the current size.
    QRectF indicatorRect() const;
    QRectF iconRect() const;
    QRectF badgeRect() const; // empty without a count
    QRectF labelRect() const;
    // The label's shrink factor (1 when it fits).
    qreal labelScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& p) override;

private:
    qreal contentTop() const;
    QFont labelFont() const;
    Fields _f;
};

// The phone's bottom bar: five equal tab buttons on surface with a line along the top, as
// tall as barHeight gives for its text scale. A tap switches the navigation shell's branch; a
// tap on the current tab takes that branch back to its first page.
class ShellBar : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        platform::router::NavigationShell* shell = nullptr; // none: a bar that only shows (the gallery)
        qreal textScale = 1;
    };
    explicit ShellBar(Fields fields, QWidget* parent = nullptr);
    ~ShellBar() override;

    TabButton* tab(int index) const;
    int current() const { return _current; }
    // What the bar shows; with a container the counts follow the badges on their own.
    void setCounts(const std::array<qint64, 5>& counts);
    void setCurrent(int index);

    static const std::array<TabButton::Fields, 5>& tabs();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void tapped(int index);

    Fields _f;
    QPointer<platform::router::NavigationShell> _shell;
    std::array<TabButton*, 5> _tabs{};
    int _current = 0;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
};

// The band that warns when the live connection has been down for 4 seconds: nothing (no
// space) while it is up or has been down for less; hidden again as soon as it is back.
class LiveStrip : public QWidget {
    Q_OBJECT
public:
    explicit LiveStrip(QWidget* parent = nullptr);
    ~LiveStrip() override;

    bool shown() const { return _shown; }
    // True while the 4-second count runs.
    bool counting() const;

    static QString message();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void listenTo(core::Realtime* live);
    void step();
    void setShown(bool shown);

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QPointer<core::Realtime> _live;
    bool _hasLive = false;
    QMetaObject::Connection _connection;
    QWidget* _icon = nullptr; // the room the icon is painted in
    QTimer* _timer = nullptr;
    bool _shown = false;
};

} // namespace scaffold
