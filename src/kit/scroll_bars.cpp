/*
 * Builds one style sheet from the current theme's colours and puts it on the application's scroll
 * bars. useThinScrollBars installs a single event filter, which styles a bar when it is polished
 * and walks the bars that already exist when the theme changes. The sheet's text doubles as a
 * mark: a bar whose rules are empty or equal to the previous sheet is restyled, and one with other
 * rules is left alone.
 */
#include "kit/scroll_bars.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>

#include "kit/theme.h"

namespace kit {

namespace {

constexpr int kBreadth = 10; // across the bar
constexpr int kHandle = 6;   // across the handle, centred
constexpr int kLeast = 32;   // the handle's least length

QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QString sheetFor(const VeColors& c)
{
    // (10 - 6) / 2 = 2 px on both sides centres the handle across the bar; the same margin also
    // applies at its two ends.
    const int inset = (kBreadth - kHandle) / 2;
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: %1px; margin: 0; border: none; }\n"
               "QScrollBar:horizontal { background: transparent; height: %1px; margin: 0; border: none; }\n"
               "QScrollBar::handle:vertical { background: %2; min-height: %3px; margin: %4px %4px; border-radius: %5px; }\n"
               "QScrollBar::handle:horizontal { background: %2; min-width: %3px; margin: %4px %4px; border-radius: %5px; }\n"
               "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %6; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }\n"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
        .arg(kBreadth)
        .arg(css(c.strongLine))
        .arg(kLeast)
        .arg(inset)
        .arg(kHandle / 2)
        .arg(css(c.muted));
}

// Gives each scroll bar the rules as it is polished; bars that carry rules of their own keep them.
class Styler : public QObject {
public:
    explicit Styler(QApplication* app) : QObject(app), _sheet(thinScrollBarSheet())
    {
        app->installEventFilter(this);
        connect(theme::notifier(), &theme::Notifier::changed, this, &Styler::restyle);
        // Bars polished before the filter was installed have had their Polish event already, so
        // they are styled here.
        restyle();
    }

    bool eventFilter(QObject* o, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* bar = qobject_cast<QScrollBar*>(o); bar && bar->styleSheet().isEmpty())
                bar->setStyleSheet(_sheet);
        }
        // The event is only watched: returning true would keep it from the widget.
        return false;
    }

private:
    void restyle()
    {
        // The old text has to outlast the change of _sheet, as it tells bars styled here from
        // those with their own rules.
        const QString before = _sheet;
        _sheet = thinScrollBarSheet();
        for (QWidget* w : QApplication::allWidgets()) {
            auto* bar = qobject_cast<QScrollBar*>(w);
            if (!bar)
                continue;
            const QString own = bar->styleSheet();
            if (own.isEmpty() || own == before)
                bar->setStyleSheet(_sheet);
        }
    }

    QString _sheet;
};

QPointer<Styler>& styler()
{
    // The application is the Styler's parent, so this pointer goes null when the application is
    // destroyed.
    static QPointer<Styler> s;
    return s;
}

} // namespace

QString thinScrollBarSheet() { return sheetFor(theme::current().c); }

void useThinScrollBars()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || styler())
        return;
    styler() = new Styler(app);
}

bool isThin(const QScrollBar* bar) { return bar && bar->styleSheet() == thinScrollBarSheet(); }

} // namespace kit
