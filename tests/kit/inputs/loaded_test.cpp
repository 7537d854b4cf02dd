/*
 * Checks how Loaded<int> picks its loading, content or error view from an Async value, and which
 * widgets survive a change of value. All but the last test work through a Fixture: its constructor
 * wires counting callbacks into a Loaded and hands that to a window, the test pushes values in
 * with setValue, then reads the view, the parts and the counters. After the table of states, three
 * tests follow one widget through a sequence of values, so their steps depend on order.
 */
#include "kit/loaded.h"

#include "core/api.h"
#include "helpers.h"
#include "kit/buttons.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace core;
using namespace kit;
using namespace kit::foundation;

namespace {

using A = platform::state::Async<int>;
using View = LoadedBase::View;

std::exception_ptr apiError(int status, const char* message)
{
    return std::make_exception_ptr(ApiError(status, message));
}

// A Loaded<int> whose content is a line edit showing the value; counts builds and updates.
struct Fixture {
    int builds = 0;
    int updates = 0;
    int lastUpdate = -1;
    int retries = 0;
    Loaded<int>* loaded = nullptr;
    std::unique_ptr<kittest::Window> w;

    explicit Fixture(bool withRetry = true, bool withUpdate = true)
    {
        Loaded<int>::Fields f;
        // The callbacks capture this, so a fixture must stay where it was built; moving it would
        // leave them writing to the old object's counters.
        f.builder = [this](const int& v) {
            ++builds;
            auto* edit = new QLineEdit(QString::number(v));
            edit->setObjectName("content");
            return edit;
        };
        if (withUpdate)
            f.update = [this](QWidget*, const int& v) {
                // The edit's text is not touched here, so what a test typed into it stays as long
                // as the same widget is kept.
                ++updates;
                lastUpdate = v;
            };
        if (withRetry)
            f.onRetry = [this] { ++retries; };
        loaded = new Loaded<int>(std::move(f));
        w = std::make_unique<kittest::Window>(loaded);
    }
    // isVisibleTo asks whether the part would show if loaded itself did, so the answer doesn't
    // hang on the window being on screen. A null part counts as not shown.
    bool shows(QWidget* part) const { return part && part->isVisibleTo(loaded); }
};

struct StateCase {
    const char* name;
    A value;
    View view;
    Icon icon;       // for the error view
    QString message; // for the error view
};

TEST(Loaded, TheViewFollowsValueThenErrorThenLoading)
{
    const StateCase cases[] = {
        {"first load", A(), View::loading, {}, {}},
        {"data", A::data(3), View::content, {}, {}},
        {"data reloading", A::data(3).reloading(), View::content, {}, {}},
        {"data after a failed reload",
         A::data(3).reloading().withError(apiError(500, "Server error")),
         View::content,
         {},
         {}},
        {"no answer", A::failure(apiError(0, "No connection to the server.")), View::error, Icon::wifi_off,
         "No connection to the server."},
        {"status 500", A::failure(apiError(500, "The server had a problem.")), View::error, Icon::error_outline,
         "The server had a problem."},
        {"not an ApiError", A::failure(std::make_exception_ptr(std::runtime_error("bad shape"))), View::error,
         Icon::error_outline, "Something went wrong on this screen."},
        {"reloading after a failed first load", A::failure(apiError(0, "Offline")).reloading(), View::error,
         Icon::wifi_off, "Offline"},
    };
    for (const StateCase& c : cases) {
        // A fresh fixture for each case, because content already shown stays through a later
        // failure and would keep the error view away.
        Fixture fx;
        fx.loaded->setValue(c.value);
        EXPECT_EQ(fx.loaded->view(), c.view) << c.name;
        EXPECT_EQ(fx.shows(fx.loaded->spinner()), c.view == View::loading) << c.name;
        EXPECT_EQ(fx.shows(fx.loaded->content()), c.view == View::content) << c.name;
        if (c.view == View::error) {
            EXPECT_EQ(fx.loaded->errorIcon(), c.icon) << c.name;
            EXPECT_EQ(fx.loaded->errorMessage(), c.message) << c.name;
            ASSERT_NE(fx.loaded->retryButton(), nullptr);
            EXPECT_TRUE(fx.shows(fx.loaded->retryButton())) << c.name;
        }
    }
}

TEST(Loaded, KeepsTheShownContentThroughReloadsAndFailures)
{
    Fixture fx;
    fx.loaded->setValue(A::data(1));
    QWidget* first = fx.loaded->content();
    ASSERT_NE(first, nullptr);
    auto* edit = fx.loaded->findChild<QLineEdit*>("content");
    // The typed text marks this very edit: a rebuilt one would read "1" or "2", not "1 typed".
    QTest::keyClicks(edit, " typed");

    const A steps[] = {A::data(1).reloading(), A::data(1).reloading().withError(apiError(0, "x")),
                       A::data(1).reloading(), A::data(2)};
    for (const A& s : steps) {
        fx.loaded->setValue(s);
        EXPECT_EQ(fx.loaded->view(), View::content);
        EXPECT_EQ(fx.loaded->content(), first);
    }
    EXPECT_EQ(fx.builds, 1);
    // The first data(1) goes to the builder, and each of the four steps then gives one update,
    // even the three that still carry 1.
    EXPECT_EQ(fx.updates, 4);
    EXPECT_EQ(fx.lastUpdate, 2);
    EXPECT_EQ(edit->text(), "1 typed");
    EXPECT_TRUE(edit->isVisibleTo(fx.loaded));
}

TEST(Loaded, TryAgainOnlyWithARetryAndItCallsBackOnce)
{
    Fixture with;
    with.loaded->setValue(A::failure(apiError(503, "Busy")));
    VeButton* retry = with.loaded->retryButton();
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->label(), "Try again");
    EXPECT_EQ(retry->kind(), Btn::grey);
    EXPECT_EQ(retry->width(), 160);
    EXPECT_FALSE(retry->isBusy());
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(with.retries, 1);
    // The retry's reload shows the error while it runs, then the data.
    with.loaded->setValue(A::failure(apiError(503, "Busy")).reloading());
    EXPECT_EQ(with.loaded->view(), View::error);
    with.loaded->setValue(A::data(9));
    EXPECT_EQ(with.loaded->view(), View::content);

    Fixture without(false);
    without.loaded->setValue(A::failure(apiError(503, "Busy")));
    EXPECT_EQ(without.loaded->retryButton(), nullptr);
    for (VeButton* b : without.loaded->findChildren<VeButton*>())
        EXPECT_FALSE(b->isVisibleTo(without.loaded));
}

TEST(Loaded, WithoutUpdateOnlyAChangedValueRebuilds)
{
    Fixture fx(true, false);
    fx.loaded->setValue(A::data(1));
    QWidget* first = fx.loaded->content();
    fx.loaded->setValue(A::data(1).reloading());
    fx.loaded->setValue(A::data(1));
    // Three values, one build: the reloading value and the repeated 1 equal what is shown. The 2
    // below differs, so without an update callback it takes a second build and a new widget.
    EXPECT_EQ(fx.builds, 1);
    EXPECT_EQ(fx.loaded->content(), first);
    fx.loaded->setValue(A::data(2));
    EXPECT_EQ(fx.builds, 2);
    EXPECT_NE(fx.loaded->content(), first);
    EXPECT_EQ(fx.loaded->findChildren<QLineEdit*>("content").size(), 2); // the old one goes later
    // No event loop runs here, so the pending deletion has to be delivered by hand before the
    // count falls from two edits to one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(fx.loaded->findChildren<QLineEdit*>("content").size(), 1);
}

TEST(Loaded, ABuilderThatThrowsShowsTheGeneralError)
{
    kittest::setUpTheme();
    // The value comes in with the fields, so there is no setValue call. The exception must end in
    // the error view, with the general text in place of "bad record".
    Loaded<int> loaded(
        {.value = A::data(1), .builder = [](const int&) -> QWidget* { throw std::runtime_error("bad record"); }});
    EXPECT_EQ(loaded.view(), View::error);
    EXPECT_EQ(loaded.errorMessage(), "Something went wrong on this screen.");
}

} // namespace
