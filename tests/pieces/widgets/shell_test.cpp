// The shell's pieces: tab buttons and their badges, the bar's height and counts, tapping tabs,
// the phone parts leaving on a wide window, and the connection strip's four seconds.
#include "fixture.h"

#include "core/realtime.h"
#include "platform/router/router.h"
#include "kit/foundation/text.h"
#include "scaffold/shell.h"
#include "scaffold/shell_bar.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPainterPath>
#include <QTest>
#include <QVBoxLayout>

#include <map>

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace scaffold;

using piecestest::Fixture;

TEST(TabButtons, NamesBadgesAndPlaces)
{
    piecestest::loadFonts();
    EXPECT_EQ(TabButton::spokenName("Chat", 0), "Chat");
    EXPECT_EQ(TabButton::spokenName("Chat", 3), "Chat, 3 waiting");
    EXPECT_EQ(TabButton::spokenName("Chat", 100), "Chat, 100 waiting");
    EXPECT_EQ(CountBadge::textOf(3), "3");
    EXPECT_EQ(CountBadge::textOf(99), "99");
    EXPECT_EQ(CountBadge::textOf(100), "99+");
    EXPECT_EQ(CountBadge::sizeFor(3).height(), 18);
    EXPECT_GE(CountBadge::sizeFor(3).width(), 18);
    EXPECT_GT(CountBadge::sizeFor(100).width(), CountBadge::sizeFor(3).width());

    ShellBar bar({.textScale = 1.0});
    bar.resize(420, bar.height());
    bar.show();
    bar.setCounts({0, 0, 0, 100, 0});
    bar.setCurrent(1);
    TabButton* chat = bar.tab(3);
    TabButton* projects = bar.tab(1);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(chat);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(QAccessible::Name), "Chat, 100 waiting");
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_FALSE(a->state().selected);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(projects)->state().selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar.tab(0))->text(QAccessible::Name), "Home");
    // The inner texts are not read on their own.
    EXPECT_EQ(a->childCount(), 0);

    // The badge stands 4 above and 10 beyond the icon's top right corner; no badge at 0.
    EXPECT_EQ(chat->badgeRect().top(), chat->iconRect().top() - 4);
    EXPECT_EQ(chat->badgeRect().right(), chat->iconRect().right() + 10);
    EXPECT_TRUE(projects->badgeRect().isEmpty());
    // A selected tab keeps the same places: the mark's room is kept when it is not drawn.
    EXPECT_EQ(projects->iconRect(), chat->iconRect());
    EXPECT_EQ(projects->indicatorRect().size(), QSizeF(44, 3));
    EXPECT_EQ(projects->labelRect().top(), projects->iconRect().bottom() + 4);
    // Cells span the bar under its line, the content in the middle on whole pixels: 71 - 62
    // leaves 4.5 above, drawn at 5.
    EXPECT_EQ(chat->height(), 71);
    EXPECT_EQ(chat->indicatorRect().top(), 5);
    for (int i = 0; i < 5; ++i) {
        bar.resize(421 + i, bar.height()); // odd and even cell widths
        for (const QRectF& r : {bar.tab(i)->indicatorRect(), bar.tab(i)->iconRect()})
            EXPECT_EQ(r, r.toRect().toRectF()) << i;
    }
}

TEST(TabButtons, OutlinedGlyphsTheSameWhenSelected)
{
    using shell_bar::TabGlyph;
    const std::pair<QString, TabGlyph> expected[] = {{"Home", TabGlyph::home},
                                                     {"Projects", TabGlyph::folder},
                                                     {"Buying", TabGlyph::cart},
                                                     {"Chat", TabGlyph::chat},
                                                     {"More", TabGlyph::menu}};
    // A point inside each shape's outline that an outlined glyph leaves open (24-unit grid).
    const std::map<TabGlyph, QPointF> hollow{{TabGlyph::home, {12, 11}},
                                             {TabGlyph::folder, {12, 13}},
                                             {TabGlyph::cart, {12, 8.5}},
                                             {TabGlyph::chat, {12, 9}},
                                             {TabGlyph::menu, {12, 9.5}}};
    for (size_t i = 0; i < 5; ++i) {
        const TabButton::Fields& tab = ShellBar::tabs()[i];
        SCOPED_TRACE(tab.label.toStdString());
        EXPECT_EQ(tab.label, expected[i].first);
        EXPECT_EQ(tab.icon, expected[i].second);
        EXPECT_EQ(tab.selectedIcon, tab.icon);
        const QPainterPath outline = shell_bar::tabGlyph(tab.icon);
        ASSERT_FALSE(outline.isEmpty());
        EXPECT_TRUE(QRectF(0, 0, 1, 1).contains(outline.boundingRect()));
        EXPECT_GT(outline.boundingRect().width(), 0.7);
        EXPECT_FALSE(outline.contains(hollow.at(tab.icon) / 24));
    }
    EXPECT_TRUE(shell_bar::tabGlyph(TabGlyph::none).isEmpty());

    // The selected tab paints the same shape, only in ink.
    ShellBar bar({.textScale = 1.0});
    bar.resize(420, bar.height());
    bar.show();
    const auto shape = [&](int tab) {
        TabButton* b = bar.tab(tab);
        const QImage img = b->grab(b->iconRect().toRect()).toImage();
        QList<bool> inked;
        const QColor ground = img.pixelColor(0, 0);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                inked << (img.pixelColor(x, y) != ground);
        return inked;
    };
    const auto unselected = shape(2);
    bar.setCurrent(2);
    EXPECT_EQ(shape(2), unselected);
    EXPECT_TRUE(unselected.contains(true));
}

TEST(ShellBarHeight, FollowsTheTextScaleWithinItsClamp)
{
    for (auto [scale, height] : {std::pair{0.8, 72}, {1.0, 72}, {1.3, 78}, {2.0, 84}}) {
        ShellBar bar({.textScale = scale});
        EXPECT_EQ(bar.height(), height) << scale;
    }
}

TEST_F(Fixture, ShellBarCountsAreOwnerOnlyForBuyingAndMore)
{
    _server.on("GET", "/api/v1/me/badges/",
               test::Reply::json(QJsonObject{{"purchases_to_approve", 4},
                                             {"join_requests", 2},
                                             {"expenses_to_pay", 3},
                                             {"chat", 7},
                                             {"to_approve", 9}}));
    const auto counts = [](const ShellBar& bar) {
        std::array<qint64, 5> out{};
        for (int i = 0; i < 5; ++i)
            out[size_t(i)] = bar.tab(i)->fields().count;
        return out;
    };
    setOwner(true);
    ShellBar bar({});
    EXPECT_EQ(counts(bar), (std::array<qint64, 5>{0, 0, 0, 0, 0})); // nothing until they arrive
    ASSERT_TRUE(test::waitUntil([&] { return counts(bar)[3] == 7; }));
    EXPECT_EQ(counts(bar), (std::array<qint64, 5>{0, 0, 4, 7, 5}));
    EXPECT_EQ(_server.requests("GET", "/api/v1/me/badges/").at(0).query("org"), "o1");
    setOwner(false);
    ASSERT_TRUE(test::waitUntil([&] { return counts(bar)[2] == 0; }));
    EXPECT_EQ(counts(bar), (std::array<qint64, 5>{0, 0, 0, 7, 0}));
}

namespace {

platform::router::Route page(const QString& path)
{
    return {.path = path, .builder = [path](const platform::router::RouteState&) {
                auto* w = new QWidget;
                w->setObjectName(path);
                return w;
            }};
}

// A router whose branches stand in the application's Shell.
class ShellFixture : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        shell_bar::resetPushUser();
        _window.resize(420, 800);
        auto* box = new QVBoxLayout(&_window);
        box->setContentsMargins(0, 0, 0, 0);
        platform::router::ShellRoute shell{
            .branches = {{.routes = {page("/home")}},
                         {.routes = {page("/projects"), page("/projects/:id")}},
                         {.routes = {page("/buying")}},
                         {.routes = {page("/chat")}},
                         {.routes = {page("/more")}}},
            .builder = [](platform::router::NavigationShell& nav) { return new Shell(&nav); }};
        _router = std::make_unique<platform::router::Router>(
            platform::router::RouterConfig{.routes = {shell}, .initialLocation = "/home"}, &_window);
        box->addWidget(_router->root());
        _window.show();
        piecestest::turn();
    }
    void TearDown() override
    {
        _router.reset();
        Fixture::TearDown();
    }

    ShellBar* bar() const { return _window.findChild<ShellBar*>(); }
    void tap(int index)
    {
        QTest::mouseClick(bar()->tab(index), Qt::LeftButton);
        piecestest::turn();
    }

    QWidget _window;
    std::unique_ptr<platform::router::Router> _router;
};

} // namespace

TEST_F(ShellFixture, TappingTabsSwitchesAndTheCurrentOneGoesBackToItsStart)
{
    ASSERT_TRUE(bar());
    EXPECT_EQ(bar()->current(), 0);
    _router->push("/projects/p1");
    piecestest::turn();
    EXPECT_EQ(_router->location(), "/projects/p1");
    EXPECT_EQ(bar()->current(), 1);
    EXPECT_TRUE(bar()->tab(1)->isSelected());

    tap(0);
    EXPECT_EQ(_router->location(), "/home");
    tap(1); // another tab: the branch as it was left
    EXPECT_EQ(_router->location(), "/projects/p1");
    tap(1); // the current tab: back to its first page
    EXPECT_EQ(_router->location(), "/projects");

    // The shell started push registration for the signed-in user, once per new user.
    EXPECT_EQ(shell_bar::lastPushUser(), "u1");
    setMe("");
    piecestest::turn();
    EXPECT_EQ(shell_bar::lastPushUser(), "u1");
    setMe("u2");
    ASSERT_TRUE(test::waitUntil([] { return shell_bar::lastPushUser() == "u2"; }));
}

TEST_F(ShellFixture, BarAndStripLeaveAtOnceOnAWideWindowAndComeBack)
{
    QWidget* strip = _window.findChild<QWidget*>("shell.strip");
    ASSERT_TRUE(strip && bar());
    EXPECT_TRUE(bar()->isVisibleTo(&_window));
    EXPECT_TRUE(strip->isVisibleTo(&_window));
    EXPECT_TRUE(strip->findChild<LiveStrip*>("liveStrip"));
    // The pages stand inside the shell on both sizes.
    EXPECT_TRUE(InShell::of(_window.findChild<QWidget*>("/home")));

    _window.resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar()->isVisibleTo(&_window));
    EXPECT_FALSE(strip->isVisibleTo(&_window));

    _window.resize(1000, 479); // wide needs 480 high too
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar()->isVisibleTo(&_window));
    EXPECT_TRUE(strip->isVisibleTo(&_window));
}

namespace {

// The real live connection on the loopback server, which says "ready" only when told.
class StripFixture : public Fixture {
protected:
    static constexpr double kScale = 0.05;
    static constexpr int kDelay = int(4000 * kScale); // the strip's 4 s

    void SetUp() override
    {
        Fixture::SetUp();
        platform::time::setScale(kScale);
        _server.onFrame([](test::TestServer& s, int index, const QString& frame) {
            if (QJsonDocument::fromJson(frame.toUtf8()).object().value("type").toString() == "ping")
                s.send(QJsonObject{{"type", "pong"}}, index);
        });
        _live = _box->read(realtimeProvider);
        _live->start();
        _holder.resize(420, 100);
        auto* column = new QVBoxLayout(&_holder);
        _strip = new LiveStrip;
        column->addWidget(_strip);
        _holder.show();
    }
    void TearDown() override
    {
        _live->stop();
        _live.reset();
        Fixture::TearDown();
    }

    // Says "ready" on connection n (0-based) once its "auth" has arrived.
    void ready(int n)
    {
        ASSERT_TRUE(_server.waitForWs(n + 1));
        ASSERT_TRUE(test::waitUntil([&] { return !_server.frames(n).isEmpty(); }));
        _server.send(QJsonObject{{"type", "ready"}}, n);
        ASSERT_TRUE(test::waitUntil([&] { return _live->connected(); }));
    }
    void drop(int n)
    {
        _server.drop(n);
        ASSERT_TRUE(test::waitUntil([&] { return !_live->connected(); }));
    }

    std::shared_ptr<Realtime> _live;
    QWidget _holder;
    LiveStrip* _strip = nullptr;
};

} // namespace

TEST_F(StripFixture, ShowsOnlyAfterFourUninterruptedSecondsDownAndHidesAtOnce)
{
    // Down from the start; up again before the delay: never shown.
    piecestest::turn();
    EXPECT_TRUE(_strip->counting());
    test::settle(kDelay / 2);
    ready(0);
    EXPECT_FALSE(_strip->counting());
    test::settle(kDelay + 50);
    EXPECT_FALSE(_strip->shown());
    EXPECT_FALSE(_strip->isVisible());

    // Down, briefly up, down again: the count starts again from the second loss.
    drop(0);
    EXPECT_TRUE(_strip->counting());
    ready(1);
    drop(1);
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(test::waitUntil([&] { return _strip->shown(); }, 5000));
    EXPECT_GE(since.elapsed(), kDelay * 9 / 10);
    EXPECT_TRUE(_strip->isVisible());
    // The whole message: the band is as tall as the wrapped text needs.
    auto* text = _strip->findChild<VText*>("liveStrip.text");
    piecestest::turn();
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_GT(text->heightForWidth(text->width()), 18); // more than one line at this width
    EXPECT_EQ(text->text(),
              "No connection. What you see may be old; it updates by itself when the connection is back.");

    // Back: hidden at once, taking no space.
    ready(2);
    EXPECT_FALSE(_strip->shown());
    EXPECT_FALSE(_strip->isVisible());
}

TEST(LiveStripAlone, WithoutALiveConnectionShowsNothing)
{
    LiveStrip strip;
    piecestest::turn();
    EXPECT_FALSE(strip.counting());
    EXPECT_FALSE(strip.shown());
}
