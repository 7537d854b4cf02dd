// The update dialog and the two checks that open it, driven against the loopback feed.
#include "fixture.h"

#include "kit/foundation/overlay.h"
#include "kit/foundation/text.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "scaffold/update_dialog.h"

#include <QJsonDocument>
#include <QKeyEvent>
#include <QTest>

using namespace core;
using namespace kit;
using namespace kit::foundation;
using namespace scaffold;

namespace {

using update_dialog::UpdateBox;
using updates::Release;

// Tests the update dialog at three levels: its text helpers, the box moved through its states by
// hand, and the whole flow in a window. In the flow the loopback server supplies the feed and the
// package, a check runs as a task, and the test reads toasts and the dialog from the window's
// hosts, clicks buttons by object name and waits for the task to end. The check on request reports
// its outcome in toasts, while the one at start stays silent when it fails or finds nothing newer.
// The start check runs once per process, so the set-up resets it.
TEST(UpdateBoxText, NoteLines)
{
    // Only a mark that opens the trimmed line becomes a bullet, so "a - b" stays as it is. The
    // spacing after the mark is kept: "-tight" gives "•tight". Blank lines are dropped.
    const QList<QPair<QString, QStringList>> rows{
        {"- Faster sync\n\n* Fewer taps", {"• Faster sync", "• Fewer taps"}},
        {"  Plain line  \n-tight\n*", {"Plain line", "•tight", "•"}},
        {"", {}},
        {" \n\t\n  ", {}},
        {"a - b", {"a - b"}},
    };
    for (const auto& [notes, lines] : rows)
        EXPECT_EQ(update_dialog::noteLines(notes), lines) << notes.toStdString();
}

TEST(UpdateBoxText, BusyText)
{
    // The share is rounded to a whole percent, so 0.995 already reads 100% but still counts as
    // downloading; the text changes only from 1 upwards.
    const QList<QPair<double, QString>> rows{
        {0, "Downloading… 0%"}, {0.456, "Downloading… 46%"}, {0.995, "Downloading… 100%"},
        {1, "Installing…"},     {1.2, "Installing…"},
    };
    for (const auto& [p, text] : rows)
        EXPECT_EQ(UpdateBox::busyText(p), text) << p;
}

// Gives an empty text both for a missing label and for a hidden one. Visibility is judged relative
// to root, so a label hidden along with its section counts as hidden too.
QString textOf(const QWidget* root, const char* name)
{
    const auto* t = root->findChild<VText*>(name);
    return t && t->isVisibleTo(root) ? t->text() : QString();
}

QStringList notesOf(const QWidget* root)
{
    QStringList out;
    for (const VText* t : root->findChildren<VText*>("update.note"))
        if (t->isVisibleTo(root))
            out.append(t->text());
    return out;
}

TEST(UpdateBoxStates, IdleBusyAndFailed)
{
    // The last argument is the reason an earlier update failed; the box sets it into a full
    // sentence. The empty notes make the whole notes section disappear.
    UpdateBox box(Release{"1.4.2", "", "v.zip", "https://x/v.zip", 0, "aa"}, "1.0.2", QString("the copy was refused"));
    box.resize(440, 400);
    box.show();
    EXPECT_EQ(textOf(&box, "update.version"), "Version 1.4.2 · you have 1.0.2");
    EXPECT_FALSE(box.findChild<QWidget*>("update.notes")->isVisibleTo(&box)); // no notes, no heading
    EXPECT_EQ(textOf(&box, "update.message"),
              "The last update did not go in: the copy was refused. Close every Velmo window and try again.");
    EXPECT_TRUE(box.findChild<VeButton*>("update.now")->isVisibleTo(&box));

    // A progress value puts the box into its busy state, where neither button is offered.
    box.setProgress(0.456);
    EXPECT_EQ(textOf(&box, "update.status"), "Downloading… 46%");
    EXPECT_FALSE(box.findChild<VeButton*>("update.now")->isVisibleTo(&box));
    EXPECT_FALSE(box.findChild<VeButton*>("update.later")->isVisibleTo(&box));
    box.setProgress(1);
    EXPECT_EQ(textOf(&box, "update.status"), "Installing…");

    // Clearing the progress ends the busy state and brings the button back; the error then takes
    // the place of the earlier reason in the same label.
    box.setProgress(std::nullopt);
    box.setError(QString("The download did not finish. Try again."));
    EXPECT_EQ(textOf(&box, "update.message"), "The download did not finish. Try again.");
    EXPECT_TRUE(box.findChild<VeButton*>("update.now")->isVisibleTo(&box));
}

class Dialog : public updatestest::Fixture {
protected:
    QWidget _window;
    // Owned by the window. The QPointer turns null when a test deletes the screen, so the
    // callbacks that return it then hand over null and not a dangling pointer.
    QPointer<QWidget> _screen = new QWidget(&_window);
    QByteArray _package = QByteArray("PK\x03\x04", 4) + QByteArray(2000, 'p');

    // Support is forced on because the test runner counts as unsupported, and the start check is
    // reset because an earlier test may have used up its single run.
    void SetUp() override
    {
        Fixture::SetUp();
        updates::forceSupported(true);
        update_dialog::resetStartCheck();
        _window.resize(900, 700);
        _screen->resize(900, 700);
        _window.show();
    }
    // Layers a test left open are dismissed while the window and the fixture still exist, and the
    // short wait lets the closing finish before the base class cleans up.
    void TearDown() override
    {
        for (Overlay* layer : OverlayHost::of(&_window)->layers())
            layer->dismiss();
        test::settle(10);
        Fixture::TearDown();
    }
    void serveFeed(const QJsonObject& feed)
    {
        _server.on("GET", "/latest.json", test::Reply::json(feed));
        _server.on("GET", "/files/velmo.zip", test::Reply::raw(_package, "application/zip"));
    }
    QString toast() const
    {
        // The host is looked up through a non-const widget, hence the cast in a const method. A
        // toast that is no longer visible counts as none.
        const Toast* t = ToastHost::of(const_cast<QWidget*>(&_window))->current();
        return t && t->isVisible() ? t->text() : QString();
    }
    // Looks at the top layer only, so a dialog covered by another layer is reported as absent.
    Overlay* dialog() const
    {
        Overlay* top = OverlayHost::of(const_cast<QWidget*>(&_window))->top();
        return top && top->objectName() == "updateDialog" ? top : nullptr;
    }
    bool waitForDialog()
    {
        return test::waitUntil([&] { return dialog() != nullptr; });
    }
    // Call it only while the dialog is open, since the pointer is used at once. A failed ASSERT
    // ends this helper, not the test that called it.
    void click(const char* button)
    {
        auto* b = dialog()->findChild<VeButton*>(button);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(Dialog, OnRequestOffersTheNewerRelease)
{
    serveFeed(feed("v1.4.2", _package, "- Faster sync\n\n* Fewer taps"));
    // Started, not run to its end: the task stays open as long as the dialog does, and the test
    // has to look at the window in between.
    auto out = test::start(update_dialog::checkUpdatesNow(_screen));
    EXPECT_EQ(toast(), "Looking for a new version…");
    ASSERT_TRUE(waitForDialog());
    EXPECT_EQ(toast(), ""); // the question's toast went before the answer
    Overlay* d = dialog();
    EXPECT_LE(d->cardRect().width(), 440);
    EXPECT_EQ(textOf(d, "update.title"), "Update available");
    EXPECT_EQ(textOf(d, "update.version"), "Version 1.4.2 · you have 1.0.2");
    EXPECT_EQ(textOf(d, "update.notesTitle"), "What is new");
    EXPECT_EQ(notesOf(d), (QStringList{"• Faster sync", "• Fewer taps"}));
    EXPECT_EQ(textOf(d, "update.message"), ""); // no reason of an earlier update on request

    // Neither the barrier nor anything else closes it but "Later".
    static_cast<OverlayBarrier*>(d->barrier())->tap();
    test::settle(10);
    ASSERT_EQ(dialog(), d);
    // The task waits for the user's answer, so it ends only after "Later".
    EXPECT_FALSE(out->done);
    click("update.later");
    ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
    EXPECT_TRUE(out->ok());
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(Dialog, OnRequestAnswersInToasts)
{
    struct Row {
        test::Reply reply;
        QString toast;
    };
    // A 404 means that no release is published and gives the same answer as an equal version. A
    // server error or an unreadable body is a failed check and must not be reported as being up to
    // date.
    const QList<Row> rows{
        {test::Reply::withStatus(404), "You have the latest version (1.0.2)."},
        {test::Reply::json(feed("1.0.2", _package)), "You have the latest version (1.0.2)."},
        {test::Reply::error(503, "Down"), "Could not check for updates. Check the internet connection."},
        {test::Reply::raw("not json", "application/json"),
         "Could not check for updates. Check the internet connection."},
    };
    int asked = 0;
    for (const Row& r : rows) {
        _server.on("GET", "/latest.json", r.reply);
        auto out = test::start(update_dialog::checkUpdatesNow(_screen));
        EXPECT_EQ(toast(), "Looking for a new version…"); // every time it is asked
        ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
        // Each check adds one request, so no answer is reused from the check before.
        EXPECT_EQ(_server.count("GET", "/latest.json"), ++asked);
        EXPECT_EQ(toast(), r.toast);
        EXPECT_EQ(dialog(), nullptr);
    }
}

TEST_F(Dialog, WithoutUpdatesOnlyTheToast)
{
    updates::forceSupported(std::nullopt); // Linux and the test runner: not supported
    serveFeed(feed("v1.4.2", _package));
    auto out = test::run(update_dialog::checkUpdatesNow(_screen));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(toast(), "Updates work in the installed phone and Windows apps.");
    test::settle(20);
    // Support is decided before the network is touched, so even the feed is not asked for.
    EXPECT_EQ(_server.requests().size(), 0);
}

TEST_F(Dialog, LeavingTheScreenWhileTheFeedIsReadShowsNothing)
{
    // The 100 ms delay keeps the answer away until the screen has been deleted.
    _server.on("GET", "/latest.json", test::Reply::withStatus(404).after(100));
    auto out = test::start(update_dialog::checkUpdatesNow(_screen));
    delete _screen.data();
    ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
    // The toast belongs to the window and outlives the screen. Still showing the first text means
    // that the 404 answer was dropped and not announced.
    EXPECT_EQ(toast(), "Looking for a new version…");
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(Dialog, AFailedInstallSaysSoAndOffersTryingAgain)
{
    QJsonObject damaged = feed("v1.4.2", _package);
    // toObject() returns a copy, so the changed digest has to be written back into the feed. The
    // package then arrives whole but does not match it.
    QJsonObject w = damaged["windows"].toObject();
    w["sha256"] = updatestest::hexDigest("something else");
    damaged["windows"] = w;
    serveFeed(damaged);
    auto out = test::start(update_dialog::checkUpdatesNow(_screen));
    ASSERT_TRUE(waitForDialog());
    Overlay* d = dialog();
    click("update.now");
    EXPECT_TRUE(d->findChild<VText*>("update.status")->isVisible()); // busy at once
    EXPECT_FALSE(d->findChild<VeButton*>("update.later")->isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the dialog, so the result does not depend on which widget has the keyboard
    // focus.
    QCoreApplication::sendEvent(d, &esc);
    EXPECT_EQ(dialog(), d); // nothing closes it while busy
    ASSERT_TRUE(test::waitUntil([&] { return !textOf(d, "update.message").isEmpty(); }));
    EXPECT_EQ(textOf(d, "update.message"), "The download did not finish. Try again.");
    EXPECT_TRUE(d->findChild<VeButton*>("update.now")->isVisible());
    // A package with the wrong digest must not get as far as starting a program.
    EXPECT_TRUE(_started.isEmpty());

    // "Update now" tries again.
    _server.clearLog();
    click("update.now");
    ASSERT_TRUE(_server.waitForRequests("GET", "/files/velmo.zip", 1));
    // "Later" is hidden while the box is busy, and click() insists on a visible button, so the
    // second failure has to be over first.
    ASSERT_TRUE(test::waitUntil([&] { return d->findChild<VeButton*>("update.now")->isVisible(); }));
    click("update.later");
    ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
}

TEST_F(Dialog, AGoodDownloadStartsTheInstallerAndEnds)
{
    serveFeed(feed("v1.4.2", _package));
    auto out = test::start(update_dialog::checkUpdatesNow(_screen));
    ASSERT_TRUE(waitForDialog());
    click("update.now");
    ASSERT_TRUE(test::waitUntil([&] { return out->done; }));
    // Exactly one exit was asked for, with code 0.
    EXPECT_EQ(_exits, QList<int>{0});
    ASSERT_FALSE(_started.isEmpty());
    EXPECT_EQ(_started.first(), "powershell");
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(Dialog, AtStartOncePerProcessWithTheLastProblem)
{
    // The part after "failed: " is what appears in the dialog's sentence.
    writeResult("failed: the copy was refused");
    serveFeed(feed("v1.4.2", _package));
    auto first = test::start(update_dialog::checkUpdatesOnStart([this] { return _screen.data(); }));
    ASSERT_TRUE(waitForDialog());
    EXPECT_EQ(textOf(dialog(), "update.message"),
              "The last update did not go in: the copy was refused. Close every Velmo window and try again.");
    // The stored result is removed once it has been taken up, so the same problem is not told
    // again at the next start.
    EXPECT_FALSE(QFile::exists(updates::resultFile()));

    // Asked again while and after the first runs: nothing more.
    auto second = test::run(update_dialog::checkUpdatesOnStart([this] { return _screen.data(); }));
    EXPECT_TRUE(second.ok());
    click("update.later");
    ASSERT_TRUE(test::waitUntil([&] { return first->done; }));
    auto third = test::run(update_dialog::checkUpdatesOnStart([this] { return _screen.data(); }));
    EXPECT_TRUE(third.ok());
    test::settle(20);
    // Three calls, one request: the later two end before reading the feed.
    EXPECT_EQ(_server.count("GET", "/latest.json"), 1);
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(Dialog, AtStartNothingNewerDropsTheProblemUnseen)
{
    writeResult("failed: the copy was refused");
    _server.on("GET", "/latest.json", test::Reply::withStatus(404));
    auto out = test::run(update_dialog::checkUpdatesOnStart([this] { return _screen.data(); }));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(_server.count("GET", "/latest.json"), 1);
    // The stored problem is used up even though there was no dialog to show it in.
    EXPECT_FALSE(QFile::exists(updates::resultFile()));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(toast(), "");
}

TEST_F(Dialog, AtStartFailuresAreSilentAndNoContextShowsNothing)
{
    _server.on("GET", "/latest.json", test::Reply::error(503, "Down"));
    auto failed = test::run(update_dialog::checkUpdatesOnStart([this] { return _screen.data(); }));
    EXPECT_TRUE(failed.ok());
    EXPECT_EQ(toast(), "");

    // The failed check above counts as the one run of this process; without the reset the next
    // call would end early and prove nothing about the missing screen.
    update_dialog::resetStartCheck();
    serveFeed(feed("v1.4.2", _package));
    // A newer release is on offer here, so it is the null screen alone that keeps the dialog from
    // opening.
    auto gone = test::run(update_dialog::checkUpdatesOnStart([] { return static_cast<QWidget*>(nullptr); }));
    EXPECT_TRUE(gone.ok());
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(Dialog, AtStartNeverWhereUpdatesAreNotSupported)
{
    updates::forceSupported(std::nullopt);
    serveFeed(feed("v1.4.2", _package));
    auto out = test::run(update_dialog::checkUpdatesOnStart([this] { return _screen.data(); }));
    EXPECT_TRUE(out.ok());
    test::settle(20);
    EXPECT_EQ(_server.requests().size(), 0);
}

} // namespace
