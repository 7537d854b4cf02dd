#include "kit/appearance.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QTextEdit>
#include <QTimer>

#include <optional>

#ifdef _WIN32
#include <QAbstractNativeEventFilter>
#include <QSettings>
#include <windows.h>
#endif

namespace kit {

namespace {

// What the widgets were given.
struct State {
    bool applied = false; // a theme is on the widgets
    bool styleSet = false;
    QPointer<QObject> inputStyler;           // gives the stock text inputs the current input rules
    QString inputSheet;                      // the rules the inputs carry
    std::optional<QPalette> platformPalette; // the platform's own, taken before ours replaced it
    // install(): what the root asked for.
    std::optional<VeTheme> light, dark;
    std::optional<Brightness> chosen; // none: the system's
    bool followerSet = false;
    Brightness lastSystem = Brightness::light;
};

State& state()
{
    static State s;
    return s;
}

QApplication* widgetsApp() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

#ifdef _WIN32
Brightness readWindowsMode()
{
    QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant v = personalize.value(QStringLiteral("AppsUseLightTheme"));
    return v.isValid() && v.toInt() == 0 ? Brightness::dark : Brightness::light;
}
#endif

void systemMaybeChanged();

// Hears the system's appearance change: on Windows the broadcast of "ImmersiveColorSet",
// elsewhere the platform's theme change.
class SystemFollower : public QObject
#ifdef _WIN32
    ,
                       public QAbstractNativeEventFilter
#endif
{
public:
    SystemFollower() : QObject(QCoreApplication::instance())
    {
#ifdef _WIN32
        QCoreApplication::instance()->installNativeEventFilter(this);
#else
        QCoreApplication::instance()->installEventFilter(this);
#endif
    }

#ifdef _WIN32
    ~SystemFollower() override
    {
        if (auto* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "windows_generic_MSG" || !message)
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_SETTINGCHANGE && msg->lParam
            && lstrcmpW(reinterpret_cast<LPCWSTR>(msg->lParam), L"ImmersiveColorSet") == 0)
            schedule();
        return false;
    }
#else
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ThemeChange)
            schedule();
        return false;
    }
#endif

private:
    // Every window hears the change; read the system once afterwards.
    void schedule()
    {
        if (_pending)
            return;
        _pending = true;
        QTimer::singleShot(0, this, [this] {
            _pending = false;
#ifndef _WIN32
            refreshPlatformPalette();
#endif
            systemMaybeChanged();
        });
    }

#ifndef _WIN32
    // Our palette covers every role; clearing it for a moment shows the platform's own again.
    static void refreshPlatformPalette()
    {
        auto* app = widgetsApp();
        auto& s = state();
        if (!app || !s.applied) {
            s.platformPalette.reset();
            return;
        }
        QApplication::setPalette(QPalette());
        s.platformPalette = QGuiApplication::palette();
        QApplication::setPalette(theme::current().palette);
    }
#endif

    bool _pending = false;
};

bool isTextInput(const QObject* o)
{
    return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QTextEdit*>(o)
        || qobject_cast<const QPlainTextEdit*>(o);
}

// The input rules go on each stock text input rather than on the application: a sheet on the
// application sends every widget's polish and paint through the style-sheet engine, which
// costs lists of plain rows a whole frame. A widget's own sheet is left alone.
class InputStyler : public QObject {
public:
    explicit InputStyler(QObject* app) : QObject(app) { app->installEventFilter(this); }

    bool eventFilter(QObject* o, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && isTextInput(o)) {
            auto* w = static_cast<QWidget*>(o);
            if (w->styleSheet().isEmpty())
                w->setStyleSheet(theme::current().styleSheet);
        }
        return false;
    }
};

// Qt draws the text cursor by inverting what lies under it: black on a white field, and no
// colour of the theme on a dark one. So the stock inputs draw none of their own and the
// focused one gets a mark in the theme's cursor colour, blinking as the system's does.
class CaretlessStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

constexpr int kCaretWidth = 1;

class CaretMark : public QWidget {
public:
    explicit CaretMark(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("textCursor"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), theme::current().cursor); }
};

// Follows the focused text input: places the mark where the input's own cursor would stand.
class Caret : public QObject {
public:
    explicit Caret(QApplication* app) : QObject(app)
    {
        connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
        _blink.setTimerType(Qt::CoarseTimer);
        connect(&_blink, &QTimer::timeout, this, [this] {
            _on = !_on;
            place();
        });
        connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this, [this] { wake(); });
        follow(QApplication::focusWidget());
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // A line lays its text out as it paints, so where the cursor stands is known after.
        if (event->type() == QEvent::Paint && !_placing) {
            _placing = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    _placing = false;
                    place();
                },
                Qt::QueuedConnection);
        } else if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            place();
        }
        return false;
    }

private:
    void follow(QWidget* now)
    {
        if (_input == now)
            return;
        for (const auto& c : std::as_const(_connections))
            disconnect(c);
        _connections.clear();
        if (_surface)
            _surface->removeEventFilter(this);
        _input = nullptr;
        _surface = nullptr;
        QWidget* surface = nullptr;
        if (auto* line = qobject_cast<QLineEdit*>(now)) {
            surface = line;
            _connections << connect(line, &QLineEdit::cursorPositionChanged, this, &Caret::wake)
                         << connect(line, &QLineEdit::textChanged, this, &Caret::wake)
                         << connect(line, &QLineEdit::selectionChanged, this, &Caret::wake);
        } else if (auto* text = qobject_cast<QTextEdit*>(now)) {
            text->setCursorWidth(0);
            surface = text->viewport();
            _connections << connect(text, &QTextEdit::cursorPositionChanged, this, &Caret::wake)
                         << connect(text, &QTextEdit::textChanged, this, &Caret::wake);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(now)) {
            plain->setCursorWidth(0);
            surface = plain->viewport();
            _connections << connect(plain, &QPlainTextEdit::cursorPositionChanged, this, &Caret::wake)
                         << connect(plain, &QPlainTextEdit::textChanged, this, &Caret::wake);
        }
        if (auto* area = qobject_cast<QAbstractScrollArea*>(now)) {
            for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                _connections << connect(bar, &QScrollBar::valueChanged, this, &Caret::place);
        }
        if (surface) {
            _input = now;
            _surface = surface;
            surface->installEventFilter(this);
            if (!_mark)
                _mark = new CaretMark(surface);
            else
                _mark->setParent(surface);
        }
        wake();
    }

    // Shown at once after every move or edit, then blinking.
    void wake()
    {
        _on = true;
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        if (_input && flash > 0)
            _blink.start(flash / 2);
        else
            _blink.stop();
        place();
    }

    bool editable() const
    {
        if (auto* line = qobject_cast<QLineEdit*>(_input))
            return !line->isReadOnly() && line->inputMask().isEmpty();
        if (auto* text = qobject_cast<QTextEdit*>(_input))
            return !text->isReadOnly();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(_input))
            return !plain->isReadOnly();
        return false;
    }

    // The cursor's rectangle on the surface, as Qt would draw it.
    QRect where() const
    {
        if (auto* line = qobject_cast<QLineEdit*>(_input)) {
            // The line's cursor rectangle leaves 5 pixels of room before the cursor.
            const QRect r = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            return {r.x() + 5, r.y(), kCaretWidth, r.height() - 1};
        }
        QRect r;
        if (auto* text = qobject_cast<QTextEdit*>(_input))
            r = text->cursorRect();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(_input))
            r = plain->cursorRect();
        return {r.x(), r.y(), kCaretWidth, r.height()};
    }

    void place()
    {
        if (!_mark)
            return;
        if (!_input || !_surface || _mark->parentWidget() != _surface || !_on || !editable()) {
            _mark->hide();
            return;
        }
        _mark->setGeometry(where());
        if (!_mark->isVisible()) {
            _mark->raise();
            _mark->show();
        }
    }

    QPointer<QWidget> _input, _surface;
    QPointer<CaretMark> _mark; // a child of the surface, so it goes with it
    QList<QMetaObject::Connection> _connections;
    QTimer _blink;
    bool _on = true;
    bool _placing = false; // a placement after the surface's paint is queued
};

// Inputs that carry the previous theme's rules, or none yet, take the new ones.
void restyleInputs(const QString& before, const QString& after)
{
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        if (!isTextInput(w))
            continue;
        const QString own = w->styleSheet();
        if (own.isEmpty() ? w->testAttribute(Qt::WA_WState_Polished) : own == before)
            w->setStyleSheet(after);
    }
}

void applyNow(const VeTheme& t)
{
    auto& s = state();
    theme::setCurrent(t);
    s.applied = true;
    if (widgetsApp()) {
        if (!s.platformPalette)
            s.platformPalette = QGuiApplication::palette();
        if (!s.styleSet) {
            if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
                QApplication::setStyle(new CaretlessStyle(fusion));
            new Caret(widgetsApp());
            s.styleSet = true;
        }
        const bool first = !s.inputStyler;
        if (first)
            s.inputStyler = new InputStyler(QCoreApplication::instance());
        QApplication::setPalette(t.palette);
        QApplication::setFont(t.font);
        if (first || s.inputSheet != t.styleSheet)
            restyleInputs(first ? QString() : s.inputSheet, t.styleSheet);
        s.inputSheet = t.styleSheet;
    }
    emit theme::notifier()->changed();
}

void applyInstalled(bool force)
{
    auto& s = state();
    if (!s.light || !s.dark)
        return;
    const Brightness b = theme::brightnessFor(s.chosen);
    if (!force && s.applied && theme::current().brightness == b)
        return;
    applyNow(b == Brightness::dark ? *s.dark : *s.light);
}

void systemMaybeChanged()
{
    auto& s = state();
    const Brightness now = theme::systemBrightness();
    if (now == s.lastSystem)
        return;
    s.lastSystem = now;
    if (!s.chosen)
        applyInstalled(false);
}

} // namespace

namespace theme {

void apply(const VeTheme& t) { applyNow(t); }

Brightness systemBrightness()
{
#ifdef _WIN32
    return readWindowsMode();
#else
    auto& s = state();
    return brightnessOfWindow(s.platformPalette ? s.platformPalette->color(QPalette::Window)
                                                : QGuiApplication::palette().color(QPalette::Window));
#endif
}

Brightness brightnessFor(std::optional<Brightness> chosen) { return chosen ? *chosen : systemBrightness(); }

void install(const VeTheme& light, const VeTheme& dark, std::optional<Brightness> chosen)
{
    auto& s = state();
    // Read the system before our palette hides the platform's.
    if (!s.followerSet && QCoreApplication::instance()) {
        s.lastSystem = systemBrightness();
        new SystemFollower;
        s.followerSet = true;
    }
    const bool first = !s.light;
    s.light = light;
    s.dark = dark;
    s.chosen = chosen;
    applyInstalled(first);
}

} // namespace theme

} // namespace kit
