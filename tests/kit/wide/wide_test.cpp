/*
 * Drives a router in a real window and checks how slide-overs, dialogs and plain pages are shown,
 * closed and measured. A push goes through the router to the WidePresenter, which puts the page in
 * the stack or in a layer of the window's OverlayHost; the tests then compare the router's
 * location with the host's layers, since the two must change together. Removal may finish after
 * the call that causes it, so tests settle before they look for what has gone. The later tests
 * need no router: they check the scopes found by walking up the widget tree, the window's size
 * classes and the order in which widgets hear of a change between them.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"
#include "kit/base.h"
#include "scaffold/shell.h"
#include "kit/wide.h"

using namespace kit;
using namespace kit::foundation;
using namespace scaffold;

using platform::router::Page;
using platform::router::Route;
using platform::router::RouteState;
using platform::router::Router;

namespace {

// A screen with a field to hold focus and, when `tall`, more height than any window.
QWidget* screen(const QString& name, bool tall = false)
{
    auto* w = new QWidget;
    // The names are how the tests reach a screen: "slide:1" for the widget and "slide:1.field" for
    // its input.
    w->setObjectName(name);
    auto* column = new QVBoxLayout(w);
    auto* field = new QLineEdit;
    field->setObjectName(name + ".field");
    column->addWidget(field);
    if (tall)
        w->setMinimumHeight(3000);
    return w;
}

// Gives each test a fresh window with a router at /home. The window's tree holds the router's
// pages as well as the overlay layers, so find() reaches a screen wherever it is shown.
class WideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without animations a pushed layer stands at its final place at once, so its geometry can
        // be read straight after the push.
        kit::foundation::setAnimationsEnabled(false);
        _window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The name is captured by copy because the returned function is called when a route is
        // built, long after this lambda's argument has gone.
        auto builder = [](const QString& name) {
            return [name](const RouteState& s) { return screen(name + ":" + s.param("id")); };
        };
        _router = std::make_unique<Router>(platform::router::RouterConfig{
            .routes =
                {
                    Route{.path = "/home", .builder = [](const RouteState&) { return screen("home"); }},
                    Route{.path = "/other", .builder = [](const RouteState&) { return screen("other"); }},
                    Route{.path = "/slide/:id",
                          .pageBuilder =
                              [](const RouteState& s) {
                                  return new SlideOverPage(screen("slide:" + s.param("id")), s.pageKey);
                              }},
                    Route{.path = "/dialog/:id",
                          .pageBuilder =
                              [](const RouteState& s) {
                                  // The id "tall" picks the screen 3000 high, which no window here
                                  // can hold; other ids give a short one. 880 is the card's width
                                  // when the window has room for it.
                                  return new DialogPage(screen("dialog:" + s.param("id"), s.param("id") == "tall"),
                                                        s.pageKey, 880);
                              }},
                    Route{.path = "/plain/:id",
                          .pageBuilder =
                              [builder](const RouteState& s) {
                                  return new Page(builder("plain")(s), s.pageKey, int(PageKind::plain));
                              }},
                },
            .initialLocation = "/home",
            .presenter = std::make_shared<WidePresenter>(),
        });
        column->addWidget(_router->root());
        _window->resize(1280, 720);
        _window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
        // An exposed window isn't yet the active one, and the Esc test needs an active window for
        // a field to get the focus.
        _window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
        _host = OverlayHost::of(_window.get());
    }
    void TearDown() override
    {
        // Both settings are global and outlive the test. They are put back here too because a
        // failed ASSERT leaves a test before its own last lines.
        kit::foundation::setAnimationsEnabled(false);
        platform::time::setScale(1.0);
        // The router goes first, while the window and its overlay host still stand.
        _router.reset();
        _window.reset();
    }

    // Lets removed layers and pages go.
    void settle() { test::settle(20); }

    // Null when no widget has the name, which is how the tests see that a page has been deleted
    // and not just hidden.
    QWidget* find(const QString& name) const { return _window->findChild<QWidget*>(name); }
    Overlay* topLayer() const { return _host->top(); }

    std::unique_ptr<QWidget> _window;
    std::unique_ptr<Router> _router;
    // Not owned: it belongs to the window and must not be used after the window is reset.
    OverlayHost* _host = nullptr;
};

TEST_F(WideTest, SlideOverIsAPanelAtTheRightWhoseWidthFollowsTheWindow)
{
    _router->push("/slide/1");
    Overlay* layer = topLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->objectName(), "slideOverPage");
    // The alpha 0x52 is 82 of 255, about a third, so the page below shows through.
    EXPECT_EQ(layer->options().barrier, QColor(0, 0, 0, 0x52));
    EXPECT_EQ(layer->options().inMs, 180);
    EXPECT_EQ(layer->options().outMs, 140);
    EXPECT_EQ(layer->options().elevation, 16);
    EXPECT_EQ(PaneScope::kindOf(find("slide:1")), PaneKind::slide);
    EXPECT_TRUE(find("slide:1")->isVisible());
    EXPECT_TRUE(find("home")->isVisible()) << "the page below stays in view behind the barrier";

    // The widths lie on both sides of the two limits: 480 from 1200 up, 560 from 900 to 1199, and
    // the whole window below 900.
    const struct {
        int width;
        int panel;
    } cases[] = {{1600, 480}, {1200, 480}, {1199, 560}, {900, 560}, {899, 899}, {500, 500}};
    for (const auto& c : cases) {
        _window->resize(c.width, 720);
        // The layer stays open while the window changes, so its card has to follow. At 1600 it
        // starts at 1600 - 480 = 1120; at 899 it starts at 0.
        EXPECT_EQ(layer->cardRect(), QRect(c.width - c.panel, 0, c.panel, 720)) << c.width;
        EXPECT_EQ(wide::slideOverWidth(c.width), c.panel);
    }
}

TEST_F(WideTest, DialogIsACentredCardAtMostItsWidthWithMarginsByHeight)
{
    _router->push("/dialog/tall");
    Overlay* layer = topLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->objectName(), "dialogPage");
    EXPECT_EQ(layer->options().barrier, QColor(0, 0, 0, 0x73));
    EXPECT_FALSE(layer->options().dismissible);
    EXPECT_EQ(layer->options().inMs, 150);
    EXPECT_EQ(layer->options().outMs, 120);
    EXPECT_EQ(layer->options().elevation, 24);
    EXPECT_EQ(PaneScope::kindOf(find("dialog:tall")), PaneKind::dialog);

    // A content taller than the window: the card takes the height the margins leave.
    const struct {
        QSize window;
        QRect card;
    } cases[] = {
        {{1280, 720}, {200, 40, 880, 640}},
        {{1280, 701}, {200, 40, 880, 621}},
        {{1280, 700}, {200, 16, 880, 668}},
        {{700, 900}, {16, 40, 668, 820}}, // narrower than the card: 16 at each side
    };
    // At 1280 wide the sides are (1280 - 880) / 2 = 200. The margin above and below is 40 over a
    // height of 700 and 16 from there down: 701 - 80 = 621, but 700 - 32 = 668, so the slightly
    // lower window gets the taller card. At 700 wide the card shrinks to 700 - 32 = 668.
    for (const auto& c : cases) {
        _window->resize(c.window);
        EXPECT_EQ(layer->cardRect(), c.card) << c.window.width() << "x" << c.window.height();
    }
}

TEST_F(WideTest, ShortDialogIsAsHighAsItsContent)
{
    _router->push("/dialog/1");
    Overlay* layer = topLayer();
    ASSERT_NE(layer, nullptr);
    const QRect card = layer->cardRect();
    EXPECT_EQ(card.width(), 880);
    // A loose bound, since the height of the field depends on the style and font; it only has to
    // be far from the 640 a tall content gets.
    EXPECT_LT(card.height(), 200);
    EXPECT_NEAR(card.center().y(), 360, 1) << "centred vertically";
}

TEST_F(WideTest, SlideOverBarrierTapIsABackActionThatAPageMayRefuse)
{
    _router->push("/slide/1");
    QWidget* barrier = topLayer()->barrier();
    // In a window 1280 wide the panel starts at 800, so this point is on the barrier.
    const QPoint outside(100, 300);

    auto* page = Page::of(find("slide:1"));
    ASSERT_NE(page, nullptr);
    // The refusal must hold on both sides: the location stays and so does the layer. Were only one
    // to change, the router and the screen would disagree.
    page->setMayPop([] { return false; });
    QTest::mouseClick(barrier, Qt::LeftButton, {}, outside);
    settle();
    EXPECT_EQ(_router->location(), "/slide/1");
    EXPECT_EQ(_host->layers().size(), 1);

    // An empty function takes the refusal away, and the same tap now pops.
    page->setMayPop({});
    QTest::mouseClick(barrier, Qt::LeftButton, {}, outside);
    settle();
    EXPECT_EQ(_router->location(), "/home");
    EXPECT_TRUE(_host->layers().isEmpty());
    EXPECT_EQ(find("slide:1"), nullptr) << "the page goes with its layer";
}

TEST_F(WideTest, SlideOverBarrierReadsAsACloseButton)
{
    _router->push("/slide/1");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(topLayer()->barrier());
    ASSERT_NE(a, nullptr);
    // The barrier is a bare surface, so its role and name are what a screen reader has to go by.
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), "Close");
}

TEST_F(WideTest, DialogBarrierTapDoesNothing)
{
    _router->push("/dialog/1");
    // The card starts at x 200, so this point is on the barrier. The settling gives a wrongly
    // started close time to show.
    QTest::mouseClick(topLayer()->barrier(), Qt::LeftButton, {}, QPoint(20, 20));
    settle();
    EXPECT_EQ(_router->location(), "/dialog/1");
    EXPECT_EQ(_host->layers().size(), 1);
}

TEST_F(WideTest, EscIsABackActionOnSlideOversAndDialogs)
{
    // Each round ends back at /home with no layers, so the second starts where the first did.
    for (const QString& place : {QStringLiteral("slide"), QStringLiteral("dialog")}) {
        SCOPED_TRACE(place.toStdString());
        _router->push("/" + place + "/1");
        QWidget* field = find(place + ":1.field");
        ASSERT_NE(field, nullptr);
        // The focus may arrive after the push returns, hence the wait. Esc is sent to the field,
        // so it has to get from there up to the layer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 1000)) << "focus moves into the layer";

        Page::of(field)->setMayPop([] { return false; });
        QTest::keyClick(field, Qt::Key_Escape);
        settle();
        EXPECT_EQ(_router->location(), "/" + place + "/1");

        Page::of(field)->setMayPop({});
        QTest::keyClick(field, Qt::Key_Escape);
        settle();
        EXPECT_EQ(_router->location(), "/home");
        EXPECT_TRUE(_host->layers().isEmpty());
    }
}

TEST_F(WideTest, APagePushedAboveAPanelCoversItUntilPopped)
{
    _router->push("/slide/1");
    _router->push("/plain/2");
    // The plain page gets a layer of its own here. In the stack it would lie under the panel that
    // it has to cover.
    ASSERT_EQ(_host->layers().size(), 2);
    Overlay* cover = topLayer();
    EXPECT_EQ(cover->objectName(), "pageLayer");
    EXPECT_EQ(cover->cardRect(), _window->rect());
    EXPECT_TRUE(find("plain:2")->isVisible());

    // Esc on a page does what it does on any page: nothing.
    QTest::keyClick(find("plain:2.field"), Qt::Key_Escape);
    settle();
    EXPECT_EQ(_router->location(), "/plain/2");

    // Popping takes away the cover alone; the panel below must still be the same open page.
    _router->pop();
    settle();
    EXPECT_EQ(_router->location(), "/slide/1");
    ASSERT_EQ(_host->layers().size(), 1);
    EXPECT_EQ(topLayer()->objectName(), "slideOverPage");
    EXPECT_TRUE(find("slide:1")->isVisible());

    // Unlike a pop, go() replaces the whole stack, so the panel's layer has to leave although
    // nobody closed it.
    _router->go("/other");
    settle();
    EXPECT_TRUE(_host->layers().isEmpty());
    EXPECT_TRUE(find("other")->isVisible());
}

TEST_F(WideTest, PlainPagesStandInTheStack)
{
    _router->push("/plain/1");
    // With no layer open below it, a plain page needs none itself; compare the test above, where
    // the panel forces one.
    EXPECT_TRUE(_host->layers().isEmpty());
    EXPECT_TRUE(find("plain:1")->isVisible());
    EXPECT_FALSE(find("home")->isVisible()) << "a page is opaque";
    _router->pop();
    settle();
    EXPECT_TRUE(find("home")->isVisible());
}

TEST_F(WideTest, PagesPoppedWhileTheyMoveGoWithTheirFadedLayer)
{
    kit::foundation::setAnimationsEnabled(true);
    platform::time::setScale(0.1);
    _router->push("/slide/1");
    // The pointer turns null when the widget is deleted, so it can be watched after the pop; a raw
    // one would dangle.
    QPointer<QWidget> slide = find("slide:1");
    // Makes sure that the pop below meets the panel while it is still coming in; otherwise the
    // test would pass without trying that case.
    ASSERT_TRUE(topLayer() && topLayer()->isAnimating());
    // There is no settling between these calls, so the dialog comes and goes while the panel's
    // layer may still be leaving. Each layer must take its own page with it.
    _router->pop();
    _router->push("/dialog/1");
    _router->pop();
    // The layers take time to fade, so this waits for the outcome, at most 2 seconds, and not for
    // a fixed time.
    EXPECT_TRUE(test::waitUntil([&] { return !slide && !find("dialog:1"); }, 2000));
    EXPECT_TRUE(_host->layers().isEmpty());
    EXPECT_TRUE(find("home")->isVisible());
    kit::foundation::setAnimationsEnabled(false);
    platform::time::setScale(1.0);
}

TEST_F(WideTest, LayersGoWithTheirRouter)
{
    _router->push("/slide/1");
    _router->push("/dialog/1");
    ASSERT_EQ(_host->layers().size(), 2);
    // The window and its host live on, so layers left behind would still be found. The second
    // reset in TearDown then has nothing to do.
    _router.reset();
    settle();
    EXPECT_TRUE(_host->layers().isEmpty());
    EXPECT_EQ(find("slide:1"), nullptr);
}

TEST_F(WideTest, LeaveClosesAPaneOrPopsOrGoesHome)
{
    // In a slide-over: the route is popped.
    _router->push("/slide/1");
    // The call takes a widget, not a path: what leaving means is found from where that widget
    // sits.
    wide::leave(find("slide:1"));
    settle();
    EXPECT_EQ(_router->location(), "/home");

    // First page of its stack: home.
    _router->go("/other");
    wide::leave(find("other"));
    settle();
    EXPECT_EQ(_router->location(), "/home");

    // In a pane: its onClose, or nothing without one; the route stays either way.
    int closed = 0;
    auto* inner = new QLabel("detail");
    auto* pane = new PaneScope(PaneKind::pane, inner, [&] { ++closed; });
    // The pane sits inside the home page, so inner has both a pane and a page above it and the
    // pane must win.
    find("home")->layout()->addWidget(pane);
    wide::leave(inner);
    EXPECT_EQ(closed, 1);
    // Without a callback the pane still stops the call. If it went on to the page, the router
    // would be asked to leave.
    pane->setOnClose({});
    wide::leave(inner);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(_router->location(), "/home");
}

TEST_F(WideTest, OpenPathAsksTheNearestOpenerBeforePushing)
{
    QStringList asked;
    bool accept = true;
    auto* row = new QLabel("row");
    auto* opener = new Opener(
        [&](const QString& path) {
            asked << path;
            return accept;
        },
        std::nullopt, row);
    find("home")->layout()->addWidget(opener);

    wide::openPath(row, "/slide/7");
    EXPECT_EQ(asked, QStringList{"/slide/7"});
    EXPECT_EQ(_router->location(), "/home") << "the opener showed it itself";

    // The same row and opener, now refusing, so the path is pushed after all.
    accept = false;
    wide::openPath(row, "/slide/8");
    EXPECT_EQ(_router->location(), "/slide/8");
    _router->pop();
    settle();

    // No opener above: pushed.
    wide::openPath(find("home.field"), "/plain/9");
    EXPECT_EQ(_router->location(), "/plain/9");
    _router->pop();
    settle();

    // From outside every page (a sheet on the overlay host): the window's router.
    auto* sheetRow = new QLabel("in a sheet");
    _host->open(sheetRow, OverlayOptions::bottomSheet());
    EXPECT_EQ(wide::routerOf(sheetRow), _router.get());
    wide::openPath(sheetRow, "/plain/10");
    EXPECT_EQ(_router->location(), "/plain/10");
}

TEST(WideScopes, NotifyOnlyWhenTheirValueChanges)
{
    PaneScope scope(PaneKind::pane, new QLabel);
    QSignalSpy kinds(&scope, &PaneScope::kindChanged);
    scope.setKind(PaneKind::pane);
    // A new callback is no change of kind, so it stays silent like setting the same kind again.
    scope.setOnClose([] {});
    EXPECT_EQ(kinds.count(), 0);
    scope.setKind(PaneKind::slide);
    EXPECT_EQ(kinds.count(), 1);

    Opener opener([](const QString&) { return true; }, QStringLiteral("/task/1"), new QLabel);
    QSignalSpy paths(&opener, &Opener::pathChanged);
    opener.setPath(QStringLiteral("/task/1"));
    EXPECT_EQ(paths.count(), 0);
    // Clearing the path and setting another are two changes. Going from "/task/1" to none counts,
    // as having no path is a value of its own.
    opener.setPath(std::nullopt);
    opener.setPath(QStringLiteral("/task/2"));
    EXPECT_EQ(paths.count(), 2);
}

TEST(WideScopes, LookUpsWalkUpTheTree)
{
    QWidget outside;
    // With nothing above it a widget counts as being on a page, outside the shell and without a
    // router; the look-ups answer with these defaults.
    EXPECT_EQ(PaneScope::kindOf(&outside), PaneKind::page);
    EXPECT_FALSE(InShell::of(&outside));
    EXPECT_EQ(wide::routerOf(&outside), nullptr);

    auto* deep = new QLabel;
    auto* middle = new QWidget;
    (new QVBoxLayout(middle))->addWidget(deep);
    // From the outside in: slide, pane, shell, middle, deep. The walk starts at deep and passes
    // the shell before it meets the pane, and it must stop there and not go on to the slide.
    PaneScope outer(PaneKind::slide, new PaneScope(PaneKind::pane, new InShell(middle)));
    EXPECT_EQ(PaneScope::kindOf(deep), PaneKind::pane) << "the nearest scope";
    EXPECT_TRUE(InShell::of(deep));
}

TEST(WideContextTest, BreakpointsOfTheWindow)
{
    // Both classes need a height of at least 480: wide from a width of 900, full from 1200. So
    // 1600 x 479 is neither, however broad, and 1199 x 800 is wide but not full.
    const struct {
        QSize size;
        bool wide, full;
    } cases[] = {
        {{900, 480}, true, false},  {{899, 800}, false, false}, {{1600, 479}, false, false},
        {{1199, 800}, true, false}, {{1200, 480}, true, true},  {{1200, 479}, false, false},
    };
    QWidget window;
    // The question is put to a child that is never resized itself, so the answers can only come
    // from its window.
    auto* child = new QWidget(&window);
    for (const auto& c : cases) {
        window.resize(c.size);
        EXPECT_EQ(WideContext::isWide(child), c.wide) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(WideContext::isFull(child), c.full) << c.size.width() << "x" << c.size.height();
    }
    EXPECT_FALSE(WideContext::isWide(nullptr));
    // The same limit as for the dialog cards: 40 above and below over 700, 16 at 700 itself, and
    // 16 at the sides in both.
    EXPECT_EQ(wide::dialogMargins({1000, 701}), QMargins(16, 40, 16, 40));
    EXPECT_EQ(wide::dialogMargins({1000, 700}), QMargins(16, 16, 16, 16));
}

} // namespace

TEST(WideIds, IdentifierAfterThePrefix)
{
    struct Row {
        const char* location;
        std::optional<QString> id;
    };
    // Only a single plain segment after the prefix is an id. The word "new", a further segment or
    // a query gives none, and a bare prefix gives no value, not an empty string.
    const Row rows[] = {
        {"/task/7", QString("7")},      {"/task/", std::nullopt},        {"/task/new", std::nullopt},
        {"/task/7/edit", std::nullopt}, {"/task/7?tab=x", std::nullopt}, {"/project/7", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(wide::idIn(row.location, "/task/"), row.id) << row.location;
}

TEST(WideIds, OpenHereFollowsTheNearestOpener)
{
    auto* row = new QWidget;
    QWidget lone;
    // With no opener above it nothing counts as open, whatever the path.
    EXPECT_FALSE(wide::isOpenHere(&lone, "/task/1"));
    Opener opener([](const QString&) { return true; }, QString("/task/1"), row);
    EXPECT_TRUE(wide::isOpenHere(row, "/task/1"));
    EXPECT_FALSE(wide::isOpenHere(row, "/task/2"));
    // An opener without a path has nothing open, so the path that matched before no longer does.
    opener.setPath(std::nullopt);
    EXPECT_FALSE(wide::isOpenHere(row, "/task/1"));
}

// A crossing reaches what holds a part before the part (a screen that makes its content again
// goes before what it is about to take down), and a part under a hidden page hears of it only
// once shown, once, however many crossings it missed.
TEST(Crossings, OuterFirstAndAHiddenPartWhenShownOnce)
{
    QWidget window;
    window.resize(1280, 720);
    auto* column = new QVBoxLayout(&window);
    auto* outer = new QWidget;
    auto* inner = new QWidget(outer);
    new QVBoxLayout(outer);
    outer->layout()->addWidget(inner);
    // Hidden further down while the window changes size, so that held misses the changes.
    auto* page = new QWidget; // a page under the one shown
    auto* held = new QWidget(page);
    column->addWidget(outer);
    column->addWidget(page);
    QStringList heard;
    // The inner part follows first, as a screen's own form does.
    kit::followWide(inner, [&](bool wide) { heard << QStringLiteral("inner %1").arg(wide); });
    kit::followWide(outer, [&](bool wide) { heard << QStringLiteral("outer %1").arg(wide); });
    kit::followWide(held, [&](bool wide) { heard << QStringLiteral("held %1").arg(wide); });
    kit::followFull(outer, [&](bool full) { heard << QStringLiteral("full %1").arg(full); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    page->hide();
    // Drops what was heard while the window was first shown; only the changes below count.
    heard.clear();

    window.resize(420, 860);
    QApplication::processEvents();
    // 1280 to 420 leaves both size classes. The inner part registered first but hears second, so
    // the nesting sets the order and not the registration. Nothing comes from held, whose page is
    // hidden.
    EXPECT_EQ(heard, (QStringList{"outer 0", "inner 0", "full 0"}));
    window.resize(1000, 720);
    window.resize(420, 860);
    // Drops what the visible parts heard of the last two changes, so the list holds only what
    // showing the page brings. No event turn follows show(), so the report has to come within that
    // call.
    heard.clear();
    page->show();
    EXPECT_EQ(heard, QStringList{"held 0"}) << "three crossings missed, told once";
    page->hide();
    // Up and down again while hidden: two crossings that end in the narrow class held was last
    // told of.
    window.resize(1280, 720);
    window.resize(420, 860);
    heard.clear();
    page->show();
    EXPECT_EQ(heard, QStringList{}) << "back in the size class it saw last: nothing to hear";
}
