#include "kit/base.h"

#include "kit/theme.h"
#include "kit/foundation/metrics.h"
#include "kit/keep.h"

#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <QRegularExpression>
#include <QWidget>

namespace kit {

using namespace foundation;

TextStyle ts(const QWidget* context, TsArgs args)
{
    TextStyle s;
    s.size = args.size;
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
    auto* w = qobject_cast<QWidget*>(context);
    QObject::connect(theme::notifier(), &theme::Notifier::changed, context, [w, restyle = std::move(restyle)] {
        if (w)
            keep::around(w, restyle);
        else
            restyle();
    });
}

namespace {

class SizeFollower;

// The followers of one window's crossings, told outermost first: a screen that makes its whole
// content again for the new size goes before what it holds, so nothing it is about to take down
// moves into a new form first.
class Crossings : public QObject {
public:
    explicit Crossings(WindowMetrics* m) : QObject(m)
    {
        connect(m, &WindowMetrics::wideChanged, this, [this] { tell(false); });
        connect(m, &WindowMetrics::fullChanged, this, [this] { tell(true); });
    }
    static Crossings* of(WindowMetrics* m)
    {
        for (QObject* o : m->children())
            if (auto* c = dynamic_cast<Crossings*>(o))
                return c;
        return new Crossings(m);
    }
    void add(SizeFollower* f, bool full) { (full ? _full : _wide).append(f); }
    void remove(SizeFollower* f)
    {
        _wide.removeAll(f);
        _full.removeAll(f);
    }

private:
    void tell(bool full);

    QList<QPointer<SizeFollower>> _wide;
    QList<QPointer<SizeFollower>> _full;
};

// Rebinds to the window's metrics whenever the widget is shown, since a widget built before
// it is placed sits in a window of its own until then. Under a hidden page or tab (another
// branch, the page under the one shown) a crossing waits until the widget is shown again: a
// screen moves into its new form once, whatever it crossed meanwhile.
class SizeFollower : public QObject {
public:
    enum class Line { wide, full };
    SizeFollower(QWidget* w, Line line, std::function<void(bool)> changed)
        : QObject(w), _w(w), _line(line), _changed(std::move(changed)), _last(now())
    {
        w->installEventFilter(this);
    }
    ~SizeFollower() override
    {
        if (_crossings)
            _crossings->remove(this);
    }

    QWidget* widget() const { return _w; }
    void settle() { check(); }
    void crossed()
    {
        // Hidden by something above it in a shown window: its own show checks again.
        if (!_w->isVisible() && !_w->isHidden() && _w->window() != _w && _w->window()->isVisible())
            return;
        check();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == _w && event->type() == QEvent::Show)
            bind();
        return false;
    }

private:
    bool now() const
    {
        if (_line == Line::wide)
            return wideWindow(_w);
        return isFullSize(_w->window()->size());
    }
    void bind()
    {
        WindowMetrics* m = WindowMetrics::of(_w);
        Crossings* crossings = m ? Crossings::of(m) : nullptr;
        if (crossings != _crossings) {
            if (_crossings)
                _crossings->remove(this);
            _crossings = crossings;
            if (crossings)
                crossings->add(this, _line == Line::full);
        }
        check();
    }
    void check()
    {
        const bool now = this->now();
        if (now == _last)
            return;
        _last = now;
        _changed(now);
    }

    QWidget* _w;
    Line _line;
    std::function<void(bool)> _changed;
    QPointer<Crossings> _crossings;
    bool _last;
};

int depthOf(const QWidget* w)
{
    int depth = 0;
    for (; w; w = w->parentWidget())
        ++depth;
    return depth;
}

// Outermost first, in their order otherwise; the ones gone are left out.
QList<QPointer<SizeFollower>> outermostFirst(const QList<QPointer<SizeFollower>>& followers)
{
    QList<std::pair<int, QPointer<SizeFollower>>> order;
    for (const QPointer<SizeFollower>& f : followers)
        if (f)
            order.append({depthOf(f->widget()), f});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QPointer<SizeFollower>> out;
    for (const auto& [depth, f] : std::as_const(order))
        out.append(f);
    return out;
}

void Crossings::tell(bool full)
{
    QList<QPointer<SizeFollower>>& list = full ? _full : _wide;
    list.removeAll(nullptr);
    // A follower taken down by one told before it is skipped.
    for (const QPointer<SizeFollower>& f : outermostFirst(list))
        if (f)
            f->crossed();
}

} // namespace

void followWide(QWidget* w, std::function<void(bool)> changed)
{
    if (w)
        new SizeFollower(w, SizeFollower::Line::wide, std::move(changed));
}

void followFull(QWidget* w, std::function<void(bool)> changed)
{
    if (w)
        new SizeFollower(w, SizeFollower::Line::full, std::move(changed));
}

void settleSizeClasses(QWidget* root)
{
    if (!root)
        return;
    QList<QPointer<SizeFollower>> found;
    for (QObject* o : root->findChildren<QObject*>())
        if (auto* f = dynamic_cast<SizeFollower*>(o))
            found.append(f);
    // As a crossing tells them: one may take down what is under it.
    for (const QPointer<SizeFollower>& f : outermostFirst(found))
        if (f)
            f->settle();
}

} // namespace kit
