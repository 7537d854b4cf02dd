// Tab through the wide frame in reading order: the side bar, the top bar, then the content, and
// round again; content built after the frame (a fetched list, say) keeps that order.
#include "support/screen_fixture.h"
#include "support/wait.h"

#include "platform/router/router.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "scaffold/screen.h"
#include "scaffold/wide_frame.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kit;
using namespace scaffold;

namespace {

// Shows one page in the wide frame, signed in, with two buttons that reach the content at
// different times. The first is there when the page is built and the second is added by a timer
// once the builder has returned. The test waits for the second, then walks the focus with Tab and
// notes which part of the frame each stop lies in. That late button is the point of the set-up: it
// proves that the tab order is kept up to date and not fixed when the frame is built.
class FrameKeys : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        signIn();
        platform::router::RouterConfig config;
        config.routes.append(
            platform::router::Route{.path = "/home", .builder = [](const platform::router::RouteState&) {
                                        auto* first = new VeButton({.label = "First", .onPressed = [] {}});
                                        first->setObjectName("content.first");
                                        auto* body = new Col({.gap = 8, .children = {first}});
                                        // A part of the content that arrives later, after the frame was built.
                                        QPointer<Col> later(body);
                                        // A timer of 0 ms fires only when control is back in the
                                        // event loop, so the button cannot slip in while the page
                                        // is being built. The QPointer turns null if the page is
                                        // deleted first.
                                        QTimer::singleShot(0, [later] {
                                            if (!later)
                                                return;
                                            auto* second = new VeButton({.label = "Second", .onPressed = [] {}});
                                            second->setObjectName("content.second");
                                            later->add(second);
                                            // Qt keeps a child hidden when it joins a parent that
                                            // is already visible, and a hidden button is no tab
                                            // stop.
                                            second->show();
                                        });
                                        return new Screen({.title = "Plain", .children = {body}});
                                    }});
        config.initialLocation = "/home";
        show(std::make_shared<platform::router::Router>(config), QSize(1280, 720));
    }
};

TEST_F(FrameKeys, TabGoesSideBarTopBarThenContent)
{
    auto* frame = waitFor<WideFrame>();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(waitFor<QWidget>("content.second"));
    QApplication::processEvents();
    // Numbers the parts in reading order: 0 side bar, 1 top bar, 2 any other place in the frame,
    // -1 outside it or no focus. The bars are asked first, or their controls could be taken for
    // content.
    auto partOf = [&](QWidget* w) -> int {
        if (!w)
            return -1;
        if (frame->sideBar()->isAncestorOf(w))
            return 0;
        if (frame->topBar()->isAncestorOf(w))
            return 1;
        return frame->isAncestorOf(w) ? 2 : -1;
    };
    // From the first control of the side bar.
    QWidget* start = nullptr;
    // findChildren goes by the object tree and not by the tab chain, so this may be a later stop
    // of the side bar. Widgets with a focus proxy are passed over because setFocus would land on
    // another widget.
    for (QWidget* w : frame->sideBar()->findChildren<QWidget*>())
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            start = w;
            break;
        }
    ASSERT_TRUE(start);
    // hasFocus() is true only in the active window, so the window must be active before the focus
    // is set.
    _window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_window.get()));
    start->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return start->hasFocus(); }));
    QList<int> parts{partOf(start)};
    QStringList names;
    // The limit ends the walk if the focus goes round without ever reaching the late button. The
    // assertion on the last name then fails with the whole path printed.
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        names << (now ? now->objectName() : QString("-"));
        parts << partOf(now);
        if (now && now->objectName() == "content.second")
            break;
    }
    ASSERT_EQ(names.last(), "content.second") << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("content.first"));
    // Equal neighbours are fine, so 0, 0, 1, 2, 2 passes. A step back such as 0, 1, 0, or a stop
    // outside the frame (-1), does not.
    EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end())) << names.join(", ").toStdString();
    // Needed beside the sorted check, because 0, 2 is sorted too and would hide a top bar that Tab
    // skips.
    EXPECT_TRUE(parts.contains(1)) << "the top bar has a stop: " << names.join(", ").toStdString();
    // And round again to the side bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The late button has to be the last stop of all: a single Tab from it wraps round.
    EXPECT_EQ(partOf(QApplication::focusWidget()), 0);
    // Shift+Tab goes back the same way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "content.second");
}

} // namespace
