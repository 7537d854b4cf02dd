/*
 * Makes text styles, parses hex colours and lets widgets follow the theme and the window's wide
 * state. A style takes the theme's ink unless a valid colour is passed. A widget's restyle runs
 * inside a keep::Place, so a rebuild in it keeps focus and scroll offsets. The wide state is
 * checked again on each show and each wideChanged, and the callback runs only when it has flipped.
 */
#include "kit/kit_base.h"

#include "kit/theme.h"
#include "kit/foundation/metrics.h"
#include "kit/keep.h"

#include <QEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

namespace kit {

using namespace foundation;

TextStyle ts(const QWidget* context, TsArgs args)
{
    TextStyle s;
    s.size = args.size;
    // A height of 0 or less means size + 7: size 15 gives a line of 22.
    s.lineHeight = args.height > 0 ? args.height : args.size + 7;
    s.weight = args.weight;
    s.colour = args.color.isValid() ? args.color : VeContext::c(context).ink;
    s.families = theme::current().families.isEmpty() ? s.families : theme::current().families;
    return s;
}

TextStyle ts(TsArgs args) { return ts(nullptr, args); }

VText* text(const QWidget* context, const QString& text, TsArgs args, int maxLines)
{
    return new VText(VTextFields{.text = text, .style = ts(context, args), .maxLines = maxLines});
}

QColor hexColor(const QString& text, const QColor& fallback)
{
    static const QRegularExpression six(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    QString rest = text;
    rest.remove(QLatin1Char('#'));
    // Short forms and eight-digit colours end here with the fallback. "#E5484D" passes and splits
    // into 229, 72 and 77.
    if (!six.match(rest).hasMatch())
        return fallback;
    bool ok = false;
    const uint v = rest.toUInt(&ok, 16);
    if (!ok)
        return fallback;
    return QColor::fromRgb(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

bool onDesktop()
{
#if defined(Q_OS_WIN) || defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    return true;
#else
    return false;
#endif
}

void onThemeChange(QObject* context, std::function<void()> restyle)
{
    // Null for a context that is no widget, whose restyle then runs without a Place. The
    // connection ends with the context, so `w` is not used after its death.
    auto* w = qobject_cast<QWidget*>(context);
    QObject::connect(theme::notifier(), &theme::Notifier::changed, context, [w, restyle = std::move(restyle)] {
        if (w)
            keep::around(w, restyle);
        else
            restyle();
    });
}

namespace {

// Rebinds to the window's metrics whenever the widget is shown, since a widget built before
// it is placed sits in a window of its own until then.
class WideFollower : public QObject {
public:
    // `_last` starts at the present state, so `changed` is not called for it: the caller applies
    // the first form itself.
    WideFollower(QWidget* w, std::function<void(bool)> changed)
        : QObject(w), _w(w), _changed(std::move(changed)), _last(wideWindow(w))
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == _w && event->type() == QEvent::Show)
            bind();
        return false;
    }

private:
    void bind()
    {
        WindowMetrics* m = WindowMetrics::of(_w);
        // Moving to another window brings other metrics; the old connection is cut so that only
        // the present window is heard.
        if (m != _metrics) {
            if (_metrics)
                disconnect(_metrics, nullptr, this, nullptr);
            _metrics = m;
            connect(m, &WindowMetrics::wideChanged, this, [this] { check(); });
        }
        check();
    }
    void check()
    {
        const bool now = wideWindow(_w);
        if (now == _last)
            return;
        _last = now;
        _changed(now);
    }

    QWidget* _w;
    std::function<void(bool)> _changed;
    QPointer<WindowMetrics> _metrics;
    bool _last;
};

} // namespace

void followWide(QWidget* w, std::function<void(bool)> changed)
{
    if (w)
        new WideFollower(w, std::move(changed));
}

} // namespace kit
