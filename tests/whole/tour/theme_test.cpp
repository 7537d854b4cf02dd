// The theme switched while the client runs: the top bar, the side bar and the person's card
// paint in the new theme's colours at once, texts made before the change included.
#include <gtest/gtest.h>

#include <QImage>

#include "core/theme_mode.h"
#include "kit/theme.h"
#include "kit/foundation/animation.h"
#include "platform/time/timing.h"
#include "whole/tour/signed_in.h"

using namespace kit;

namespace {

int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The window as painted now, and the part of it that `w` covers.
QImage paintedUnder(QWidget* window, QWidget* w)
{
    const QImage all = window->grab().toImage();
    const qreal ratio = all.devicePixelRatio();
    const QRect r(w->mapTo(window, QPoint(0, 0)) * ratio, w->size() * ratio);
    return all.copy(r);
}

// The pixel farthest from `background`: the fullest ink of a text drawn on it.
QColor strongest(const QImage& image, QColor background)
{
    QColor best = background;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (distance(c, background) > distance(best, background))
                best = c;
        }
    return best;
}

class Theme : public tour::SignedIn<1280, 720> {
protected:
    void set(core::ThemeMode mode)
    {
        _app.box().read(core::themeModeProvider.notifier)->set(mode);
        test::settle(50);
    }

    // Each part's fill and the ink of each of its texts, against the set in effect.
    void expectPaintedIn(const VeColors& c, const char* when)
    {
        struct Part {
            const char* fill;
            const char* text;
        };
        const Part parts[] = {{"topBar", "topBar.title"}, {"sideBar", "sideBar.org"}, {"sideBar", "sideBar.name"}};
        for (const Part& part : parts) {
            QWidget* fill = _app.shown(QString::fromLatin1(part.fill));
            QWidget* text = _app.shown(QString::fromLatin1(part.text));
            ASSERT_TRUE(fill && text) << part.text;
            const QImage under = paintedUnder(_app.window(), text);
            const QColor background = paintedUnder(_app.window(), fill).pixelColor(2, 2);
            EXPECT_LE(distance(background, c.surface), 2)
                << when << ": " << part.fill << " is filled with " << background.name().toStdString();
            const QColor ink = strongest(under, background);
            EXPECT_LE(distance(ink, c.ink), 24)
                << when << ": " << part.text << " is drawn in " << ink.name().toStdString() << ", not in "
                << QColor(c.ink).name().toStdString();
        }
    }
};

TEST_F(Theme, BothWaysRepaintsTheBarsAndThePersonsCardAtOnce)
{
    _app.router()->go(QStringLiteral("/projects"));
    ASSERT_TRUE(_app.settle());
    set(core::ThemeMode::light);
    expectPaintedIn(VeColors::light(), "light at the start");
    set(core::ThemeMode::dark);
    expectPaintedIn(VeColors::dark(), "light -> dark");
    set(core::ThemeMode::light);
    expectPaintedIn(VeColors::light(), "dark -> light");
    // A screen that was hidden under another while the theme changed.
    _app.router()->push(QStringLiteral("/project/proj-kapoor-villa"));
    ASSERT_TRUE(_app.settle());
    set(core::ThemeMode::dark);
    _app.router()->maybePop();
    ASSERT_TRUE(test::waitUntil([&] { return _app.router()->location() == QLatin1String("/projects"); }));
    test::settle(50);
    expectPaintedIn(VeColors::dark(), "dark while the list was hidden");
}

} // namespace
