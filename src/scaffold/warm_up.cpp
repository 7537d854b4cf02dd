#include "scaffold/warm_up.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <vector>

#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "scaffold/avatar.h"
#include "scaffold/screen.h"

namespace scaffold {

using namespace kit;
using namespace kit::foundation;

namespace warm_up {

namespace {

// Long enough for the first page's own follow-up (its data, its second frame) to come first.
constexpr int kQuietMs = 150;
// Outlines per slice: a few milliseconds of work each.
constexpr int kIconsPerSlice = 24;

constexpr Icon kIcons[] = {
#define VELMO_WARM_ICON(name, code) Icon::name,
    VELMO_ICONS(VELMO_WARM_ICON)
#undef VELMO_WARM_ICON
};

bool g_started = false;
bool g_done = false;

// A window never shown: what goes in is laid out and painted the way a first frame would,
// and goes with it.
class Scratch {
public:
    explicit Scratch(QSize size) : _size(size), _column(new QVBoxLayout(&_window))
    {
        _window.setAttribute(Qt::WA_DontShowOnScreen);
        _window.resize(size);
    }
    template<class W>
    W* add(W* widget)
    {
        _column->addWidget(widget);
        return widget;
    }
    void paint()
    {
        _window.ensurePolished();
        _column->activate();
        QImage image(_size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        _window.render(&image);
    }

private:
    QSize _size;
    QWidget _window;
    QVBoxLayout* _column;
};

// Every character of everyday text, so that each glyph is shaped and drawn once at each style.
const QString& sample()
{
    static const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog. THE QUICK BROWN FOX "
                                               "JUMPS OVER THE LAZY DOG! 0123456789 · @#&%()[]-+=/,:;'\"?…–—");
    return text;
}

// One style per slice: each draws its glyphs for the first time.
void textStyle(TextStyle style)
{
    Scratch scratch({360, 160});
    scratch.add(new VText(VTextFields{.text = sample(), .style = std::move(style)}));
    scratch.paint();
}

// The editor's classes, document and style sheet first, then its painting, apart.
void bareEditor()
{
    Scratch scratch({360, 60});
    scratch.add(new PlainEditor(16, MessageField::kLineHeight));
    scratch.paint();
}

void textEditor()
{
    Scratch scratch({360, 160});
    auto* field = scratch.add(new MessageField({.hint = sample(), .maxLines = 5}));
    scratch.paint();
    // The typed text's layout, not only the placeholder's.
    field->setText(sample());
    scratch.paint();
}

void pictures()
{
    Scratch scratch({120, 120});
    scratch.add(new Avatar({.name = QStringLiteral("Warm Up"), .size = 32}));
    scratch.add(new BarButton({.icon = Icon::send}));
    scratch.paint();
}

std::vector<std::function<void()>> slices()
{
    std::vector<std::function<void()>> out;
    out.emplace_back([] { icons::fontFamily(); });
    for (size_t from = 0; from < std::size(kIcons); from += kIconsPerSlice)
        out.emplace_back([from] {
            for (size_t i = from; i < std::min(std::size(kIcons), from + kIconsPerSlice); ++i)
                icons::outline(kIcons[i]);
        });
    out.emplace_back(bareEditor);
    out.emplace_back(textEditor);
    for (const qreal size : {12.0, 13.0, 14.0, 15.0, 16.0})
        for (const int weight : {400, 600})
            out.emplace_back([size, weight] { textStyle(ts({.size = size, .weight = weight})); });
    // The wrapped body of a message, several lines at its line height.
    out.emplace_back([] { textStyle(ts({.height = 21})); });
    out.emplace_back(pictures);
    return out;
}

// Waits for the window's first page to paint, then runs the slices one per turn.
class Runner : public QObject {
public:
    Runner(QWidget* root, std::function<bool()> pageShown)
        : QObject(root), _root(root), _pageShown(std::move(pageShown))
    {
        qApp->installEventFilter(this);
    }
    ~Runner() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The root may be put in its window after this was made: the window is looked up now.
        if (event->type() != QEvent::Paint || !watched->isWidgetType() || !_root
            || static_cast<QWidget*>(watched)->window() != _root->window())
            return false;
        bool shown = false;
        try {
            shown = !_pageShown || _pageShown();
        } catch (const std::exception& e) {
            qWarning("The warm-up could not tell the page: %s", e.what());
        } catch (...) {
            qWarning("The warm-up could not tell the page");
        }
        if (!shown)
            return false;
        qApp->removeEventFilter(this);
        _slices = slices();
        QTimer::singleShot(kQuietMs, this, [this] { next(); });
        return false;
    }

private:
    void next()
    {
        if (_at >= _slices.size()) {
            g_done = true;
            deleteLater();
            return;
        }
        try {
            _slices[_at]();
        } catch (const std::exception& e) {
            qWarning("A warm-up step failed: %s", e.what());
        } catch (...) {
            qWarning("A warm-up step failed");
        }
        ++_at;
        QTimer::singleShot(0, this, [this] { next(); });
    }

    QPointer<QWidget> _root;
    std::function<bool()> _pageShown;
    std::vector<std::function<void()>> _slices;
    size_t _at = 0;
};

} // namespace

void afterFirstPage(QWidget* root, std::function<bool()> pageShown)
{
    if (g_started || !root)
        return;
    g_started = true;
    new Runner(root, std::move(pageShown));
}

bool done() { return g_done; }

} // namespace warm_up

} // namespace scaffold
  // namespace warm_up
