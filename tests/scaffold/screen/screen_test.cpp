/*
 * Checks how one screen description is laid out as a phone page, a wide page in a frame, a
 * slide-over, a dialog or a side pane, and how a foot bar arranges its buttons. The fixture puts a
 * router into a window, with routes that return the same sample screen; its tests navigate and
 * then look up widgets in the page on top. The other tests place a screen, a pane scope or a foot
 * bar straight into a window of their own. Changes of route and form are polled for, since they
 * may need turns of the event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <stdexcept>

#include "core/api.h"
#include "kit/theme.h"
#include "platform/router/router.h"
#include "platform/router/shell.h"
#include "support/wait.h"
#include "kit/foundation/animation.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/text.h"
#include "scaffold/screen.h"
#include "scaffold/shell.h"
#include "scaffold/wide_frame.h"
#include "kit/cards.h"

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace scaffold;

using platform::router::Route;
using platform::router::RouteState;
using platform::router::Router;

namespace {

// The sample screen: a field, an optional tall filler, one action and a foot bar.
struct Sample {
    // Both pointers are borrowed from the widget tree that sample() built, and hold only as long
    // as that tree lives.
    QLineEdit* field = nullptr;
    Screen* screen = nullptr;
};

// Builds a fresh, parentless widget on each call, so whoever receives it has to give it a parent.
// `out` is filled in just before the return and lets a test reach the inner widgets without
// searching for them.
QWidget* sample(const QString& name, bool tall = false, Sample* out = nullptr)
{
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit;
    field->setObjectName("field");
    // The null entry puts a gap into the list of children, so each test on a sample screen also
    // runs with a child that is absent.
    QList<QWidget*> children{field, nullptr};
    if (tall) {
        auto* filler = new QWidget;
        filler->setObjectName("filler");
        // Far taller than the windows used here: in one 720 high, more than 2000 pixels are left
        // to scroll, which gives the resize test room for its offset of 500.
        filler->setMinimumHeight(3000);
        children << filler;
    }
    auto* action = new BarButton({.icon = Icon::edit, .tooltip = "Edit"});
    // The tests find the action by this name wherever the form has put it: in the app bar on the
    // phone, in the frame's top bar on a wide window.
    action->setObjectName("sample.action");
    auto* screen = new Screen({
        .title = "Sample",
        .children = children,
        .actions = QList<QWidget*>{action},
        .footer = new FootBar({.buttons = {new VeButton({.label = "Save", .onPressed = [] {}})}}),
    });
    column->addWidget(screen);
    if (out)
        *out = {field, screen};
    return w;
}

// Passes null through, so a missing page ends in a failed ASSERT_TRUE in the test and not in a
// crash here.
Screen* screenIn(QWidget* w) { return w ? w->findChild<Screen*>() : nullptr; }

class ScaffoldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerFonts(); }
    // Without animations the tests can compare sizes and positions soon after a change, with no
    // half-way values to wait out.
    void SetUp() override { kit::foundation::setAnimationsEnabled(false); }
    void TearDown() override
    {
        // The router goes first. Its root widget became a child of the window when open() added it
        // to the layout, so deleting the window first would delete that widget while the router
        // still exists.
        _router.reset();
        _window.reset();
    }

    // A window of `size` with a router: "/home" first, "/other" plain, "/slide/:id" and
    // "/dialog/:id" as layers, "/more".
    void open(QSize size, bool withShell = false)
    {
        // Filled in order: the window and its column, the routes, the router that builds the first
        // page, and only then the size and the show. The first visible layout is therefore already
        // made for `size`.
        _window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        QList<platform::router::RouteEntry> routes;
        // With the shell, "/home" and "/more" each become a branch of it, and `_home` stays empty
        // because that builder passes no `out`. Tests of the shell have to reach the screen
        // through top().
        if (withShell) {
            routes << platform::router::ShellRoute{
                .branches = {platform::router::ShellBranch{
                                 .routes = {Route{.path = "/home",
                                                  .builder = [](const RouteState&) { return sample("home"); }}}},
                             platform::router::ShellBranch{
                                 .routes = {Route{.path = "/more",
                                                  .builder = [](const RouteState&) { return sample("more"); }}}}},
                .builder = [](platform::router::NavigationShell& s) { return new Shell(&s); },
            };
        } else {
            // Only this "/home" is tall and fills `_home`. The pointers are written when the
            // router runs the builder, so they can be read after open() and refer to the page
            // built last.
            routes << Route{.path = "/home",
                            .builder = [this](const RouteState&) { return sample("home", true, &_home); }}
                   << Route{.path = "/more", .builder = [](const RouteState&) { return sample("more"); }};
        }
        // These routes stand beside the shell, not in it, and are the same in both set-ups. The
        // two layers hand on the state's page key, and the dialog also gets 560 as its last
        // argument.
        routes << Route{.path = "/other", .builder = [](const RouteState&) { return sample("other"); }}
               << Route{.path = "/slide/:id",
                        .pageBuilder =
                            [](const RouteState& s) { return new SlideOverPage(sample("slide"), s.pageKey); }}
               << Route{.path = "/dialog/:id", .pageBuilder = [](const RouteState& s) {
                            return new DialogPage(sample("dialog"), s.pageKey, 560);
                        }};
        _router = std::make_unique<Router>(platform::router::RouterConfig{
            .routes = routes, .initialLocation = "/home", .presenter = std::make_shared<WidePresenter>()});
        // Adding the root to the layout makes it a child of the window; from here on both the
        // router and the window refer to it.
        column->addWidget(_router->root());
        _window->resize(size);
        _window->show();
        // A fatal assertion leaves only the function it stands in. If the window does not appear,
        // open() returns early and the test goes on, which is one reason why the tests check top()
        // before using it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
        // Qt gives keyboard focus only within the active window, so the resize test could not read
        // QApplication::focusWidget() without this.
        _window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
    }

    // A slide-over and a dialog hand out their content through screen(), so the search starts
    // there; for other pages it starts at the page itself. Called again after each navigation,
    // because the page on top has changed and an earlier pointer may be gone.
    Screen* top() const
    {
        platform::router::Page* page = _router->topPage();
        if (auto* p = qobject_cast<SlideOverPage*>(page))
            return screenIn(p->screen());
        if (auto* p = qobject_cast<DialogPage*>(page))
            return screenIn(p->screen());
        return screenIn(page);
    }

    // Declared before the router: members are destroyed in reverse order, so the router would go
    // first even without TearDown().
    std::unique_ptr<QWidget> _window;
    std::unique_ptr<Router> _router;
    Sample _home;
};

// Reads the accessible name and not QWidget::toolTip(), so what is compared is the label a screen
// reader gets. A null widget gives an empty text, which fails the comparison without a crash.
QString tooltipOf(QWidget* w) { return w ? w->accessibleName() : QString(); }

// A phone-sized list screen whose pull runs `onRefresh`, shown in `window`.
Screen* pullableScreen(QWidget& window, std::function<QCoro::Task<>()> onRefresh)
{
    // The window owns the layout and, through it, the screen, so the returned pointer is good only
    // while `window` lives. Callers still have to wait for the window to be exposed before they
    // send wheel events.
    auto* column = new QVBoxLayout(&window);
    auto* screen = new Screen({.title = "List", .children = {new QWidget}, .onRefresh = std::move(onRefresh)});
    column->addWidget(screen);
    window.resize(420, 860);
    window.show();
    return screen;
}

// One notch of the wheel over the list, `dy` up (positive) or down.
void wheel(Screen* screen, int dy)
{
    // A scroll area receives its wheel events through the viewport, so that is where the event has
    // to go. sendEvent() delivers it before returning, and a test can read the effect on the next
    // line.
    QWidget* viewport = screen->list()->viewport();
    // The event carries both kinds of distance: for `dy` 40 a pixel delta of 40 and an angle delta
    // of 80. It has no scroll phase, as with a plain mouse wheel.
    QWheelEvent e(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(0, dy), QPoint(0, dy * 2),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &e);
}

} // namespace

TEST_F(ScaffoldTest, PhonePageHasAnAppBarWithTheMenuButtonOnlyAsTheFirstRouteOutsideTheShell)
{
    // 420 wide gives the phone form, and "/home" is the initial location, so there is no route
    // behind it to go back to.
    open({420, 860});
    Screen* s = top();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->form(), Screen::Form::phone);
    auto* bar = s->findChild<QWidget*>("appBar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->height(), 60);
    EXPECT_TRUE(s->findChild<QWidget*>("sample.action")->isVisibleTo(bar));
    // The foot bar hangs directly on the form widget and not inside the list, so it does not
    // scroll away with the content.
    EXPECT_EQ(s->findChild<QWidget*>("footBar")->parentWidget(), s->formWidget());
    auto* lead = s->findChild<Pressable*>("appBar.leading");
    ASSERT_TRUE(lead);
    EXPECT_EQ(tooltipOf(lead), "Menu");
    // A route behind: the back arrow.
    _router->push("/other");
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/other"; }));
    // The location can change before the new page is laid out; this leaves the event loop time to
    // finish before top() is asked for the new screen.
    test::settle(10);
    auto* back = top()->findChild<Pressable*>("appBar.leading");
    ASSERT_TRUE(back);
    EXPECT_EQ(tooltipOf(back), "Back");
    _router->pop();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/home"; }));
    // The menu replaces the location by "/more".
    lead = top()->findChild<Pressable*>("appBar.leading");
    // Looked up again from top() after the pop, since the button found before the push may belong
    // to a form that has been rebuilt.
    lead->click();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/more"; }));
    // The location alone would read "/more" after a push as well. That nothing can be popped shows
    // that "/home" was replaced.
    EXPECT_FALSE(_router->canPop());
}

TEST_F(ScaffoldTest, PhonePageInsideTheShellHasNoMenuButton)
{
    open({420, 860}, true);
    Screen* s = top();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->findChild<QWidget*>("appBar"));
    // Still a phone page with an app bar, and still the first route; the shell around it is the
    // only difference from the test before, and it takes the leading button away.
    EXPECT_FALSE(s->findChild<QWidget*>("appBar.leading"));
}

TEST_F(ScaffoldTest, WidePageStandsInTheFrameWithTheTitleInTheTopBar)
{
    open({1280, 720});
    Screen* s = top();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->form(), Screen::Form::wide);
    ASSERT_TRUE(s->frame());
    EXPECT_FALSE(s->findChild<QWidget*>("appBar"));
    auto* title = s->frame()->topBar()->findChild<VText*>("topBar.title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Sample");
    // The action was given to the screen but has to end up inside the frame's top bar, so ancestry
    // is checked and not just existence.
    EXPECT_TRUE(s->frame()->topBar()->isAncestorOf(s->findChild<QWidget*>("sample.action")));
    // The list: 32 at the sides, 28 on top, 40 below, at most 720 wide.
    EXPECT_EQ(s->list()->margins(), QMargins(32, 28, 32, 40));
    EXPECT_EQ(s->list()->maxWidth(), 720);
    // The limit really applies here: a window of 1280 less the side bar of 232 leaves 1048, and 32
    // at each side still leaves 984, well over 720.
    EXPECT_LE(s->list()->column()->width(), 720);
}

TEST_F(ScaffoldTest, SlideOverAndDialogHaveTheirOwnCloseButtons)
{
    open({1280, 720});
    _router->push("/slide/1");
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/slide/1"; }));
    Screen* slide = top();
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->form(), Screen::Form::slide);
    auto* header = slide->findChild<QWidget*>("pane.header");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->height(), 56);
    auto* close = slide->findChild<Pressable*>("pane.close");
    ASSERT_TRUE(close);
    EXPECT_EQ(tooltipOf(close), "Close");
    EXPECT_EQ(slide->list()->margins(), QMargins(24, 20, 24, 28));
    // The button has to go through the router, so the proof is the location and not merely that
    // the layer has vanished.
    close->click();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/home"; }));

    _router->push("/dialog/1");
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/dialog/1"; }));
    Screen* dialog = top();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->form(), Screen::Form::dialog);
    // The two layers name their close buttons differently, and the dialog must not carry the
    // slide-over's one beside its own.
    EXPECT_FALSE(dialog->findChild<QWidget*>("pane.close"));
    auto* dclose = dialog->findChild<Pressable*>("dialog.close");
    ASSERT_TRUE(dclose);
    EXPECT_EQ(tooltipOf(dclose), "Close without saving");
    EXPECT_EQ(dialog->findChild<QWidget*>("dialog.header")->height(), 60);
    EXPECT_TRUE(dialog->list()->shrinks());
    // A short screen gives a short card.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->window() == _window.get() && dialog->height() > 0; }));
    // The window is 720 high, so a dialog that stretched to fill it would fail here.
    EXPECT_LT(dialog->height(), 400);
    dclose->click();
    ASSERT_TRUE(test::waitUntil([&] { return _router->location() == "/home"; }));
}

TEST_F(ScaffoldTest, PaneBesideAListHasNoCloseButtonAndLeavesThroughItsScope)
{
    // A list with its detail pane, under the list's opener.
    QWidget window;
    // No router takes part. The scope supplies the kind and what leaving means, and the opener
    // supplies which path is open and what opening another one does.
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* split = new QWidget;
    auto* row = new QHBoxLayout(split);
    row->setContentsMargins(0, 0, 0, 0);
    int closed = 0;
    Sample pane;
    // `pane` is filled while the arguments are evaluated, before the scope exists, and the screen
    // stays valid as long as the scope keeps it.
    auto* scope = new PaneScope(PaneKind::pane, sample("pane", false, &pane), [&] { ++closed; });
    row->addWidget(new QWidget, 1);
    row->addWidget(scope);
    QStringList opened;
    // Returning true reports the path as handled. "/task/1" is the path that counts as open at the
    // start, and `split` becomes the content.
    auto* opener = new Opener(
        [&](const QString& path) {
            opened << path;
            return true;
        },
        QString("/task/1"), split);
    column->addWidget(opener);
    window.resize(1280, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window is wide enough for the wide form, but the kind set by the scope decides, and
    // there is no frame inside a pane.
    EXPECT_EQ(pane.screen->form(), Screen::Form::pane);
    EXPECT_FALSE(pane.screen->findChild<QWidget*>("pane.close"));
    EXPECT_FALSE(pane.screen->findChild<QWidget*>("dialog.close"));
    EXPECT_FALSE(pane.screen->frame());
    EXPECT_TRUE(wide::isOpenHere(pane.screen, "/task/1"));
    wide::openPath(pane.screen, "/task/2");
    // Compared with the whole list, so the check also fails if the path arrives twice or if the
    // query for "/task/1" had opened something.
    EXPECT_EQ(opened, QStringList{"/task/2"});
    // Leaving runs the callback given to the scope, exactly once, and needs no route to pop.
    wide::leave(pane.screen);
    EXPECT_EQ(closed, 1);
    // The same screen turned into a slide-over: the form follows the kind, the field stays.
    QLineEdit* field = pane.field;
    // The form is read straight after the call, so setKind() has to rebuild it before returning.
    // The same field pointer afterwards means the children were moved and not created anew.
    scope->setKind(PaneKind::slide);
    EXPECT_EQ(pane.screen->form(), Screen::Form::slide);
    EXPECT_TRUE(pane.screen->findChild<QWidget*>("pane.close"));
    EXPECT_EQ(pane.screen->findChild<QLineEdit*>("field"), field);
}

TEST_F(ScaffoldTest, ResizeAcrossTheBreakpointsKeepsTheSameFieldItsTextFocusAndScroll)
{
    open({1280, 720});
    // Null if the "/home" builder did not run; everything below works on the widgets it stored.
    ASSERT_TRUE(_home.screen);
    QLineEdit* field = _home.field;
    field->setFocus();
    QTest::keyClicks(field, "half-typed");
    QScrollBar* bar = _home.screen->list()->verticalScrollBar();
    // setValue() clamps to the current maximum, so setting 500 before the tall filler is laid out
    // would silently store less. Waiting for more than 600 leaves some slack.
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 600; }));
    bar->setValue(500);
    ASSERT_TRUE(_home.screen->frame());
    EXPECT_FALSE(_home.screen->frame()->sideBar()->compact());
    EXPECT_EQ(_home.screen->frame()->sideBar()->width(), 232);

    struct Step {
        QSize size;
        Screen::Form form;
        int sideBar; // 0: no frame
    };
    // The sizes sit right at the limits. 899 wide is a phone, 1199 has the narrow side bar of 64
    // and 1200 the full one of 232; a height of 479 makes a phone even at 1000 wide, and 480 does
    // not. The order also swaps between phone and wide several times, starting from the wide
    // window above.
    const QList<Step> steps = {
        {{899, 720}, Screen::Form::phone, 0},   {{1199, 720}, Screen::Form::wide, 64},
        {{1200, 720}, Screen::Form::wide, 232}, {{1000, 479}, Screen::Form::phone, 0},
        {{1000, 480}, Screen::Form::wide, 64},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QString("%1x%2").arg(step.size.width()).arg(step.size.height()).toStdString());
        _window->resize(step.size);
        // The form is awaited before anything else, because the scroll offset and the side bar are
        // only meaningful once the new form stands. The offset is polled too, as it can only
        // return when the list has its full height again.
        ASSERT_TRUE(test::waitUntil([&] { return _home.screen->form() == step.form; }));
        ASSERT_TRUE(test::waitUntil([&] { return _home.screen->list()->verticalScrollBar()->value() == 500; }, 1000));
        // The same pointer, not just a field with the same name: a rebuilt field could carry the
        // text over and still lose its cursor, selection or undo steps.
        EXPECT_EQ(_home.screen->findChild<QLineEdit*>("field"), field);
        EXPECT_EQ(field->text(), "half-typed");
        EXPECT_EQ(QApplication::focusWidget(), field);
        if (step.sideBar) {
            ASSERT_TRUE(_home.screen->frame());
            // The width follows from the layout after the resize, so it is awaited and not read
            // once.
            ASSERT_TRUE(test::waitUntil([&] { return _home.screen->frame()->sideBar()->width() == step.sideBar; }));
        } else {
            EXPECT_FALSE(_home.screen->frame());
        }
    }
}

TEST(ScaffoldFields, EachFormShowsWhatItsFieldsAsk)
{
    // These tests do not use the fixture, so they switch the animations off themselves.
    kit::foundation::setAnimationsEnabled(false);
    struct Case {
        const char* name;
        QSize window;
        // Without a kind the screen goes straight into the window, whose size then picks the form;
        // with one it is wrapped in a PaneScope, which overrides the size.
        std::optional<PaneKind> kind;
        // `body` hands over both the body and the wide body, so each such case also checks which
        // of the two is chosen.
        bool title, wideTitle, body, newButton;
        // expectations
        bool appBar;
        const char* shownBody; // "body", "wideBody", "list"
        int bottom;            // the list's bottom margin; -1 without a list
    };
    // The bottom margins show where the new button lives. On the phone the list ends with 28, or
    // 96 when the button floats over it and the last row needs room to clear it; on a wide window
    // the button is in the top bar and the margin stays at 40.
    const QList<Case> cases = {
        {"phone without title", {420, 860}, std::nullopt, false, false, false, false, false, "list", 28},
        {"phone with new button", {420, 860}, std::nullopt, true, false, false, true, true, "list", 96},
        {"phone body", {420, 860}, std::nullopt, true, false, true, false, true, "body", -1},
        {"wide wideBody", {1280, 720}, std::nullopt, true, true, true, false, false, "wideBody", -1},
        {"wide new button", {1280, 720}, std::nullopt, true, false, false, true, false, "list", 40},
        {"slide body", {1280, 720}, PaneKind::slide, true, true, true, false, false, "body", -1},
        {"dialog body", {1280, 720}, PaneKind::dialog, true, true, true, false, false, "body", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* titleWidget = new VText(VTextFields{.text = "Title widget"});
        titleWidget->setObjectName("titleWidget");
        auto* body = new QWidget;
        body->setObjectName("body");
        auto* wideBody = new QWidget;
        wideBody->setObjectName("wideBody");
        // A refresh is supplied in each case, so whether the list offers it depends on the form
        // and not on a missing callback.
        int refreshed = 0;
        auto* screen = new Screen({
            .title = c.title ? std::optional<QString>("Plain title") : std::nullopt,
            .titleWidget = c.title ? titleWidget : nullptr,
            .wideTitle = c.wideTitle ? std::optional<QString>("Wide title") : std::nullopt,
            .children = {new QWidget},
            .body = c.body ? body : nullptr,
            .wideBody = c.body ? wideBody : nullptr,
            .actions = QList<QWidget*>{},
            .newButton = c.newButton ? new NewButton({.onPressed = [] {}, .label = "New task"}) : nullptr,
            .onRefresh = [&refreshed]() -> QCoro::Task<> {
                ++refreshed;
                co_return;
            },
        });
        // What the case leaves out belongs to the window, which takes it down with it.
        for (QWidget* w : {static_cast<QWidget*>(titleWidget), body, wideBody}) {
            if (!w->parent()) {
                w->setParent(&window);
                // A child that is not hidden explicitly would appear together with its parent, so
                // without this the widgets left out would be shown by window.show() below.
                w->hide();
            }
        }
        if (c.kind)
            column->addWidget(new PaneScope(*c.kind, screen));
        else
            column->addWidget(screen);
        window.resize(c.window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(bool(screen->findChild<QWidget*>("appBar")), c.appBar);
        QWidget* shown = QString(c.shownBody) == "list" ? static_cast<QWidget*>(screen->list())
                                                        : screen->findChild<QWidget*>(c.shownBody);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isVisible());
        // In "wide wideBody" the wide body is shown and the plain one must be hidden; in the
        // phone, slide and dialog cases it is the other way round.
        if (c.body) {
            // The other of body and wideBody stays out of sight.
            QWidget* other = shown == body ? wideBody : body;
            EXPECT_FALSE(other->isVisible());
        }
        // A case with -1 has no list, so its margins must not be read.
        if (c.bottom >= 0) {
            EXPECT_EQ(screen->list()->margins().bottom(), c.bottom);
        }
        // The slide and dialog cases have a wide title too, but no frame. They skip this block and
        // are expected to show the title widget below.
        if (c.wideTitle && screen->frame()) {
            // The wide top bar shows the wide title as text, not the title widget.
            EXPECT_EQ(screen->frame()->topBar()->findChild<VText*>("topBar.title")->text(), "Wide title");
            EXPECT_FALSE(titleWidget->isVisible());
        }
        if (c.kind == PaneKind::slide || c.kind == PaneKind::dialog) {
            EXPECT_TRUE(titleWidget->isVisible()); // headers show the widget
        }
        if (c.newButton && screen->form() == Screen::Form::wide) {
            // The top bar shows it; the floating one stays hidden.
            EXPECT_FALSE(screen->findChild<NewButton*>()->isVisible());
            auto* top = screen->frame()->topBar()->findChild<TopButton*>("topButton");
            ASSERT_TRUE(top);
            EXPECT_EQ(top->label(), "New task");
            EXPECT_EQ(top->height(), 44);
        }
        if (c.newButton && screen->form() == Screen::Form::phone) {
            auto* fab = screen->findChild<NewButton*>();
            ASSERT_TRUE(fab->isVisible());
            // QRect::right() is the last pixel inside, hence the 1: in a window of 420 it must be
            // 403, which leaves a gap of 16.
            EXPECT_EQ(fab->geometry().right(), window.width() - 1 - 16);
        }
        // Pull-to-refresh only on the phone's list without a body.
        if (screen->list()) {
            EXPECT_EQ(screen->list()->offersRefresh(), screen->form() == Screen::Form::phone);
        }
    }
}

TEST(ScaffoldFields, PullingTheListDownAtTheTopRunsTheRefresh)
{
    QWidget window;
    int refreshed = 0;
    // The coroutine awaits nothing and QCoro starts it at once, so it has run to its end when the
    // call returns and the counter can be read without waiting.
    Screen* screen = pullableScreen(window, [&refreshed]() -> QCoro::Task<> {
        ++refreshed;
        co_return;
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    wheel(screen, 40);
    // One wheel step is below the trigger and a second one reaches it, so the screen has to add up
    // the distance across events.
    EXPECT_EQ(refreshed, 0);
    wheel(screen, 40);
    EXPECT_EQ(refreshed, 1);
}

TEST(ScaffoldFields, AFailedRefreshIsToldAndTheListCanBePulledAgain)
{
    // `fail` throws inside the refresh; `toast` is the text the user must then see.
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString toast;
    };
    // An ApiError brings a message meant for the user and is shown as it is. Other exceptions give
    // the general text, so "boom" must not appear.
    const QList<Case> cases = {
        {"server refusal", [] { throw ApiError(503, "The server is busy."); }, "The server is busy."},
        {"anything else", [] { throw std::runtime_error("boom"); }, QString::fromLatin1(kit::kSomethingWentWrong)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        int refreshed = 0;
        const std::function<void()> fail = c.fail;
        Screen* screen = pullableScreen(window, [&refreshed, fail]() -> QCoro::Task<> {
            ++refreshed;
            fail();
            // Not reached, but needed: it makes the lambda a coroutine. The exception is then kept
            // in the task and comes out where the task is awaited, instead of flying straight out
            // of the call.
            co_return;
        });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto pull = [&] {
            wheel(screen, 40);
            wheel(screen, 40);
        };
        pull();
        ASSERT_EQ(refreshed, 1);
        Toast* toast = ToastHost::of(&window)->current();
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->text(), c.toast);
        auto* spinner = screen->findChild<QWidget*>("screen.refresh");
        ASSERT_TRUE(spinner);
        // The spinner must exist and be hidden, which shows that the failure ended the refresh as
        // a success would.
        EXPECT_FALSE(spinner->isVisible());
        // If the failed run still counted as running, this pull would be ignored and the counter
        // would stay at 1.
        pull();
        EXPECT_EQ(refreshed, 2);
    }
}

TEST(FootBarLayout, ARowFrom700AndAStackBelow)
{
    QWidget window;
    auto* save = new VeButton({.label = "Save", .onPressed = [] {}});
    auto* cancel = new VeButton({.label = "Cancel", .onPressed = [] {}, .kind = Btn::grey});
    // The bar is a child of the window but in no layout, so the test can set its width freely. The
    // null between the buttons must be dropped, which leaves two.
    auto* bar = new FootBar({.buttons = {cancel, nullptr, save}, .note = "Changes are kept"}, &window);
    window.resize(1000, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(bar->buttons().size(), 2);

    // The height is asked for the same width that is set, as a layout would do, so the stacked
    // form gets all the room it needs.
    bar->resize(700, bar->heightForWidth(700));
    EXPECT_TRUE(bar->isRow());
    EXPECT_EQ(cancel->geometry().center().y(), save->geometry().center().y());
    // right() + 1 is the first pixel after the button, so the gap is 10. In the next check the
    // last button ends at pixel 675, which leaves 24 at the edge.
    EXPECT_EQ(save->x(), cancel->geometry().right() + 1 + 10);
    EXPECT_EQ(save->geometry().right(), 700 - 1 - 24);
    for (QWidget* b : {cancel, save}) {
        EXPECT_GE(b->width(), 150);
        EXPECT_LE(b->width(), 420);
    }
    EXPECT_LT(bar->noteText()->geometry().right(), cancel->x());

    // One pixel less turns the row into a stack: the same left edge, the second button 8 below the
    // first, and the note above both instead of at their left.
    bar->resize(699, bar->heightForWidth(699));
    EXPECT_FALSE(bar->isRow());
    EXPECT_EQ(cancel->x(), save->x());
    EXPECT_EQ(cancel->width(), 640);
    EXPECT_EQ(save->y(), cancel->geometry().bottom() + 1 + 8);
    EXPECT_LT(bar->noteText()->geometry().bottom(), cancel->y());
}

// A pair read left to right shares the stack's line where both fit at their natural widths,
// and stacks where they do not.
TEST(FootBarLayout, APairSideBySideWhereItFits)
{
    // At 330 the pair is allowed on one line but too wide for it. The last case has the same width
    // as the first and stacks only because `sideBySide` is off. 700 is already the width of the
    // ordinary row.
    struct Case {
        bool sideBySide;
        int width;
        bool oneLine;
    } cases[] = {{true, 480, true}, {true, 700, true}, {true, 330, false}, {false, 480, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        QWidget window;
        auto* approve = new VeButton({.label = "Approve this step", .onPressed = [] {}, .icon = Icon::check});
        auto* back =
            new VeButton({.label = "Send back for changes", .onPressed = [] {}, .kind = Btn::grey, .icon = Icon::undo});
        auto* bar = new FootBar({.buttons = {approve, back}, .sideBySide = c.sideBySide}, &window);
        window.resize(1000, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        bar->resize(c.width, bar->heightForWidth(c.width));
        // A stacked pair keeps the order given, with "Approve" on top, and the checks for one line
        // do not apply to it.
        if (!c.oneLine) {
            EXPECT_EQ(approve->x(), back->x());
            EXPECT_EQ(back->y(), approve->geometry().bottom() + 1 + 8);
            continue;
        }
        EXPECT_EQ(approve->geometry().center().y(), back->geometry().center().y());
        EXPECT_LT(approve->geometry().right(), back->x());
        // Neither button may be squeezed below its natural width; a pair that would need that has
        // to stack.
        for (VeButton* b : {approve, back})
            EXPECT_GE(b->width(), b->sizeHint().width());
        // Below 700 the two share the line equally, with 16 at each side: at 480 the first starts
        // at 16 and the second ends at pixel 463. The row from 700 on has its own margins, so
        // these numbers do not hold there.
        if (c.width < 700) {
            EXPECT_EQ(approve->width(), back->width());
            EXPECT_EQ(approve->x(), 16);
            EXPECT_EQ(back->geometry().right(), c.width - 1 - 16);
        }
    }
}
